#include "mail/ui/TExpedition.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "mail/MailSettings.h"
#include "mail/ui/MailWindows.h"
#include "mail/ui/TEmailExp.h"
#include "mail/ui/TEmailSelect.h"
#include "mail/ui/TfrmMessageEditor.h"
#include "platform/installation.h"
#include "testing/testpdf.h"
#include "requests/ui/RequestWindows.h"
#include "requests/ui/TClientRequestNew.h"
#include "shell/core/AppState.h"
#include "shell/core/MailConfig.h"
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

// The concatenation of serviceCode and no1, "A01000007", is what the editor hand-off test expects.
const shell::SavedRequest kSaved = {.firstName = "Marc",
                                    .lastName = "Gagnon",
                                    .company = "Acme",
                                    .serviceName = "Buildings",
                                    .serviceCompany = "Velmorant Inc.",
                                    .serviceCode = "A01",
                                    .no1 = "000007"};

// The message editor, as far as the confirmation asks it.
class EditorStandIn : public QWidget, public shell::WorkOrderMailer {
 public:
  // Records each request instead of composing a message, so a test can read back exactly what the
  // confirmation passed.
  void mailWorkOrder(const shell::WorkOrderMail& mail) override { mails.push_back(mail); }
  std::vector<shell::WorkOrderMail> mails;
};

// The animation reaches its last picture (its pauses are not waited for).
bool finishes(TExpedition* window) {
  // qWaitFor keeps processing events, so zero-length timer steps run; the test fails after 5 s.
  return QTest::qWaitFor([window] { return window->animationFinished(); }, 5000);
}

class Confirmation : public testing::WindowTest {
 protected:
  // Returning 0 fires each step on the next pass of the event loop while `pauses` keeps the
  // lengths asked for. The empty MailConfig makes the SMTP check refuse unless a test fills it,
  // and the role defaults to "D".
  void SetUp() override {
    WindowTest::SetUp();
    // The animation runs without waiting; the pauses it asks for are kept.
    TExpedition::setPause([this](int ms) {
      pauses.push_back(ms);
      return 0;
    });
    shell::mailConfig() = shell::MailConfig{};
    appState().StatutUsager = "D";
    registerMailWindows();
  }
  void TearDown() override {
    // The pause setting is static and shared, so it is reset here so later tests run in real time;
    // deleting a null window does nothing.
    delete window;
    TExpedition::setPause({});
    WindowTest::TearDown();
  }
  // The confirmation of kSaved, shown without waiting for it.
  TExpedition* open() {
    // Created through the registry, as the application does; qobject_cast returns null if the
    // registered window is some other type.
    window = qobject_cast<TExpedition*>(windows().create(windowName::Expedition));
    window->setSavedRequest(kSaved);
    // show rather than exec, so the test keeps control; showEvent starts the animation.
    window->show();
    return window;
  }
  // Picture numbers are returned as 1-based strings so comparisons read like the step table.
  QStringList visiblePictures() const {
    QStringList out;
    for (int n = 1; n <= 13; ++n)
      if (window->Images[n - 1]->isVisible()) out << QString::number(n);
    return out;
  }

  TExpedition* window = nullptr;
  std::vector<int> pauses;
};

TEST_F(Confirmation, NamesTheRequesterAndTheServiceWithNamedControlsAndFittingTexts) {
  open();
  ASSERT_TRUE(finishes(window));
  // The registry must expose the window through the confirmation interface that the new-request
  // window uses.
  EXPECT_TRUE(windows().as<shell::SavedRequestConfirmation>(windowName::Expedition));
  EXPECT_EQ(window->windowTitle(), "Confirmation of the work order");
  EXPECT_EQ(window->LVotreReqExpedier->text(), "Your request has been successfully sent!");
  EXPECT_EQ(window->LPrenom->text() + " " + window->LNom->text() + ", " + window->LCompagnie->text(),
            "Marc Gagnon, Acme");
  EXPECT_EQ(window->LService->text() + ", " + window->LCompService->text(), "Buildings, Velmorant Inc.");
  // The last name five pixels after the first name's text, the copy button
  // 150 wide and ten pixels left of Close.
  EXPECT_EQ(window->LNom->x(),
            window->LPrenom->x() + QFontMetrics(window->LPrenom->font()).horizontalAdvance("Marc") + 5);
  EXPECT_EQ(window->B_Email->width(), 150);
  // right() is the last pixel inside, so right() + 1 + 10 gives a 10 px gap before Close.
  EXPECT_EQ(window->B_Email->geometry().right() + 1 + 10, window->BitBtn1->x());
  // The pictures left at the end (the copy, the mailbox, the tick) are
  // described to a screen reader, as every control is named.
  const testing::WindowFaults faults = testing::windowFaults(window);
  EXPECT_TRUE(faults.empty()) << faults.all().join("\n").toStdString();
  EXPECT_EQ(testing::unnamedControls(window), QStringList());
}

