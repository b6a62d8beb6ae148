// The messenger's window over a real POP3 server: what its status bar says
// once a check has read the mailbox.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

#include "platform/drives.h"
#include "platform/installation.h"
#include "platform/settings.h"
#include "platform/vlmfonctions.h"
#include "rezuzezov/Settings.h"
#include "rezuzezov/ui/TFTPForm.h"
#include "testing/WindowTest.h"
#include "testing/testutil.h"
#include "xbase/table.h"

namespace velm::rezuzezov {
namespace {

QString serverDir() { return QStringLiteral(VELM_POP3_DIR); }

class MessengerOverPop3 : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    QString user, password;
    for (const QByteArray& line : testing::readFile(serverDir() + "/ports").split('\n')) {
      const QList<QByteArray> p = line.split(' ');
      if (p.size() != 2) continue;
      if (p[0] == "pop3") port_ = p[1].toInt();
      if (p[0] == "user") user = p[1];
      if (p[0] == "password") password = p[1];
      if (p[0] == "maildir") maildir_ = p[1];
    }
    ASSERT_NE(port_, 0) << "dovecot fixture missing in " << serverDir().toStdString();
    for (const char* sub : {"new", "cur"}) {
      QDir d(maildir_ + "/" + sub);
      for (const QString& f : d.entryList(QDir::Files)) d.remove(f);
    }
    platform::DriveTable::setCurrent(platform::DriveTable(QStringList{root() + "empty/"}));
    data_ = seedDelivered(root() + "data");
    platform::settings::Pop3Values pop3;
    pop3.serverName = "127.0.0.1";
    pop3.serverPort = port_;
    pop3.serverUser = user;
    pop3.serverPassword =
        platform::CrypteChaine(password.toUtf8(), platform::Installation::current().mailPasswordKey());
    pop3.security = "None";
    ASSERT_TRUE(platform::settings::SharedSettings(data_).writeMailServers(pop3, {}));
    const QString settings = root() + "config/Velmorant/!Rezuzezov.INI";
    ASSERT_TRUE(MessengerSettings(settings).writeAdrData(data_));
    form_ = std::make_unique<TFTPForm>(settings);
    form_->show();
    ASSERT_FALSE(form_->ended());
  }
  void TearDown() override {
    form_.reset();
    platform::DriveTable::resetCurrent();
    WindowTest::TearDown();
  }
  void deliver(int n, const QByteArray& body = "Not a request.\r\n") {
    const QByteArray msg =
        "From: Someone <someone@example.org>\r\nTo: requests@example.org\r\nSubject: Note " +
        QByteArray::number(n) + "\r\nDate: Tue, 1 Dec 2026 10:00:00 +0000\r\n\r\n" + body;
    const QString name = QStringLiteral("%1.M%2.status").arg(QDateTime::currentSecsSinceEpoch()).arg(n);
    testing::writeFile(maildir_ + "/tmp/" + name, msg);
    ASSERT_TRUE(QFile::rename(maildir_ + "/tmp/" + name, maildir_ + "/new/" + name));
  }

  int port_ = 0;
  QString maildir_, data_;
  std::unique_ptr<TFTPForm> form_;
};

// While it reads, the status bar counts the messages; once the check is
// over it says again what the window is for, and the count of the last
// connection stays in the first panel.
TEST_F(MessengerOverPop3, TheStatusBarLeavesTheMessageCountOnceTheCheckEnds) {
  for (int n = 1; n <= 3; ++n) deliver(n);
  QStringList counted;
  QObject::connect(&form_->check(), &MailboxCheck::retrieving, form_.get(),
                   [&] { counted << form_->StatusPanel1->text(); });
  form_->ConnectButtonClick();
  QTRY_VERIFY2_WITH_TIMEOUT(!form_->check().running(), "the check against dovecot never ended", 60000);
  EXPECT_EQ(counted.join(", ").toStdString(), "Message 1 of 3, Message 2 of 3, Message 3 of 3");
  EXPECT_EQ(form_->StatusPanel0->text().toStdString(), "3");
  EXPECT_EQ(form_->StatusPanel1->text().toStdString(),
            " Manage the requests provided in the online Velmorant forms.");
  EXPECT_EQ(form_->L_Connect->text().toStdString(), "Transfer is finished!");
}

// The status label walks through the import's steps in their own words,
// and the check's last word names the mail it deleted unread for its size.
TEST_F(MessengerOverPop3, TheStatusLabelFollowsTheImportAndNamesTheMailTooLarge) {
  {
    auto services = xbase::Table::open(data_ + "services.dbf");
    xbase::Row service(*services);
    service.setText(services->requireField("CODE_SER"), QStringLiteral("A01"));
    services->append(service);
  }
  deliver(1,
          "\"2026-12-01 09:30\"|\"A01\"|\"Doe\"|\"Jane\"|\"\"|\"ACME\"|\"1 Main St\"|\"\"|\"Quebec\"|\"QC\"|"
          "\"Canada\"|\"\"|\"555-1234\"|\"\"|\"jane@acme.ca\"|\"Chair\"|\"Fix it\"\r\n");
  QByteArray big;
  for (int i = 0; i < 6 * 1024 * 1024 / 76; ++i) big += QByteArray(76, 'x') + "\r\n";
  deliver(2, big);
  QStringList said;
  const auto note = [&] { said << form_->L_Connect->text(); };
  for (auto step : {&MailboxCheck::importing, &MailboxCheck::imported})
    QObject::connect(&form_->check(), step, form_.get(), note);
  QObject::connect(&form_->check(), &MailboxCheck::disconnecting, form_.get(), note);
  form_->ConnectButtonClick();
  QTRY_VERIFY2_WITH_TIMEOUT(!form_->check().running(), "the check against dovecot never ended", 60000);
  EXPECT_EQ(said, (QStringList{QString::fromUtf8(kImportingText), QString::fromUtf8(kImportedText),
                               QString::fromUtf8(kImportHoldsRowsText)}));
  const QString last = form_->L_Connect->text();
  EXPECT_TRUE(last.startsWith("Transfer is finished!")) << last.toStdString();
  EXPECT_TRUE(
      last.contains("A mail over 5 MB was deleted unread (noted in request.deleted.txt): from Someone "
                    "<someone@example.org>, \"Note 2\", "))
      << last.toStdString();
  EXPECT_EQ(form_->TableImp().recordCount(), 1);
}

}  // namespace
}  // namespace velm::rezuzezov
