/*
 * Tests drive the mail windows through the window registry, as the program would open them. The
 * settings window is checked for its controls, its OK and Cancel paths, the port and password text
 * it writes to the settings file, and the layout row it posts to emailconf. The progress window is
 * run against the fixture's SMTP servers for a success, a failure, an abort by a click on the
 * window and an abort by Cancel. A last test opens the settings from the main menu. Each fixture
 * registers the windows before creating any, and deletes what it created before the base teardown
 * runs.
 */
#include "mail/ui/MailWindows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTest>
#include <QTimer>

#include "mail/ui/TEmailExp.h"
#include "mail/ui/TfmSetup.h"
#include "widgets/richmemo.h"
#include "platform/installation.h"
#include "platform/vlmfonctions.h"
#include "schema/datafolder.h"
#include "schema/seed.h"
#include "shell/core/AppState.h"
#include "shell/core/MailConfig.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/TMain.h"
#include "testing/MemoryRows.h"
#include "testing/SmtpServers.h"
#include "testing/WindowChecks.h"
#include "testing/WindowTest.h"
#include "testing/testutil.h"
#include "testing/textfit.h"

namespace velm::mail {
namespace {

using shell::appState;
using shell::windows;
namespace windowName = shell::windowName;

// The expected scrambled password is built with CrypteChaine and this key, so the password test
// holds only if the window scrambles with the same key.
const QByteArray kKey = "TQad58Mu";

class MailSetupWindow : public testing::WindowTest {
 protected:
  // The order matters: the installation and mail config are reset first so the window shows the
  // preset server and user, and the data folder gets its INI subfolder and becomes CheminData
  // before the window is created and reads it.
  void SetUp() override {
    WindowTest::SetUp();
    platform::Installation::setCurrent(platform::Installation());
    shell::mailConfig() = shell::MailConfig{};
    shell::mailConfig().ServeurSmtp = "smtp.example.org";
    shell::mailConfig().UsagerSmtp = "sender";
    data = seedDelivered(root() + "data");
    ASSERT_TRUE(QDir().mkpath(data + "INI"));
    appState().CheminData = data;
    registerMailWindows();
    setup = qobject_cast<TfmSetup*>(windows().create(windowName::fmSetup));
    ASSERT_TRUE(setup);
    // With delete-on-close off, Cancel or OK only hides the window, so the tests can still ask
    // isVisible and TearDown can delete it exactly once.
    setup->setAttribute(Qt::WA_DeleteOnClose, false);
    setup->show();
  }
  void TearDown() override {
    delete setup;
    WindowTest::TearDown();
  }
  // Gives an empty array when the window never wrote the file, which is how the cancel paths are
  // shown to have saved nothing.
  QByteArray settingsFile() const { return testing::readFile(data + "INI/!Velmor.INI"); }
  // Opens emailconf afresh on each call, so the count includes whatever the window has posted
  // since the last call.
  int layoutRows() {
    xbase::Dataset t;
    t.setDatabasePath(data);
    t.setTableName("emailconf");
    t.open();
    return static_cast<int>(t.recordCount());
  }

