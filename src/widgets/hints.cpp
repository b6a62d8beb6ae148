#include "widgets/hints.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QStatusBar>
#include <QToolTip>
#include <QWidget>

namespace velm::widgets {

namespace {
constexpr char kHintProperty[] = "velmHint";

// The control whose hint applies to `widget`: itself or its nearest parent
// with a hint, not looking past its window.
QWidget* hintOwner(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
    if (!hintOf(w).isEmpty()) return w;
  }
  return nullptr;
}

// The widest a status bar grows for its hints: a window still fits the
// smallest screen the program is used on.
constexpr int kWidestBar = 1200;

// Makes the status bars of `window` wide enough for the long part of every
// hint of its controls, so that none is cut ("Select the country and
// lar"); the window grows with them where it must.
void fitHints(QWidget* window) {
  if (!window) return;
  QList<QStatusBar*> bars;
  for (QStatusBar* b : window->findChildren<QStatusBar*>())
    if (b->window() == window) bars << b;
  if (bars.isEmpty()) return;
  const QFontMetrics metrics(bars.front()->font());
  int widest = 0;
  QList<QWidget*> hinted = window->findChildren<QWidget*>();
  hinted << window;
  for (const QWidget* w : hinted) {
    if (w->window() != window) continue;
    const QString hint = hintOf(w);
    if (hint.isEmpty()) continue;
    for (const QString& line : splitHint(hint).longPart.split(QRegularExpression(QStringLiteral("\r?\n"))))
      widest = std::max(widest, metrics.horizontalAdvance(line));
  }
  if (widest == 0) return;
  for (QStatusBar* b : bars) {
    // The message's own margins inside the bar, and the size grip's room.
    const int need = std::min(kWidestBar, widest + 24 + (b->isSizeGripEnabled() ? 16 : 0));
    if (b->minimumWidth() < need) b->setMinimumWidth(need);
  }
}
}  // namespace

HintParts splitHint(const QString& hint) {
  const qsizetype bar = hint.indexOf(QLatin1Char('|'));
  if (bar < 0) return {hint, hint};
  return {hint.left(bar), hint.mid(bar + 1)};
}

void setHint(QWidget* widget, const QString& hint) {
  widget->setProperty(kHintProperty, hint);
  // The display shows the short part itself, on its own timing.
  widget->setToolTip({});
  fitHints(widget->window());
}

QString hintOf(const QWidget* widget) { return widget->property(kHintProperty).toString(); }

void setActionHint(QAction* action, const QString& hint) {
  const HintParts parts = splitHint(hint);
  action->setToolTip(parts.shortPart);
  action->setStatusTip(parts.longPart);
}

HintDisplay& HintDisplay::instance() {
  static HintDisplay* display = [] {
    auto* d = new HintDisplay;
    d->setParent(qApp);
    qApp->installEventFilter(d);
    return d;
  }();
  return *display;
}

HintDisplay::HintDisplay() {
  pause_.setSingleShot(true);
  pause_.setTimerType(Qt::PreciseTimer);
  pause_.setInterval(kHintPause);
  hide_.setSingleShot(true);
  hide_.setTimerType(Qt::PreciseTimer);
  hide_.setInterval(kHintHidePause);
  connect(&pause_, &QTimer::timeout, this, &HintDisplay::show);
  connect(&hide_, &QTimer::timeout, this, &HintDisplay::hide);
}

QStatusBar* HintDisplay::route(QStatusBar* bar) {
  QStatusBar* previous = target_;
  if (bar) fitHints(bar->window());
  if (bar != previous) {
    hide();
    hinted_ = nullptr;
    target_ = bar;
  }
  return previous;
}

int HintDisplay::execModal(QDialog& child, QStatusBar* childBar, QStatusBar* mine) {
  route(childBar);
  const int result = child.exec();
  route(mine);
  return result;
}

bool HintDisplay::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      if (watched->isWidgetType()) enter(static_cast<QWidget*>(watched));
      break;
    case QEvent::Leave:
      // Leaving a child for its parent sends no Enter to the parent.
      if (watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        enter(w->isWindow() ? nullptr : w->parentWidget());
      }
      break;
    case QEvent::ToolTip:
      if (watched->isWidgetType() && hintOwner(static_cast<QWidget*>(watched))) return true;
      break;
    default:
      break;
  }
  return false;
}

void HintDisplay::enter(QWidget* widget) {
  QWidget* owner = widget ? hintOwner(widget) : nullptr;
  if (owner == hinted_ && owner) return;
  hide();
  hinted_ = owner;
  if (owner) pause_.start();
}

void HintDisplay::show() {
  if (!hinted_ || !hinted_->isVisible()) return;
  const HintParts parts = splitHint(hintOf(hinted_));
  shown_ = parts.longPart;
  showing_ = true;
  hide_.start();
  if (target_) target_->showMessage(shown_);
  emit hintShown(shown_);
  if (showing_ && hinted_ && !parts.shortPart.trimmed().isEmpty()) {
    // hide() takes the tip away; its own timer only backs that up.
    QToolTip::showText(QCursor::pos(), parts.shortPart, hinted_, {}, kHintHidePause * 2);
  }
}

void HintDisplay::hide() {
  pause_.stop();
  if (!showing_) return;
  hide_.stop();
  if (target_ && target_->currentMessage() == shown_) target_->clearMessage();
  QToolTip::hideText();
  shown_.clear();
  showing_ = false;
  emit hintHidden();
}

}  // namespace velm::widgets