TEST_F(Confirmation, OffersTheCopyToStaffButNotToARequester) {
  // Each role gets a fresh window. Setting window to null after the loop keeps TearDown from
  // deleting the last one twice.
  for (const char* role : {"C", "R", "E", "D", "A"}) {
    SCOPED_TRACE(role);
    appState().StatutUsager = role;
    open();
    EXPECT_EQ(window->B_Email->isVisible(), QString(role) != "C");
    EXPECT_TRUE(window->BitBtn1->isVisible());
    delete window;
  }
  window = nullptr;
}

TEST_F(Confirmation, TheEnvelopeTravelsForASecondAndAHalfThenTheTextShows) {
  open();
  EXPECT_FALSE(window->LVotreReqExpedier->isVisible());
  // Before any timeout only the copy is up, at its high place (75, 23).
  EXPECT_EQ(visiblePictures(), QStringList({"11"}));
  EXPECT_EQ(window->Images[10]->pos(), QPoint(75, 23));
  ASSERT_TRUE(finishes(window));
  // The recorded pauses equal the step table in order, one per step.
  EXPECT_EQ(pauses, std::vector<int>({200, 200, 200, 100, 100, 100, 100, 100, 100, 100, 100, 100}));
  EXPECT_EQ(visiblePictures(), QStringList({"11", "12", "13"}));
  EXPECT_EQ(window->Images[10]->pos(), QPoint(75, 40));
  EXPECT_TRUE(window->LVotreReqExpedier->isVisible());
}

TEST_F(Confirmation, EachActivationAfterAnotherWindowReplaysIt) {
  open();
  ASSERT_TRUE(finishes(window));
  // Activating the already active window causes no deactivation, so the flag stays clear and
  // nothing replays.
  QApplication::setActiveWindow(window);
  EXPECT_TRUE(window->animationFinished()) << "the same activation again replays nothing";
  QWidget other;
  other.show();
  // Passing through another window sets the flag; coming back restarts from step 0 with the
  // message hidden.
  QApplication::setActiveWindow(&other);
  QApplication::setActiveWindow(window);
  EXPECT_FALSE(window->animationFinished());
  EXPECT_FALSE(window->LVotreReqExpedier->isVisible());
  ASSERT_TRUE(finishes(window));
  // 24 pauses: two full runs of 12 steps.
  EXPECT_EQ(pauses.size(), 24u);
}

TEST_F(Confirmation, TheCopyWaitsForTheLastPictureAndForCompleteSettings) {
  // An hour per step means the first step never fires during the test, so the animation is still
  // unfinished when the button is clicked.
  TExpedition::setPause([](int) { return 60 * 60 * 1000; });  // the animation stands still
  open();
  window->B_Email->click();
  EXPECT_TRUE(window->isVisible());
  // The guard returns before the SMTP check, so no warning appears, yet the calling screen and
  // FreshOpen are already set.
  EXPECT_TRUE(dialogs.shown().isEmpty()) << "before the last picture the click checks nothing";
  EXPECT_EQ(appState().EcranAppelant, windowName::ClientRequestNew);
  EXPECT_TRUE(appState().FreshOpen);

  TExpedition::setPause([](int) { return 0; });
  // The window is rebuilt so the zero pause applies from its first step.
  delete window;
  open();
  ASSERT_TRUE(finishes(window));
  window->B_Email->click();
  // The empty settings from SetUp make the check refuse.
  EXPECT_TRUE(window->isVisible()) << "a refused check leaves it open";
  ASSERT_EQ(dialogs.shown().size(), 1);
  EXPECT_EQ(dialogs.shown().front().kind, platform::DialogKind::Warning);
  EXPECT_TRUE(dialogs.lastText().contains("Outgoing email server SMTP :"))
      << dialogs.lastText().toStdString();
}