  QString data;
  TfmSetup* setup = nullptr;
};

TEST_F(MailSetupWindow, RegisteredWithNamedControlsAndFittingTexts) {
  EXPECT_EQ(setup->objectName(), windowName::fmSetup);
  // Either a modal flag or a QDialog subclass passes, since a dialog may be run modally without
  // having the flag set beforehand.
  EXPECT_TRUE(setup->isModal() || qobject_cast<QDialog*>(setup));
  EXPECT_EQ(testing::unnamedControls(setup), QStringList());
  // Each tab page is made current in turn before the fit check.
  for (int page = 0; page < setup->PageControl->count(); ++page) {
    setup->PageControl->setCurrentIndex(page);
    EXPECT_TRUE(testing::textsFit(setup));
  }
  EXPECT_EQ(setup->E_MotPasseSmtp->echoMode(), QLineEdit::Password);
  EXPECT_EQ(setup->E_MotPassePop3->echoMode(), QLineEdit::Password);
  EXPECT_EQ(setup->E_ServeurSmtp->text(), "smtp.example.org");
  EXPECT_EQ(setup->E_PortSmtp->text(), "25");
  // The progress window comes from the same registry and is held to the same naming rule; it is
  // deleted here because the fixture owns only the settings window.
  auto* progress = qobject_cast<TEmailExp*>(windows().create(windowName::EmailExp));
  ASSERT_TRUE(progress);
  EXPECT_EQ(testing::unnamedControls(progress), QStringList());
  delete progress;
}

// Letters in a port field are written to the file exactly as typed, but the in-memory config falls
// back: "abc" gives PortSmtp 25 and "x1" gives PortPop3 110, with no dialog shown.
TEST_F(MailSetupWindow, ASmtpPortOfLettersIsSavedAsTypedAndCountsAs25) {
  setup->E_PortSmtp->setText("abc");
  setup->E_PortPop3->setText("x1");
  setup->B_OkClick();
  EXPECT_TRUE(setup->isVisible());  // the window stays open
  const QByteArray file = settingsFile();
  EXPECT_TRUE(file.contains("[Smtp]\r\nServerName =smtp.example.org\r\nServerPort =abc\r\n"))
      << file.constData();
  EXPECT_TRUE(file.contains("ServerPort =x1\r\n"));
  EXPECT_EQ(shell::mailConfig().PortSmtp, 25);
  EXPECT_EQ(shell::mailConfig().PortPop3, 110);
  EXPECT_TRUE(dialogs.shown().isEmpty());
}

// When nothing was changed, Cancel closes without asking and no settings file is written.
TEST_F(MailSetupWindow, OpeningAndLeavingWithoutAChangeAsksNothing) {
  setup->B_AnnulClick();
  EXPECT_TRUE(dialogs.shown().isEmpty());
  EXPECT_FALSE(setup->isVisible());
  EXPECT_TRUE(settingsFile().isEmpty());
}

// Toggling CheckLogo alone counts as a change, and it also shows or hides E_Adr_Logo to match.
// Answering No closes the window without posting, so the row count and LOGO_YN stay as they were.
TEST_F(MailSetupWindow, OnlyTheLogoBoxChangedAsksAndNoLeavesTheRowAlone) {
  const int before = layoutRows();
  setup->CheckLogo->setChecked(!setup->CheckLogo->isChecked());
  EXPECT_EQ(!setup->E_Adr_Logo->isHidden(), setup->CheckLogo->isChecked());
  dialogs.answerNo();
  setup->B_AnnulClick();
  ASSERT_EQ(dialogs.shown().size(), 1);
  EXPECT_EQ(dialogs.lastText(), "Would you like to save the modifications\r\nbefore quitting?");
  EXPECT_FALSE(setup->isVisible());
  EXPECT_EQ(layoutRows(), before);
  xbase::Dataset t;
  t.setDatabasePath(data);
  t.setTableName("emailconf");
  t.open();
  t.first();
  // The seeded table may have no row, so LOGO_YN is checked only when a first row exists.
  if (!t.isEmpty()) {
    EXPECT_FALSE(t.current().logical(t.fieldIndex("LOGO_YN")));
  }
  EXPECT_TRUE(settingsFile().isEmpty());
}

// Answering Yes to Cancel's question saves both stores: the emailconf row, read here first in
// TITRE order, and the settings file.
TEST_F(MailSetupWindow, ALayoutChangeAndYesSavesTheRowAndTheSettings) {
  setup->CheckLogo->setChecked(true);
  setup->E_Adr_Logo->setText("https://www.example.com/logo.png");
  setup->MemoEnd->setPlainText("Kind regards");
  dialogs.answerYes();
  setup->B_AnnulClick();
  xbase::Dataset t;
  t.setDatabasePath(data);
  t.setTableName("emailconf");
  t.open();
  t.setIndexTag("TITRE");
  t.first();
  ASSERT_FALSE(t.isEmpty());
  EXPECT_TRUE(t.current().logical(t.fieldIndex("LOGO_YN")));
  EXPECT_EQ(t.text("LOGO"), "https://www.example.com/logo.png");
  EXPECT_TRUE(t.current().memoBytes(t.fieldIndex("TEXTE_END")).contains("Kind regards"));
  EXPECT_FALSE(settingsFile().isEmpty());
}

// The file holds the CrypteChaine form of the SMTP password and never the plain text, while the
// empty POP3 password is written as an empty value. ReadSMTPConfig then reads the plain password
// and StartTls back.
TEST_F(MailSetupWindow, PasswordsAreStoredScrambledAndAnEmptyOneEmpty) {
  setup->E_MotPasseSmtp->setText("s3cret");
  setup->E_MotPassePop3->clear();
  setup->ComboSecuriteSmtp->setCurrentIndex(
      setup->ComboSecuriteSmtp->findData(static_cast<int>(shell::MailSecurity::StartTls)));
  setup->E_FichierCA->setText("/etc/velm/ca.pem");
  setup->B_OkClick();
  const QByteArray file = settingsFile();
  EXPECT_FALSE(file.contains("s3cret"));
  EXPECT_TRUE(file.contains("ServerPassword =" + platform::CrypteChaine("s3cret", kKey) + "\r\n"));
  EXPECT_TRUE(
      file.contains("[Pop3]\r\nServerName =\r\nServerPort =110\r\nServerUser =\r\nServerPassword =\r\n"))
      << file.constData();
  EXPECT_TRUE(file.contains("SMTPSecurity =STARTTLS\r\n"));
  EXPECT_TRUE(file.contains("CAFile =/etc/velm/ca.pem\r\n"));
  // Read back as the program reads it at start-up.
  const shell::MailConfig back = shell::ReadSMTPConfig(data).config;
  EXPECT_EQ(back.MotPasseSmtp, "s3cret");
  EXPECT_EQ(back.SecuriteSmtp, shell::MailSecurity::StartTls);
  EXPECT_EQ(shell::mailConfig().MotPasseSmtp, "s3cret");
}

// Each case puts the bad password in one field and "fine" in the other. The dialogs are cleared on
// every pass, so the count of one belongs to this OK click, and nothing is written or kept in the
// config.
TEST_F(MailSetupWindow, APasswordThatCouldNotBeReadBackIsRefused) {
  // With the key's first byte 'T' (0x54): 0xAC scrambles to a zero byte,
  // 0xB9 to CR and 0xB6 to LF.
  struct Case {
    QString password;
    bool smtp;
  } cases[] = {
      {QString(QChar(0xAC)) + "123", true}, {QString(QChar(0xB9)), true}, {QString(QChar(0xB6)), false}};
  for (const Case& c : cases) {
    dialogs.clear();
    setup->E_MotPasseSmtp->setText(c.smtp ? c.password : "fine");
    setup->E_MotPassePop3->setText(c.smtp ? "fine" : c.password);
    setup->B_OkClick();
    ASSERT_EQ(dialogs.shown().size(), 1) << c.password.toStdString();
    EXPECT_EQ(dialogs.lastKind(), platform::DialogKind::Warning);
    EXPECT_TRUE(dialogs.lastText().startsWith("This password cannot be stored"));
    EXPECT_TRUE(settingsFile().isEmpty());
    EXPECT_TRUE(shell::mailConfig().MotPasseSmtp.isEmpty());
  }
}

// The fixture builds an empty email log table under the test root, links the delivered report
// templates into Velmor/Report and opens the log on that table. It also builds a request row whose
// description is RTF.
class ProgressWindow : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The SMTP server fixture must have started without an error, or every sending below would
    // fail for the wrong reason.
    ASSERT_TRUE(testing::SmtpServers::get().error().isEmpty());
    folder = root();
    schema::createTable(folder, *schema::findTable("email"));
    ASSERT_TRUE(QDir().mkpath(folder + "Velmor"));
    // QFile::link fails if the target already exists, so the root must be fresh for each test.
    ASSERT_TRUE(QFile::link(testing::sourceDir() + "/data/report", folder + "Velmor/Report"));
    log.setDatabasePath(folder);
    log.setTableName("email");
    log.open();
    request.set("NO1", "000007").set("OBJET", "Lamp").memo("DESCRIPTIO", "{\\rtf1 The {\\b lamp} flickers}");
    registerMailWindows();
    window = qobject_cast<TEmailExp*>(windows().create(windowName::EmailExp));
  }
  void TearDown() override {
    delete window;
    WindowTest::TearDown();
  }
  SendInput input(int port, const QString& to) {
    SendInput in;
    in.order.origin = Origin::NewRequest;
    in.order.form = Form::Internal;
    in.order.NoLangue = 2;
    in.order.french = true;
    in.order.disqueLocal = folder;
    in.order.message = "{\\rtf1 Bonjour <script>x</script>}";
    in.order.now = QDateTime::currentDateTime();
    in.rows.request = request.row();
    in.sender = {"Elise", "Tremblay", "Demo", "", ""};
    in.convert = rtfConverter();
    in.EmailUsager = "elise@example.org";
    in.CodeServiceDemande = "B02";
    in.toAddress = to;
    in.server.host = "127.0.0.1";
    in.server.port = port;
    in.server.timeoutSeconds = 20;
    return in;
  }
  // Shows the window modally until its job ends, then closes it.
  void showUntilDone() {
    // Polls every 20 ms and leaves through B_ExitClick only when the job has stopped and Exit is
    // shown, which is the end state. The 30-second reject bounds exec if that state never comes.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, window, [this] {
      if (window->lastJob() && !window->lastJob()->running() && window->B_Exit->isVisible())
        window->B_ExitClick();
    });
    poll.start(20);
    QTimer::singleShot(30000, window, &QDialog::reject);
    window->exec();
  }
  // An aborted job ends on its thread: waits for it, ten seconds at most.
  void waitForTheJobToEnd() {
    // A local loop keeps events flowing while the job is polled every 10 ms, and quits when the
    // job stops or after ten seconds.
    QEventLoop wait;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &wait, [&] {
      if (!window->lastJob()->running()) wait.quit();
    });
    tick.start(10);
    QTimer::singleShot(10000, &wait, &QEventLoop::quit);
    wait.exec();
    EXPECT_FALSE(window->lastJob()->running()) << "the aborted job did not end in ten seconds";
  }
  int rows() {
    // Refreshes first so rows posted by the window through its own dataset show up in this count.
    log.refresh();
    return static_cast<int>(log.recordCount());
  }

  QString folder;
  xbase::Dataset log;
  testing::MemoryRow request{"Request"};
  TEmailExp* window = nullptr;
};

