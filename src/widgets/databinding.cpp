/*
 * Connects Qt controls to the fields of an xbase dataset. DataLink turns the dataset's listener
 * events into Qt signals. Each FieldBinding is a child of its control: it reloads the control on
 * recordChanged, or on fieldChanged for its own field. A change made by the user puts the dataset
 * in edit state and marks the binding modified. The value is written when the control loses focus,
 * at once for choice controls through changeNow, or for every binding through updateRecord.
 * Subclasses supply show and write for each kind of control, and exceptions raised inside Qt
 * handlers become error dialogs instead of leaving the handler.
 */
#include "widgets/databinding.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <cmath>

#include "platform/cp1252.h"
#include "platform/dialogs.h"
#include "widgets/datepicker.h"
#include "widgets/editmask.h"
#include "widgets/richmemo.h"
#include "widgets/windowkeys.h"
#include "widgets/faulttext.h"

namespace velm::widgets {

using xbase::Dataset;
using xbase::DatasetEvent;
using xbase::DatasetState;
using xbase::FieldKind;
using xbase::RowView;

// ------------------------------------------------------------------ DataLink

DataLink::DataLink(Dataset* dataset, QObject* parent) : QObject(parent), dataset_(dataset) {
  // The id returned is what the destructor gives back to removeListener; until then the dataset
  // calls heard on this link.
  listener_ = dataset_->addListener([this](DatasetEvent e, int field) { heard(e, field); });
}

// dataset_ is dereferenced without a check, so the dataset must still exist when the link is
// destroyed.
DataLink::~DataLink() { dataset_->removeListener(listener_); }

void DataLink::updateRecord() {
  // Not through a signal: a refused value reaches the caller as an exception.
  const auto bindings = bindings_;
  // The loop runs over a copy of the list, so bindings added while storing don't disturb it;
  // bindings already destroyed are null QPointers and are skipped.
  for (const QPointer<FieldBinding>& b : bindings) {
    // The first binding that throws stops the loop, and the bindings after it keep their pending
    // change.
    if (b) b->store();
  }
}

void DataLink::heard(DatasetEvent event, int field) {
  // While any Quiet guard is alive, quiet_ is above zero and every event is dropped.
  if (quiet_) return;
  switch (event) {
    case DatasetEvent::Opened:
    case DatasetEvent::Closed:
    case DatasetEvent::Refreshed:
    // Open, close, refresh and post can change both the set of rows and the current values, so
    // both signals go out.
    case DatasetEvent::Posted:
      emit rowsChanged();
      emit recordChanged();
      break;
    // A delete only reports new rows; controls reload only when another event reports the record.
    case DatasetEvent::Deleted:
      emit rowsChanged();
      break;
    case DatasetEvent::Scrolled:
      emit recordChanged();
      break;
    case DatasetEvent::StateChanged:
      emit stateChanged(dataset_->state());
      // A new record starts blank; going into edit keeps what is shown.
      if (dataset_->state() == DatasetState::Insert) emit recordChanged();
      break;
    case DatasetEvent::FieldChanged:
      // field is the dataset's index, which each binding compares with its own fieldIndex.
      emit fieldChanged(field);
      break;
  }
}

// -------------------------------------------------------------- field texts

QString fieldText(const RowView& row, int field) { return row.text(field); }

// Converts text by the field's kind; a numeric field given "12.5" stores 12.5, while "", "abc" or
// "inf" blanks it.
void writeFieldText(Dataset& dataset, int field, const QString& text) {
  const std::string name = dataset.table().field(field).name;
  switch (dataset.table().kind(field)) {
    case FieldKind::Numeric:
    case FieldKind::Integer:
    case FieldKind::Currency:
    case FieldKind::Double: {
      bool ok = false;
      const double v = text.trimmed().toDouble(&ok);
      if (ok && std::isfinite(v)) {
        dataset.setNumber(name, v);
      } else {
        dataset.setBlank(name);
      }
      break;
    }
    case FieldKind::Date:
    case FieldKind::DateTime: {
      // Only yyyy-MM-dd is read; "19/11/2026" is invalid and blanks the field, and a DateTime
      // field gets the date alone.
      const QDate d = QDate::fromString(text.trimmed(), Qt::ISODate);
      if (d.isValid()) {
        dataset.setDate(name, d);
      } else {
        dataset.setBlank(name);
      }
      break;
    }
    case FieldKind::Logical: {
      const QString t = text.trimmed().toUpper();
      // After trimming and upper-casing, " y " stores true; any other text, empty included, stores
      // false.
      dataset.setLogical(name, t == "T" || t == "Y" || t == "1" || t == ".T.");
      break;
    }
    case FieldKind::Memo:
      dataset.setMemoText(name, text);
      break;
    // Character and other kinds take the text as it is.
    default:
      dataset.setText(name, text);
      break;
  }
}

// Only shrinks the limit: a default maxLength of 32767 on a 20-wide field becomes 20, and a
// smaller limit stays; an unknown or non-Character field changes nothing.
void fitToField(QLineEdit* edit, const xbase::Table& table, std::string_view field) {
  const int f = table.fieldIndex(field);
  if (f < 0 || table.kind(f) != FieldKind::Character) return;
  edit->setMaxLength(std::min(edit->maxLength(), static_cast<int>(table.field(f).width)));
}

// ------------------------------------------------------------ FieldBinding

FieldBinding::FieldBinding(QWidget* control, DataLink* link, const QString& field)
    : QObject(control), control_(control), link_(link), field_(field) {
  // Every record change reloads the control and clears modified_, so a change not yet stored is
  // dropped.
  connect(link, &DataLink::recordChanged, this, &FieldBinding::load);
  connect(link, &DataLink::fieldChanged, this, [this](int f) {
    // storing_ ignores the echo of this binding's own write, which would otherwise reload the
    // control in the middle of store.
    if (!storing_ && f == fieldIndex()) load();
  });
  // Registering lets updateRecord reach this binding; the QPointer turns null once the binding is
  // destroyed.
  link->bindings_.append(this);
  // The filter catches FocusOut, which is when a pending change is stored.
  control->installEventFilter(this);
}

int FieldBinding::fieldIndex() const {
  // A destroyed link or a closed dataset gives -1, and then load shows nothing and store writes
  // nothing.
  if (!link_ || !link_->active()) return -1;
  return link_->dataset()->fieldIndex(field_.toStdString());
}

void FieldBinding::load() {
  // loading_ makes tryBeginChange refuse the signals that show fires, so a reload never counts as
  // a user change.
  loading_ = true;
  modified_ = false;
  const int f = fieldIndex();
  Dataset* ds = link_ ? link_->dataset() : nullptr;
  // A row is shown only when the dataset has records or is inserting; otherwise show gets null and
  // empties the control.
  const bool hasRow = f >= 0 && (!ds->isEmpty() || ds->state() == DatasetState::Insert);
  show(hasRow ? &ds->current() : nullptr, f);
  loading_ = false;
}

void FieldBinding::store() {
  const int f = fieldIndex();
  // With nothing pending or no field, store returns without touching the dataset, so repeated
  // calls are harmless.
  if (!modified_ || f < 0) return;
  Dataset& ds = *link_->dataset();
  // A change that is still pending after the dataset went back to browse starts a new edit before
  // writing.
  if (ds.state() == DatasetState::Browse) ds.edit();
  storing_ = true;
  try {
    write(ds, f);
  } catch (...) {
    storing_ = false;
    throw;
  }
  storing_ = false;
  modified_ = false;
}

namespace {
// Changes come from the user through Qt's events and signals, which must not
// be left by an exception: a value the record refuses (too wide a number, a
// locked record) is told and the control keeps it.
template <typename F>
void telling(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    // Only std::exception is caught; its text goes through faultText to the platform's error
    // dialog.
    platform::dialogs().error(faultText(e));
  }
}
}  // namespace

