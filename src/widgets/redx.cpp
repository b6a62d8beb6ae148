/*
 * Draws red X marks beside fields and tracks which field owns which mark. attach puts a hidden
 * label next to a field, in the same parent, and records the pair. markIfEmpty and setShown show
 * or hide the mark, and anyShown with tellRedXMarks turn any visible mark into the one red X
 * message. The pairs are QPointers, so a deleted field or mark reads as null.
 */
#include "widgets/redx.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "platform/dialogs.h"

namespace velm::widgets {

namespace {
// A fresh 12 by 12 transparent pixmap with two antialiased red diagonals 2.5 wide, drawn for each
// mark.
QPixmap redX() {
  QPixmap picture(12, 12);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(Qt::red), 2.5));
  painter.drawLine(2, 2, 10, 10);
  painter.drawLine(10, 2, 2, 10);
  return picture;
}
}  // namespace

QLabel* RedXMarks::attach(QWidget* field, const QString& name) {
  // A sibling of the field, so the field's own geometry gives the mark's position in the same
  // coordinates.
  auto* mark = new QLabel(field->parentWidget());
  mark->setObjectName(name);
  mark->setPixmap(redX());
  // Read out to those who cannot see the red X.
  const QString fieldName = field->accessibleName();
  mark->setAccessibleName(fieldName.isEmpty() ? QStringLiteral("Must not be empty")
                                              : fieldName + QStringLiteral(" must not be empty"));
  mark->adjustSize();
  // Three pixels right of the field, centred vertically: a field at x 100, 80 wide and 21 high,
  // takes a 12-high mark at x 183 and y field.y + 4.
  mark->move(field->x() + field->width() + 3, field->y() + (field->height() - mark->height()) / 2);
  mark->hide();
  // Attaching the same field twice adds a second entry; markOf and setShown use only the first
  // one.
  entries_.append({field, mark});
  return mark;
}

// A linear search that returns null when the field was never attached or its mark has been
// deleted.
QLabel* RedXMarks::markOf(const QWidget* field) const {
  for (const Entry& e : entries_) {
    if (e.field == field) return e.mark;
  }
  return nullptr;
}

void RedXMarks::setShown(const QWidget* field, bool shown) {
  if (QLabel* mark = markOf(field)) mark->setVisible(shown);
}

bool RedXMarks::markIfEmpty(const QWidget* field, const QString& value) {
  // Returns whether the value is empty even when the field has no mark.
  setShown(field, value.isEmpty());
  return value.isEmpty();
}

void RedXMarks::hideAll() {
  for (const Entry& e : entries_) {
    if (e.mark) e.mark->hide();
  }
}

bool RedXMarks::anyShown() const {
  for (const Entry& e : entries_) {
    // isHidden counts a mark that was shown even while its window is not visible.
    if (e.mark && !e.mark->isHidden()) return true;
  }
  return false;
}

bool tellRedXMarks(const RedXMarks& marks) {
  // With no mark showing, no dialog is shown and the result is false.
  if (!marks.anyShown()) return false;
  platform::dialogs().information(kRedXMessage);
  return true;
}

}  // namespace velm::widgets