TEST_F(ProgressWindow, ASendingEndsInTheSuccessStateWithItsRowStored) {
  // The appended row carries the recipient. A count of one after success shows the window posted
  // it; a count of zero after a failure or an abort shows it did not.
  log.append();
  log.setText("ADR_EMAIL", "window-ok@example.com");
  window->prepareSend(log, input(testing::SmtpServers::get().port("plain"), "window-ok@example.com"));
  showUntilDone();
  ASSERT_TRUE(window->lastJob());
  EXPECT_TRUE(window->lastJob()->sent()) << window->lastJob()->error().toStdString();
  EXPECT_EQ(window->L_chargeExpedition->text(), "Your email has been sent successfully!");
  EXPECT_EQ(window->ProgressBarChargement->value(), 45);
  EXPECT_EQ(window->windowTitle(), "Email sending progress");
  EXPECT_EQ(rows(), 1);
  // The rich texts went through the RTF reader: escaped, formatted.
  const QString html1 = QString::fromLatin1(log.current().memoBytes(log.fieldIndex("HTML1")));
  EXPECT_TRUE(html1.contains("<b>lamp</b>"));
  EXPECT_TRUE(html1.contains("&lt;script&gt;"));
  EXPECT_FALSE(html1.contains("<script"));
}

TEST_F(ProgressWindow, AnUnreachableServerEndsInTheFailureStateWithoutARow) {
  log.append();
  log.setText("ADR_EMAIL", "window-fail@example.com");
  // Port 1 has no server listening, so the connection fails and the bar ends at 0.
  window->prepareSend(log, input(1, "window-fail@example.com"));
  showUntilDone();
  ASSERT_TRUE(window->lastJob());
  EXPECT_FALSE(window->lastJob()->sent());
  EXPECT_TRUE(window->L_chargeExpedition->text().startsWith("The STMP server connection has failed,"));
  EXPECT_EQ(window->ProgressBarChargement->value(), 0);
  EXPECT_EQ(rows(), 0);
}

