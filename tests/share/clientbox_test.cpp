// The lookups of people on a share, at two sizes of the people table: each
// decision of the new request's Client box and of the login's name box
// (Enter, Tab, OK, Send) on a name typed whole or in part, last name then
// first name, costs a few calls, the same at a hundred times the people.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "requests/ui/TClientRequestNew.h"
#include "schema/datafolder.h"
#include "shell/core/AppState.h"
#include "shell/core/Login.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/TLogin.h"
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

const char* const kNames[] = {"Gauthier", "Tremblay", "Roy",    "Bouchard",
                              "Gagnon",   "Morin",    "Lavoie", "Fortin"};
const char* const kCompany = "00009000";
constexpr int kWorkplaces = 15;

QString numberOf(int i) { return QString::number(30000000 + i); }
// Eight roots numbered on (Gauthier0, Tremblay0, ... Gauthier1...), a
// hundredth of the people sharing a first name.
QString nameOf(int i) { return QString::fromLatin1(kNames[i % 8]) + QString::number(i / 8); }
QString firstNameOf(int i) { return QStringLiteral("First%1").arg(i % 97); }
// As people type a name: last name, then first name.
QString wholeNameOf(int i) { return nameOf(i) + u' ' + firstNameOf(i); }
// Every sixteenth person belongs to no company.
QString companyOf(int i) { return i % 16 == 0 ? QString() : QString::fromLatin1(kCompany); }

// The calls of each decision, in order, and what a decision showed wrong.
struct Decisions {
  std::vector<std::pair<std::string, long>> calls;
  QString why;
  void fault(const QString& what) {
    if (why.isEmpty()) why = what;
  }
};

class GrownOffice : public testing::WindowTest {
 public:
  void TestBody() override {}
  using WindowTest::dialogs;
  using WindowTest::logIn;

  // Started on the practice folder with `people` more, their last names
  // numbered (Gauthier0, Tremblay0, ... as a folder grown by hand looks) and
  // their first names of 97 (nameOf, firstNameOf), working for a company of
  // a screen and a half of workplaces (companyOf) among a fifth as many
  // workplaces of other companies; `work` then runs on the counting share,
  // given a Gauthier of the last screen whose name no other one's goes on
  // from (Gauthier6244 of 50,000).
  Decisions run(int people, const std::function<void(Decisions&, testing::ShareFolder&, int last)>& work) {
    Decisions d;
    SetUp();
    const QString base = root() + QStringLiteral("office%1/").arg(people);
    const QString data = layOutPractice(base);
    testing::appendInBulk(schema::fileIn(data, "clients.dbf"), people,
                          [&](xbase::Table& t, xbase::Row& r, int i) {
                            r.setText(t.requireField("CLIENT_NUM"), numberOf(i));
                            r.setText(t.requireField("L_NAME"), nameOf(i));
                            r.setText(t.requireField("F_NAME"), firstNameOf(i));
                            r.setText(t.requireField("COMPAGNY"), QStringLiteral("Big Works"));
                            r.setText(t.requireField("COMP_NUMB"), companyOf(i));
                          });
    const int others = people / 5;
    testing::appendInBulk(
        schema::fileIn(data, "location.dbf"), others + kWorkplaces,
        [&](xbase::Table& t, xbase::Row& r, int i) {
          const bool ours = i >= others;
          r.setText(t.requireField("NO_LOC"), QStringLiteral("W-%1").arg(i));
          r.setText(t.requireField("LOCATION"), QStringLiteral("Hall %1").arg(i));
          r.setText(t.requireField("COMPAGNY"),
                    ours ? QStringLiteral("Big Works") : QStringLiteral("Company %1").arg(i % 1000));
          r.setText(t.requireField("COMP_NUMB"),
                    ours ? QString::fromLatin1(kCompany) : QString::number(20000000 + i % 1000));
          r.setText(t.requireField("LOC_NO_AUT"), QString::number(3000000 + i));
        });
    {
      testing::ShareFolder share(base + "share/");
      testing::registerProgramWindows();
      if (startProgram(base))
        work(d, share, (people / 8 - 6) * 8);
      else
        d.fault(QStringLiteral("the program did not start: ") + dialogs.lastText());
    }
    TearDown();
    return d;
  }

  // Types `name` into the emptied box of window `w`, then counts what
  // `decide` costs, as the decision named `what`.
  static void count(Decisions& d, testing::ShareFolder& share, QWidget* w, widgets::LookupCombo* box,
                    const char* what, const QString& name, const std::function<void()>& decide) {
    if (box->view()->isVisible()) box->hidePopup();
    QTest::qWait(0);
    QApplication::setActiveWindow(w);
    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(box->lineEdit(), name);
    QCoreApplication::processEvents();
    share.reset();
    // Where a traced decision begins (testing::ShareFolder).
    const bool traced = qEnvironmentVariableIsSet("VELM_SHARE_TRACE");
    if (traced) std::fprintf(stderr, "share: == %s\n", what);
    decide();
    QTest::qWait(0);
    QCoreApplication::processEvents();
    if (traced) std::fprintf(stderr, "share: == end of the decision\n");
    d.calls.emplace_back(what, share.calls());
  }
};

