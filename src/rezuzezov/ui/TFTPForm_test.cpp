/*
 * Tests of the messenger window, run through a WindowTest fixture whose `dialogs` object scripts
 * the answers to questions and file choosers and records what was shown. MessengerTest seeds a
 * data folder and leaves the form nothing to find on its own. RunningMessenger also writes that
 * folder into the settings first, so its form starts without asking and is already shown when each
 * test begins. Modal dialogs (the close question, the request dialog, the about box) are driven
 * through onModal, which must be armed before the call that opens the dialog.
 */
#include "rezuzezov/ui/TFTPForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <functional>

#include "platform/dates.h"
#include "platform/drives.h"
#include "platform/identity.h"
#include "platform/lockfile.h"
#include "platform/settings.h"
#include "rezuzezov/ui/TAboutBox.h"
#include "rezuzezov/ui/TCloseDlg.h"
#include "rezuzezov/ui/TReqInt.h"
#include "schema/datafolder.h"
#include "shell/core/MainMenu.h"
#include "testing/WindowTest.h"
#include "testing/testutil.h"
#include "testing/textfit.h"
#include "widgets/datagrid.h"
#include "xbase/table.h"

namespace velm::rezuzezov {
namespace {

// Runs `f` on the modal dialog the next event loop shows.
void onModal(std::function<void(QWidget*)> f) {
  // A zero-delay timer fires only once an event loop runs, which here is the modal dialog's own
  // loop while the caller is still blocked opening it. A direct call would find no modal widget
  // yet. A failed ASSERT_NE returns only from this lambda.
  QTimer::singleShot(0, [f = std::move(f)] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    f(w);
  });
}

class MessengerTest : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // A new user: no settings of his own, no drive holding the data.
    platform::DriveTable::setCurrent(platform::DriveTable(QStringList{root() + "empty/"}));
    data_ = seedDelivered(root() + "data");
  }
  void TearDown() override {
    // Put back so no later test inherits this one's drive table.
    platform::DriveTable::resetCurrent();
    WindowTest::TearDown();
  }
  // The messenger's settings, in the user's configuration folder of this test.
  QString settingsFile() const { return root() + "config/Velmorant/!Rezuzezov.INI"; }
  QString data_;
};