TEST_F(Confirmation, TheCopyOpensTheEditorOnTheSavedRequestAndHidesTheNewRequestWindow) {
  shell::MailConfig& c = shell::mailConfig();
  // Server, user and password are filled, so the settings check lets the copy through.
  c.ServeurSmtp = "127.0.0.1";
  c.UsagerSmtp = "sender";
  c.MotPasseSmtp = "secret";
  appState().TextePriorite = "Urgent";
  EditorStandIn editor;
  QWidget newRequest;
  windows().add(windowName::frmMessageEditor, &editor);
  windows().add(windowName::ClientRequestNew, &newRequest);
  newRequest.show();
  shell::SavedRequest toSupplier = kSaved;
  // toSupplier is what the editor receives as `external`.
  toSupplier.toSupplier = true;
  window = qobject_cast<TExpedition*>(windows().create(windowName::Expedition));
  window->setSavedRequest(toSupplier);
  window->show();
  ASSERT_TRUE(finishes(window));
  window->B_Email->click();
  EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.lastText().toStdString();
  ASSERT_EQ(editor.mails.size(), 1u);
  const shell::WorkOrderMail& m = editor.mails.front();
  EXPECT_TRUE(m.fromNewRequest);
  EXPECT_EQ(m.serviceCode + m.no1, "A01000007");
  EXPECT_TRUE(m.external);
  EXPECT_EQ(m.priorityText, "Urgent");
  EXPECT_EQ(m.returnTo, windowName::ClientRequestNew);
  EXPECT_FALSE(newRequest.isVisible());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->result(), QDialog::Accepted);
}

// A new user on a practice database files a request from the menu.
class ConfirmationAsANewUser : public testing::WindowTest {
 protected:
  // A field of the request `no1` as stored in the service `code`'s table.
  static QString savedField(const QString& code, const QString& no1, const char* field) {
    // Opens the service's request table, named code + "REQ", in the data folder. If no row has
    // that NO1, it returns a marker text so the comparison fails with a readable value.
    xbase::Dataset t;
    t.setDatabasePath(appState().CheminData);
    t.setTableName(code + "REQ");
    t.open();
    return t.locate({"NO1"}, {no1}) ? t.text(field).trimmed() : QStringLiteral("(no request %1)").arg(no1);
  }
  void SetUp() override {
    WindowTest::SetUp();
    TExpedition::setPause([](int) { return 0; });
    requests::registerRequestWindows();
    registerMailWindows();
  }
  void TearDown() override {
    TExpedition::setPause({});
    WindowTest::TearDown();
  }
  // The new-request window from the menu's first action.
  requests::TClientRequestNew* openNewRequest() {
    // A requester opens the form with GroupeClick; other roles hover over group 1 first, then
    // click its first action. Returns null unless the window is actually visible.
    auto* menu = windows().get<shell::TMain>(windowName::Main);
    if (appState().role() == u'C') {
      menu->GroupeClick(1);
    } else {
      menu->GroupeMouseMove(1);
      menu->ActionClick(1);
    }
    auto* w = windows().get<requests::TClientRequestNew>(windowName::ClientRequestNew);
    return w && w->isVisible() ? w : nullptr;
  }
  // The shared settings' mail server: the test fixture's on `port`, no
  // authentication.
  static void useMailServer(const QString& folder, int port) {
    // Starts from a default form and sets only the server fields; port 1 is what the director test
    // uses for a server that is down.
    MailSettingsForm f = formFrom({});
    f.smtpServer = "127.0.0.1";
    f.smtpPort = QString::number(port);
    f.smtpUser = "velm";
    f.smtpPassword = "unused";
    f.smtpSecurity = shell::MailSecurity::None;
    ASSERT_TRUE(saveMailSettings(folder, f, platform::Installation::current().mailPasswordKey()).saved);
  }
  // Counts rows of the email table; the director test uses it to show that only a sent mail adds a
  // row.
  static int logRows(const QString& folder) {
    xbase::Dataset e;
    e.setDatabasePath(folder);
    e.setTableName("email");
    e.open();
    return static_cast<int>(e.recordCount());
  }
  // Sends, and leaves the progress window once its sending has ended; true
  // when the mail went out.
  static bool send(TfrmMessageEditor* compose) {
    // The progress window can survive an earlier send, so its last job is remembered in order to
    // wait for a newer one.
    auto* progress = windows().get<TEmailExp>(windowName::EmailExp);
    // The window lives on between sendings: wait for this one's job, not the last one's.
    const SendJob* last = progress ? progress->lastJob() : nullptr;
    bool sent = false;
    // Runs when the progress window is shown modally. It waits up to 30 s for a new job that has
    // stopped and for the exit button, records whether the job sent, then leaves.
    testing::onModal([&sent, last](QWidget* shown) {
      auto* progress = qobject_cast<TEmailExp*>(shown);
      ASSERT_TRUE(progress);
      ASSERT_TRUE(QTest::qWaitFor(
          [progress, last] {
            const SendJob* job = progress->lastJob();
            return job && job != last && !job->running() && progress->B_Exit->isVisible();
          },
          30000));
      sent = progress->lastJob()->sent();
      progress->B_ExitClick();
    });
    // `sent` is filled in by the modal handler while the progress window is shown by this click.
    compose->B_Expedier->click();
    return sent;
  }
  // A service, a workplace and an object, and a client for staff.
  ::testing::AssertionResult typeRequest(requests::TClientRequestNew* w, const char* objet) {
    // Staff must also pick a client when none is set. The service prefers the user's own code,
    // otherwise the first one. An empty workplace list is filled by clicking the location check
    // box before picking.
    if (appState().role() != u'C' && w->DBLookupClient->value().isEmpty() &&
        !testing::pick(w->DBLookupClient))
      return ::testing::AssertionFailure() << "no client";
    if (!testing::pick(w->DBLookupService, "CODE_SER", appState().CodeService) &&
        !testing::pick(w->DBLookupService))
      return ::testing::AssertionFailure() << "no service";
    if (w->wwDBLookupCombo1->lookupModel()->rowCount() == 0)
      QTest::mouseClick(w->wwCheckLocation, Qt::LeftButton);
    if (!testing::pick(w->wwDBLookupCombo1)) return ::testing::AssertionFailure() << "no workplace";
    w->MObjet->setFocus();
    QTest::keyClicks(w->MObjet, objet);
    return ::testing::AssertionSuccess();
  }
};

