#pragma once
// Hints with a short and a long part ("Save| Save the modifications."): the
// short part pops up beside the control, the long part goes to the status bar
// of the window that holds the hint display. Both appear after the hint pause
// and go away after the hide pause, or as soon as the mouse leaves.
//
// The display belongs to one window at a time: a window routes it to its own
// status bar when shown, a modal child routes it to its own, and the parent
// takes it back when the child closes (execModal does both steps).
#include <QObject>
#include <QPointer>
#include <QStatusBar>
#include <QString>
#include <QTimer>

class QAction;
class QDialog;
class QWidget;

namespace velm::widgets {

struct HintParts {
  QString shortPart;  // before the bar, or the whole hint when it has none
  QString longPart;   // after the bar, or the whole hint when it has none
};
HintParts splitHint(const QString& hint);

// Gives a control its hint. A control without one shows the hint of the
// nearest parent that has one.
void setHint(QWidget* widget, const QString& hint);
QString hintOf(const QWidget* widget);
// Menu items and toolbar actions: the short part as their tip, the long part
// in the window's status bar while the item is highlighted.
void setActionHint(QAction* action, const QString& hint);

class HintDisplay : public QObject {
  Q_OBJECT
 public:
  static constexpr int kHintPause = 200;
  static constexpr int kHintHidePause = 2000;

  // The display of this process; watches the application's events from the
  // first call on.
  static HintDisplay& instance();

  // Routes long parts to `bar` (null: nowhere); returns the previous target.
  QStatusBar* route(QStatusBar* bar);
  QStatusBar* target() const { return target_; }

  // Shows `child` modally with the display routed to `childBar`, then routes
  // it back to `mine`. Returns the dialog's result.
  int execModal(QDialog& child, QStatusBar* childBar, QStatusBar* mine);

  // Whether a hint is on show, its long part and the control it belongs to.
  bool showing() const { return showing_; }
  QString shownLongPart() const { return shown_; }
  QWidget* hintedWidget() const { return hinted_; }
  const QTimer& pauseTimer() const { return pause_; }
  const QTimer& hideTimer() const { return hide_; }

 signals:
  void hintShown(const QString& longPart);
  void hintHidden();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  HintDisplay();
  void enter(QWidget* widget);
  void show();
  void hide();

  QPointer<QStatusBar> target_;
  QPointer<QWidget> hinted_;
  QString shown_;
  bool showing_ = false;
  QTimer pause_, hide_;
};

}  // namespace velm::widgets
