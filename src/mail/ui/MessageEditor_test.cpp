// The compose window and its recipient chooser, driven as a user would: a
// practice database, a login, the staff request list, the request's detail
// and its send command, the mail server of the test fixture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "directory/ui/DirectoryWindows.h"
#include "mail/ui/MailWindows.h"
#include "mail/ui/TEmailExp.h"
#include "mail/ui/TEmailSelect.h"
#include "mail/ui/TfrmMessageEditor.h"
#include "platform/installation.h"
#include "platform/settings.h"
#include "platform/vlmfonctions.h"
#include "report/preview.h"
#include "requests/RequestList.h"
#include "requests/ui/RequestGrid.h"
#include "requests/ui/RequestWindows.h"
#include "requests/ui/TAdminReqtSee.h"
#include "requests/ui/TAdminSeeRequestDet.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ClickLabel.h"
#include "shell/ui/TMain.h"
#include "testing/SmtpServers.h"
#include "testing/WindowChecks.h"
#include "testing/WindowTest.h"
#include "testing/testutil.h"
#include "testing/textfit.h"
#include "widgets/datagrid.h"
#include "widgets/richmemo.h"
#include "xbase/dataset.h"

namespace velm::mail {
namespace {

using shell::appState;
using shell::windows;
namespace windowName = shell::windowName;

constexpr char kDirector[] = "00000006";  // the first practice service's director

// The practice people this test mails, with addresses no other test uses.
struct People {
  QString no1;            // the request mailed
  QString requester, cc;  // CLIENT_NUM
  QString toAddress, ccAddress;
};

void setEmail(const QString& folder, const QString& clientNum, const QString& email) {
  xbase::Dataset c;
  c.setDatabasePath(folder);
  c.setTableName("clients");
  c.open();
  ASSERT_TRUE(c.locate({"CLIENT_NUM"}, {clientNum}));
  c.edit();
  c.setText("EMAIL", email);
  c.post();
}

// The mail-server settings of the practice folder: the fixture's server on
// `port`, no authentication.
void useMailServer(const QString& folder, int port) {
  platform::settings::SmtpValues smtp;
  smtp.serverName = "127.0.0.1";
  smtp.serverPort = port;
  smtp.serverUser = "velm";
  smtp.serverPassword = platform::CrypteChaine("unused", platform::Installation::current().mailPasswordKey());
  smtp.security = platform::settings::kSecurityNone;
  ASSERT_TRUE(platform::settings::SharedSettings(folder).writeMailServers({}, smtp));
}

class ComposeAsANewUser : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(testing::SmtpServers::get().error().isEmpty())
        << testing::SmtpServers::get().error().toStdString();
    requests::requestListFilter() = requests::RequestListFilter{};
    requests::registerRequestWindows();
    directory::registerDirectoryWindows();
    registerMailWindows();
  }

  // Logs the director in on a practice database whose open request `kind`
  // (internal: no supplier; external: a supplier) is mailed, the people's
  // addresses made this test's own.
  void logIn(bool external, const QString& tag) {
    ASSERT_TRUE(startPracticeAndLogIn(kDirector, &data, [&](const QString& folder) {
      // The delivered templates: the preview's and the page's.
      const QString reports = root() + "local/Velmor/Report";
      ASSERT_TRUE(QDir(reports).removeRecursively());
      ASSERT_TRUE(QFile::link(testing::sourceDir() + "/data/report", reports));
      useMailServer(folder, testing::SmtpServers::get().port("plain"));
      xbase::Dataset r;
      r.setDatabasePath(folder);
      r.setTableName("A01REQ");
      r.open();
      for (r.first(); !r.eof(); r.next()) {
        const QString client = r.text("CLIENT_NUM").trimmed();
        if (r.text("SEE_REQ").trimmed() == "7" || client == kDirector || client.isEmpty()) continue;
        if (r.text("SUPPLI_NUM").trimmed().isEmpty() == external) continue;
        people.no1 = r.text("NO1").trimmed();
        people.requester = client;
        break;
      }
      ASSERT_FALSE(people.no1.isEmpty()) << "the practice service has such a request";
      xbase::Dataset c;
      c.setDatabasePath(folder);
      c.setTableName("clients");
      c.open();
      for (c.first(); !c.eof() && people.cc.isEmpty(); c.next()) {
        const QString n = c.text("CLIENT_NUM").trimmed();
        if (n != kDirector && n != people.requester) people.cc = n;
      }
      // Unique across runs: the servers keep what they received.
      const QString run = tag + QString::number(QDateTime::currentMSecsSinceEpoch() % 100000000);
      people.toAddress = "c" + run + "-to@example.com";
      people.ccAddress = "c" + run + "-cc@example.com";
      setEmail(folder, people.requester, people.toAddress);
      setEmail(folder, people.cc, people.ccAddress);
    }));
    ASSERT_EQ(appState().StatutUsager, "D");
  }