bool FieldBinding::beginChange() {
  bool began = false;
  // A change that threw (edit() refused, for example) returns false.
  telling([&] { began = tryBeginChange(); });
  return began;
}

bool FieldBinding::tryBeginChange() {
  if (loading_) return false;
  const int f = fieldIndex();
  Dataset* ds = link_ ? link_->dataset() : nullptr;
  // With no field, or an empty dataset in browse, there is no record to change: the control is
  // reloaded to its empty state and the change is refused.
  if (f < 0 || (ds->isEmpty() && ds->state() == DatasetState::Browse)) {
    load();
    return false;
  }
  // If edit() throws, modified_ stays false and the caller's telling shows the error.
  if (ds->state() == DatasetState::Browse) ds->edit();
  modified_ = true;
  return true;
}

void FieldBinding::changeNow() {
  telling([&] {
    // Begin and store in one step, so a choice reaches the record without waiting for a focus
    // change.
    if (tryBeginChange()) store();
  });
}

bool FieldBinding::eventFilter(QObject* watched, QEvent* event) {
  if (watched == control_ && event->type() == QEvent::FocusOut)
    telling([&] {
      leaving();
      store();
    });
  // Returning false lets the focus event still reach the control.
  return false;
}

// ---------------------------------------------------------------- bindings

