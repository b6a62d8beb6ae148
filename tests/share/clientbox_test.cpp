// The new request's Client box on a share, at two sizes of the people
// table: each decision of the box (Tab, Enter, Send) on a name typed whole
// costs a few calls, the same at a hundred times the people.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "requests/ui/TClientRequestNew.h"
#include "schema/datafolder.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/TMain.h"
#include "testing/BulkRows.h"
#include "testing/ProgramWindows.h"
#include "testing/ShareFolder.h"
#include "testing/WindowTest.h"
#include "widgets/datagrid.h"

namespace velm::share {
namespace {

namespace windowName = shell::windowName;
using shell::windows;

// Each decision of a lookup stays under this, at any size of table.
constexpr long kDecisionGoal = 30;
// A person picked is named in the header and his company's workplaces listed
// anew: those picks are held at the calls they make today (83 and 88) until
// brought to the goal; they may not grow.
constexpr long kPickHeldAt = 92;

const char* const kNames[] = {"Gauthier", "Tremblay", "Roy", "Bouchard", "Gagnon", "Morin", "Lavoie", "Fortin"};

struct Decisions {
  long tab = 0, enter = 0, several = 0, sendSeveral = 0, none = 0;
  QString why;
};

class ClientBox : public testing::WindowTest {
 public:
  void TestBody() override {}

  // The practice folder with `people` more, their last names numbered
  // (Gauthier0, Tremblay1, ... as a folder grown by hand looks).
  Decisions run(int people) {
    Decisions d;
    SetUp();
    const QString base = root() + QStringLiteral("office%1/").arg(people);
    const QString data = layOutPractice(base);
    testing::appendInBulk(schema::fileIn(data, "clients.dbf"), people, [](xbase::Table& t, xbase::Row& r, int i) {
      r.setText(t.requireField("CLIENT_NUM"), QString::number(30000000 + i));
      r.setText(t.requireField("L_NAME"), QString::fromLatin1(kNames[i % 8]) + QString::number(i));
      r.setText(t.requireField("F_NAME"), QStringLiteral("Yves"));
      r.setText(t.requireField("COMPAGNY"), QStringLiteral("Big Works"));
    });
    {
      testing::ShareFolder share(base + "share/");
      testing::registerProgramWindows();
      if (!startProgram(base) || !logIn(QStringLiteral("00000006"))) {
        d.why = QStringLiteral("no login: ") + dialogs.lastText();
        TearDown();
        return d;
      }
      auto* menu = windows().get<shell::TMain>(windowName::Main);
      menu->GroupeMouseMove(1);
      menu->ActionClick(1);
      auto* w = windows().get<requests::TClientRequestNew>(windowName::ClientRequestNew);
      QApplication::setActiveWindow(w);
      widgets::LookupCombo* client = w->DBLookupClient;
      // Types `name` into the emptied box, then counts what `decide` costs.
      const auto count = [&](const QString& name, const std::function<void()>& decide) {
        if (client->view()->isVisible()) client->hidePopup();
        QTest::qWait(0);
        QApplication::setActiveWindow(w);
        client->setFocus();
        client->lineEdit()->selectAll();
        QTest::keyClick(client->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(client->lineEdit(), name);
        QCoreApplication::processEvents();
        share.reset();
        decide();
        QTest::qWait(0);
        QCoreApplication::processEvents();
        return share.calls();
      };
      // A whole last name and a space, as people type it.
      // The last Gauthier: no other name goes on from his.
      const int last = (people / 8 - 1) * 8;
      const QString one = QStringLiteral("Gauthier%1 ").arg(last);
      const QString person = QString::number(30000000 + last);
      const QString other = QStringLiteral("Gauthier%1 ").arg(last - 8);
      d.enter = count(other, [&] { QTest::keyClick(client, Qt::Key_Return); });
      if (w->requester().clientNum.trimmed() != QString::number(30000000 + last - 8))
        d.why = QStringLiteral("Enter picked ") + w->requester().clientNum;
      d.tab = count(one, [&] { QTest::keyClick(client, Qt::Key_Tab); });
      if (w->requester().clientNum.trimmed() != person) d.why = QStringLiteral("Tab picked ") + w->requester().clientNum;
      // The start of a number several people's names share.
      const QString several = QStringLiteral("Gauthier4");
      d.several = count(several, [&] { QTest::keyClick(client, Qt::Key_Return); });
      if (!client->view()->isVisible()) d.why = QStringLiteral("Enter on several opened no list");
      d.sendSeveral = count(several, [&] { w->FileSendItem->trigger(); });
      if (!client->view()->isVisible())
        d.why = QStringLiteral("Send on several opened no list: ") + dialogs.lastText() + " / " + client->currentText();
      d.none = count(QStringLiteral("Gauthier%1x "), [&] { QTest::keyClick(client, Qt::Key_Tab); });
      if (!w->XClient->isVisible()) d.why = QStringLiteral("a name that is nobody was not marked");
      if (client->view()->isVisible()) client->hidePopup();
      dialogs.answerYes();
      w->close();
    }
    TearDown();
    return d;
  }
};

TEST(ShareCalls, TheClientBoxDecidesInFewCallsFlatInThePeopleTable) {
  ClientBox box;
  const Decisions small = box.run(500), large = box.run(50000);
  ASSERT_TRUE(small.why.isEmpty()) << small.why.toStdString();
  ASSERT_TRUE(large.why.isEmpty()) << large.why.toStdString();
  struct Step {
    const char* name;
    long Decisions::*calls;
    long limit;
  };
  const Step steps[] = {{"Tab on one person", &Decisions::tab, kPickHeldAt},
                        {"Enter on one person", &Decisions::enter, kPickHeldAt},
                        {"Enter on several", &Decisions::several, kDecisionGoal},
                        {"Send on several", &Decisions::sendSeveral, kDecisionGoal},
                        {"Tab on nobody", &Decisions::none, kDecisionGoal}};
  for (const auto& [name, calls, limit] : steps) {
    SCOPED_TRACE(name);
    RecordProperty(name, std::to_string(small.*calls) + " / " + std::to_string(large.*calls));
    std::printf("%s: %ld / %ld calls\n", name, small.*calls, large.*calls);
    EXPECT_LE(small.*calls, limit);
    EXPECT_LE(large.*calls, limit);
    EXPECT_LE(large.*calls, small.*calls + 4) << small.*calls << " calls, then " << large.*calls
                                              << " at a hundred times the people";
  }
}

}  // namespace
}  // namespace velm::share