  // The staff list, the request's detail, its send command: the compose window.
  TfrmMessageEditor* openCompose() {
    auto* menu = windows().get<shell::TMain>(windowName::Main);
    menu->GroupeMouseMove(1);
    menu->ActionClick(2);
    auto* list = windows().get<requests::TAdminReqtSee>(windowName::AdminReqtSee);
    if (!list || !list->isVisible()) return nullptr;
    requests::RequestGridModel* m = list->gridModel();
    int row = -1;
    for (;;) {
      for (int r = 0; r < m->rowCount() && row < 0; ++r)
        if (m->text(r, "NO1") == people.no1) row = r;
      if (row >= 0 || !m->canFetchMore({})) break;
      m->fetchMore({});
    }
    if (row < 0) return nullptr;
    list->DBGridReq->setCurrentIndex(m->index(row, 0));
    QTest::mouseClick(list->B_See_Request, Qt::LeftButton);
    detail = windows().get<requests::TAdminSeeRequestDet>(windowName::AdminSeeRequestDet);
    if (!detail || !detail->isVisible()) return nullptr;
    detail->TB_Expedition->trigger();
    auto* compose = windows().get<TfrmMessageEditor>(windowName::frmMessageEditor);
    return compose && compose->isVisible() ? compose : nullptr;
  }

  // Sends, leaves the progress window once its sending has ended, and
  // tells whether the mail went out.
  bool send(TfrmMessageEditor* compose) {
    TEmailExp* progress = nullptr;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* w = qobject_cast<TEmailExp*>(QApplication::activeModalWidget());
      if (!w) return;
      progress = w;
      if (w->lastJob() && !w->lastJob()->running() && w->B_Exit->isVisible()) w->B_ExitClick();
    });
    poll.start(20);
    QTimer::singleShot(30000, [&] {
      if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) w->reject();
    });
    compose->B_Expedier->click();
    EXPECT_TRUE(progress);
    return progress && progress->lastJob() && progress->lastJob()->sent();
  }

  int logRows() const {
    xbase::Dataset e;
    e.setDatabasePath(data);
    e.setTableName("email");
    e.open();
    return static_cast<int>(e.recordCount());
  }

  // Runs `act` on the chooser the next click opens.
  void onChooser(const std::function<void(TEmailSelect*)>& act) {
    testing::onModal([act](QWidget* w) {
      auto* chooser = qobject_cast<TEmailSelect*>(w);
      ASSERT_TRUE(chooser);
      act(chooser);
    });
  }

  QString data;
  People people;
  requests::TAdminSeeRequestDet* detail = nullptr;
};

