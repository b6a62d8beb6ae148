// The Internet-request window and its edit dialog, opened from the main
// menu on a practice database as a new director would: requests corrected,
// deleted and transferred, and the rows written.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

#include "directory/Places.h"
#include "exchange/InternetTransfer.h"
#include "exchange/ui/ExchangeWindows.h"
#include "exchange/ui/TFTPForm.h"
#include "exchange/ui/TReqInt.h"
#include "exchange/ui/TickList.h"
#include "platform/richtext.h"
#include "platform/settings.h"
#include "rtf/rtf.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/TMain.h"
#include "testing/WindowChecks.h"
#include "testing/WindowTest.h"
#include "testing/textfit.h"
#include "xbase/share_env.h"
#include "xbase/table.h"

namespace velm::exchange {
namespace {

using shell::windows;
namespace windowName = shell::windowName;

struct Written {
  std::uint32_t recno;
  QString lastName, firstName, no1, description;
};

class InternetRequestsAsANewDirector : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    registerExchangeWindows();
    ASSERT_TRUE(startPracticeAndLogIn("00000006", &data, [](const QString& folder) {
      platform::settings::SharedSettings(folder).writeRezuzezovStart("5.3.3", "SERVER-7");
      platform::settings::SharedSettings(folder).writeRezuzezovLastRead("2004-05-12 14:31");
    }));
    menu = windows().get<shell::TMain>(windowName::Main);
    ASSERT_TRUE(menu && menu->isVisible());
    code = shell::appState().CodeService;
    ASSERT_FALSE(code.isEmpty());
  }

  std::uint32_t received(const QString& last, const QString& date, const QString& service = {}) {
    auto t = directory::openShared(data, "Import");
    xbase::Row r(*t);
    auto set = [&](const char* f, const QString& v) { r.setText(t->requireField(f), v); };
    set("CODE_SERV", service.isEmpty() ? code : service);
    set("L_NAME", last);
    set("F_NAME", "Web");
    set("COMPAGNY", "Harbour Lights Ltd");
    set("ADRESS", "7 Quay Road");
    set("PHONE_OFFI", "+1 (902) 555-0177");
    set("DATE", date);
    set("OBJET", "Leaking roof");
    r.setMemoText(t->requireField("DESCRIPT"), "Water drips {in} the hall\r\nnear door 3.");
    return t->append(r);
  }

  TFTPForm* openFromMenu() {
    menu->GroupeMouseMove(1);
    menu->ActionClick(7);
    auto* w = windows().get<TFTPForm>(windowName::FTPForm);
    EXPECT_TRUE(w && w->isVisible());
    EXPECT_FALSE(menu->isVisible());
    return w;
  }

  // Every control a person clicks or types in is named for assistive tools
  // (Qt's own parts of menu bars and tables aside).
  static void expectAccessibleNames(const QWidget* window) {
    for (const QWidget* c : window->findChildren<QWidget*>()) {
      const bool qtPart = c->objectName().startsWith("qt_") ||
                          QByteArray(c->metaObject()->className()) == "QTableCornerButton";
      if (!qtPart && (qobject_cast<const QAbstractButton*>(c) || qobject_cast<const QLineEdit*>(c) ||
                      qobject_cast<const QPlainTextEdit*>(c) || qobject_cast<const QTableView*>(c))) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(c));
        EXPECT_FALSE(a && a->text(QAccessible::Name).isEmpty()) << c->objectName().toStdString();
      }
    }
  }

  static int rowOf(TFTPForm& w, std::uint32_t recno) { return w.ListImport->rowOfRecno(recno); }

  // The live rows of the service's request table.
  std::vector<Written> requests() {
    auto t = directory::openShared(data, (code + "REQ").toLatin1().constData());
    std::vector<Written> out;
    for (xbase::Scanner s(*t); s.next();) {
      const xbase::RowView r = s.view();
      if (r.deleted()) continue;
      out.push_back({s.recno(), r.text(t->requireField("L_NAME")), r.text(t->requireField("F_NAME")),
                     r.text(t->requireField("NO1")),
                     rtf::toText(r.memoBytes(t->requireField("DESCRIPTIO")))});
    }
    return out;
  }
  std::vector<QString> importNames() {
    auto t = directory::openShared(data, "Import");
    std::vector<QString> out;
    for (xbase::Scanner s(*t); s.next();)
      if (!s.view().deleted()) out.push_back(s.view().text(t->requireField("L_NAME")));
    return out;
  }

  QString data, code;
  shell::TMain* menu = nullptr;
};

