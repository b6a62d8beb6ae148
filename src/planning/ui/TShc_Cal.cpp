/*
 * Builds a dialog with one weekday label and one date label per calendar line, a label for what
 * follows under the date column, and an explanation line, then refills them each time it is shown.
 * DateAvenir finds the periodicity editor in the window registry to learn its mode. It computes
 * the calendar of the shared periodicity working set in that mode and colours each line by its
 * blue flag.
 */
#include "planning/ui/TShc_Cal.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "planning/ui/TShc_edDef.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "widgets/mailhelp.h"

namespace velm::planning {

TShc_Cal::TShc_Cal(QWidget* parent) : QDialog(parent) {
  setObjectName(shell::windowName::Shc_Cal);
  widgets::installHelpKey(this, QStringLiteral("planned"));
  setWindowTitle(QStringLiteral("Planned requests"));
  auto* grid = new QGridLayout;
  for (int i = 0; i < kCalendarLines; ++i) {
    auto* day = new QLabel(this);
    day->setObjectName(QStringLiteral("TxtJourSch_%1").arg(i + 1));
    auto* date = new QLabel(this);
    date->setObjectName(QStringLiteral("TxtDateSch_%1").arg(i + 1));
    TxtJourSch[static_cast<std::size_t>(i)] = day;
    TxtDateSch[static_cast<std::size_t>(i)] = date;
    grid->addWidget(day, i, 0);
    grid->addWidget(date, i, 1);
  }
  // Sits in the grid row after the last calendar line, in the date column; DateAvenir fills it
  // with the calendar's more text.
  TxtDateSch_6 = new QLabel(this);
  TxtDateSch_6->setObjectName("TxtDateSch_6");
  grid->addWidget(TxtDateSch_6, kCalendarLines, 1);
  TxtGenererLe = new QLabel(this);
  TxtGenererLe->setObjectName("TxtGenererLe");
  auto* ok = new QPushButton(QStringLiteral("&OK"), this);
  ok->setObjectName("B_OK");
  ok->setAccessibleName(QStringLiteral("OK"));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(TxtGenererLe);
  layout->addWidget(ok, 0, Qt::AlignRight);
}

void TShc_Cal::placeBeside(const QWidget* editor) { move(editor->x() + 120, editor->y() + 22); }

void TShc_Cal::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Calling FormShow after the base show makes the lines follow the working set as it is at each
  // opening, not as it was at construction.
  FormShow();
}

void TShc_Cal::FormShow() {
  DateAvenir();
  setWindowTitle(QStringLiteral("Planned requests"));
}

void TShc_Cal::DateAvenir() {
  auto* editor = shell::windows().get<TShc_edDef>(shell::windowName::Shc_edDef);
  // With no editor registered, the calendar is computed as for a new request.
  const ScheduleMode mode = editor ? editor->mode() : ScheduleMode::New;
  const Calendar cal = calendarOf(periodicityWorkingSet(), mode);
  TxtGenererLe->setText(cal.explanation);
  for (std::size_t i = 0; i < kCalendarLines; ++i) {
    const CalendarLine& line = cal.lines[i];
    const QString colour = line.blue ? QStringLiteral("blue") : QStringLiteral("maroon");
    // The day and the date of a line always share a colour.
    for (QLabel* l : {TxtJourSch[i], TxtDateSch[i]})
      l->setStyleSheet(QStringLiteral("color: %1").arg(colour));
    TxtJourSch[i]->setText(line.weekday);
    TxtDateSch[i]->setText(line.date);
  }
  TxtDateSch_6->setText(cal.more);
}

}  // namespace velm::planning