TEST_F(ComposeAsANewUser, ADirectorMailsAWorkOrderWithACopyAndTheServerDownKeepsTheMessage) {
  logIn(false, "main");
  TfrmMessageEditor* compose = openCompose();
  ASSERT_TRUE(compose);
  EXPECT_EQ(testing::unnamedControls(compose), QStringList());
  // The form list shows its forms, not their values; the panel says who.
  EXPECT_EQ(compose->ComboForm->itemText(0).trimmed(), "Internal");
  EXPECT_EQ(compose->ComboForm->itemText(1).trimmed(), "External");
  EXPECT_TRUE(compose->edtTo->accessibleName().startsWith("Recipient: "));
  EXPECT_TRUE(compose->edtTo->accessibleName().contains(people.toAddress));
  EXPECT_TRUE(detail->isVisible());  // the detail stays shown
  // Preset: the requester, the internal form (no choice offered), a page previewed.
  EXPECT_TRUE(compose->edtTo->text().endsWith("[" + people.toAddress + "]"))
      << compose->edtTo->text().toStdString();
  EXPECT_TRUE(compose->edtCC->text().isEmpty());
  EXPECT_TRUE(compose->ComboForm->isHidden());
  EXPECT_EQ(compose->report().fileName().section('/', -1), "ClientEmailEx_0.frf");
  EXPECT_GE(compose->preview()->pageCount(), 1);
  // The preview inside the window offers no Close that would do nothing.
  for (QToolButton* b : compose->preview()->findChildren<QToolButton*>())
    EXPECT_FALSE(b->text() == "Close" && b->isVisible()) << "a Close button shows in the embedded preview";
  const int before = logRows();

  // The copy picked by name in the chooser: held until OK.
  onChooser([&](TEmailSelect* chooser) {
    EXPECT_EQ(chooser->lblTo->text(), "Cc...");
    EXPECT_EQ(testing::unnamedControls(chooser), QStringList());
    ASSERT_TRUE(testing::pick(chooser->ComboClient, "CLIENT_NUM", people.cc));
    EXPECT_TRUE(compose->edtCC->text().isEmpty());
    EXPECT_TRUE(compose->prepared().text("EMAI_CC").trimmed().isEmpty());
    chooser->B_Exit->click();
  });
  compose->B_Copy->click();
  EXPECT_TRUE(compose->edtCC->text().endsWith("[" + people.ccAddress + "]"))
      << compose->edtCC->text().toStdString();
  QTest::keyClicks(compose->MemoEntete, "Please bring the long ladder.");

  ASSERT_TRUE(send(compose));
  EXPECT_EQ(logRows(), before + 1);
  // After a sending: To and Cc emptied, a fresh prepared row, the message gone with the mail.
  EXPECT_TRUE(compose->edtTo->text().isEmpty());
  EXPECT_TRUE(compose->edtCC->text().isEmpty());
  EXPECT_TRUE(compose->MemoEntete->toPlainText().isEmpty());
  EXPECT_EQ(compose->prepared().state(), xbase::DatasetState::Insert);

  const QStringList mails = testing::SmtpServers::get().messagesTo("plain", people.toAddress);
  ASSERT_EQ(mails.size(), 1);
  const QJsonObject mail = testing::parseMailWithPython(mails.front());
  EXPECT_TRUE(mail["defects"].toArray().isEmpty());
  ASSERT_EQ(mail["to"].toArray().size(), 1);
  EXPECT_EQ(mail["to"].toArray()[0].toArray()[1].toString(), people.toAddress);
  ASSERT_EQ(mail["cc"].toArray().size(), 1);
  EXPECT_EQ(mail["cc"].toArray()[0].toArray()[1].toString(), people.ccAddress);
  EXPECT_EQ(mail["from"].toArray()[0].toArray()[1].toString().toStdString(),
            appState().EmailUsager.toStdString());
  EXPECT_EQ(mail["subject"].toString(), QString::fromUtf8("Demande de service numéro : A01") + people.no1);
  const QString body = mail["body"].toString();
  EXPECT_TRUE(body.contains("Please bring the long ladder.")) << body.left(400).toStdString();
  EXPECT_TRUE(body.contains(people.no1));

  // The server down: nothing stored, the message kept, To emptied.
  useMailServer(data, 1);
  onChooser([](TEmailSelect* chooser) { chooser->B_Exit->click(); });  // OK at once: the requester again
  compose->B_Email->click();
  EXPECT_TRUE(compose->edtTo->text().endsWith("[" + people.toAddress + "]"));
  QTest::keyClicks(compose->MemoEntete, "Second try.");
  EXPECT_FALSE(send(compose));
  EXPECT_EQ(logRows(), before + 1);
  EXPECT_EQ(compose->MemoEntete->toPlainText(), "Second try.");
  EXPECT_TRUE(compose->edtTo->text().isEmpty());
  // Sending again at once: nobody to send to.
  dialogs.clear();
  compose->B_Expedier->click();
  EXPECT_EQ(dialogs.lastText(), "Your email can't be sent.\r\nYou have not specified an email recipient !");

  // Closing posts nothing and gives the detail back.
  compose->BExit->click();
  EXPECT_FALSE(compose->isVisible());
  EXPECT_TRUE(detail->isVisible());
  EXPECT_EQ(logRows(), before + 1);
}