// The answers run in order: yes, then a file outside the data folder, which is asked again; then
// yes and the folder's Inter.dbf, which is accepted.
TEST_F(MessengerTest, FirstStartAsksForTheDataFolderKeepsItAndOpensTheMainProgramsGate) {
  // Before the first start the main program's warning about the messenger is there; after it, it
  // is gone.
  ASSERT_TRUE(shell::messengerVersionWarning(data_).has_value());
  dialogs.answerYes();
  dialogs.chooseFile(root() + "elsewhere.txt");  // not the data folder: asked again
  dialogs.answerYes();
  dialogs.chooseFile(data_ + "Inter.dbf");
  {
    TFTPForm form(settingsFile());
    bool ended = false;
    QObject::connect(&form, &TFTPForm::programEnds, [&] { ended = true; });
    form.show();
    EXPECT_FALSE(ended);
    EXPECT_EQ(form.DataFolder(), data_);
    EXPECT_EQ(form.AdrData5->text(), "The Velmorant database folder is: " + data_);
    EXPECT_TRUE(dialogs.allAnswersUsed());
    EXPECT_EQ(form.windowTitle(), "Velmorant Rezuzezov");
  }
  EXPECT_EQ(MessengerSettings(settingsFile()).adrData(), data_);
  EXPECT_FALSE(shell::messengerVersionWarning(data_).has_value());
  EXPECT_EQ(platform::settings::SharedSettings(data_).rezuzezov().computer.isEmpty(), false);
  // The next start asks nothing.
  dialogs.clear();
  TFTPForm again(settingsFile());
  again.show();
  EXPECT_EQ(again.DataFolder(), data_);
  EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(MessengerTest, NoFolderEndsTheProgramWritingNothing) {
  // With 0 answers the first question is answered No. With 3, each round says yes and picks
  // nothing.txt, except round 1, whose empty path is a cancelled chooser. Either way the program
  // ends, no settings file appears and the warning stays.
  for (int answers : {0, 3}) {
    SCOPED_TRACE(answers);
    dialogs.clear();
    for (int i = 0; i < answers; ++i) {
      dialogs.answerYes();
      dialogs.chooseFile(i == 1 ? QString() : root() + "nothing.txt");
    }
    if (answers == 0) dialogs.answerNo();
    TFTPForm form(settingsFile());
    bool ended = false;
    QObject::connect(&form, &TFTPForm::programEnds, [&] { ended = true; });
    form.show();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(dialogs.allAnswersUsed());
    EXPECT_FALSE(QFile::exists(settingsFile()));
    EXPECT_TRUE(shell::messengerVersionWarning(data_).has_value());
  }
}

class RunningMessenger : public MessengerTest {
 protected:
  void SetUp() override {
    MessengerTest::SetUp();
    ASSERT_TRUE(MessengerSettings(settingsFile()).writeAdrData(data_));
    form_ = std::make_unique<TFTPForm>(settingsFile());
    form_->show();
    ASSERT_FALSE(form_->ended());
  }
  void TearDown() override {
    form_.reset();
    MessengerTest::TearDown();
  }
  std::unique_ptr<TFTPForm> form_;
};

// Each call counts one second: five calls from the default five-minute delay leave 4 min 55 s.
TEST_F(RunningMessenger, ANewDelayRestartsTheCountdown) {
  for (int i = 0; i < 5; ++i) form_->TimerImportTimer();
  EXPECT_EQ(form_->L_Min->text(), ": 04 min ");
  EXPECT_EQ(form_->L_Sec->text(), ": 55 sec");
  // Index 9 is a 1440-minute delay, so one tick after the restart shows 23:59:59, and the index
  // itself is what the settings keep.
  form_->ComboTime->setCurrentIndex(9);
  form_->ComboTimeCloseUp(9);
  form_->TimerImportTimer();
  EXPECT_EQ(form_->L_hour->text(), "23 Hrs ");
  EXPECT_EQ(form_->L_Min->text(), ": 59 min ");
  EXPECT_EQ(form_->L_Sec->text(), ": 59 sec");
  EXPECT_EQ(MessengerSettings(settingsFile()).freq(), 9);
  // The next start takes the delay chosen.
  TFTPForm next(settingsFile());
  EXPECT_EQ(next.ComboTime->currentIndex(), 9);
  EXPECT_EQ(next.countdown().delayMinutes(), 1440);
}

// The server accepts the connection and never greets, so the check cannot finish on its own.
TEST_F(RunningMessenger, CloseRefusedDuringACheckMinimizeKeepsItRunning) {
  // A server that accepts and never greets: the check stays running.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  platform::settings::Pop3Values pop3;
  pop3.serverName = "127.0.0.1";
  pop3.serverPort = silent.serverPort();
  pop3.security = "None";
  ASSERT_TRUE(platform::settings::SharedSettings(data_).writeMailServers(pop3, {}));
  form_->ConnectButtonClick();
  ASSERT_TRUE(form_->check().running());
  EXPECT_FALSE(form_->ConnectButton->isEnabled());
  // Armed before close(), which asks its question modally; Close is refused while the check runs.
  onModal([](QWidget* w) { static_cast<TCloseDlg*>(w)->B_Close->click(); });
  form_->close();
  EXPECT_EQ(dialogs.lastText(),
            "Sorry, you cannot quit the program before\r\nthe download of the requests is not finished!\r\n");
  EXPECT_FALSE(form_->ended());
  // The check's client is dropped before the second close, and that close chooses Minimize: the
  // countdown keeps running and the window ends minimised or hidden.
  form_->check().client().drop();

  onModal([](QWidget* w) { static_cast<TCloseDlg*>(w)->B_Minimize->click(); });
  form_->close();
  EXPECT_FALSE(form_->ended());
  EXPECT_TRUE(form_->TimerImport.isActive());
  EXPECT_TRUE(form_->isMinimized() || form_->isHidden());
}

// Another messenger (another workstation) holds the check of this data
// folder: this one reads nothing, says why, and keeps its countdown.
TEST_F(RunningMessenger, AnotherMessengersCheckMakesThisOneWaitAndSaySo) {
  // This lock is the one another messenger holds while it checks this data folder; holding it here
  // makes ConnectButtonClick find the check taken.
  platform::LockFile other(checkLockPath(data_));
  ASSERT_TRUE(other.acquire());
  form_->ConnectButtonClick();
  // The check does not start: the busy text goes to both labels with no dialog shown, the button
  // stays enabled and the countdown keeps running.
  EXPECT_FALSE(form_->check().running());
  EXPECT_EQ(form_->L_Connect->text(), QString::fromLatin1(kBusyText));
  EXPECT_EQ(form_->StatusPanel1->text(), QString::fromLatin1(kBusyText));
  EXPECT_TRUE(testing::textsFit(form_.get()));
  EXPECT_TRUE(form_->ConnectButton->isEnabled());
  EXPECT_TRUE(dialogs.texts().isEmpty());
  EXPECT_TRUE(form_->TimerImport.isActive());
}

// The menu's Exit asks the same question as closing the window; Close with no check running emits
// programEnds.
TEST_F(RunningMessenger, CloseWithNoCheckEndsTheProgram) {
  bool ended = false;
  QObject::connect(form_.get(), &TFTPForm::programEnds, [&] { ended = true; });
  onModal([](QWidget* w) {
    auto* q = static_cast<TCloseDlg*>(w);
    EXPECT_EQ(q->windowTitle(), "Which action?");
    q->B_Close->click();
  });
  form_->FileExitItemClick();
  EXPECT_TRUE(ended);
}

// The row is added after the form started, so FormShow is called again for the table to see it.
TEST_F(RunningMessenger, RequestDialogPostsOnCloseUnlessTheRowWasTransferred) {
  testing::appendTextRow(
      data_, "Import",
      {{"DATE", "2026-12-01 09:30"}, {"CODE_SERV", "A01"}, {"L_NAME", "Doe"}, {"F_NAME", "J"}});
  form_->FormShow();
  ASSERT_FALSE(form_->TableImp().isEmpty());
  // reject() still writes the change, because TReqInt::done posts on every close.
  onModal([](QWidget* w) {
    auto* d = static_cast<TReqInt*>(w);
    EXPECT_EQ(d->windowTitle(), "Internet requests");
    EXPECT_EQ(d->L_Service->text(), "Service code :  A01");
    EXPECT_EQ(d->L_Date->text(), "Date : 2026-12-01 09:30");
    EXPECT_EQ(d->edit("F_NAME")->text(), "J");
    d->edit("F_NAME")->selectAll();
    QTest::keyClicks(d->edit("F_NAME"), "Jane");
    d->reject();
  });
  form_->DBGridImportDblClick();
  // Reread from the file, so the check reads what the post wrote.
  form_->TableImp().refresh();
  form_->TableImp().first();
  EXPECT_EQ(form_->TableImp().text("F_NAME").trimmed(), "Jane");

  // The main program transfers the row while the dialog is open.
  onModal([this](QWidget* w) {
    auto* d = static_cast<TReqInt*>(w);
    QTest::keyClicks(d->edit("L_NAME"), "X");
    // The table is opened directly and row 1 marked deleted, as the main program does after a
    // transfer. It is closed before reject(), so the post then meets the deleted row and shows the
    // transferred text.
    auto t = xbase::Table::open(schema::fileIn(data_, "Import.dbf"));
    t->setDeleted(1, true);
    t.reset();
    d->reject();
  });
  form_->DBGridImportDblClick();
  EXPECT_EQ(dialogs.lastText(), TReqInt::transferredText());
}

// Also checked: the close question, and the request dialog shown empty with no row loaded.
TEST_F(RunningMessenger, TextsFit) {
  EXPECT_TRUE(testing::textsFit(form_.get()));
  TCloseDlg question;
  question.show();
  EXPECT_TRUE(testing::textsFit(&question));
  form_->ReqInt->show();
  EXPECT_TRUE(testing::textsFit(form_->ReqInt));
  form_->ReqInt->hide();
}

// The request list's long Object column gives up its width beyond twenty
// characters: every column, the Object header too, is in sight without
// scrolling, and the window still fits the screen.
TEST_F(RunningMessenger, EveryColumnOfTheRequestListIsInSight) {
  // Layout requests are flushed first, so the header's section sizes are final before each
  // column's right edge is compared with the viewport width.
  const QHeaderView* header = form_->DBGridImport->horizontalHeader();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  const int port = form_->DBGridImport->viewport()->width();
  for (int c = 0; c < header->count(); ++c) {
    const QString title = form_->DBGridImport->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), port) << title.toStdString();
  }
  EXPECT_LE(form_->frameGeometry().width(), testing::kScreenWidth);
  const testing::WindowFaults faults = testing::windowFaults(form_.get());
  EXPECT_TRUE(faults.empty()) << faults.all().join("\n").toStdString();
}

