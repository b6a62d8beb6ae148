// The messenger's window over a real POP3 server: what its status bar says
// once a check has read the mailbox.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>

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

// Returns the fixture directory fixed at build time; SetUp reads the file "ports" inside it for
// the POP3 port, the account and the maildir.
QString serverDir() { return QStringLiteral(VELM_POP3_DIR); }

// A mail over 5 MB, its lines of 76 characters.
QByteArray largeBody() {
  // 6 * 1024 * 1024 / 76 gives 82,782 lines, each 78 bytes once CR LF is added, so 6,456,996 bytes
  // in all, well over 5 MB (5,242,880 bytes).
  QByteArray big;
  for (int i = 0; i < 6 * 1024 * 1024 / 76; ++i) big += QByteArray(76, 'x') + "\r\n";
  return big;
}

// Cuts the text into 45-byte pieces and base64-encodes each as a UTF-8 encoded word. Pieces after
// the first start with CR LF and a space, which folds them onto continuation lines of one header.
// For example, 100 bytes give pieces of 45, 45 and 10 bytes, so three encoded words on three
// folded lines.
QByteArray encodedWords(const QByteArray& text) {
  QByteArray out;
  for (qsizetype at = 0; at < text.size(); at += 45)
    out += (out.isEmpty() ? "" : "\r\n ") + ("=?UTF-8?B?" + text.mid(at, 45).toBase64() + "?=");
  return out;
}

