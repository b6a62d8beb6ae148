// Another station's bulk work holds the request table past the wait limit
// while a person works in the request windows: every step he takes that
// needs the table says which work holds it (no folder, no engine words),
// the window stays usable, and the same step taken again once the table is
// free goes through, writing its row once and whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "requests/ui/RequestGrid.h"
#include "requests/ui/RequestWindows.h"
#include "requests/ui/TAdminReqtSee.h"
#include "requests/ui/TAdminSeeRequestDet.h"
#include "requests/ui/TClientRequestNew.h"
#include "schema/RequestTable.h"
#include "schema/datafolder.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "testing/RequestListSteps.h"
#include "testing/WaitsInNoTime.h"
#include "testing/WindowChecks.h"
#include "testing/WindowTest.h"
#include "widgets/richmemo.h"
#include "xbase/cdx_index.h"

namespace velm::requests {
namespace {

using shell::appState;
using shell::windows;
namespace windowName = shell::windowName;

constexpr int kRequests = 80;  // more than the list reads at first
const QString kHeld = QStringLiteral(
    "The shared table A01REQ.dbf is in use by another workstation's transfer of Internet requests.\r\n\r\n"
    "Try again in a moment.");

// Another station's transfer of Internet requests in the middle of a batch
// commit: the request table's append lock and its index held, the work
// announced.
class Transfer {
 public:
  explicit Transfer(const QString& folder)
      : table_(xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"))) {
    table_->announceWork(xbase::Work::Transfer);
  }
  void hold() {
    table_->lockAppend();
    index().lock(true);
  }
  void letGo() {
    index().unlock();
    table_->unlockAppend();
  }

 private:
  xbase::CdxFile& index() { return xbase::StructuralIndex::of(*table_)->file(); }
  std::unique_ptr<xbase::Table> table_;
};

class HeldTable : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    folder = root() + "data/";
    schema::buildDataFolder(folder);
    addNewRequestParties(folder);
    {
      auto t = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
      for (int i = 1; i <= kRequests; ++i) {
        xbase::Row r(*t);
        r.setText(t->requireField("CLIENT_NUM"), QStringLiteral("00000050"));
        r.setText(t->requireField("CODE_SERV"), QStringLiteral("A01"));
        r.setText(t->requireField("OBJET"), QStringLiteral("Earlier %1").arg(i));
        r.setNumber(t->requireField("SEE_REQ"), 1);
        r.setDate(t->requireField("DATEREQ"), QDate::currentDate());
        schema::appendRequest(*t, r);
      }
    }
    shell::AppState& s = appState();
    s.CheminData = folder;
    s.CodeService = s.CodeServiceDemande = "A01";
    s.NomService = "Buildings";
    s.NoClient = s.SelectedEmployee = "00000060";
    s.NomUsager = "Boss";
    s.PrenomUsager = "Anne";
    s.StatutUsager = "D";
    registerRequestWindows();
    requestListFilter() = RequestListFilter{};
    windows().create(windowName::AdminReqtSee);
    windows().create(windowName::AdminSeeRequestDet);
    windows().create(windowName::ClientRequestNew);
    transfer = std::make_unique<Transfer>(folder);
  }
  void TearDown() override {
    transfer.reset();
    WindowTest::TearDown();
  }

