#pragma once
// Placement rules shared by the windows: toolbars that pack their visible
// buttons, list grids sized to their first rows, and the one window position
// that every window takes when it opens and stores when it closes.
#include <QLayout>
#include <QList>
#include <functional>

class QLineEdit;
class QWidget;

namespace velm::widgets {

// Places each button that takes part (by default: each one not hidden) at
// left x, then moves x to its left + width + gap; the others keep their place
// and the vertical positions never change. Returns the x after the last one.
using TakesPart = std::function<bool(const QWidget*)>;
int packLeftToRight(int x, const QList<QWidget*>& buttons, int gap, const TakesPart& takesPart = {});
// The same, starting `firstGap` after the right edge of `anchor`.
int packAfter(const QWidget* anchor, int firstGap, const QList<QWidget*>& buttons, int gap,
              const TakesPart& takesPart = {});

// A list window opened afresh sizes its grid to its first rows. The rows are
// counted from `countStart`, one more for each row, stopping at `maxCount`;
// the height is perRow * count + extra, limited to [floor, cap]. The cap also
// applies as soon as perRow * count + capTestExtra reaches it (one list tests
// the cap with a larger margin than it adds).
struct GridHeightRule {
  int perRow = 19;
  int extra = 19;
  int cap = 0;  // 0: none
  int floor = 0;
  int countStart = 1;
  int maxCount = 20;
  int capTestExtra = -1;  // -1: the same as extra
};
int gridRowCount(int rows, const GridHeightRule& rule);
int gridHeight(int rows, const GridHeightRule& rule);
// The rows of `rows` listed that the rule's height was meant to show: its
// pixels read as rows of perRow, so that a taller row does not hide them.
int gridRowsAsked(int rows, const GridHeightRule& rule);

// The shared window position: top and left of the window's frame. A window
// is kept wholly on its screen: moved in, and made smaller when it is larger
// than the screen and its layout allows.
void takePosition(QWidget* window, int top, int left);
void keepOnScreen(QWidget* window);

// A line edit at least wide enough to show `chars` characters of its font
// whole (at most forty: a longer value scrolls in it).
void widthForChars(QLineEdit* edit, int chars);
void storePosition(const QWidget* window, int& top, int& left);

}  // namespace velm::widgets

namespace velm::widgets {

// A row of tool buttons that wraps onto further rows when the window is
// narrower than the buttons, so that no button lies past the window's edge
// and the window never has to be wider than its widest button. Items keep
// their order; a stretch (addStretch) pushes the items after it to the
// right end of their row.
class ToolRow : public QLayout {
 public:
  explicit ToolRow(QWidget* parent = nullptr);
  ~ToolRow() override;

  void addItem(QLayoutItem* item) override;
  // Places a widget at `index` (as QBoxLayout::insertWidget does).
  void insertWidget(int index, QWidget* w);
  void addStretch();
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  int arrange(const QRect& rect, bool place) const;
  QList<QLayoutItem*> items_;
};

}  // namespace velm::widgets