// The messenger writes a date as the main program does on the same screen,
// in the working language its user chose there.
TEST_F(MessengerTest, DatesAreWrittenAsInTheLanguageChosenInTheMainProgram) {
  // Each case writes the user's language into the main program's settings and starts a new form.
  // Languages 1 and 2 give day-first 24-hour dates; 6 gives month-first with AM/PM.
  ASSERT_TRUE(MessengerSettings(settingsFile()).writeAdrData(data_));
  testing::appendTextRow(data_, "Import",
                         {{"CODE_SERV", "A01"}, {"L_NAME", "Roy"}, {"DATE", "2026-12-15 07:48"}});
  const struct {
    int noLang;
    const char* shown;
  } cases[] = {{1, "15/12/2026 07:48"}, {6, "12/15/2026 7:48 AM"}, {2, "15/12/2026 07:48"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.noLang);
    // Restores the date formats after each case, so one language does not leak into the next.
    const platform::ScopedDateFormats kept;
    platform::settings::UserCloseValues v;
    v.top = v.left = 40;
    v.height = 600;
    v.width = 800;
    v.language.noLang = c.noLang;
    v.language.vlmLang = c.noLang >= 6 ? QStringLiteral("EN") : QStringLiteral("FR");
    ASSERT_TRUE(platform::settings::UserSettings(data_, platform::userName()).writeOnClose(v));
    TFTPForm form(settingsFile());
    form.show();
    ASSERT_FALSE(form.ended());
    QCoreApplication::processEvents();
    QAbstractItemModel* rows = form.DBGridImport->model();
    while (rows->canFetchMore({})) rows->fetchMore({});
    ASSERT_GE(rows->rowCount(), 1);
    EXPECT_EQ(form.DBGridImport->model()->index(0, 0).data().toString(), QString::fromLatin1(c.shown));
  }
}

// The box shows the shared data folder, and its total line does not end with "Bytes".
TEST_F(RunningMessenger, AboutBoxShowsTheMessengersVariant) {
  onModal([this](QWidget* w) {
    auto* box = static_cast<TAboutBox*>(w);
    EXPECT_EQ(box->windowTitle(), "About Velmorant Rezuzezov");
    EXPECT_EQ(box->TxtDirDataBase->text(), "Shared files : " + data_);
    EXPECT_FALSE(box->L_Tot->text().endsWith("Bytes"));
    box->accept();
  });
  form_->HelpAboutItemClick();
}

}  // namespace
}  // namespace velm::rezuzezov