// The practice database, as scripts/run.sh installs it, is an installation
// where the messenger runs: a director opens its Internet requests at once.
class InternetRequestsOnThePracticeDatabase : public testing::WindowTest {};

TEST_F(InternetRequestsOnThePracticeDatabase, OpenWithoutStartingTheMessengerFirst) {
  registerExchangeWindows();
  ASSERT_TRUE(startPracticeAndLogIn("00000006"));
  auto* menu = windows().get<shell::TMain>(windowName::Main);
  ASSERT_TRUE(menu);
  menu->GroupeMouseMove(1);
  menu->ActionClick(7);
  EXPECT_EQ(dialogs.texts(), QStringList());
  auto* w = windows().get<TFTPForm>(windowName::FTPForm);
  ASSERT_TRUE(w && w->isVisible());
  EXPECT_TRUE(w->LaDemInternet->text().contains("Velmorant Rezuzezov (DEMO-PC) at "))
      << w->LaDemInternet->text().toStdString();
  EXPECT_GT(w->ListImport->rowCount(), 0) << "the requests the messenger left";
}

// The heading's last reading and the lists' dates are written in one form,
// the working language's, whatever form they were stored in.
class InternetRequestsInALanguage : public testing::WindowTest {
 protected:
  void expectDatesShownAs(int noLang, const QString& lastRead, const QString& received) {
    registerExchangeWindows();
    QString data;
    const auto language = withLanguage(noLang);
    ASSERT_TRUE(startPracticeAndLogIn("00000006", &data, [&](const QString& folder) {
      language(folder);
      platform::settings::SharedSettings(folder).writeRezuzezovStart("5.3.3", "SERVER-7");
      platform::settings::SharedSettings(folder).writeRezuzezovLastRead("2026-12-14 09:30");
    }));
    {
      auto t = directory::openShared(data, "Import");
      xbase::Row r(*t);
      r.setText(t->requireField("CODE_SERV"), shell::appState().CodeService);
      r.setText(t->requireField("L_NAME"), "Zyxland");
      r.setText(t->requireField("DATE"), "2026-12-14 09:15");
      t->append(r);
    }
    auto* menu = windows().get<shell::TMain>(windowName::Main);
    menu->GroupeMouseMove(1);
    menu->ActionClick(7);
    auto* w = windows().get<TFTPForm>(windowName::FTPForm);
    ASSERT_TRUE(w && w->isVisible());
    EXPECT_TRUE(w->LaDemInternet->text().endsWith("(SERVER-7) at " + lastRead))
        << w->LaDemInternet->text().toStdString();
    QAbstractItemModel* m = w->DBGridImport->model();
    int row = -1;
    for (int r = 0; r < m->rowCount(); ++r)
      for (int c = 0; c < m->columnCount(); ++c)
        if (m->index(r, c).data().toString() == "Zyxland") row = r;
    ASSERT_GE(row, 0);
    QStringList cells;
    for (int c = 0; c < m->columnCount(); ++c) cells << m->index(row, c).data().toString();
    EXPECT_TRUE(cells.contains(received)) << cells.join(" | ").toStdString();
    w->close();
  }
};

TEST_F(InternetRequestsInALanguage, FrenchCanadaWritesTheDayFirst) {
  expectDatesShownAs(1, "14/12/2026 09:30", "14/12/2026 09:15");
}

TEST_F(InternetRequestsInALanguage, EnglishUsaWritesTheMonthFirst) {
  expectDatesShownAs(6, "12/14/2026 9:30 AM", "12/14/2026 9:15 AM");
}

