#pragma once
// Drivers that window tests share.
#include <gtest/gtest.h>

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

// Chooses the first row of a lookup whose `field` is `value` (any row when
// `field` is null), as picking it in the drop-down does.
::testing::AssertionResult pick(widgets::LookupCombo* box, const char* field = nullptr,
                                const QString& value = {});

// The tables of `folder` ("statusem", "A01REQ"...) that another process
// cannot open exclusively and pack, as the maintenance program does: those
// this process still holds open. Asked from a forked process of its own.
QStringList tablesHeldFromAnotherProcess(const QString& folder, const QStringList& tables);

}  // namespace velm::testing