  TAdminReqtSee* list() const { return windows().get<TAdminReqtSee>(windowName::AdminReqtSee); }
  TAdminSeeRequestDet* detail() const {
    return windows().get<TAdminSeeRequestDet>(windowName::AdminSeeRequestDet);
  }
  TClientRequestNew* newRequest() const {
    return windows().get<TClientRequestNew>(windowName::ClientRequestNew);
  }
  void openList() {
    appState().FreshOpen = true;
    list()->prepareForMenu(12);
    list()->show();
  }
  // Scrolls the list to its bottom, as dragging the scroll bar there does.
  void scrollDown() {
    QScrollBar* bar = list()->DBGridReq->verticalScrollBar();
    bar->setValue(bar->maximum() - 1);
    bar->setValue(bar->maximum());
  }
  // Client, workplace and object of a new request, as a director types them.
  void typeRequest(const char* objet) {
    ASSERT_TRUE(testing::pick(newRequest()->DBLookupClient, "CLIENT_NUM", "00000050"));
    ASSERT_TRUE(testing::pick(newRequest()->DBLookupService, "CODE_SER", "A01"));
    ASSERT_TRUE(testing::pick(newRequest()->wwDBLookupCombo1, "LOC_NO_AUT", "0000050"));
    newRequest()->MObjet->setFocus();
    QTest::keyClicks(newRequest()->MObjet, objet);
    newRequest()->DBRichDemande->setFocus();
  }
  ::testing::AssertionResult toldNothing(qsizetype before) {
    const QStringList texts = dialogs.texts().mid(before);
    if (texts.isEmpty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "told: " << texts.join(" | ").toStdString();
  }
  // The new messages since `before`: the one the held table gives.
  ::testing::AssertionResult toldHeld(qsizetype before) {
    const QStringList texts = dialogs.texts().mid(before);
    if (texts == QStringList{kHeld}) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "told: " << texts.join(" | ").toStdString();
  }
  // The comment stored with the request whose object is `objet`.
  QString storedComment(const QString& objet) {
    xbase::Dataset d;
    d.setDatabasePath(folder);
    d.setTableName("A01REQ");
    d.open();
    return d.locate({"OBJET"}, {objet}) ? d.text("COMMENT") : QStringLiteral("(no such request)");
  }
  // The stored requests whose object is `objet`.
  int storedWith(const QString& objet) {
    auto t = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
    int n = 0;
    for (xbase::Scanner s(*t); s.next();)
      n += !s.view().deleted() && s.view().text(t->requireField("OBJET")).trimmed() == objet;
    return n;
  }
  ::testing::AssertionResult indexAgrees() {
    auto t = xbase::Table::open(schema::fileIn(folder, "A01REQ.dbf"));
    const std::string fault = xbase::StructuralIndex::of(*t)->check(*t);
    if (fault.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << fault;
  }

  QString folder;
  testing::WaitsInNoTime env;
  std::unique_ptr<Transfer> transfer;
};

// The staff list opened, walked down, moved along, a request edited and
// saved, a new request sent: each while the transfer holds the table, then
// again once it has let go.
TEST_F(HeldTable, EveryStepSaysWhatHoldsTheTableAndGoesThroughAgainAfter) {
  // Opening the list.
  transfer->hold();
  qsizetype before = dialogs.shown().size();
  openList();
  EXPECT_TRUE(toldHeld(before));
  EXPECT_TRUE(list()->isVisible());
  transfer->letGo();
  list()->close();
  openList();
  RequestGridModel* model = list()->gridModel();
  ASSERT_GT(model->rowCount(), 0);
  ASSERT_LT(model->rowCount(), kRequests) << "the list reads a screen at a time";

  // Walking down the list.
  transfer->hold();
  const int listed = model->rowCount();
  before = dialogs.shown().size();
  scrollDown();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.shown().size() > before; }));
  EXPECT_TRUE(toldHeld(before));
  EXPECT_EQ(model->rowCount(), listed);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->canFetchMore({}); })) << "never ready to read again";
  transfer->letGo();
  while (model->rowCount() < kRequests && model->canFetchMore({})) {
    const int had = model->rowCount();
    scrollDown();
    if (model->rowCount() == had) break;
  }
  EXPECT_EQ(model->rowCount(), kRequests) << "the rows after the refusal are read when scrolled to";
  EXPECT_EQ(model->text(kRequests - 1, "OBJET").trimmed(), "Earlier 1");

  // Moving to a row.
  RequestGrid* grid = list()->DBGridReq;
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
  ASSERT_EQ(list()->CBQRequest.text("OBJET").trimmed(), QStringLiteral("Earlier %1").arg(kRequests));
  transfer->hold();
  before = dialogs.shown().size();
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_TRUE(toldHeld(before));
  transfer->letGo();
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(list()->CBQRequest.text("OBJET").trimmed(),
            model->text(grid->currentIndex().row(), "OBJET").trimmed());

  // Saving an edited request.
  list()->DBGridReqDblClick();
  ASSERT_TRUE(detail()->isVisible());
  const QString edited = list()->CBQRequest.text("OBJET").trimmed();
  detail()->RichComent->setFocus();
  QTest::keyClicks(detail()->RichComent, "Washer changed");
  transfer->hold();
  before = dialogs.shown().size();
  detail()->TB_Save->click();
  EXPECT_TRUE(toldHeld(before));
  EXPECT_TRUE(detail()->isVisible());
  transfer->letGo();
  EXPECT_FALSE(storedComment(edited).contains("Washer")) << "written while refused";
  before = dialogs.shown().size();
  detail()->TB_Save->click();
  EXPECT_TRUE(toldNothing(before));
  EXPECT_FALSE(detail()->isModified());
  EXPECT_TRUE(storedComment(edited).contains("Washer changed"));
  EXPECT_EQ(storedWith(edited), 1);
  detail()->close();

  // Sending a new request.
  newRequest()->show();
  typeRequest("leak");
  transfer->hold();
  before = dialogs.shown().size();
  newRequest()->FileSendItem->trigger();
  EXPECT_TRUE(toldHeld(before));
  EXPECT_TRUE(newRequest()->lastSaved().isEmpty());
  EXPECT_EQ(newRequest()->MObjet->text().toLower(), "leak") << "the typed request stays to be sent again";
  transfer->letGo();
  newRequest()->FileSendItem->trigger();
  EXPECT_FALSE(newRequest()->lastSaved().isEmpty()) << dialogs.lastText().toStdString();
  EXPECT_EQ(storedWith("Leak"), 1);
  EXPECT_TRUE(indexAgrees());
}