TEST_F(InternetRequestsAsANewDirector, EditsDeletesAndTransfersTheServicesRequests) {
  const std::uint32_t edited = received("Kowalski", "2004-05-12 14:30");
  const std::uint32_t doomed = received("Spam", "2004-05-12 14:35");
  const std::uint32_t badDate = received("Late", "2004-02-30 10:00");
  const std::uint32_t other = received("Elsewhere", "2004-05-12 14:40", "ZZZ");
  const std::size_t before = requests().size();

  TFTPForm* w = openFromMenu();
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->P_Serv->text().startsWith("Service :  " + shell::appState().NomService));
  // The reading stored as "2004-05-12 14:31", written as the lists write dates.
  EXPECT_EQ(w->LaDemInternet->text(),
            "Last requests provided in the online forms reading  by:\nVelmorant Rezuzezov (SERVER-7) at "
            "5/12/2004 2:31 PM");
  EXPECT_FALSE(w->ProgressBar1->isVisible());
  EXPECT_TRUE(w->B_Select->isVisible());
  EXPECT_TRUE(testing::textsFit(w));
  expectAccessibleNames(w);
  // Only the service's own rows.
  EXPECT_GE(rowOf(*w, edited), 0);
  EXPECT_EQ(rowOf(*w, other), -1);
  EXPECT_GT(w->ListOrder->rowCount(), 0);

  // Corrected in the dialog, saved on OK with the question answered Yes.
  w->DBGridImport->setCurrentIndex(w->ListImport->index(rowOf(*w, edited), 1));
  bool edits = false;
  testing::onModal([&](QWidget* modal) {
    auto* d = qobject_cast<TReqInt*>(modal);
    ASSERT_TRUE(d);
    edits = d->edit("L_NAME")->text() == "Kowalski" && d->L_Date->text() == "2004-05-12 14:30" &&
            d->DBRichDesc->toPlainText() == "Water drips {in} the hall\nnear door 3.";
    d->edit("L_NAME")->setText("Kowalska");
    d->DBRichDesc->setPlainText("Water drips in the hall.\nDoor 3: \\par {brace}");
    dialogs.answerYes();
    d->BitBtn1->click();
  });
  w->DBGridImportDblClick();
  EXPECT_TRUE(edits);
  EXPECT_EQ(dialogs.lastText(), "Would you like to save the modifications\r\nbefore quitting?");

  // Nothing ticked: nothing to transfer.
  dialogs.clear();
  w->B_ImpData->click();
  EXPECT_EQ(dialogs.lastText(),
            "Select the Internet requests before transferring them\r\nto the Velmorant database.");
  EXPECT_EQ(requests().size(), before);

  // One deleted after the warning.
  w->ListImport->toggle(rowOf(*w, doomed));
  dialogs.answerYes();
  w->D_Del->click();
  EXPECT_EQ(dialogs.lastText().left(20), " WARNING! All work o");
  EXPECT_EQ(rowOf(*w, doomed), -1);
  EXPECT_TRUE(w->ListImport->ticked().empty());

  // The two others ticked and transferred; the bad date refused and kept.
  dialogs.clear();
  w->ListImport->toggle(rowOf(*w, badDate));
  w->ListImport->toggle(rowOf(*w, edited));
  w->B_ImpData->click();
  EXPECT_EQ(dialogs.texts(), QStringList{"Sorry, the 2004-02-30 10:00 date is not valid!\r\n"});
  EXPECT_TRUE(w->ProgressBar1->isVisible());
  EXPECT_EQ(w->ProgressBar1->value(), 2);
  w->Timer1Timer();
  EXPECT_FALSE(w->ProgressBar1->isVisible());
  EXPECT_TRUE(w->ListImport->ticked().empty());

  const auto after = requests();
  ASSERT_EQ(after.size(), before + 1);
  const Written& r = after.back();
  EXPECT_EQ(r.lastName, "Kowalska");
  EXPECT_EQ(r.description, "Water drips in the hall.\nDoor 3: \\par {brace}");
  EXPECT_EQ(r.no1.toInt(), [&] {
    int highest = 0;
    for (std::size_t i = 0; i + 1 < after.size(); ++i) highest = std::max(highest, after[i].no1.toInt());
    return highest + 1;
  }());
  // The new request heads the existing list.
  EXPECT_EQ(w->ListOrder->data(w->ListOrder->index(0, 0), Qt::DisplayRole).toString(), r.no1);
  // Its date as the working language writes it, not as the table stores it.
  EXPECT_EQ(w->ListOrder->data(w->ListOrder->index(0, 1), Qt::DisplayRole).toString(), "5/12/2004 2:30 PM");
  const auto left = importNames();
  EXPECT_EQ(std::count(left.begin(), left.end(), "Late"), 1);
  EXPECT_EQ(std::count(left.begin(), left.end(), "Kowalska"), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), "Elsewhere"), 1);

  w->TB_Exit->click();
  EXPECT_TRUE(menu->isVisible());
}