namespace {

// Binds a QLineEdit; masked_ is null unless the edit is a MaskedLineEdit, whose value leaves out
// the mask's literals.
class EditBinding : public FieldBinding {
 public:
  EditBinding(QLineEdit* edit, DataLink* link, const QString& field, EditOptions options)
      : FieldBinding(edit, link, field),
        edit_(edit),
        masked_(qobject_cast<MaskedLineEdit*>(edit)),
        options_(options) {
    // Every change of the text, typed or set (pasted, dictated, set by an
    // assistive tool or by the window), is the value the record takes.
    connect(edit, &QLineEdit::textChanged, this, [this] {
      // Text set by show is not a user change.
      if (loading()) return;
      if (options_.upperCase) {
        // If upper-casing changes the text, setText fires this handler again with the new text,
        // which then begins the change; "éa1" is stored as "ÉA1", and the cursor is put back so
        // typing continues in place.
        const QString upper = cp1252::upperText(edit_->text());
        if (upper != edit_->text()) {
          const int cursor = edit_->cursorPosition();
          edit_->setText(upper);  // heard again, as the upper-case text
          edit_->setCursorPosition(cursor);
          return;
        }
      }
      // The same value shown again (a new mask, a capital already there) is no change.
      if (!showsTheRecord()) beginChange();
    });
    // show is pure virtual in FieldBinding, so the first load has to come from the subclass
    // constructor to reach this override.
    load();
  }

 protected:
  void show(const RowView* row, int field) override {
    // A masked edit keeps the length its mask gives it.
    if (!masked_ && row && row->table().kind(field) == FieldKind::Character) {
      edit_->setMaxLength(row->table().field(field).width);  // the field's own, whatever came before
    }
    const QString text = row ? fieldText(*row, field) : QString();
    if (masked_) {
      masked_->setValue(text);
    } else {
      edit_->setText(text);
    }
    // The cursor goes to the start so that a long value shows its beginning.
    edit_->setCursorPosition(0);
  }
  // Compares the record's text with what the control holds; with no record it returns false, so
  // the change still goes through beginChange, which refuses it.
  bool showsTheRecord() const {
    const int f = fieldIndex();
    const Dataset* ds = link() ? link()->dataset() : nullptr;
    if (f < 0 || (ds->isEmpty() && ds->state() != DatasetState::Insert)) return false;
    return fieldText(ds->current(), f) == (masked_ ? masked_->value() : edit_->text());
  }
  void leaving() override {
    // Leaving with a value turns its first letter to upper case, typed or not.
    if (!options_.capitalize) return;
    const QString text = capitalizeFirst(edit_->text());
    // beginChange comes first: when there is no record, the text is left as it was.
    if (text != edit_->text() && beginChange()) edit_->setText(text);
  }
  void write(Dataset& ds, int field) override {
    writeFieldText(ds, field, masked_ ? masked_->value() : edit_->text());
  }

 private:
  QLineEdit* edit_;
  MaskedLineEdit* masked_;
  EditOptions options_;
};

class MemoBinding : public FieldBinding {
 public:
  MemoBinding(RichMemo* memo, DataLink* link, const QString& field)
      : FieldBinding(memo, link, field), memo_(memo) {
    // A memo edit only marks the change; the value is stored on focus out or by updateRecord.
    connect(memo, &RichMemo::memoEdited, this, [this] { beginChange(); });
    load();
  }

 protected:
  void show(const RowView* row, int field) override {
    memo_->setMemo(row ? row->memoBytes(field) : QByteArray());
  }
  void write(Dataset& ds, int field) override {
    memo_->fitToLimit();  // the table holds what the box shows
    const QByteArray memo = memo_->memo();
    ds.setField(ds.table().field(field).name, [&](xbase::Row& r, int f) { r.setMemo(f, memo); });
  }

