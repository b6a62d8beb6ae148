// The e-mail log on a share: Ctrl+End reaches the oldest mail of the log by
// reading about a screen of it, through the order's index from its end, at
// any size of the log; Ctrl+Home comes back to the newest the same way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "mail/ui/LogGrid.h"
#include "mail/ui/MailWindows.h"
#include "mail/ui/TAdminEmail.h"
#include "schema/datafolder.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "testing/BulkRows.h"
#include "testing/ShareFolder.h"
#include "testing/WindowTest.h"

namespace velm::share {
namespace {

using shell::appState;

class MailLogOnAShare : public testing::WindowTest {
 protected:
  // A delivered data folder on the share whose log holds `mails` mails of
  // one service, sent one a day, the oldest first (numbers 1000 on).
  QString folderWith(int mails) {
    const QString folder = seedDelivered(root() + "share/" + QString::number(mails));
    const QDateTime first(QDate(2020, 1, 1), QTime(8, 0));
    testing::appendInBulk(schema::fileIn(folder, "email.dbf"), mails, [&](xbase::Table& t, xbase::Row& r, int i) {
      r.setText(t.requireField("NO_EMAIL"), QStringLiteral("%1").arg(1000 + i, 9, 10, QLatin1Char('0')));
      r.setText(t.requireField("SERVICE_NU"), QStringLiteral("A01"));
      r.setText(t.requireField("L_NAME"), QStringLiteral("Client%1").arg(i));
      r.setDateTime(t.requireField("DATE"), first.addDays(i));
    });
    return folder;
  }
  QString currentMail(mail::TAdminEmail* log) {
    const QModelIndex at = log->DBGridEmail->currentIndex();
    const xbase::Row* row = log->gridModel()->rowAt(at.row());
    return row ? row->text(row->table().requireField("NO_EMAIL")).trimmed() : QString();
  }
};

TEST_F(MailLogOnAShare, CtrlEndAndCtrlHomeReadAScreenOfTheLogAtAnySize) {
  const int sizes[] = {300, 3000};
  const QString folders[] = {folderWith(sizes[0]), folderWith(sizes[1])};
  testing::ShareFolder share(root() + "share/");
  mail::registerMailWindows();
  auto* log = qobject_cast<mail::TAdminEmail*>(shell::windows().create(shell::windowName::AdminEmail));
  ASSERT_TRUE(log);
  long calls[2] = {};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(sizes[i]);
    shell::AppState& s = appState();
    s.CheminData = folders[i];
    s.StatutUsager = QStringLiteral("A");
    log->prepareForMenu(15);
    log->show();
    QApplication::setActiveWindow(log);
    log->DBGridEmail->setFocus();
    ASSERT_EQ(currentMail(log), QStringLiteral("%1").arg(1000 + sizes[i] - 1, 9, 10, QLatin1Char('0')));
    share.reset();
    QTest::keyClick(log->DBGridEmail, Qt::Key_End, Qt::ControlModifier);
    calls[i] = share.calls();
    EXPECT_EQ(currentMail(log), "000001000");
    EXPECT_LT(log->gridModel()->rowCount(), 200) << "the mails between were read";
    QTest::keyClick(log->DBGridEmail, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(currentMail(log), QStringLiteral("%1").arg(1000 + sizes[i] - 1, 9, 10, QLatin1Char('0')));
    log->BExit->click();
  }
  RecordProperty("calls", std::to_string(calls[0]) + " / " + std::to_string(calls[1]));
  EXPECT_LE(calls[0], 40);
  EXPECT_LE(calls[1], calls[0] + 8) << calls[0] << " calls, then " << calls[1] << " at ten times the mails";
}

}  // namespace
}  // namespace velm::share