// A list full of requests, each field as long as the table holds: the
// window still fits a 1280-pixel screen, its Close button inside it; the
// lists scroll across instead.
TEST_F(InternetRequestsAsANewDirector, AFullListStillFitsTheScreen) {
  {
    auto t = directory::openShared(data, "Import");
    const auto full = [&](const char* f, QChar c) { return QString(t->field(t->requireField(f)).width, c); };
    for (int i = 0; i < 40; ++i) {
      xbase::Row r(*t);
      r.setText(t->requireField("CODE_SERV"), code);
      r.setText(t->requireField("DATE"), "2004-05-12 14:30");
      for (const char* f : {"L_NAME", "F_NAME", "COMPAGNY", "OBJET"})
        r.setText(t->requireField(f), full(f, u'W'));
      t->append(r);
    }
  }
  TFTPForm* w = openFromMenu();
  ASSERT_TRUE(w);
  ASSERT_GE(w->ListImport->rowCount(), 20);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  const QRect frame = w->frameGeometry();
  EXPECT_TRUE(QRect(0, 0, testing::kScreenWidth, testing::kScreenHeight).contains(frame))
      << frame.x() << "," << frame.y() << " " << frame.width() << " x " << frame.height();
  const QRect close(w->TB_Exit->mapToGlobal(QPoint(0, 0)), w->TB_Exit->size());
  EXPECT_TRUE(QRect(0, 0, testing::kScreenWidth, testing::kScreenHeight).contains(close));
  const testing::WindowFaults faults = testing::windowFaults(w);
  EXPECT_TRUE(faults.frame.isEmpty() && faults.rows.isEmpty()) << faults.all().join("\n").toStdString();
  w->TB_Exit->click();
}

TEST_F(InternetRequestsAsANewDirector, TheEditDialogWarnsCancelsAndKnowsARowGone) {
  const std::uint32_t recno = received("Kowalski", "2004-05-12 14:30");
  auto* d = windows().get<TReqInt>(windowName::ReqInt);
  ASSERT_TRUE(d);
  d->setRow(data, recno);
  d->show();
  EXPECT_TRUE(testing::textsFit(d));
  expectAccessibleNames(d);

  // Too long a description typed: the warning in the working language, and it is cut.
  for (const char* language : {"EN", "FR"}) {
    SCOPED_TRACE(language);
    shell::appState().CodeLangue = QString::fromLatin1(language);
    d->DBRichDesc->setPlainText(QString(kDescriptionLimit + 1, u'x'));
    EXPECT_EQ(dialogs.lastText(),
              QString::fromUtf8(shell::appState().CodeLangue == "FR" ? kDescriptionTooLongMessage
                                                                     : kDescriptionTooLongMessageEn));
    EXPECT_EQ(d->DBRichDesc->toPlainText().size(), kDescriptionLimit);
  }
  shell::appState().CodeLangue = QStringLiteral("EN");

  // Cancel drops the changes without a question.
  dialogs.clear();
  d->edit("OBJET")->setText("Changed");
  d->BitBtn2->click();
  EXPECT_TRUE(dialogs.texts().isEmpty());
  EXPECT_EQ(readImportRow(data, recno).value().values[13], "Leaking roof");

  // Saved while another station transferred it: the change is not written.
  d->show();
  d->edit("OBJET")->setText("Changed again");
  ASSERT_TRUE(deleteImportRows(data, {recno}).ok());
  d->B_ImpData->click();
  EXPECT_EQ(dialogs.lastText(),
            "This request was transferred or deleted meanwhile.\r\nYour changes are not kept.");
  EXPECT_EQ(readImportRow(data, recno).value().values[13], "Leaking roof");
  dialogs.clear();
  d->BitBtn1->click();
  EXPECT_TRUE(dialogs.texts().isEmpty());
}

