#pragma once
// The calendar of the periodicity being edited: its next five occurrences,
// blue when they come after the last generated one, maroon otherwise.
#include <QDialog>
#include <array>

#include "planning/Editor.h"

class QLabel;

namespace velm::planning {

class TShc_Cal : public QDialog {
  Q_OBJECT
 public:
  explicit TShc_Cal(QWidget* parent = nullptr);

  // Opens 22 pixels below and 120 right of the editor's corner.
  void placeBeside(const QWidget* editor);

  std::array<QLabel*, kCalendarLines> TxtJourSch{}, TxtDateSch{};
  QLabel *TxtDateSch_6, *TxtGenererLe;

 public slots:
  void FormShow();
  // The lines of the editor's working set in its mode.
  void DateAvenir();

 protected:
  void showEvent(QShowEvent* e) override;
};

}  // namespace velm::planning