 private:
  RichMemo* memo_;
};

class PlainMemoBinding : public FieldBinding {
 public:
  PlainMemoBinding(QPlainTextEdit* memo, DataLink* link, const QString& field)
      : FieldBinding(memo, link, field), memo_(memo) {
    // Every text change marks the change, and is ignored while loading.
    connect(memo, &QPlainTextEdit::textChanged, this, [this] { beginChange(); });
    load();
  }

 protected:
  void show(const RowView* row, int field) override {
    memo_->setPlainText(row ? row->memoText(field) : QString());
  }
  void write(Dataset& ds, int field) override {
    ds.setMemoText(ds.table().field(field).name, memo_->toPlainText());
  }

 private:
  QPlainTextEdit* memo_;
};

class CheckBoxBinding : public FieldBinding {
 public:
  CheckBoxBinding(QCheckBox* box, DataLink* link, const QString& field, QString checked, QString unchecked)
      : FieldBinding(box, link, field),
        box_(box),
        checked_(std::move(checked)),
        unchecked_(std::move(unchecked)) {
    connect(box, &QCheckBox::toggled, this, [this] { changeNow(); });
    load();
  }

 protected:
  void show(const RowView* row, int field) override {
    bool on = false;
    if (row) {
      // A logical field is read as a logical; any other field is checked only when its trimmed
      // text equals checked_, so with "1"/"0" a blank CHARGE shows unchecked.
      on = row->table().kind(field) == FieldKind::Logical ? row->logical(field)
                                                          : fieldText(*row, field).trimmed() == checked_;
    }
    box_->setChecked(on);
  }
  void write(Dataset& ds, int field) override {
    if (ds.table().kind(field) == FieldKind::Logical) {
      ds.setLogical(ds.table().field(field).name, box_->isChecked());
    } else {
      // A non-logical field goes through writeFieldText, so "1" in a numeric field stores the
      // number 1.
      writeFieldText(ds, field, box_->isChecked() ? checked_ : unchecked_);
    }
  }

 private:
  QCheckBox* box_;
  QString checked_, unchecked_;
};

class ComboBinding : public FieldBinding {
 public:
  ComboBinding(QComboBox* combo, DataLink* link, const QString& field)
      : FieldBinding(combo, link, field), combo_(combo) {
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { changeNow(); });
    load();
  }

 protected:
  void show(const RowView* row, int field) override {
    // With no row, or a value missing from the items' data, nothing is selected (index -1).
    if (!row || !selectMappedValue(combo_, fieldText(*row, field).trimmed())) combo_->setCurrentIndex(-1);
  }
  // Index -1 writes an empty text, which blanks a number or a date.
  void write(Dataset& ds, int field) override { writeFieldText(ds, field, mappedValue(combo_)); }

 private:
  QComboBox* combo_;
};

class RadioBinding : public FieldBinding {
 public:
  RadioBinding(QButtonGroup* group, QWidget* control, DataLink* link, const QString& field,
               QStringList values)
      : FieldBinding(control, link, field), group_(group), values_(std::move(values)) {
    connect(group, &QButtonGroup::idToggled, this, [this](int, bool on) {
      if (on) changeNow();
    });
    load();
  }

 protected:
  // With values {"3","2","0"}, id 1 gives "2"; an id past the list, or -1 for no checked button,
  // gives an empty text.
  QString valueOf(int id) const { return values_.isEmpty() ? QString::number(id) : values_.value(id); }
  void show(const RowView* row, int field) override {
    const QString value = row ? fieldText(*row, field).trimmed() : QString();
    // An exclusive group won't uncheck its checked button, so exclusivity is lifted while the
    // buttons are set; a value no button stands for leaves them all unchecked.
    group_->setExclusive(false);
    for (QAbstractButton* b : group_->buttons()) b->setChecked(row && valueOf(group_->id(b)) == value);
    group_->setExclusive(true);
  }
  void write(Dataset& ds, int field) override { writeFieldText(ds, field, valueOf(group_->checkedId())); }

 private:
  QButtonGroup* group_;
  QStringList values_;
};

class DateBinding : public FieldBinding {
 public:
  DateBinding(DatePicker* edit, DataLink* link, const QString& field)
      : FieldBinding(edit, link, field), edit_(edit) {
    connect(edit, &DatePicker::picked, this, [this] { changeNow(); });
    load();
  }

