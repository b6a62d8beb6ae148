#pragma once
// Controls bound to the fields of a dataset, the way data-aware forms work:
//   - a control shows the field of the current record and follows every move,
//     post and cancel of the dataset;
//   - the first change of a control's value, however it comes (typed,
//     pasted, set by an assistive tool or by the program), puts the dataset
//     in edit state: what a control shows is what the record takes;
//   - an edit passes its text to the record when the focus leaves it (or when
//     the window calls DataLink::updateRecord()); choices (check boxes, combo
//     boxes, radio groups, date pickers, spin edits) pass theirs at once;
//   - moving the dataset posts the pending changes, cancel() puts the
//     record's values back in the controls.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "xbase/dataset.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QWidget;

namespace velm::widgets {

class DatePicker;
class RichMemo;

class FieldBinding;

// The one link between a dataset and the controls of a window (grids and
// lookups included). Not owning the dataset; remove the link before the
// dataset goes away (it is a QObject: parent it to the window).
class DataLink : public QObject {
  Q_OBJECT
 public:
  explicit DataLink(xbase::Dataset* dataset, QObject* parent = nullptr);
  ~DataLink() override;
  xbase::Dataset* dataset() const { return dataset_; }
  bool active() const { return dataset_ && dataset_->isOpen(); }

  // Every bound control passes its pending text to the record, as leaving it
  // would. Throws what the record refuses (xbase::Error).
  void updateRecord();

  // While a grid walks the dataset, the controls hear nothing.
  class Quiet {
   public:
    explicit Quiet(DataLink* link) : link_(link) { ++link_->quiet_; }
    ~Quiet() { --link_->quiet_; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

   private:
    DataLink* link_;
  };

 signals:
  // Another record, a new blank one, or the same one read again (post, cancel).
  void recordChanged();
  void fieldChanged(int field);
  void stateChanged(xbase::DatasetState state);
  // Which rows the dataset shows may have changed (open, refresh, post, delete).
  void rowsChanged();

 private:
  friend class FieldBinding;
  void heard(xbase::DatasetEvent event, int field);

  QList<QPointer<FieldBinding>> bindings_;

  xbase::Dataset* dataset_;
  int listener_ = 0;
  int quiet_ = 0;
};

// The text a control shows for a field, and a text written back to it by
// the field's type (numbers, dates as yyyy-MM-dd, logicals as T/F, memos as
// text). An empty text blanks a number or a date.
QString fieldText(const xbase::RowView& row, int field);
void writeFieldText(xbase::Dataset& dataset, int field, const QString& text);

// An edit whose text goes to a character field holds no more than the field:
// its length is cut to the field's width (never widened).
void fitToField(QLineEdit* edit, const xbase::Table& table, std::string_view field);

// What binds one control to one field. Lives as a child of its control.
class FieldBinding : public QObject {
  Q_OBJECT
 public:
  FieldBinding(QWidget* control, DataLink* link, const QString& field);
  const QString& field() const { return field_; }
  // The field's index in the open dataset, -1 when closed or absent.
  int fieldIndex() const;
  QWidget* control() const { return control_; }
  bool isModified() const { return modified_; }

  // Shows the field of the current record.
  void load();
  // Passes a pending change to the record; throws what the record refuses.
  void store();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  virtual void show(const xbase::RowView* row, int field) = 0;  // row null: no record
  virtual void write(xbase::Dataset& dataset, int field) = 0;
  // The focus is leaving the control, before its change passes.
  virtual void leaving() {}
  // A change by the user: puts the dataset in edit state; false (and the
  // field shown again) when there is no record to change. Errors are told.
  bool beginChange();
  // A change that passes at once. Errors are told.
  void changeNow();
  bool loading() const { return loading_; }
  DataLink* link() const { return link_; }

 private:
  bool tryBeginChange();

  QWidget* control_;
  QPointer<DataLink> link_;
  QString field_;
  bool modified_ = false;
  bool loading_ = false;
  bool storing_ = false;
};

struct EditOptions {
  bool capitalize = false;  // the first letter upper-cased on leaving
  bool upperCase = false;   // typed in upper case
};
// A line edit (a MaskedLineEdit stores its value without the literals).
FieldBinding* bindEdit(QLineEdit* edit, DataLink* link, const QString& field, EditOptions options = {});
FieldBinding* bindMemo(RichMemo* memo, DataLink* link, const QString& field);
FieldBinding* bindPlainMemo(QPlainTextEdit* memo, DataLink* link, const QString& field);
// A logical field, or another field holding `checked` / `unchecked`.
FieldBinding* bindCheckBox(QCheckBox* box, DataLink* link, const QString& field, const QString& checked = "T",
                           const QString& unchecked = "F");
// Items as "text<TAB>value": the box shows the text and stores the value.
void setMappedItems(QComboBox* combo, const QStringList& items);
bool selectMappedValue(QComboBox* combo, const QString& value);
QString mappedValue(const QComboBox* combo);
FieldBinding* bindComboBox(QComboBox* combo, DataLink* link, const QString& field);
// Button i of the group (by id) stores values[i], or i itself when no values are given.
FieldBinding* bindRadioGroup(QButtonGroup* group, QWidget* control, DataLink* link, const QString& field,
                             const QStringList& values = {});
// A date or date-and-time field (stored at midnight); a blank date shows as
// an empty box, and emptying the box blanks the field.
FieldBinding* bindDateEdit(DatePicker* edit, DataLink* link, const QString& field);
FieldBinding* bindSpinBox(QSpinBox* spin, DataLink* link, const QString& field);
FieldBinding* bindLabel(QLabel* label, DataLink* link, const QString& field);

}  // namespace velm::widgets