// Each decision within the goal at both sizes, and at most a few calls more
// at a hundred times the people (an index a level deeper).
void expectFlatUnderTheGoal(const Decisions& small, const Decisions& large) {
  ASSERT_TRUE(small.why.isEmpty()) << small.why.toStdString();
  ASSERT_TRUE(large.why.isEmpty()) << large.why.toStdString();
  ASSERT_EQ(small.calls.size(), large.calls.size());
  for (std::size_t i = 0; i < small.calls.size(); ++i) {
    const auto& [name, few] = small.calls[i];
    const long many = large.calls[i].second;
    SCOPED_TRACE(name);
    ::testing::Test::RecordProperty(name, std::to_string(few) + " / " + std::to_string(many));
    std::printf("%s: %ld / %ld calls\n", name.c_str(), few, many);
    EXPECT_LE(few, kDecisionGoal);
    EXPECT_LE(many, kDecisionGoal);
    EXPECT_LE(many, few + 4) << few << " calls, then " << many << " at a hundred times the people";
  }
}

// The new request's Client box, the director filing for someone: a pick
// names the person in the header and lists his company's workplaces (none
// for a person of no company).
Decisions clientBox(GrownOffice& office, int people) {
  return office.run(people, [&](Decisions& d, testing::ShareFolder& share, int last) {
    if (!office.logIn(QStringLiteral("00000006")))
      return d.fault(QStringLiteral("no login: ") + office.dialogs.lastText());
    auto* menu = windows().get<shell::TMain>(windowName::Main);
    menu->GroupeMouseMove(1);
    menu->ActionClick(1);
    auto* w = windows().get<requests::TClientRequestNew>(windowName::ClientRequestNew);
    widgets::LookupCombo* client = w->DBLookupClient;
    const auto count = [&](const char* what, const QString& name, const std::function<void()>& decide) {
      GrownOffice::count(d, share, w, client, what, name, decide);
    };
    const auto shows = [&](int i, const char* how) {
      const widgets::DatasetModel* places = w->wwDBLookupCombo1->lookupModel();
      const QString prefix = QString::fromLatin1(how) + ": ";
      if (w->requester().clientNum.trimmed() != numberOf(i))
        return d.fault(prefix + "picked " + w->requester().clientNum);
      if (!client->currentText().startsWith(nameOf(i) + "  ") ||
          !w->LF_Name->text().contains(nameOf(i) + ","))
        return d.fault(prefix + "shows " + client->currentText() + " / " + w->LF_Name->text());
      if (companyOf(i).isEmpty() != (places->rowCount() == 0))
        return d.fault(prefix + QStringLiteral("lists %1 workplaces").arg(places->rowCount()));
      for (int row = 0; row < places->rowCount(); ++row)
        if (places->fieldValue(row, QStringLiteral("COMP_NUMB")).trimmed() != companyOf(i))
          return d.fault(prefix + "lists a workplace of " +
                         places->fieldValue(row, QStringLiteral("COMP_NUMB")));
    };
    // A whole last name and a space, as people type it.
    count("Enter on one person", nameOf(last - 8) + " ", [&] { QTest::keyClick(client, Qt::Key_Return); });
    shows(last - 8, "Enter");
    count("Tab on one person", nameOf(last) + " ", [&] { QTest::keyClick(client, Qt::Key_Tab); });
    shows(last, "Tab");
    // The whole name, last then first, and a first name begun.
    count("Enter on a whole name", wholeNameOf(last - 24), [&] { QTest::keyClick(client, Qt::Key_Return); });
    shows(last - 24, "Enter on a whole name");
    count("Tab on a whole name", wholeNameOf(last), [&] { QTest::keyClick(client, Qt::Key_Tab); });
    shows(last, "Tab on a whole name");
    count("Enter on a first name begun", wholeNameOf(last - 32).chopped(1),
          [&] { QTest::keyClick(client, Qt::Key_Return); });
    shows(last - 32, "Enter on a first name begun");
    // Send takes the name as Enter does; the fields left empty are marked.
    count("Send on a whole name", wholeNameOf(last - 40), [&] { w->FileSendItem->trigger(); });
    shows(last - 40, "Send on a whole name");
    // The start of a number several people's names share.
    const QString several = QStringLiteral("Gauthier4");
    count("Enter on several", several, [&] { QTest::keyClick(client, Qt::Key_Return); });
    if (!client->view()->isVisible()) d.fault(QStringLiteral("Enter on several opened no list"));
    count("Send on several", several, [&] { w->FileSendItem->trigger(); });
    if (!client->view()->isVisible())
      d.fault(QStringLiteral("Send on several opened no list: ") + office.dialogs.lastText() + " / " +
              client->currentText());
    count("Tab on nobody", nameOf(last) + "x ", [&] { QTest::keyClick(client, Qt::Key_Tab); });
    if (!w->XClient->isVisible()) d.fault(QStringLiteral("a name that is nobody was not marked"));
    count("Tab on a first name that is nobody's", nameOf(last) + " Firstx",
          [&] { QTest::keyClick(client, Qt::Key_Tab); });
    if (!client->unmatchedText()) d.fault(QStringLiteral("a first name that is nobody's was taken"));
    if (client->view()->isVisible()) client->hidePopup();
    office.dialogs.answerYes();
    w->close();
  });
}