 protected:
  void show(const RowView* row, int field) override {
    const QDateTime dt = row ? row->dateTime(field) : QDateTime();
    // A blank or invalid value shows as an empty date.
    edit_->setValue(dt.isValid() ? dt.date() : QDate());
  }
  void write(Dataset& ds, int field) override {
    const std::string name = ds.table().field(field).name;
    const QDate d = edit_->value();
    if (!d.isValid()) {
      ds.setBlank(name);
    } else if (ds.table().kind(field) == FieldKind::DateTime) {
      // A date-and-time field gets the chosen day at midnight.
      ds.setDateTime(name, QDateTime(d, QTime(0, 0)));
    } else {
      ds.setDate(name, d);
    }
  }

 private:
  DatePicker* edit_;
};

class SpinBinding : public FieldBinding {
 public:
  SpinBinding(QSpinBox* spin, DataLink* link, const QString& field)
      : FieldBinding(spin, link, field), spin_(spin) {
    connect(spin, &QSpinBox::valueChanged, this, [this] { changeNow(); });
    load();
  }

 protected:
  void show(const RowView* row, int field) override {
    // The field's integer is cut to int; with no row the spin box shows 0.
    spin_->setValue(row ? static_cast<int>(row->integer(field)) : 0);
  }
  void write(Dataset& ds, int field) override { ds.setNumber(ds.table().field(field).name, spin_->value()); }

 private:
  QSpinBox* spin_;
};

class LabelBinding : public FieldBinding {
 public:
  LabelBinding(QLabel* label, DataLink* link, const QString& field)
      : FieldBinding(label, link, field), label_(label) {
    load();
  }

 protected:
  void show(const RowView* row, int field) override {
    label_->setText(row ? fieldText(*row, field) : QString());
  }
  // Nothing is connected to a label's changes, so it never begins a change and has nothing to
  // write.
  void write(Dataset&, int) override {}

 private:
  QLabel* label_;
};

}  // namespace

// The binding's QObject parent is the control, so it is destroyed with the control.
FieldBinding* bindEdit(QLineEdit* edit, DataLink* link, const QString& field, EditOptions options) {
  return new EditBinding(edit, link, field, options);
}
FieldBinding* bindMemo(RichMemo* memo, DataLink* link, const QString& field) {
  return new MemoBinding(memo, link, field);
}
FieldBinding* bindPlainMemo(QPlainTextEdit* memo, DataLink* link, const QString& field) {
  return new PlainMemoBinding(memo, link, field);
}
FieldBinding* bindCheckBox(QCheckBox* box, DataLink* link, const QString& field, const QString& checked,
                           const QString& unchecked) {
  return new CheckBoxBinding(box, link, field, checked, unchecked);
}
FieldBinding* bindComboBox(QComboBox* combo, DataLink* link, const QString& field) {
  return new ComboBinding(combo, link, field);
}
FieldBinding* bindRadioGroup(QButtonGroup* group, QWidget* control, DataLink* link, const QString& field,
                             const QStringList& values) {
  return new RadioBinding(group, control, link, field, values);
}
FieldBinding* bindDateEdit(DatePicker* edit, DataLink* link, const QString& field) {
  return new DateBinding(edit, link, field);
}
FieldBinding* bindSpinBox(QSpinBox* spin, DataLink* link, const QString& field) {
  return new SpinBinding(spin, link, field);
}
FieldBinding* bindLabel(QLabel* label, DataLink* link, const QString& field) {
  return new LabelBinding(label, link, field);
}

// "Urgent\t1" shows "Urgent" and holds "1"; only the first tab splits, and an item with no tab is
// both text and value.
void setMappedItems(QComboBox* combo, const QStringList& items) {
  combo->clear();
  for (const QString& item : items) {
    const qsizetype tab = item.indexOf(QLatin1Char('\t'));
    combo->addItem(tab < 0 ? item : item.left(tab), tab < 0 ? item : item.mid(tab + 1));
  }
}

bool selectMappedValue(QComboBox* combo, const QString& value) {
  // An exact match on the item data; -1 clears the selection.
  const int i = combo->findData(value);
  combo->setCurrentIndex(i);
  return i >= 0;
}

QString mappedValue(const QComboBox* combo) {
  return combo->currentIndex() < 0 ? QString() : combo->currentData().toString();
}

}  // namespace velm::widgets