// True if any UTF-16 unit is a C0 control or DEL. C0 controls are those below 0x20, which covers
// NUL, tab, CR, LF and escape.
bool holdsControls(const QString& text) {
  return std::any_of(text.begin(), text.end(),
                     [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// Each test gets an emptied maildir on the local POP3 server, a data directory whose shared
// settings point at that server, and a shown TFTPForm built from a settings file that names that
// data directory.
class MessengerOverPop3 : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    QString user, password;
    // Each line is split on single spaces, and any line that does not give exactly two fields is
    // skipped, blank lines included. Keys other than the four below are ignored.
    for (const QByteArray& line : testing::readFile(serverDir() + "/ports").split('\n')) {
      const QList<QByteArray> p = line.split(' ');
      if (p.size() != 2) continue;
      if (p[0] == "pop3") port_ = p[1].toInt();
      if (p[0] == "user") user = p[1];
      if (p[0] == "password") password = p[1];
      if (p[0] == "maildir") maildir_ = p[1];
    }
    // port_ keeps its initial 0 unless a "pop3" line was read, so a missing or incomplete fixture
    // stops the test here.
    ASSERT_NE(port_, 0) << "dovecot fixture missing in " << serverDir().toStdString();
    // Clears new and cur so that mail left by an earlier test is not retrieved again; tmp is left
    // as it is.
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
    // The form is built only after the messenger settings name the data directory. ended() being
    // false shows that the form did not close itself while starting.
    ASSERT_TRUE(MessengerSettings(settings).writeAdrData(data_));
    form_ = std::make_unique<TFTPForm>(settings);
    form_->show();
    ASSERT_FALSE(form_->ended());
  }
  void TearDown() override {
    // The form is destroyed before the drive table is reset, the reverse of the order in SetUp.
    form_.reset();
    platform::DriveTable::resetCurrent();
    WindowTest::TearDown();
  }
  // The default body is not a request line, so such a mail is deleted unread. Its subject is "Note
  // n".
  void deliver(int n, const QByteArray& body = "Not a request.\r\n") {
    deliverMail(n, "From: Someone <someone@example.org>\r\nSubject: Note " + QByteArray::number(n) + "\r\n",
                body);
  }
  // `headers`: From, Subject and what else, each line ended by CR LF.
  void deliverMail(int n, const QByteArray& headers, const QByteArray& body) {
    // Adds To and Date headers, then an empty line that ends the headers, so `headers` must
    // already end with CR LF.
    const QByteArray msg =
        headers + "To: requests@example.org\r\nDate: Tue, 1 Dec 2026 10:00:00 +0000\r\n\r\n" + body;
    // The name joins the current second with n, so mails delivered within the same second still
    // get distinct names. Each mail is written under tmp and then renamed into new, so the server
    // never lists a half-written file.
    const QString name = QStringLiteral("%1.M%2.status").arg(QDateTime::currentSecsSinceEpoch()).arg(n);
    testing::writeFile(maildir_ + "/tmp/" + name, msg);
    ASSERT_TRUE(QFile::rename(maildir_ + "/tmp/" + name, maildir_ + "/new/" + name));
  }
  // Appends one row carrying `code` to services.dbf. The tests whose request lines name service
  // A01 call this first.
  void addService(const char* code) {
    auto services = xbase::Table::open(data_ + "services.dbf");
    xbase::Row service(*services);
    service.setText(services->requireField("CODE_SER"), QString::fromLatin1(code));
    services->append(service);
  }
  // Clicks Connect, then keeps the event loop turning for up to 60 seconds until the check is no
  // longer running.
  void runCheck() {
    form_->ConnectButtonClick();
    QTRY_VERIFY2_WITH_TIMEOUT(!form_->check().running(), "the check against dovecot never ended", 60000);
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
  // Panel 1 is read at each retrieving signal, so the list records its text message by message.
  // With form_ as context, the connection ends when the form is destroyed.
  QObject::connect(&form_->check(), &MailboxCheck::retrieving, form_.get(),
                   [&] { counted << form_->StatusPanel1->text(); });
  form_->ConnectButtonClick();
  QTRY_VERIFY2_WITH_TIMEOUT(!form_->check().running(), "the check against dovecot never ended", 60000);
  EXPECT_EQ(counted.join(", ").toStdString(), "Message 1 of 3, Message 2 of 3, Message 3 of 3");
  // Panel 0 keeps the count of 3, while panel 1 is back on the window's own text.
  EXPECT_EQ(form_->StatusPanel0->text().toStdString(), "3");
  EXPECT_EQ(form_->StatusPanel1->text().toStdString(),
            " Manage the requests provided in the online Velmorant forms.");
  EXPECT_EQ(
      form_->L_Connect->text().toStdString(),
      "Transfer is finished!\r\n3 mail(s) deleted unread, being no request mail or a copy of one imported: "
      "noted in request.deleted.txt.");
}

// The status label walks through the import's steps in their own words,
// and the check's last word names the mail it deleted unread for its size.
TEST_F(MessengerOverPop3, TheStatusLabelFollowsTheImportAndNamesTheMailTooLarge) {
  addService("A01");
  deliver(1,
          "\"2026-12-01 09:30\"|\"A01\"|\"Doe\"|\"Jane\"|\"\"|\"ACME\"|\"1 Main St\"|\"\"|\"Quebec\"|\"QC\"|"
          "\"Canada\"|\"\"|\"555-1234\"|\"\"|\"jane@acme.ca\"|\"Chair\"|\"Fix it\"\r\n");
  // Mail 2 is over the size limit, so the check deletes it unread, and only mail 1's request line
  // reaches the import.
  deliver(2, largeBody());
  QStringList said;
  const auto note = [&] { said << form_->L_Connect->text(); };
  // The same lambda listens to importing, imported and disconnecting, so the three texts in `said`
  // come in that order.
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
  // One imported row: mail 1's request line, since mail 2 was deleted for its size.
  EXPECT_EQ(form_->TableImp().recordCount(), 1);
}

// Headers that hide line breaks, controls and length, raw or in encoded
// words: none writes a line of its own into request.deleted.txt or
// request.rejected.txt, the mail list shows each on one line, the status
// says each mail deleted unread on one line, shortened, and the window
// stays within a screen of 1,280 pixels.
TEST_F(MessengerOverPop3, WhatAMailsHeadersHideWritesNoLineOfItsOwn) {
  addService("A01");
  // Written raw, this subject would begin lines that look like a separate entry in
  // request.deleted.txt; the checks below look for any such line.
  const QByteArray forged = "x\r\n# 2026-01-01T00:00:00 deleted unread, over 5 MB\r\nfrom forged@x, \"fake\"";
  const QByteArray sender = "From: Someone <someone@example.org>\r\n";
  QByteArray longWords;
  // 600 times "word " is 3,000 characters. The "raw 3,000 characters" case replaces each one in
  // place with "word\r\n ", folding the subject over 600 header lines.
  for (int i = 0; i < 600; ++i) longWords += "word ";
  const struct {
    const char* name;
    QByteArray headers;
  } cases[] = {
      {"encoded CR LF", sender + "Subject: " + encodedWords(forged) + "\r\n"},
      {"encoded LF", sender + "Subject: " + encodedWords("a\nfrom forged@x") + "\r\n"},
      {"encoded CR", sender + "Subject: " + encodedWords("a\rfrom forged@x") + "\r\n"},
      {"encoded NUL", sender + "Subject: " + encodedWords(QByteArray("a\0b", 3)) + "\r\n"},
      {"encoded tab and escape", sender + "Subject: " + encodedWords("a\tb\x1b[2J") + "\r\n"},
      {"encoded 3,000 characters", sender + "Subject: " + encodedWords(QByteArray(3000, 'E')) + "\r\n"},
      {"raw tab and CR", sender + "Subject: a\tb\rc\r\n"},
      {"raw 3,000 characters", sender + "Subject: " + longWords.replace("word ", "word\r\n ") + "end\r\n"},
      {"sender hiding CR LF",
       "From: " + encodedWords(forged) + " <forged@example.org>\r\nSubject: Plain\r\n"},
  };
  const QByteArray big = largeBody();
  int n = 0;
  // Mails 1 to 9, one per case, each with the large body, so each is deleted unread for its size.
  for (const auto& c : cases) deliverMail(++n, c.headers, big);
  // The same headers on a request mail, and a request line hiding a line
  // break and a NUL in quoted-printable.
  for (const auto& c : cases) {
    // n carries on from 10 to 18 and is put into the last name, so each request row differs. In
    // quoted-printable, =0D and =00 decode to a CR and a NUL inside the first field.
    ++n;
    deliverMail(n,
                c.headers +
                    "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: "
                    "quoted-printable\r\n",
                "\"2026-12-01 09:30=0D# 2026-01-01T00:00:00 forged=00\"|\"A01\"|\"Doe" +
                    QByteArray::number(n) +
                    "\"|\"Jane\"|\"\"|\"\"|\"\"|\"\"|\"\"|\"\"|\"\"|\"\"|\"555-1234\"|\"\"|\"\"|\"Chair\"|"
                    "\"Fix it\"\r\n");
  }
  QStringList listed;
  QObject::connect(&form_->check(), &MailboxCheck::requestMailRead, form_.get(), [&] {
    // At each requestMailRead, the newly added last grid row is read cell by cell.
    const int row = form_->DBGridEmail->rowCount() - 1;
    for (int col = 0; col < form_->DBGridEmail->columnCount(); ++col)
      listed << form_->DBGridEmail->item(row, col)->text();
  });
  runCheck();

  const QString deleted = QString::fromUtf8(testing::readFile(deletedFilePath(data_)));
  const QStringList noted = deleted.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  // Each size-deleted mail is noted in three lines: the note itself, its unique id, then its
  // sender and subject. That gives 27 lines for the 9 cases.
  ASSERT_EQ(noted.size(), 3 * int(std::size(cases))) << deleted.toStdString();
  for (int i = 0; i < noted.size(); i += 3) {
    SCOPED_TRACE(cases[i / 3].name);
    EXPECT_TRUE(noted[i].endsWith(" deleted unread, over 5 MB")) << noted[i].toStdString();
    EXPECT_FALSE(noted[i].startsWith("# 2026-01-01")) << noted[i].toStdString();
    EXPECT_TRUE(noted[i + 1].startsWith("# unique id ")) << noted[i + 1].toStdString();
    EXPECT_TRUE(noted[i + 2].startsWith("from ")) << noted[i + 2].toStdString();
    EXPECT_FALSE(holdsControls(noted[i + 2])) << noted[i + 2].toStdString();
  }
  // Index 3 * 5 + 2 is the sender-and-subject line of case 5, the encoded 3,000 characters, which
  // the file keeps in full.
  EXPECT_TRUE(noted[3 * 5 + 2].contains(QString(3000, u'E'))) << "the file keeps a long subject whole";

  const QString rejected = QString::fromUtf8(testing::readFile(rejectedFilePath(data_)));
  const QStringList set = rejected.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  // Each request mail leaves two lines: a "# " header line, then its request line. The expectation
  // shows the decoded CR turned into a space and the NUL dropped.
  ASSERT_EQ(set.size(), 2 * int(std::size(cases))) << rejected.toStdString();
  for (int i = 0; i < set.size(); i += 2) {
    EXPECT_TRUE(set[i].startsWith("# ") && !set[i].startsWith("# 2026-01-01")) << set[i].toStdString();
    EXPECT_TRUE(set[i + 1].startsWith("\"2026-12-01 09:30 # 2026-01-01T00:00:00 forged\"|"))
        << set[i + 1].toStdString();
    EXPECT_FALSE(holdsControls(set[i]) || holdsControls(set[i + 1]));
  }

  ASSERT_EQ(listed.size(), 4 * int(std::size(cases)));
  for (const QString& cell : listed) EXPECT_FALSE(holdsControls(cell)) << cell.toStdString();

  const QStringList status = form_->L_Connect->text().split(QStringLiteral("\r\n"));
  // The first line, a second line, then one line per size-deleted mail: 11 lines for 9 cases.
  ASSERT_EQ(status.size(), 2 + int(std::size(cases))) << form_->L_Connect->text().toStdString();
  EXPECT_EQ(status[0], "Transfer is finished!");
  for (const QString& said : status.mid(2)) {
    EXPECT_TRUE(said.startsWith("A mail over 5 MB was deleted unread")) << said.toStdString();
    EXPECT_FALSE(holdsControls(said)) << said.toStdString();
    EXPECT_LT(said.size(), 400) << said.toStdString();
  }
  // In the status, case 5's subject is cut to 79 characters followed by an ellipsis (U+2026).
  EXPECT_TRUE(status[2 + 5].contains(QString(79, u'E') + QChar(0x2026))) << status[2 + 5].toStdString();
  // Lets pending layout events run before the widths are measured.
  QApplication::processEvents();
  EXPECT_LE(form_->minimumSizeHint().width(), 1280);
  EXPECT_LE(form_->frameGeometry().width(), 1280);
}

// The import runs while the window lives: its steps are each shown while
// the event loop turns (a repaint, a tick of the countdown, a click), the
// import's own text first.
TEST_F(MessengerOverPop3, TheWindowLivesAndShowsEachStepWhileTheImportRuns) {
  addService("A01");
  for (int n = 1; n <= 20; ++n)
    deliver(n, "\"2026-12-01 09:30\"|\"A01\"|\"Doe" + QByteArray::number(n) +
                   "\"|\"Jane\"|\"\"|\"\"|\"\"|\"\"|\"\"|\"\"|\"\"|\"\"|\"555-1234\"|\"\"|\"\"|\"Chair\"|"
                   "\"Fix it\"\r\n");
  QStringList steps, seen;
  // Each text, as the event loop finds it at its next turn after the step.
  const auto atNextTurn = [&](const char* step) {
    steps << QString::fromLatin1(step);
    QTimer::singleShot(0, form_.get(), [&, step] {
      seen << QStringLiteral("%1: %2").arg(QLatin1String(step), form_->L_Connect->text());
    });
  };
  QObject::connect(&form_->check(), &MailboxCheck::importing, form_.get(), [&] { atNextTurn("importing"); });
  QObject::connect(&form_->check(), &MailboxCheck::imported, form_.get(), [&] {
    // "1 seen before" shows that the timer queued at importing fired before imported, so the loop
    // turned while the import ran.
    steps << QStringLiteral("imported, %1 seen before").arg(seen.size());
    atNextTurn("after import");
  });
  QObject::connect(&form_->check(), &MailboxCheck::disconnecting, form_.get(),
                   [&] { steps << QStringLiteral("disconnecting, %1 seen before").arg(seen.size()); });
  runCheck();
  EXPECT_EQ(steps.join(" | ").toStdString(),
            "importing | imported, 1 seen before | after import | disconnecting, 2 seen before");
  EXPECT_EQ(seen.join(" | "), QStringLiteral("importing: ") + QString::fromUtf8(kImportingText) +
                                  QStringLiteral(" | after import: ") + QString::fromUtf8(kImportedText));
  // All 20 request lines are imported.
  EXPECT_EQ(form_->TableImp().recordCount(), 20);
}

}  // namespace
}  // namespace velm::rezuzezov