// The stall server accepts the message but holds back its reply. The poll sends a press straight
// to the window at (5,5), and exec returns; the job then ends on its own thread, so the test waits
// for it before looking at rows.
TEST_F(ProgressWindow, AClickOnTheWindowDuringTheTransferAbortsItWithoutARow) {
  log.append();
  log.setText("ADR_EMAIL", "window-abort@example.com");
  window->prepareSend(log, input(testing::SmtpServers::get().port("stall"), "window-abort@example.com"));
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, window, [this] {
    // The message is out and the server holds back its reply: click.
    if (window->lastJob() && window->lastJob()->running() && window->ProgressBarChargement->value() >= 45) {
      QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(window, &click);
    }
  });
  poll.start(10);
  QTimer::singleShot(30000, window, &QDialog::reject);
  window->exec();
  // The poll is stopped before the wait so that no further clicks reach the window.
  poll.stop();
  ASSERT_TRUE(window->lastJob());
  waitForTheJobToEnd();
  EXPECT_FALSE(window->lastJob()->running());
  EXPECT_FALSE(window->lastJob()->sent());
  EXPECT_EQ(rows(), 0);
}

// A server that holds back its reply: Cancel is on the window and ends the
// transfer, without a row; the end state shows OK in its place.
TEST_F(ProgressWindow, CancelIsShownDuringTheTransferAndAbortsIt) {
  log.append();
  log.setText("ADR_EMAIL", "window-cancel@example.com");
  window->prepareSend(log, input(testing::SmtpServers::get().port("stall"), "window-cancel@example.com"));
  // The flag makes the checks and the click happen once, even though the poll keeps firing until
  // exec returns.
  bool cancelled = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, window, [&] {
    if (!cancelled && window->lastJob() && window->lastJob()->running() &&
        window->ProgressBarChargement->value() >= 45) {
      EXPECT_TRUE(window->B_Cancel->isVisible());
      EXPECT_FALSE(window->B_Exit->isVisible());
      EXPECT_TRUE(testing::textsFit(window));
      cancelled = true;
      QTest::mouseClick(window->B_Cancel, Qt::LeftButton);
    }
  });
  poll.start(10);
  QTimer::singleShot(30000, window, &QDialog::reject);
  // Cancel rejects the dialog, which the result checks.
  const int result = window->exec();
  poll.stop();
  EXPECT_TRUE(cancelled) << "the transfer never waited on the server";
  EXPECT_EQ(result, QDialog::Rejected);
  ASSERT_TRUE(window->lastJob());
  waitForTheJobToEnd();
  EXPECT_FALSE(window->lastJob()->sent());
  EXPECT_EQ(rows(), 0);
  EXPECT_FALSE(window->B_Cancel->isVisible());
}