TEST_F(ConfirmationAsANewUser, ARequesterSeesHisRequestConfirmedWithoutTheCopy) {
  ASSERT_TRUE(startPracticeAndLogIn("00000018"));
  // This login must land on the requester role, for which the copy is never offered.
  ASSERT_EQ(appState().StatutUsager, "C");
  requests::TClientRequestNew* w = openNewRequest();
  ASSERT_TRUE(w);
  ASSERT_TRUE(typeRequest(w, "the heating is off"));
  // Proves the modal handler ran at all.
  bool confirmed = false;
  testing::onModal([&](QWidget* shown) {
    auto* c = qobject_cast<TExpedition*>(shown);
    ASSERT_TRUE(c);
    ASSERT_TRUE(finishes(c));
    EXPECT_FALSE(c->B_Email->isVisible());
    EXPECT_EQ(c->LPrenom->text() + " " + c->LNom->text(),
              appState().PrenomUsager + " " + appState().NomUsager);
    // The request is saved before it is confirmed.
    ASSERT_FALSE(w->lastSaved().isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(c->LService->text(), savedField(appState().CodeServiceSaisie, w->lastSaved(), "SERVICE"));
    confirmed = true;
    c->BitBtn1->click();
  });
  // Saving shows the confirmation modally; the handler closes it with Close.
  w->TB_Expedition->click();
  EXPECT_TRUE(confirmed);
  // Then the window starts the next request.
  EXPECT_TRUE(w->isVisible());
  // After confirmation the form is cleared for the next request.
  EXPECT_TRUE(w->DBLookupService->value().isEmpty());
  EXPECT_TRUE(w->MObjet->text().isEmpty());
}

// A director's new request, mailed from its confirmation through the
// message editor to the test fixture's server.
TEST_F(ConfirmationAsANewUser, ADirectorMailsACopyOfHisNewRequestAndTheServerDownKeepsTheMessage) {
  // The test SMTP servers must be running before anything is filed.
  ASSERT_TRUE(testing::SmtpServers::get().error().isEmpty())
      << testing::SmtpServers::get().error().toStdString();
  QString data, requester;
  // Unique across runs: the servers keep what they received.
  const QString address =
      QStringLiteral("x%1-to@example.com").arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
  // Before login: the report folder is linked to the source data, mail is pointed at port 1 where
  // nothing listens, and the first client other than the logged-in one gets the unique address.
  ASSERT_TRUE(startPracticeAndLogIn("00000006", &data, [&](const QString& folder) {
    const QString reports = root() + "local/Velmor/Report";
    ASSERT_TRUE(QDir(reports).removeRecursively());
    ASSERT_TRUE(QFile::link(testing::sourceDir() + "/data/report", reports));
    useMailServer(folder, 1);  // nothing listens there: the server is down
    xbase::Dataset c;
    c.setDatabasePath(folder);
    c.setTableName("clients");
    c.open();
    // The loop stops at the first client whose number differs.
    for (c.first(); !c.eof() && requester.isEmpty(); c.next())
      if (c.text("CLIENT_NUM").trimmed() != "00000006") requester = c.text("CLIENT_NUM").trimmed();
    ASSERT_TRUE(c.locate({"CLIENT_NUM"}, {requester}));
    c.edit();
    c.setText("EMAIL", address);
    c.post();
  }));
  ASSERT_EQ(appState().StatutUsager, "D");
  requests::TClientRequestNew* w = openNewRequest();
  ASSERT_TRUE(w);
  ASSERT_TRUE(testing::pick(w->DBLookupClient, "CLIENT_NUM", requester));
  ASSERT_TRUE(typeRequest(w, "dripping radiator"));
  // The copy button must show for the director; it is clicked only after the last picture, so the
  // hand-off takes place.
  testing::onModal([&](QWidget* shown) {
    auto* c = qobject_cast<TExpedition*>(shown);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->B_Email->isVisible());
    ASSERT_TRUE(finishes(c));
    c->B_Email->click();
  });
  w->TB_Expedition->click();
  const QString no1 = w->lastSaved(), code = appState().CodeServiceSaisie;
  ASSERT_FALSE(no1.isEmpty()) << dialogs.lastText().toStdString();
  auto* compose = windows().get<TfrmMessageEditor>(windowName::frmMessageEditor);
  ASSERT_TRUE(compose && compose->isVisible());
  // B_EmailClick hid the new-request window; the editor gives it back when it closes.
  EXPECT_FALSE(w->isVisible());

  // The preview is the request just saved, mailed to its requester.
  ASSERT_TRUE(compose->request());
  EXPECT_EQ(compose->request()->text("NO1").trimmed(), no1);
  EXPECT_EQ(compose->report().fileName().section('/', -1), "ClientReqEmail.frf");
  const QString pdf = root() + "preview.pdf";
  QString error;
  ASSERT_TRUE(compose->report().exportPdf(pdf, &error)) << error.toStdString();
  const QString page = testing::pdf::text(pdf);
  EXPECT_TRUE(page.contains("Dripping radiator")) << page.left(600).toStdString();
  // The recipient field ends with the requester's address in brackets.
  EXPECT_TRUE(compose->edtTo->text().endsWith("[" + address + "]")) << compose->edtTo->text().toStdString();
  const int before = logRows(data);

  // The server down: nothing stored, the message kept.
  QTest::keyClicks(compose->MemoEntete, "Copy for your records.");
  // With the server down, the send fails, no log row is stored and the typed header stays in the
  // editor.
  EXPECT_FALSE(send(compose));
  EXPECT_EQ(logRows(data), before);
  EXPECT_EQ(compose->MemoEntete->toPlainText(), "Copy for your records.");

  // The server up again: the requester chosen again goes with the kept message.
  useMailServer(data, testing::SmtpServers::get().port("plain"));
  // Clicking B_Email opens the recipient chooser modally; its exit button closes it with the
  // requester chosen again.
  testing::onModal([](QWidget* chooser) { qobject_cast<TEmailSelect*>(chooser)->B_Exit->click(); });
  compose->B_Email->click();
  ASSERT_TRUE(send(compose)) << dialogs.lastText().toStdString();
  // A successful send adds exactly one row to the email log.
  EXPECT_EQ(logRows(data), before + 1);
  const QStringList mails = testing::SmtpServers::get().messagesTo("plain", address);
  ASSERT_EQ(mails.size(), 1);
  const QJsonObject mail = testing::parseMailWithPython(mails.front());
  // The subject ends with the service code followed by the request number.
  EXPECT_TRUE(mail["subject"].toString().endsWith(code + no1)) << mail["subject"].toString().toStdString();
  EXPECT_TRUE(mail["body"].toString().contains("Copy for your records."));
  EXPECT_TRUE(mail["body"].toString().contains("Dripping radiator"));

  // Closing without sending again stores nothing more and gives the new-request window back.
  compose->BExit->click();
  EXPECT_FALSE(compose->isVisible());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(logRows(data), before + 1);
}

}  // namespace
}  // namespace velm::mail
