// A new user on a practice database, as scripts/run.sh lays it out, logs in
// and works through the main menu: the staff of his service, then the
// external suppliers.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "directory/Places.h"
#include "directory/Staff.h"
#include "directory/ui/DirectoryWindows.h"
#include "directory/ui/TPoste.h"
#include "directory/ui/TSupplier.h"
#include "directory/ui/TSupplier2.h"
#include "platform/drives.h"
#include "schema/demo.h"
#include "services/ui/ServiceWindows.h"
#include "services/ui/TServices.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/Startup.h"
#include "shell/ui/TLogin.h"
#include "shell/ui/TMain.h"
#include "testing/WindowChecks.h"
#include "testing/WindowTest.h"
#include "testing/testutil.h"
#include "widgets/datagrid.h"
#include "xbase/cdx_index.h"

namespace velm::directory {
namespace {

using shell::windows;
namespace windowName = shell::windowName;
using testing::onModal;

// Each test logs a practice user in through the real startup and then drives the main menu. `data`
// is the data folder that startPracticeAndLogIn reports, so the checks read the same tables the
// windows wrote.
class AsANewUser : public testing::WindowTest {
 protected:
  void logIn(const QString& clientNum) {
    // Both window sets are registered before login, because the menu's actions create directory
    // and service windows by name. logIn ends with the main menu visible.
    registerDirectoryWindows();
    services::registerServiceWindows();
    ASSERT_TRUE(startPracticeAndLogIn(clientNum, &data));
    menu = windows().get<shell::TMain>(windowName::Main);
    ASSERT_TRUE(menu && menu->isVisible());
  }
  void indexesSound(const char* table) {
    // Table file names are appended to `data` as they stand. The test expects the table's
    // structural index to exist and its check() to return no message after the window's writes.
    auto t = xbase::Table::open(data + table);
    auto* index = xbase::StructuralIndex::of(*t);
    ASSERT_TRUE(index) << table;
    EXPECT_EQ(index->check(*t), "") << table;
  }

