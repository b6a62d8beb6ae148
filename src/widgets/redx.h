#pragma once
// Red X marks beside mandatory fields left empty, and the message that goes
// with them.
#include <QList>
#include <QPointer>
#include <QString>

class QLabel;
class QWidget;

namespace velm::widgets {

inline const QString kRedXMessage =
    QStringLiteral("The fields marked with a red X\r\nmust not be empty!\r\n");

class RedXMarks {
 public:
  // A hidden mark just right of `field`, in the same parent; `name` becomes
  // its object name (XCompa, XCity ...).
  QLabel* attach(QWidget* field, const QString& name = {});
  QLabel* markOf(const QWidget* field) const;

  void setShown(const QWidget* field, bool shown);
  // Shows the mark when `value` is empty; returns whether it shows.
  bool markIfEmpty(const QWidget* field, const QString& value);
  void hideAll();
  bool anyShown() const;

 private:
  struct Entry {
    QPointer<QWidget> field;
    QPointer<QLabel> mark;
  };
  QList<Entry> entries_;
};

// Tells the red X message (information) when a mark shows; returns whether it did.
bool tellRedXMarks(const RedXMarks& marks);

}  // namespace velm::widgets