// A description from the web longer than the dialog edits (the page takes
// 30,000 characters) is shown whole, read-only, with a notice, and no save
// cuts it; one in a script the tables lack (stored as RTF) is shown as its
// text, kept as stored when untouched and written whole when edited.
TEST_F(InternetRequestsAsANewDirector, TheEditDialogNeverCutsOrManglesADescription) {
  const QString longText = QString(29999, u'w');
  const QString greek = QStringLiteral("Η πόρτα δεν κλείνει \U0001F6AA");
  const QByteArray greekMemo = platform::outsideTextMemo(greek);
  auto storeDescription = [&](std::uint32_t recno, const QByteArray& memo) {
    auto t = directory::openShared(data, "Import");
    xbase::Row r(*t);
    t->readRecord(recno, r);
    r.setMemo(t->requireField("DESCRIPT"), memo);
    t->update(recno, r);
  };
  auto storedDescription = [&](std::uint32_t recno) {
    auto t = directory::openShared(data, "Import");
    xbase::Row r(*t);
    t->readRecord(recno, r);
    return r.memoBytes(t->requireField("DESCRIPT"));
  };
  auto* d = windows().get<TReqInt>(windowName::ReqInt);
  ASSERT_TRUE(d);

  const std::uint32_t longOne = received("Long", "2004-05-12 14:30");
  storeDescription(longOne, longText.toLatin1());
  d->setRow(data, longOne);
  d->show();
  EXPECT_EQ(d->DBRichDesc->toPlainText(), longText);
  EXPECT_TRUE(d->DBRichDesc->isReadOnly());
  EXPECT_TRUE(d->L_DescNote->isVisible());
  EXPECT_EQ(d->L_DescNote->text(), QString::fromUtf8(kDescriptionReadOnlyMessageEn));
  EXPECT_TRUE(testing::textsFit(d));
  expectAccessibleNames(d);
  QTest::keyClick(d->DBRichDesc, Qt::Key_Z);
  d->edit("OBJET")->setText("Roof and more");
  d->B_ImpData->click();
  d->BitBtn1->click();
  EXPECT_EQ(storedDescription(longOne), longText.toLatin1());
  EXPECT_EQ(readImportRow(data, longOne).value().values[13], "Roof and more");

  const std::uint32_t greekOne = received("Greek", "2004-05-12 14:31");
  storeDescription(greekOne, greekMemo);
  d->setRow(data, greekOne);
  d->show();
  EXPECT_FALSE(d->DBRichDesc->isReadOnly());
  EXPECT_FALSE(d->L_DescNote->isVisible());
  EXPECT_EQ(d->DBRichDesc->toPlainText(), greek);
  d->edit("OBJET")->setText("Door");
  d->B_ImpData->click();
  EXPECT_EQ(storedDescription(greekOne), greekMemo);
  d->DBRichDesc->setPlainText(greek + QStringLiteral(" ✓"));
  d->B_ImpData->click();
  d->BitBtn1->click();
  EXPECT_EQ(rtf::toText(storedDescription(greekOne)), greek + QStringLiteral(" ✓"));
}

// Transferring the one request ticked costs the same whatever waits in
// Import beside it (most of it for another service, listed before the
// service's own by the list's order): counted on a share, through the
// window, with 100 and with 800 requests waiting. The progress shows while
// the transfer runs.
TEST_F(InternetRequestsAsANewDirector, TransferringOneTickedRowCostsTheSameWhateverWaits) {
  std::vector<long> calls;
  for (const int waiting : {100, 800}) {
    SCOPED_TRACE(waiting);
    {
      auto t = directory::openShared(data, "Import");
      for (std::uint32_t n = t->recordCount(); n >= 1; --n) t->setDeleted(n, true);
    }
    std::uint32_t ticked = 0;
    for (int i = 0; i < waiting; ++i) {
      const bool own = i % 4 == 0;
      const std::uint32_t recno = received(QStringLiteral("Waiting%1").arg(i),
                                           QStringLiteral("2004-05-12 14:%1").arg(i % 60, 2, 10, QChar(u'0')),
                                           own ? QString() : QStringLiteral("000"));
      if (own) ticked = recno;  // the service's last
    }
    TFTPForm* w = openFromMenu();
    ASSERT_TRUE(w);
    const int listed = w->ListImport->rowCount();
    w->ListImport->toggle(rowOf(*w, ticked));
    const int before = w->ListImport->rowCount();
    bool progressShown = false;
    const auto shown = QObject::connect(w->ProgressBar1, &QProgressBar::valueChanged, w, [&](int value) {
      progressShown = value == 1 && w->ProgressBar1->isVisible() && w->L_Taille->isVisible() &&
                      w->ProgressBar1->width() > 0 && w->ProgressBar1->height() > 0;
    });
    // The lists read again after the transfer keep their files: the share
    // outlives the windows.
    static xbase::ShareEnv share;
    share.reset();
    {
      xbase::ScopedStandardEnv onShare(&share);
      dialogs.clear();
      w->B_ImpData->click();
    }
    QObject::disconnect(shown);
    calls.push_back(share.calls());
    EXPECT_EQ(dialogs.texts(), QStringList());
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(importNames().size(), static_cast<std::size_t>(waiting - 1));  // every service's
    EXPECT_EQ(w->ListImport->rowCount(), before - 1);
    EXPECT_EQ(rowOf(*w, ticked), -1);
    EXPECT_GT(listed, 0);
    w->close();
  }
  EXPECT_LE(calls[1], calls[0] + 8) << calls[0] << " calls with 100 waiting, " << calls[1] << " with 800";
}

}  // namespace
}  // namespace velm::exchange