  QString data;
  shell::TMain* menu = nullptr;
};

// The director of A01 nominates a requester as director, then as employee.
TEST_F(AsANewUser, ADirectorNominatesFromTheMenu) {
  // 00000006 is the director of A01. For him, the menu's action opens the staff window of his own
  // service directly and hides the menu.
  logIn("00000006");
  menu->GroupeMouseMove(3);
  menu->ActionClick(2);
  auto* poste = windows().get<TPoste>(windowName::Poste);
  ASSERT_TRUE(poste && poste->isVisible());
  EXPECT_FALSE(menu->isVisible());
  EXPECT_TRUE(poste->L_Service->text().startsWith("Buildings and grounds"));

  // Incremental search moves TableClient to the first name that matches. The full first name is
  // typed to reach the right Girard, and the ASSERT confirms a Girard row before its number is
  // taken.
  QTest::keyClicks(poste->IncrementalSearch, "Girard Josee");  // beside Girard Marie
  ASSERT_EQ(poste->TableClient.text("L_NAME"), "Girard");
  const QString person = poste->TableClient.text("CLIENT_NUM");
  QTest::mouseClick(poste->B_Dir, Qt::LeftButton);
  // The existing director plus the nominee make 2 rows.
  EXPECT_EQ(poste->TableDirecteur.recordCount(), 2u);

  // STATUS, the service code and the service name are joined for every row of the person. Getting
  // exactly "DA01Buildings and grounds" means a single director row in A01 that carries the
  // service's name.
  QString letters;
  const auto all = staffRows(data);
  for (const shell::StatusRow& r : all.value())
    if (r.CLIENT_NUM == person) letters += r.STATUS + r.CODE_SERV + r.SERVICE_NA;
  EXPECT_EQ(letters, "DA01Buildings and grounds");
  indexesSound("statusem.dbf");

  // Exit shows the window that opened the staff window, here the menu.
  QTest::mouseClick(poste->B_Exit, Qt::LeftButton);
  EXPECT_TRUE(menu->isVisible());
}

// The administrator picks a service in the service list the menu opens, and
// nominates a director there.
TEST_F(AsANewUser, AnAdministratorNominatesADirectorFromTheMenu) {
  // For the administrator 00000005, the same menu action opens the service list instead, and a
  // service must be chosen there.
  logIn("00000005");
  menu->GroupeMouseMove(3);
  menu->ActionClick(2);
  auto* list = windows().get<services::TServices>(windowName::Services);
  ASSERT_TRUE(list && list->isVisible());
  EXPECT_FALSE(menu->isVisible());
  // The grid gets the focus, and doubleClicked is emitted on its current index. That opens the
  // staff window for that service and hides the list.
  list->DBGrid1->setFocus();
  emit list->DBGrid1->doubleClicked(list->DBGrid1->currentIndex());  // the first service, by name
  auto* poste = windows().get<TPoste>(windowName::Poste);
  ASSERT_TRUE(poste && poste->isVisible());
  EXPECT_FALSE(list->isVisible());
  EXPECT_TRUE(poste->mayChange());
  EXPECT_TRUE(poste->L_Service->text().startsWith("Buildings and grounds"))
      << poste->L_Service->text().toStdString();

  QTest::keyClicks(poste->IncrementalSearch, "Leblanc Marc");  // beside Leblanc Julie
  ASSERT_EQ(poste->TableClient.text("L_NAME"), "Leblanc");
  const QString person = poste->TableClient.text("CLIENT_NUM");
  QTest::mouseClick(poste->B_Dir, Qt::LeftButton);
  EXPECT_EQ(poste->TableDirecteur.recordCount(), 2u);
  QString letters;
  const auto all = staffRows(data);
  for (const shell::StatusRow& r : all.value())
    if (r.CLIENT_NUM == person) letters += r.STATUS + r.CODE_SERV;
  EXPECT_EQ(letters, "DA01");
  indexesSound("statusem.dbf");

  QTest::mouseClick(poste->B_Exit, Qt::LeftButton);
  // The service list opened the staff window, so exit returns to it and not to the menu.
  EXPECT_TRUE(list->isVisible());  // back to the service list
}

// The administrator creates a supplier.
TEST_F(AsANewUser, AnAdministratorCreatesASupplierFromTheMenu) {
  logIn("00000005");
  menu->GroupeMouseMove(3);
  // Action 3 of the same group opens the supplier list.
  menu->ActionClick(3);
  auto* suppliers = windows().get<TSupplier>(windowName::Supplier);
  ASSERT_TRUE(suppliers && suppliers->isVisible());
  EXPECT_FALSE(menu->isVisible());
  const std::uint32_t before = suppliers->TableSupplier.recordCount();

  // The callback is registered before B_New, because the click blocks until the modal card closes.
  // The lowercase input comes back stored as "S-12" and "Acme glazing".
  onModal([&](QWidget* w) {
    auto* card = qobject_cast<TSupplier2*>(w);
    ASSERT_TRUE(card);
    QTest::keyClicks(card->E_No_Fourn, "s-12");
    QTest::keyClicks(card->DBECompagny, "acme glazing");
    QTest::keyClicks(card->DBECity, "sherbrooke");
    QTest::mouseClick(card->BSave, Qt::LeftButton);
    QTest::mouseClick(card->B_Exit, Qt::LeftButton);
  });
  QTest::mouseClick(suppliers->B_New, Qt::LeftButton);
  // After the card closes, the list has one more row and stands on it. Its number, 00000006,
  // follows the practice database's five suppliers.
  EXPECT_EQ(suppliers->TableSupplier.recordCount(), before + 1);
  EXPECT_EQ(suppliers->TableSupplier.text("SUPPL_NAME"), "Acme glazing");
  EXPECT_EQ(suppliers->TableSupplier.text("SUP_NUMB"), "S-12");
  EXPECT_EQ(suppliers->TableSupplier.text("SUP_NUM"), "00000006");

  // A separate shared open counts the live rows numbered 00000006. Exactly one shows that the
  // card's save added a single row.
  auto t = openShared(data, "supplier");
  int rows = 0;
  for (xbase::Scanner s(*t); s.next();)
    rows += !s.view().deleted() && s.view().text(t->requireField("SUP_NUM")) == "00000006";
  EXPECT_EQ(rows, 1);
  indexesSound("supplier.dbf");

  QTest::mouseClick(suppliers->B_Exit, Qt::LeftButton);
  EXPECT_TRUE(menu->isVisible());
  // Opened from the menu, the list closes its supplier table on exit.
  EXPECT_FALSE(suppliers->TableSupplier.isOpen());
}

}  // namespace
}  // namespace velm::directory
