#pragma once
// Placement rules shared by the windows: toolbars that pack their visible
// buttons, list grids sized to their first rows, and the one window position
// that every window takes when it opens and stores when it closes.
#include <QList>
#include <functional>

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

// The shared window position: top and left of the window's frame.
void takePosition(QWidget* window, int top, int left);
void storePosition(const QWidget* window, int& top, int& left);

}  // namespace velm::widgets
