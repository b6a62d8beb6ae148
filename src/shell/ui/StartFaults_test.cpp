// The program started on a shared folder whose tables cannot be used: a
// damaged table, a damaged index, a table another workstation holds. Each
// start shows what is wrong with which table, writes nothing, and leaves the
// login window at work.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QtEndian>
#include <functional>
#include <map>

#include "schema/demo.h"
#include "shell/core/AppState.h"
#include "shell/core/Login.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/Startup.h"
#include "shell/ui/TLogin.h"
#include "shell/ui/TMain.h"
#include "testing/WindowTest.h"
#include "testing/testutil.h"
#include "xbase/table.h"

namespace velm::shell {
namespace {

// Every file of the shared data folder and its subfolders, with its bytes.
std::map<QString, QByteArray> filesUnder(const QString& folder) {
  std::map<QString, QByteArray> files;
  QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files[path] = testing::readFile(path);
  }
  return files;
}

class StartFaults : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    local = root() + "local/";
    share = root() + "share/";
    data = share + "Velmor/DATA53/";
    QDir().mkpath(local + "Velmor/Report/EN/Letter");
    testing::writeFile(local + "Velmor/Report/EN/Letter/ClientReq.frf", "template");
    seedPractice(data);
  }
  TLogin* login() const { return windows().get<TLogin>(windowName::Login); }
  TMain* mainWindow() const { return windows().get<TMain>(windowName::Main); }
  bool start() { return startUp({platform::DriveTable({local, share}), root()}); }

  void logInAs(const char* clientNum) {
    const int i = login()->findPerson(clientNum);
    ASSERT_GE(i, 0) << clientNum;
    login()->ComboClient->setCurrentIndex(i);
    emit login()->ComboClient->activated(i);
    QTest::keyClicks(login()->EPassword, schema::kDemoPassword);
    QTest::mouseClick(login()->btOK, Qt::LeftButton);
  }

  QString local, share, data;
};

TEST_F(StartFaults, ATableThatCannotBeUsedIsAMessageAndNothingIsWritten) {
  struct Case {
    const char* name;
    std::function<void(const QString& data)> damage;
    const char* message;  // how the message begins
    bool repair;          // the administrator is sent to the maintenance
  };
  std::unique_ptr<xbase::Table> held;
  const Case cases[] = {
      {"clients.dbf claims more records than it holds",
       [](const QString& data) {
         QByteArray b = testing::readFile(data + "clients.dbf");
         const quint32 count = qFromLittleEndian<quint32>(b.constData() + 4) + 50;
         qToLittleEndian(count, b.data() + 4);
         testing::writeFile(data + "clients.dbf", b);
       },
       "The shared table clients.dbf is damaged:", true},
      {"clients.cdx cut short",
       [](const QString& data) {
         const QByteArray b = testing::readFile(data + "clients.cdx");
         testing::writeFile(data + "clients.cdx", b.left(b.size() / 2));
       },
       "The shared table clients.cdx is damaged:", true},
      {"clients.dbf held exclusively by another workstation",
       [&](const QString& data) {
         xbase::OpenOptions o;
         o.exclusive = true;
         held = xbase::Table::open(data + "clients.dbf", o);
       },
       "The shared table clients.dbf is in use by the database maintenance", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    destroyWindows();
    appState() = AppState{};
    dialogs.clear();
    QDir(data).removeRecursively();
    seedPractice(data);
    c.damage(data);
    const auto before = filesUnder(data);

    ASSERT_TRUE(start());
    ASSERT_TRUE(login()->isVisible());
    ASSERT_EQ(dialogs.shown().size(), 1) << dialogs.texts().join("\n").toStdString();
    EXPECT_TRUE(dialogs.lastText().startsWith(c.message)) << dialogs.lastText().toStdString();
    // Nobody can log in to reach "System tools": the advice names the
    // maintenance program, where it is, and the data folder to give it.
    EXPECT_FALSE(dialogs.lastText().contains("\"System tools\" in the main menu"));
    EXPECT_EQ(dialogs.lastText().contains(QDir::toNativeSeparators(appState().CheminProgramme + "Tamberfix")),
              c.repair)
        << dialogs.lastText().toStdString();
    EXPECT_EQ(dialogs.lastText().contains(QDir::toNativeSeparators(data)), c.repair);
    EXPECT_EQ(login()->ComboClient->count(), 0);

    // The window goes on answering.
    QTest::mouseClick(login()->btOK, Qt::LeftButton);
    EXPECT_EQ(dialogs.lastText(), "Select your name in the list!");
    EXPECT_TRUE(login()->isVisible());
    EXPECT_FALSE(mainWindow()->isVisible());
    EXPECT_TRUE(filesUnder(data) == before);
  }

  // The table free again, the login shown anew lists the people.
  held.reset();
  login()->hide();
  login()->show();
  EXPECT_GT(login()->ComboClient->count(), 0);
}

// Another workstation holds the person's row of clients while his password
// moves to a hash: he is told, stays at the login, and gets in once the row
// is free; the hash written before the refusal is the one in force.
TEST_F(StartFaults, ARefusedRecordLockDuringThePasswordMigration) {
  auto clients = xbase::Table::open(data + "clients.dbf");
  std::uint32_t recno = 0;
  {
    xbase::Row row(*clients);
    for (std::uint32_t r = 1; r <= clients->recordCount() && !recno; ++r) {
      clients->readRecord(r, row);
      if (row.text(clients->requireField("CLIENT_NUM")) == "00000006") recno = r;
    }
  }
  ASSERT_NE(recno, 0u);
  clients->lockRecord(recno);

  ASSERT_TRUE(start());
  logInAs("00000006");
  EXPECT_TRUE(dialogs.lastText().startsWith("The shared table clients.dbf is in use by another workstation"))
      << dialogs.lastText().toStdString();
  EXPECT_TRUE(login()->isVisible());
  EXPECT_FALSE(mainWindow()->isVisible());

  clients->unlockRecord(recno);
  login()->EPassword->clear();
  logInAs("00000006");
  EXPECT_TRUE(mainWindow()->isVisible()) << dialogs.lastText().toStdString();
  clients.reset();
  auto hashes = xbase::Table::open(data + "passhash.dbf");
  EXPECT_EQ(hashes->recordCount(), 1u);
  auto again = xbase::Table::open(data + "clients.dbf");
  xbase::Row row(*again);
  again->readRecord(recno, row);
  EXPECT_TRUE(marksPasswordInHashTable(row.bytes(again->requireField("PASSWORD"))));
}

}  // namespace
}  // namespace velm::shell