TEST(ShareCalls, TheClientBoxDecidesInFewCallsFlatInThePeopleTable) {
  GrownOffice office;
  const Decisions small = clientBox(office, 500);
  const Decisions large = clientBox(office, 50000);
  expectFlatUnderTheGoal(small, large);
}

// The login's name box: a pick makes the person the one logging in and
// hands over to the password; OK with a wrong password refuses him.
Decisions loginBox(GrownOffice& office, int people) {
  return office.run(people, [&](Decisions& d, testing::ShareFolder& share, int last) {
    auto* login = windows().get<shell::TLogin>(windowName::Login);
    if (!login || !login->isVisible()) return d.fault(QStringLiteral("no login window"));
    widgets::LookupCombo* box = login->ComboClient;
    const auto count = [&](const char* what, const QString& name, const std::function<void()>& decide) {
      GrownOffice::count(d, share, login, box, what, name, decide);
    };
    const auto picked = [&](int i, const char* how) {
      const QString prefix = QString::fromLatin1(how) + ": ";
      if (shell::appState().NoClientChoisi.trimmed() != numberOf(i))
        return d.fault(prefix + "picked " + shell::appState().NoClientChoisi);
      if (!box->currentText().startsWith(nameOf(i) + " "))
        return d.fault(prefix + "shows " + box->currentText());
      if (!login->EPassword->hasFocus()) d.fault(prefix + "the password is not next");
    };
    count("login, Enter on one person", nameOf(last - 8) + " ",
          [&] { QTest::keyClick(box, Qt::Key_Return); });
    picked(last - 8, "Enter");
    count("login, Tab on one person", nameOf(last) + " ", [&] { QTest::keyClick(box, Qt::Key_Tab); });
    picked(last, "Tab");
    login->EPassword->setText(QStringLiteral("WRONG"));
    count("login, OK on one person", nameOf(last - 16) + " ", [&] { login->btOK->click(); });
    const auto person = login->currentPerson();
    if (!person || !person.value() || person.value()->CLIENT_NUM.trimmed() != numberOf(last - 16))
      d.fault(QStringLiteral("OK did not take the name typed: ") + box->currentText());
    else if (office.dialogs.lastText() != QString::fromLatin1(shell::kPasswordRefusedMessage))
      d.fault(QStringLiteral("OK with a wrong password: ") + office.dialogs.lastText());
    count("login, Enter on a whole name", wholeNameOf(last - 24),
          [&] { QTest::keyClick(box, Qt::Key_Return); });
    picked(last - 24, "Enter on a whole name");
    count("login, Tab on a whole name", wholeNameOf(last), [&] { QTest::keyClick(box, Qt::Key_Tab); });
    picked(last, "Tab on a whole name");
    count("login, Enter on a first name begun", wholeNameOf(last - 32).chopped(1),
          [&] { QTest::keyClick(box, Qt::Key_Return); });
    picked(last - 32, "Enter on a first name begun");
    login->EPassword->setText(QStringLiteral("WRONG"));
    count("login, OK on a whole name", wholeNameOf(last - 40), [&] { login->btOK->click(); });
    const auto whole = login->currentPerson();
    if (!whole || !whole.value() || whole.value()->CLIENT_NUM.trimmed() != numberOf(last - 40))
      d.fault(QStringLiteral("OK did not take the whole name typed: ") + box->currentText());
    count("login, Enter on several", QStringLiteral("Gauthier4"),
          [&] { QTest::keyClick(box, Qt::Key_Return); });
    if (!box->view()->isVisible()) d.fault(QStringLiteral("Enter on several opened no list"));
    count("login, Tab on nobody", nameOf(last) + "x ", [&] { QTest::keyClick(box, Qt::Key_Tab); });
    if (!box->unmatchedText()) d.fault(QStringLiteral("a name that is nobody was taken"));
    if (box->view()->isVisible()) box->hidePopup();
  });
}

TEST(ShareCalls, TheLoginNameBoxDecidesInFewCallsFlatInThePeopleTable) {
  GrownOffice office;
  const Decisions small = loginBox(office, 500);
  const Decisions large = loginBox(office, 50000);
  expectFlatUnderTheGoal(small, large);
}

}  // namespace
}  // namespace velm::share
