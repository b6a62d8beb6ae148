#pragma once
// Drivers that window tests share.
#include <gtest/gtest.h>

#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace velm::widgets {
class LookupCombo;
}

namespace velm::testing {

// Runs `act` on the modal window that the next exec() opens, once it is up.
// Should `act` leave it open, the test fails and the window is hidden so
// that the test goes on.
void onModal(std::function<void(QWidget*)> act);

// The names of the program's windows on the screen (no menus, no open
// drop-downs).
QStringList shownWindows();

// The mouse as a person moves it, delivered as the window system delivers
// it: to the control under the pointer, which passes on what it leaves, and
// through the open drop-down or menu first, which a click elsewhere closes.
// `notches` of the wheel turned at `pos` of `over` (its middle when null;
// positive: away from the person, up the page).
void turnWheel(QWidget* over, int notches, QPoint pos = {});
// A left click at `pos` of `at` (its middle when null).
void clickAsAPerson(QWidget* at, QPoint pos = {});

// Chooses the first row of a lookup whose `field` is `value` (any row when
// `field` is null), as picking it in the drop-down does: the list opened,
// the row made current in it, Enter.
::testing::AssertionResult pick(widgets::LookupCombo* box, const char* field = nullptr,
                                const QString& value = {});

// The tables of `folder` ("statusem", "A01REQ"...) that another process
// cannot open exclusively and pack, as the maintenance program does: those
// this process still holds open. Asked from a forked process of its own.
QStringList tablesHeldFromAnotherProcess(const QString& folder, const QStringList& tables);

}  // namespace velm::testing