// While Send waits for the table, Send is off (menu item and button), the
// status bar says so and the cursor is busy; a second Ctrl+E or click sends
// nothing more. Afterwards all is as before, whether the wait ended with
// the table or with the message.
TEST_F(HeldTable, SendShowsThatItWaitsAndTakesNoSecondSend) {
  TClientRequestNew* w = newRequest();
  w->show();
  for (const bool lettingGo : {true, false}) {
    SCOPED_TRACE(lettingGo ? "the transfer lets go while Send waits" : "Send gives up waiting");
    const QString objet = lettingGo ? QStringLiteral("First") : QStringLiteral("Second");
    typeRequest(objet.toLatin1().constData());
    // The keys reach the window, not the lists the fields dropped down.
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    transfer->hold();
    bool held = true;
    int waitsSeen = 0;
    QString status;
    bool sendOff = false, buttonOff = false, busy = false;
    env.onWait = [&](int) {
      if (++waitsSeen == 1) {
        sendOff = !w->FileSendItem->isEnabled();
        buttonOff = !w->TB_Expedition->isEnabled();
        status = w->StatusBar1->currentMessage();
        busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        QTest::keyClick(w, Qt::Key_E, Qt::ControlModifier);
        QTest::mouseClick(w->TB_Expedition, Qt::LeftButton);
      }
      if (lettingGo && held && waitsSeen == 3) {
        transfer->letGo();
        held = false;
      }
    };
    const qsizetype before = dialogs.shown().size();
    QTest::keyClick(w, Qt::Key_E, Qt::ControlModifier);
    env.onWait = {};
    if (held) transfer->letGo();
    EXPECT_GT(waitsSeen, 0) << "Send never waited";
    EXPECT_TRUE(sendOff);
    EXPECT_TRUE(buttonOff);
    EXPECT_EQ(status, "Sending the request...");
    EXPECT_TRUE(busy);
    EXPECT_TRUE(w->FileSendItem->isEnabled());
    EXPECT_TRUE(w->TB_Expedition->isEnabled());
    EXPECT_TRUE(w->StatusBar1->currentMessage().isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    if (lettingGo) {
      EXPECT_TRUE(toldNothing(before));
      EXPECT_EQ(storedWith(objet), 1);
    } else {
      EXPECT_TRUE(toldHeld(before));
      EXPECT_EQ(storedWith(objet), 0);
      // Sent again once the table is free: saved once.
      QTest::keyClick(w, Qt::Key_E, Qt::ControlModifier);
      EXPECT_EQ(storedWith(objet), 1) << dialogs.lastText().toStdString();
    }
  }
  EXPECT_TRUE(indexAgrees());
}

}  // namespace
}  // namespace velm::requests
