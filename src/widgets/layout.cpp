#include "widgets/layout.h"

#include <QWidget>
#include <algorithm>

namespace velm::widgets {

int packLeftToRight(int x, const QList<QWidget*>& buttons, int gap, const TakesPart& takesPart) {
  for (QWidget* button : buttons) {
    if (takesPart ? !takesPart(button) : button->isHidden()) continue;
    button->move(x, button->y());
    x = button->x() + button->width() + gap;
  }
  return x;
}

int packAfter(const QWidget* anchor, int firstGap, const QList<QWidget*>& buttons, int gap,
              const TakesPart& takesPart) {
  return packLeftToRight(anchor->x() + anchor->width() + firstGap, buttons, gap, takesPart);
}

int gridRowCount(int rows, const GridHeightRule& rule) {
  return std::min(rule.countStart + std::max(rows, 0), rule.maxCount);
}

int gridHeight(int rows, const GridHeightRule& rule) {
  const int count = gridRowCount(rows, rule);
  int height = rule.perRow * count + rule.extra;
  if (rule.cap > 0) {
    const int tested = rule.perRow * count + (rule.capTestExtra < 0 ? rule.extra : rule.capTestExtra);
    if (height > rule.cap || tested >= rule.cap) height = rule.cap;
  }
  return std::max(height, rule.floor);
}

void takePosition(QWidget* window, int top, int left) { window->move(left, top); }

void storePosition(const QWidget* window, int& top, int& left) {
  top = window->y();
  left = window->x();
}

}  // namespace velm::widgets
