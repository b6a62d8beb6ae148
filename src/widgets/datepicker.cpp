#include "widgets/datepicker.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QSignalBlocker>

#include "platform/dates.h"

namespace velm::widgets {

namespace {
// Runs `f` with the box's own change signals heard as the program's.
template <typename F>
void silently(bool& flag, F&& f) {
  const bool was = flag;
  flag = true;
  f();
  flag = was;
}
}  // namespace

DatePicker::DatePicker(QWidget* parent) : QDateEdit(parent) {
  setCalendarPopup(true);
  // Day, month name and year: one form in every language, as the lists
  // write their dates with the month's name.
  setDisplayFormat(QStringLiteral("d MMM yyyy"));
  // A blank text, not an empty one: Qt takes an empty text for "no special value".
  setSpecialValueText(QStringLiteral(" "));
  setFirstDate(defaultFirstDate());
  silently(silent_, [this] { setDate(minimumDate()); });
  connect(this, &QDateTimeEdit::dateChanged, this, [this] {
    if (silent_) return;
    offered_ = false;
    emit picked(value());
  });
  // A click on the day already shown changes nothing, yet chooses it.
  connect(calendarWidget(), &QCalendarWidget::clicked, this, &DatePicker::calendarClicked);
  connect(calendarWidget(), &QCalendarWidget::activated, this, &DatePicker::calendarClicked);
}

void DatePicker::setFirstDate(const QDate& first) {
  const QDate shown = value();
  silently(silent_, [&] {
    setMinimumDate(first.addDays(-1));
    setValue(shown);
  });
}

QDate DatePicker::value() const {
  if (offered_ || date() <= minimumDate()) return {};
  return date();
}

void DatePicker::setValue(const QDate& d) {
  silently(silent_, [&] {
    offered_ = false;
    setDate(d.isValid() && d >= firstDate() ? d : minimumDate());
  });
}

void DatePicker::offerToday() {
  if (date() > minimumDate()) return;
  silently(silent_, [this] { setDate(QDate::currentDate()); });
  offered_ = true;
}

void DatePicker::calendarClicked() {
  if (!offered_) return;  // a change of date has told it already
  offered_ = false;
  emit picked(value());
}

void DatePicker::showEvent(QShowEvent* event) {
  const QLocale shown = platform::shownLocale();
  if (locale() != shown) {
    setLocale(shown);
    calendarWidget()->setLocale(shown);
  }
  QDateEdit::showEvent(event);
}

void DatePicker::focusInEvent(QFocusEvent* event) {
  offerToday();
  QDateEdit::focusInEvent(event);
}

void DatePicker::focusOutEvent(QFocusEvent* event) {
  QDateEdit::focusOutEvent(event);
  // Today was only offered: the box goes back to empty. Not while its own
  // calendar has the focus.
  if (offered_ && event->reason() != Qt::PopupFocusReason && !calendarWidget()->isVisible())
    silently(silent_, [this] {
      setDate(minimumDate());
      offered_ = false;
    });
}

void DatePicker::mousePressEvent(QMouseEvent* event) {
  offerToday();
  QDateEdit::mousePressEvent(event);
}

void DatePicker::keyPressEvent(QKeyEvent* event) {
  offerToday();
  QDateEdit::keyPressEvent(event);
}

void DatePicker::wheelEvent(QWheelEvent* event) {
  offerToday();
  QDateEdit::wheelEvent(event);
}

}  // namespace velm::widgets
