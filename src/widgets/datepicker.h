#pragma once
// A date box that can be empty, for the date fields of the tables:
//   - an empty date shows nothing (never the box's lowest date);
//   - entering an empty box (focus, a click on it or its calendar arrow, a
//     key, the wheel) starts it at today, shown but not yet chosen; leaving
//     it without a choice leaves it empty;
//   - no date before the first plausible one is ever given: the day before
//     it stands for the empty date;
//   - its month names are those of the working language, taken each time it
//     is shown (the language is chosen after the windows are made).
#include <QDate>
#include <QDateEdit>

namespace velm::widgets {

class DatePicker : public QDateEdit {
  Q_OBJECT
 public:
  explicit DatePicker(QWidget* parent = nullptr);

  // The first date a table holds as a real one.
  static QDate defaultFirstDate() { return {1900, 1, 1}; }
  void setFirstDate(const QDate& first);
  QDate firstDate() const { return minimumDate().addDays(1); }

  // The date shown, invalid when the box is empty (or only offers today).
  QDate value() const;
  bool isEmpty() const { return !value().isValid(); }
  // Shows a date, or nothing for an invalid one or one before the first
  // date. Not a choice: `picked` is not emitted.
  void setValue(const QDate& date);

 signals:
  // The user (or an assistive tool, or the program through setDate) chose a
  // date; invalid when he emptied the box.
  void picked(const QDate& date);

 protected:
  void showEvent(QShowEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  // Tab leaves the box, as it leaves any other; the arrows move between
  // day, month and year.
  bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }

 private:
  void offerToday();
  void calendarClicked();

  bool silent_ = false;
  bool offered_ = false;  // today shown on entering, not yet chosen
};

}  // namespace velm::widgets
