#include "widgets/taborder.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace velm::widgets {

namespace {

// A widget that is part of a control: a combo box's or a spin box's line
// edit, a grid's cell editor.
bool partOfControl(const QWidget* w, const QWidget* window) {
  for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
        (qobject_cast<const QAbstractItemView*>(p) && !qobject_cast<const QHeaderView*>(p)))
      return true;
  return false;
}

struct Stop {
  QWidget* widget;
  QRect rect;
};

}  // namespace

void putInReadingOrder(QWidget* window) {
  std::vector<Stop> stops;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    // Hidden ones too, where they will show: a control that shows later
    // (a menu's actions, a mode's fields) finds its place already taken.
    if (w->window() != window || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() ||
        partOfControl(w, window))
      continue;
    stops.push_back({w, QRect(w->mapTo(window, QPoint(0, 0)), w->size())});
  }
  if (stops.size() < 2) return;
  std::stable_sort(stops.begin(), stops.end(),
                   [](const Stop& a, const Stop& b) { return a.rect.top() < b.rect.top(); });
  // Lines: a control whose middle lies within the height of a line's first
  // control reads on that line, and so does a taller one that starts beside
  // its upper half (a list at the right of a column of lists and buttons):
  // otherwise the tall one would begin a line of its own and take in the
  // controls still beside the first, below the ones already read.
  std::vector<std::vector<Stop>> lines;
  for (const Stop& s : stops) {
    if (!lines.empty()) {
      const QRect& first = lines.back().front().rect;
      const int middle = s.rect.center().y();
      const bool startsBeside = s.rect.top() > first.top() && s.rect.top() <= first.center().y() &&
                                s.rect.height() > first.height();
      if ((middle >= first.top() && middle <= first.bottom()) || startsBeside) {
        lines.back().push_back(s);
        continue;
      }
    }
    lines.push_back({s});
  }
  // The window opens on its first control, and Tab comes back to it.
  QWidget* previous = window;
  for (std::vector<Stop>& line : lines) {
    std::stable_sort(line.begin(), line.end(), [](const Stop& a, const Stop& b) {
      return a.rect.left() != b.rect.left() ? a.rect.left() < b.rect.left() : a.rect.top() < b.rect.top();
    });
    for (const Stop& s : line) {
      QWidget::setTabOrder(previous, s.widget);
      previous = s.widget;
    }
  }
}

namespace {

class ReadingOrder : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if ((event->type() != QEvent::Show && event->type() != QEvent::LayoutRequest) || !watched->isWidgetType())
      return false;
    QWidget* window = static_cast<QWidget*>(watched)->window();
    const Qt::WindowType type = window->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || !window->isVisible())
      return false;
    if (pending_.contains(window)) return false;
    pending_.push_back(window);
    // Once the layout that moved the controls has run.
    QMetaObject::invokeMethod(
        this, [this] { run(); }, Qt::QueuedConnection);
    return false;
  }

 private:
  void run() {
    const QList<QPointer<QWidget>> windows = std::move(pending_);
    pending_.clear();
    for (const QPointer<QWidget>& w : windows)
      if (w && w->isVisible()) putInReadingOrder(w);
  }

  QList<QPointer<QWidget>> pending_;
};

}  // namespace

void installReadingOrder() {
  static ReadingOrder* order = nullptr;
  if (order) return;
  order = new ReadingOrder(qApp);
  qApp->installEventFilter(order);
}

}  // namespace velm::widgets
