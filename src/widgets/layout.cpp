/*
 * Places widgets in their windows. It packs buttons along a row, works out a list grid's height
 * and shown rows from a GridHeightRule, keeps a window inside its screen's available area, and
 * widens line edits. ToolRow is a QLayout that wraps its items onto as many rows as its width
 * needs, and a stretch marker splits each row into a left part and a right part. setGeometry and
 * heightForWidth both go through one arrange pass, which places items only when asked, so the
 * height reported for a width is the height placing would use.
 */
#include "widgets/layout.h"

#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>
#include <algorithm>

namespace velm::widgets {

// Example: x 10, gap 4, buttons 20 and 30 wide: the first goes to 10, x becomes 34, the second
// goes to 34, and 68 is returned.
int packLeftToRight(int x, const QList<QWidget*>& buttons, int gap, const TakesPart& takesPart) {
  for (QWidget* button : buttons) {
    // An empty predicate means "not hidden". A given predicate replaces that test entirely, so it
    // can take in hidden buttons too.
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
  // Negative rows count as none. Example: countStart 1, rows 5, maxCount 20 gives 6.
  return std::min(rule.countStart + std::max(rows, 0), rule.maxCount);
}

// Example with the defaults (19, 19) and 5 rows: count 6, height 19*6+19 = 133. A cap of 100 turns
// that into 100. The floor is applied last, so it wins over the cap.
int gridHeight(int rows, const GridHeightRule& rule) {
  const int count = gridRowCount(rows, rule);
  int height = rule.perRow * count + rule.extra;
  if (rule.cap > 0) {
    const int tested = rule.perRow * count + (rule.capTestExtra < 0 ? rule.extra : rule.capTestExtra);
    // The real height is tested with > and the test height with >=. Example: cap 140, capTestExtra
    // 30, count 6: tested 144 >= 140, so the height becomes 140 although it was only 133.
    if (height > rule.cap || tested >= rule.cap) height = rule.cap;
  }
  return std::max(height, rule.floor);
}

int gridRowsAsked(int rows, const GridHeightRule& rule) {
  const int perRow = std::max(rule.perRow, 1);
  // Reads the height back as rows: (height - extra) / perRow, at least 1 and at most rows.
  // Example: a capped height of 100 with the defaults gives 81/19 = 4 of 5 rows. perRow is held at
  // 1 or more so the division never divides by zero.
  return std::min(std::max(rows, 0), std::max((gridHeight(rows, rule) - rule.extra) / perRow, 1));
}

void takePosition(QWidget* window, int top, int left) {
  // The window is moved first so that keepOnScreen clamps the requested spot rather than the old
  // one.
  window->move(left, top);
  keepOnScreen(window);
}

void keepOnScreen(QWidget* window) {
  const QScreen* screen = window->screen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  // The frame's extra size (title bar and borders) is the frame geometry minus the client size.
  const QSize frame = window->frameGeometry().size() - window->size();
  // The size is never cut below the window's own minimum, even when that is larger than the
  // screen.
  const QSize most = (room.size() - frame).expandedTo(window->minimumSize());
  if (window->width() > most.width() || window->height() > most.height())
    window->resize(window->size().boundedTo(most));
  // The frame is read again because the resize may have changed it.
  const QRect f = window->frameGeometry();
  // When the frame is wider than the room, max() puts its left edge at the room's left. Example:
  // room right 1919, frame 800 wide at left 1500: min(1500, 1120) moves it to 1120.
  const int x = std::max(room.left(), std::min(f.left(), room.right() + 1 - f.width()));
  const int y = std::max(room.top(), std::min(f.top(), room.bottom() + 1 - f.height()));
  if (x != f.left() || y != f.top()) window->move(x, y);
}

void storePosition(const QWidget* window, int& top, int& left) {
  top = window->y();
  left = window->x();
}

}  // namespace velm::widgets

namespace velm::widgets {

namespace {

// Marks the stretch of a ToolRow among its items.
class RowStretch : public QSpacerItem {
 public:
  RowStretch() : QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum) {}
};

}  // namespace

ToolRow::ToolRow(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }

// takeAt(0) gives nullptr once the list is empty, which ends the loop. Only the layout items are
// deleted here.
ToolRow::~ToolRow() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void ToolRow::addItem(QLayoutItem* item) { items_.append(item); }

void ToolRow::insertWidget(int index, QWidget* w) {
  addChildWidget(w);
  // addChildWidget gives the widget to the layout's parent widget. An index past the end appends.
  items_.insert(std::clamp(index, 0, int(items_.size())), new QWidgetItem(w));
  invalidate();
}

void ToolRow::addStretch() {
  items_.append(new RowStretch);
  invalidate();
}

int ToolRow::count() const { return int(items_.size()); }

QLayoutItem* ToolRow::itemAt(int index) const { return index >= 0 && index < items_.size() ? items_[index] : nullptr; }

QLayoutItem* ToolRow::takeAt(int index) {
  // The caller takes ownership of the item removed.
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations ToolRow::expandingDirections() const { return Qt::Horizontal; }

bool ToolRow::hasHeightForWidth() const { return true; }

// A zero-height rect of the given width is arranged without placing anything, so only the wrapping
// is measured.
int ToolRow::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize ToolRow::minimumSize() const {
  QSize size;
  // An item can always sit alone on its own row, so the widest and tallest single item is enough.
  // Empty items (hidden widgets) are skipped.
  for (const QLayoutItem* item : items_)
    if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize ToolRow::sizeHint() const {
  int width = 0, height = 0;
  // A negative spacing is read as zero so that items never overlap.
  const int gap = std::max(spacing(), 0);
  for (const QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    // The hint lays everything on one row. Example: items 30 and 40, gap 6: width 36+46 = 82, less
    // the trailing gap gives 76.
    width += item->sizeHint().width() + gap;
    height = std::max(height, item->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return QSize(std::max(width - gap, 0) + m.left() + m.right(), height + m.top() + m.bottom());
}

void ToolRow::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

// Lays the items out in rows of the rect's width; returns the height used.
int ToolRow::arrange(const QRect& rect, bool place) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  const int gap = std::max(spacing(), 0);
  const QMargins m = contentsMargins();
  // Rows of item indexes; a stretch starts the right-aligned part of its row.
  struct Row {
    QList<int> left, right;
    int width = 0, height = 0;
  };
  QList<Row> rows(1);
  // Once a stretch is seen, every later item goes to the right part, on wrapped rows too.
  bool right = false;
  for (int i = 0; i < items_.size(); ++i) {
    QLayoutItem* item = items_[i];
    if (dynamic_cast<RowStretch*>(item)) {
      right = true;
      continue;
    }
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    Row* row = &rows.last();
    // The row wraps only when it already holds something, so an item wider than the area still
    // gets a row of its own. Example: width 100, gap 6, items 50, 40, 20: 50, then 96, then 122 >
    // 100, so the 20 starts a new row.
    if (row->width > 0 && row->width + gap + hint.width() > area.width()) {
      rows.append(Row{});
      row = &rows.last();
    }
    row->width += (row->width > 0 ? gap : 0) + hint.width();
    row->height = std::max(row->height, hint.height());
    (right ? row->right : row->left) << i;
  }
  int y = area.y();
  for (const Row& row : rows) {
    // Only the first row can be empty, when no item is visible. The height is then just the
    // margins.
    if (row.width == 0) continue;
    if (place) {
      int x = area.x();
      for (int i : row.left) {
        const QSize hint = items_[i]->sizeHint();
        // Each item keeps its hint size and is centred vertically in its row.
        items_[i]->setGeometry(QRect(QPoint(x, y + (row.height - hint.height()) / 2), hint));
        x += hint.width() + gap;
      }
      x = area.right() + 1;
      // The right part is placed in reverse from the right edge, so its order holds and its last
      // item lies flush right.
      for (auto it = row.right.rbegin(); it != row.right.rend(); ++it) {
        const QSize hint = items_[*it]->sizeHint();
        x -= hint.width();
        items_[*it]->setGeometry(QRect(QPoint(x, y + (row.height - hint.height()) / 2), hint));
        x -= gap;
      }
    }
    y += row.height + gap;
  }
  // The trailing gap is taken off. Example: rows 24 and 20, gap 6: 24+6+20 = 50.
  return std::max(y - gap - area.y(), 0) + m.top() + m.bottom();
}

void widthForChars(QLineEdit* edit, int chars) {
  const QFontMetrics fm(edit->font());
  // Capitals and digits run wider than the average character.
  const int perChar = std::max(fm.averageCharWidth(), fm.horizontalAdvance(QLatin1Char('0')));
  QStyleOptionFrame opt;
  opt.initFrom(edit);
  opt.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit);
  const QMargins text = edit->textMargins();
  // The count is capped at 40 characters. The 4 extra pixels and the text margins go inside the
  // frame that sizeFromContents adds.
  const QSize inner(std::min(chars, 40) * perChar + text.left() + text.right() + 4, fm.height());
  const int width = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, inner, edit).width();
  // The minimum width is only ever raised, never lowered.
  edit->setMinimumWidth(std::max(edit->minimumWidth(), width));
}

}  // namespace velm::widgets
