/*
 * Finds the caption a window gives the control bound to a field: it scans the window's
 * FieldBinding children for a field name that matches in any case, then tries the control's
 * accessible name, then a label whose buddy is that control.
 */
#include "widgets/fieldcaption.h"

#include <QLabel>
#include <QWidget>

#include "widgets/databinding.h"

namespace velm::widgets {

namespace {

QString plainCaption(QString text) {
  text.remove(QLatin1Char('&'));
  text = text.simplified();
  while (text.endsWith(QLatin1Char(':'))) text = text.chopped(1).trimmed();
  return text;
}

}  // namespace

QString boundCaption(const QWidget* window, const std::string& field) {
  const QString name = QString::fromStdString(field);
  if (!window) return {};
  for (const FieldBinding* b : window->findChildren<FieldBinding*>()) {
    // A binding with no control, or whose control has no non-empty caption, lets the search go on
    // to the next binding.
    if (b->field().compare(name, Qt::CaseInsensitive) != 0 || !b->control()) continue;
    if (QString caption = plainCaption(b->control()->accessibleName()); !caption.isEmpty()) return caption;
    for (const QLabel* label : window->findChildren<QLabel*>())
      if (label->buddy() == b->control())
        if (QString caption = plainCaption(label->text()); !caption.isEmpty()) return caption;
  }
  return {};
}

}  // namespace velm::widgets