TEST_F(ComposeAsANewUser, TheChooserWritesOnlyOnOkAndItsCancelEmptiesOnlyAClientCopy) {
  logIn(false, "chooser");
  TfrmMessageEditor* compose = openCompose();
  ASSERT_TRUE(compose);
  const QString to = compose->edtTo->text();
  const QString settings = data + "INI/" + appState().UsagerWindows + ".INI";

  // To: another person picked, then Cancel: neither the field nor the row changes.
  onChooser([&](TEmailSelect* chooser) {
    EXPECT_EQ(chooser->lblTo->text(), "To...");
    EXPECT_TRUE(chooser->L_Fourn->isHidden());            // an internal mail lists no suppliers
    EXPECT_EQ(chooser->activeList(), ListBy::ByCompany);  // no "By " yet
    ASSERT_TRUE(testing::pick(chooser->ComboClient, "CLIENT_NUM", people.cc));
    chooser->B_AnnulClick();
  });
  compose->B_Email->click();
  EXPECT_EQ(compose->edtTo->text(), to);
  EXPECT_EQ(compose->prepared().text("ADR_EMAIL").trimmed(), people.toAddress);

  // Cc: "Clients" stores the choice at once; OK without a pick takes the
  // first person by name.
  xbase::Dataset byName;
  byName.setDatabasePath(data);
  byName.setTableName("clients");
  byName.open();
  byName.setIndexTag("LFCNU_NAME");
  byName.first();
  const QString first = byName.text("EMAIL").trimmed();
  onChooser([&](TEmailSelect* chooser) {
    chooser->L_ClientClick();
    EXPECT_EQ(chooser->activeList(), ListBy::ByName);
    EXPECT_TRUE(testing::readFile(settings).contains("By =Cl")) << settings.toStdString();
    chooser->B_ExitClick();
  });
  compose->B_Copy->click();
  EXPECT_TRUE(compose->edtCC->text().endsWith("[" + first + "]")) << compose->edtCC->text().toStdString();
  EXPECT_EQ(compose->prepared().text("EMAI_CC").trimmed(), first);

  // Cc again, Cancel from a client list: the copy is emptied.
  onChooser([](TEmailSelect* chooser) {
    EXPECT_EQ(chooser->activeList(), ListBy::ByName);  // as stored
    chooser->B_AnnulClick();
  });
  compose->B_Copy->click();
  EXPECT_TRUE(compose->edtCC->text().isEmpty());
  EXPECT_TRUE(compose->prepared().text("EMAI_CC").trimmed().isEmpty());
  EXPECT_EQ(compose->edtTo->text(), to);

  // The client list opened from the chooser and closed: the compose window
  // comes back as it was, and the chooser with it.
  QTest::keyClicks(compose->MemoEntete, "Kept.");
  onChooser([](TEmailSelect* chooser) { chooser->B_NewClientClick(); });
  compose->B_Email->click();
  auto* list = windows().get<QWidget>(windowName::AdminClient1er);
  ASSERT_TRUE(list && list->isVisible());
  EXPECT_FALSE(compose->isVisible());
  bool back = false;
  onChooser([&](TEmailSelect* chooser) {
    back = true;
    chooser->B_AnnulClick();
  });
  list->close();
  EXPECT_TRUE(back);
  EXPECT_TRUE(compose->isVisible());
  EXPECT_EQ(compose->edtTo->text(), to);
  EXPECT_EQ(compose->MemoEntete->toPlainText(), "Kept.");
  EXPECT_EQ(compose->prepared().text("ADR_EMAIL").trimmed(), people.toAddress);
  compose->close();
}

TEST_F(ComposeAsANewUser, AnExternalRequestIsMailedToItsSupplierAndTheFormChoiceReloadsOnlyThePreview) {
  logIn(true, "external");
  TfrmMessageEditor* compose = openCompose();
  ASSERT_TRUE(compose);
  xbase::Dataset s;
  s.setDatabasePath(data);
  s.setTableName("supplier");
  s.open();
  ASSERT_TRUE(s.locate({"SUP_NUM"}, {compose->request()->text("SUPPLI_NUM").trimmed()}));
  EXPECT_TRUE(compose->edtTo->text().startsWith(s.text("SUPPL_NAME")))
      << compose->edtTo->text().toStdString();
  EXPECT_EQ(compose->prepared().text("CUST_NO").trimmed(), s.text("SUP_NUM").trimmed());
  EXPECT_FALSE(compose->ComboForm->isHidden());
  EXPECT_EQ(compose->ComboForm->currentIndex(), 1);
  EXPECT_EQ(compose->report().fileName().section('/', -1), "ClientEmailFourEx_0.frf");
  const QString to = compose->edtTo->text();

  compose->ComboForm->setCurrentIndex(0);
  compose->ComboFormCloseUp();
  EXPECT_EQ(compose->report().fileName().section('/', -1), "ClientEmailEx_1.frf");
  EXPECT_EQ(compose->edtTo->text(), to);

  // The chooser opens on the suppliers, whatever was stored.
  onChooser([](TEmailSelect* chooser) {
    EXPECT_EQ(chooser->activeList(), ListBy::Suppliers);
    EXPECT_FALSE(chooser->L_Fourn->isHidden());
    EXPECT_FALSE(chooser->DB_Fournis->isHidden());
    EXPECT_TRUE(chooser->ComboClient->isHidden());
    chooser->B_AnnulClick();
  });
  compose->B_Email->click();
  EXPECT_EQ(compose->edtTo->text(), to);

  // The message field takes no more than its limit.
  compose->MemoEntete->replaceMemo(QByteArray(9990, 'a'));
  QTest::keyClicks(compose->MemoEntete, QString(20, 'b'));
  EXPECT_LE(compose->MemoEntete->visibleLength(), 10000);
  compose->close();
}

}  // namespace
}  // namespace velm::mail