// The failure state shows the server's reason whole, however long.
TEST_F(ProgressWindow, TheFailureShowsTheReasonWhole) {
  log.append();
  log.setText("ADR_EMAIL", "window-fail@example.com");
  window->prepareSend(log, input(1, "window-fail@example.com"));
  bool looked = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, window, [&] {
    // Looks only once, and only in the end state: the job stopped and Exit shown.
    if (looked || !window->lastJob() || window->lastJob()->running() || !window->B_Exit->isVisible()) return;
    looked = true;
    EXPECT_TRUE(window->L_chargeExpedition->text().contains(window->lastJob()->error()));
    EXPECT_FALSE(window->B_Cancel->isVisible());
    EXPECT_TRUE(testing::textsFit(window));
    window->B_ExitClick();
  });
  poll.start(20);
  QTimer::singleShot(30000, window, &QDialog::reject);
  window->exec();
  EXPECT_TRUE(looked);
}

}  // namespace
}  // namespace velm::mail

namespace velm::mail {
namespace {

// An administrator opens the mail-server settings from the main menu
// (action 45): modal, and the menu stays.
using MailSetupFromTheMenu = testing::WindowTest;

// onModal's callback runs when the settings window is shown modally. It checks the window's
// position against the shared GaucheFenetre and HautFenetre, then cancels so that the menu's call
// returns.
TEST_F(MailSetupFromTheMenu, ActionFortyFiveShowsTheSettingsModally) {
  registerMailWindows();
  ASSERT_TRUE(startPracticeAndLogIn(schema::kFirstAdministrator));
  auto* menu = windows().get<shell::TMain>(windowName::Main);
  ASSERT_TRUE(menu);
  bool shown = false;
  testing::onModal([&](QWidget* w) {
    auto* setup = qobject_cast<TfmSetup*>(w);
    ASSERT_TRUE(setup);
    shown = true;
    // The menu places it; showing it takes the shared window position.
    EXPECT_EQ(setup->pos(), QPoint(appState().GaucheFenetre, appState().HautFenetre));
    setup->B_AnnulClick();
  });
  menu->GroupeMouseMove(4);
  menu->ActionClick(5);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(menu->isVisible());
}

}  // namespace
}  // namespace velm::mail
