// The mailbox check against dovecot: real messages in a Maildir, read and
// deleted over POP3, their request lines in table Import.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "exchange/InternetTransfer.h"
#include "platform/lockfile.h"
#include "platform/richtext.h"
#include "platform/settings.h"
#include "platform/writtenas.h"
#include "rezuzezov/MailboxCheck.h"
#include "schema/datafolder.h"
#include "testing/CutRuns.h"
#include "testing/testutil.h"
#include "xbase/table.h"

namespace velm::rezuzezov {
namespace {

struct Server {
  quint16 pop3 = 0, pop3s = 0;
  QString user, password, maildir;
};

QString serverDir() { return QStringLiteral(VELM_POP3_DIR); }

Server readServer() {
  Server s;
  for (const QByteArray& line : testing::readFile(serverDir() + "/ports").split('\n')) {
    const QList<QByteArray> p = line.split(' ');
    if (p.size() != 2) continue;
    if (p[0] == "pop3") s.pop3 = quint16(p[1].toInt());
    if (p[0] == "pop3s") s.pop3s = quint16(p[1].toInt());
    if (p[0] == "user") s.user = p[1];
    if (p[0] == "password") s.password = p[1];
    if (p[0] == "maildir") s.maildir = p[1];
  }
  return s;
}

QByteArray requestLine(const QString& last, const QString& code = "A01", const QString& descript = "Fix it") {
  QStringList f = {"2026-12-01 09:30", code, last,           "Jane",  "Clerk",  "ACME",
                   "1 Main St",        "12", "Quebec",       "QC",    "Canada", "H1H 1H1",
                   "555-1234",         "22", "jane@acme.ca", "Chair", descript};
  for (QString& s : f) s = u'"' + s + u'"';
  return f.join(u'|').toUtf8();
}

class MailboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = readServer();
    ASSERT_NE(server_.pop3, 0) << "dovecot fixture missing in " << serverDir().toStdString();
    fresh();
  }

  // An empty mailbox and a new data folder.
  void fresh() {
    for (const char* sub : {"new", "cur"}) {
      QDir d(server_.maildir + "/" + sub);
      for (const QString& f : d.entryList(QDir::Files)) d.remove(f);
    }
    data_ = std::make_unique<QTemporaryDir>();
    folder_ = data_->path() + "/";
    schema::buildDataFolder(folder_);
  }

  // A message as a web form sends it; `body` with CR LF line ends.
  void deliver(const QByteArray& body,
               const QByteArray& headers = "Content-Type: text/plain; charset=utf-8\r\n") {
    const QByteArray n = QByteArray::number(delivered_ + 1);
    deliverWithId(n + "." + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + "@example.org", body,
                  headers);
  }
  void deliverWithId(const QByteArray& messageId, const QByteArray& body,
                     const QByteArray& headers = "Content-Type: text/plain; charset=utf-8\r\n") {
    const QByteArray n = QByteArray::number(++delivered_);
    // A Subject of `headers` stands for the usual one.
    const QByteArray subject = headers.contains("Subject:") ? QByteArray() : "Subject: Request " + n + "\r\n";
    const QByteArray msg = "From: Web form <form@example.org>\r\nTo: requests@example.org\r\n" + subject +
                           "Date: Tue, 1 Dec 2026 10:00:00 +0000\r\nMessage-ID: <" + messageId + ">\r\n" +
                           headers + "\r\n" + body;
    const QString name =
        QStringLiteral("%1.M%2.test").arg(QDateTime::currentSecsSinceEpoch()).arg(delivered_);
    testing::writeFile(server_.maildir + "/tmp/" + name, msg);
    ASSERT_TRUE(QFile::rename(server_.maildir + "/tmp/" + name, server_.maildir + "/new/" + name));
  }

  // The size the server gives the k-th mail delivered (its file, lines ended by CR LF).
  qint64 mailBytes(int k) const {
    for (const QString& sub : {QStringLiteral("new"), QStringLiteral("cur")})
      for (const QFileInfo& f : QDir(server_.maildir + "/" + sub).entryInfoList(QDir::Files))
        if (f.fileName().contains(QStringLiteral(".M%1.").arg(k))) return f.size();
    return -1;
  }

  // A server session the proxy cut may still be moving mails from new/ to
  // cur/ (renamed with their flags after ':') while we look: new/ is read
  // first, since mails only move out of it, and a mail seen in both counts
  // once.
  int inMailbox() const {
    QSet<QString> mails;
    for (const char* sub : {"new", "cur"})
      for (const QString& f : QDir(server_.maildir + "/" + sub).entryList(QDir::Files))
        mails.insert(f.section(u':', 0, 0));
    return int(mails.size());
  }

  net::Pop3Settings settings(quint16 port = 0, net::Pop3Security security = net::Pop3Security::None,
                             const QString& caFile = serverDir() + "/ca.pem") const {
    net::Pop3Settings s;
    s.host = "127.0.0.1";
    s.port = port ? port : server_.pop3;
    s.user = server_.user;
    s.password = server_.password;
    s.security = security;
    s.caFile = caFile;
    s.timeoutMs = 60000;
    return s;
  }

  CheckReport check(const net::Pop3Settings& s) {
    MailboxCheck c;
    CheckReport report;
    QEventLoop loop;
    bool done = false;
    mailList_.clear();
    QObject::connect(&c, &MailboxCheck::requestMailRead, [&](const MailListEntry& e) { mailList_ << e; });
    QObject::connect(&c, &MailboxCheck::finished, [&](const CheckReport& r) {
      report = r;
      done = true;
      loop.quit();
    });
    EXPECT_TRUE(c.start(folder_, s));
    EXPECT_FALSE(c.start(folder_, s)) << "a second check while one runs";
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (!done) loop.exec();
    EXPECT_TRUE(done) << "the check never ended";
    return report;
  }
  CheckReport check() { return check(settings()); }

  // Import's rows: L_NAME, or the given field.
  QStringList rows(const char* field = "L_NAME") const {
    QStringList out;
    auto t = xbase::Table::open(schema::fileIn(folder_, "Import.dbf"));
    const int f = t->requireField(field);
    xbase::Row r(*t);
    for (std::uint32_t n = 1; n <= t->recordCount(); ++n) {
      t->readRecord(n, r);
      out << (t->field(f).type == 'M' ? r.memoText(f) : r.text(f).trimmed());
    }
    return out;
  }

  Server server_;
  std::unique_ptr<QTemporaryDir> data_;
  QString folder_;
  int delivered_ = 0;
  QList<MailListEntry> mailList_;  // the rows of the last check's mail list
};

TEST_F(MailboxTest, SecondOfThreeIsARequest) {
  deliver("Hello, not a request.\r\n");
  deliver(requestLine("Doe") + "\r\n");
  deliver("Newsletter\r\n");
  const CheckReport r = check();
  EXPECT_EQ(r.outcome, CheckReport::Outcome::Done) << r.error.toStdString();
  EXPECT_EQ(r.messages, 3);
  EXPECT_EQ(r.requestMails, 1);
  EXPECT_EQ(r.otherMails, 2);
  EXPECT_TRUE(r.committed);
  EXPECT_EQ(inMailbox(), 0);
  EXPECT_EQ(rows(), QStringList{"Doe"});
  EXPECT_FALSE(QFile::exists(requestFilePath(folder_)));
  ASSERT_EQ(mailList_.size(), 1);
  EXPECT_EQ(mailList_[0].subject, "Request 2");
  EXPECT_EQ(mailList_[0].senderName, "Web form");
  EXPECT_EQ(mailList_[0].senderAddress, "form@example.org");
  EXPECT_EQ(mailList_[0].date, QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC));
}

TEST_F(MailboxTest, TwoRequestsAndAnEmptyLine) {
  deliver(requestLine("One") + "\r\n" + requestLine("Two") + "\r\n\r\n");
  const CheckReport r = check();
  EXPECT_EQ(r.lines.imported, 2);
  EXPECT_EQ(r.lines.rejected, 0);
  EXPECT_EQ(rows(), (QStringList{"One", "Two"}));
}

// Mails that are no request mails are deleted, each noted with whose it
// was, what, when, how large and why; what their headers hide (an encoded
// line break) writes no line of its own.
TEST_F(MailboxTest, OtherMailIsDeletedAndNoted) {
  deliver("\"1999-12-01 09:30\"|\"A01\"\r\n");
  deliver("2026-12-01 09:30|A01\r\n");
  deliver("\r\n" + requestLine("Blank first line") + "\r\n");
  deliver("Hello\r\n", "Content-Type: text/plain\r\nSubject: =?UTF-8?B?" +
                           QByteArray("x\r\n# forged note\r\nfrom forged").toBase64() + "?=\r\n");
  const qint64 firstBytes = mailBytes(1);
  const CheckReport r = check();
  EXPECT_EQ(r.otherMails, 4);
  EXPECT_EQ(r.requestMails, 0);
  EXPECT_EQ(inMailbox(), 0);
  EXPECT_TRUE(rows().isEmpty());
  // Written empty, imported, deleted.
  EXPECT_TRUE(r.fileWritten);
  EXPECT_FALSE(QFile::exists(requestFilePath(folder_)));
  ASSERT_EQ(r.deleted.size(), 4);
  const QStringList noted =
      QString::fromUtf8(testing::readFile(deletedFilePath(folder_))).split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(noted.size(), 4 * 3) << noted.join('\n').toStdString();
  for (int i = 0; i < noted.size(); i += 3) {
    EXPECT_TRUE(noted[i].endsWith(" deleted unread, not a request mail (its text does not begin with \"20)"))
        << noted[i].toStdString();
    EXPECT_TRUE(noted[i + 1].startsWith("# unique id ")) << noted[i + 1].toStdString();
    EXPECT_TRUE(noted[i + 2].startsWith("from Web form <form@example.org>, \""))
        << noted[i + 2].toStdString();
  }
  EXPECT_TRUE(noted.contains(describeDeletedMail(r.deleted[0])));
  // The server lists mails delivered within one second in any order.
  const auto notedOnce = [&](const QString& piece) {
    return std::count_if(noted.begin(), noted.end(), [&](const QString& l) { return l.contains(piece); });
  };
  EXPECT_EQ(notedOnce(QStringLiteral("\"Request 1\", 01 Dec 2026 10:00:00 +0000, %L1 bytes").arg(firstBytes)),
            1)
      << noted.join('\n').toStdString();
  EXPECT_EQ(notedOnce("\"x # forged note from forged\""), 1) << noted.join('\n').toStdString();
}

TEST_F(MailboxTest, EmptyMailboxWritesNoFileAndRecordsTheCheck) {
  const CheckReport r = check();
  EXPECT_EQ(r.outcome, CheckReport::Outcome::Done);
  EXPECT_EQ(r.messages, 0);
  EXPECT_FALSE(r.fileWritten);
  EXPECT_FALSE(QFile::exists(requestFilePath(folder_)));
  EXPECT_NE(platform::settings::SharedSettings(folder_).rezuzezov().lastRead, " ");
}

TEST_F(MailboxTest, StuffedAndEncodedBodiesGiveExactRows) {
  // A dotted line (stuffed by the server) in a request mail is set aside as it was written.
  deliver(requestLine("Plain", "A01", ". starts with a dot") + "\r\n.hidden\r\n..two\r\n");
  deliver(requestLine("Qp", "A01", QStringLiteral("Café très"))
                  .replace("Caf\xc3\xa9 tr\xc3\xa8s", "Caf=E9 tr=E8s") +
              "\r\n",
          "Content-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n");
  deliver(requestLine(QStringLiteral("Ünïcødé"), "A01", QStringLiteral("€ – ✓")).toBase64() + "\r\n",
          "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n");
  deliver(requestLine("Win", "A01", "x").replace("\"x\"", "\"\x80 \x93q\x94\"") + "\r\n",
          "Content-Type: text/plain; charset=windows-1252\r\n");
  deliver(
      "--b\r\nContent-Type: text/html\r\n\r\n<p>x</p>\r\n--b\r\nContent-Type: text/plain; "
      "charset=utf-8\r\n\r\n" +
          requestLine("Multi") + "\r\n--b--\r\n",
      "MIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=b\r\n");
  const CheckReport r = check();
  EXPECT_EQ(r.outcome, CheckReport::Outcome::Done) << r.error.toStdString();
  // The server's order of the mails is its own: rows compared as a set.
  const QStringList names = rows(), descriptions = rows("DESCRIPT");
  QStringList got;
  for (qsizetype i = 0; i < names.size(); ++i) got << names[i] + " | " + descriptions[i];
  got.sort();
  QStringList want = {"Plain | . starts with a dot", QStringLiteral("Qp | Café très"),
                      // No check mark in Windows-1252: the description is kept as RTF.
                      QStringLiteral("Ünïcødé | ") + QString::fromLatin1(platform::plainTextAsRtf(u"€ – ✓")),
                      QStringLiteral("Win | € “q”"), "Multi | Fix it"};
  want.sort();
  EXPECT_EQ(got, want);
  EXPECT_EQ(r.lines.rejected, 2);
  const QByteArray rejected = testing::readFile(rejectedFilePath(folder_));
  EXPECT_TRUE(rejected.contains("\r\n.hidden\r\n"));
  EXPECT_TRUE(rejected.contains("\r\n..two\r\n"));
}

TEST_F(MailboxTest, ThreeMegabytesReadSixDeletedUnread) {
  const QByteArray padding = QByteArray(3 * 1024 * 1024, 'a').toBase64(QByteArray::Base64Encoding);
  auto withAttachment = [&](const QString& last, qsizetype bytes) {
    QByteArray att;
    for (qsizetype i = 0; i < bytes; i += 76) att += padding.mid(i % (padding.size() - 80), 76) + "\r\n";
    return "--b\r\nContent-Type: text/plain\r\n\r\n" + requestLine(last) +
           "\r\n--b\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           att + "--b--\r\n";
  };
  const QByteArray multipart = "Content-Type: multipart/mixed; boundary=b\r\n";
  deliver(withAttachment("Three", 3 * 1024 * 1024), multipart);
  deliver(withAttachment("Six", 6 * 1024 * 1024), multipart);
  const qint64 sixBytes = mailBytes(2);
  const CheckReport r = check();
  EXPECT_EQ(r.outcome, CheckReport::Outcome::Done) << r.error.toStdString();
  EXPECT_EQ(r.requestMails, 1);
  EXPECT_EQ(r.otherMails, 1);
  EXPECT_EQ(inMailbox(), 0);
  EXPECT_EQ(rows(), QStringList{"Three"});
  // Deleted unread, but said: whose, what, when and how large, from its headers alone.
  ASSERT_EQ(r.deleted.size(), 1);
  const DeletedMail& gone = r.deleted[0];
  EXPECT_EQ(gone.why, DeletedMail::Why::TooLarge);
  EXPECT_EQ(gone.senderName, "Web form");
  EXPECT_EQ(gone.senderAddress, "form@example.org");
  EXPECT_EQ(gone.subject, "Request 2");
  EXPECT_EQ(gone.date, QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC));
  EXPECT_EQ(gone.bytes, sixBytes);
  EXPECT_FALSE(gone.uid.isEmpty());
  const QString noted = QString::fromUtf8(testing::readFile(deletedFilePath(folder_)));
  EXPECT_TRUE(noted.contains(describeDeletedMail(gone))) << noted.toStdString();
  EXPECT_TRUE(noted.contains("from Web form <form@example.org>, \"Request 2\", ")) << noted.toStdString();
  EXPECT_FALSE(QFile::exists(rejectedFilePath(folder_))) << "request.rejected.txt holds request lines only";
  // The server was asked for its headers, never for the whole mail.
  const QByteArray log = testing::readFile(serverDir() + "/dovecot.log");
  EXPECT_TRUE(log.contains("top=1/")) << "no TOP in the server's log";
}

TEST_F(MailboxTest, BrokenMimeIsReadAsFarAsItGoes) {
  // No closing boundary, a header line without a colon, a bad base64 part.
  deliver("--b\r\nContent-Type: text/plain\r\n\r\n" + requestLine("Cut") + "\r\n",
          "Content-Type: multipart/mixed; boundary=b\r\nnot a header\r\n");
  deliver("@@@@\r\n", "Content-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n");
  const CheckReport r = check();
  EXPECT_EQ(r.outcome, CheckReport::Outcome::Done) << r.error.toStdString();
  EXPECT_EQ(rows(), QStringList{"Cut"});
  EXPECT_EQ(inMailbox(), 0);
}

TEST_F(MailboxTest, AnOldRequestFileIsImportedFirstNeverOverwritten) {
  testing::writeFile(requestFilePath(folder_), requestLine("Old") + "\r\n");
  deliver(requestLine("New") + "\r\n");
  const CheckReport r = check();
  EXPECT_EQ(r.outcome, CheckReport::Outcome::Done) << r.error.toStdString();
  EXPECT_EQ(rows(), (QStringList{"Old", "New"}));
}

TEST_F(MailboxTest, UnknownServiceCodeSetAside) {
  deliver(requestLine("Good") + "\r\n" + requestLine("Lost", "ZZZ") + "\r\n");
  const CheckReport r = check();
  EXPECT_EQ(rows(), QStringList{"Good"});
  EXPECT_EQ(r.lines.rejected, 1);
  EXPECT_TRUE(testing::readFile(rejectedFilePath(folder_)).contains("service code \"ZZZ\" is not a service"));
  EXPECT_EQ(inMailbox(), 0);
}

TEST_F(MailboxTest, TlsWithTheTestAuthority) {
  deliver(requestLine("Stls") + "\r\n");
  CheckReport r = check(settings(server_.pop3, net::Pop3Security::StartTlsRequired));
  EXPECT_EQ(r.outcome, CheckReport::Outcome::Done) << r.error.toStdString();
  deliver(requestLine("Pop3s") + "\r\n");
  r = check(settings(server_.pop3s, net::Pop3Security::Pop3s));
  EXPECT_EQ(r.outcome, CheckReport::Outcome::Done) << r.error.toStdString();
  EXPECT_EQ(rows(), (QStringList{"Stls", "Pop3s"}));
}

TEST_F(MailboxTest, WrongCertificateRefusedOnStlsAndPop3s) {
  deliver(requestLine("Kept") + "\r\n");
  const QString other = serverDir() + "/other-ca.pem";
  for (const auto& [port, security] : {std::pair{server_.pop3, net::Pop3Security::StartTlsIfOffered},
                                       std::pair{server_.pop3s, net::Pop3Security::Pop3s}}) {
    const CheckReport r = check(settings(port, security, other));
    EXPECT_EQ(r.outcome, CheckReport::Outcome::ConnectFailed);
    EXPECT_TRUE(r.error.contains("certificate")) << r.error.toStdString();
  }
  EXPECT_EQ(inMailbox(), 1);
  EXPECT_TRUE(rows().isEmpty());
}

TEST_F(MailboxTest, RefusedLoginDeletesNothing) {
  deliver(requestLine("Kept") + "\r\n");
  net::Pop3Settings s = settings();
  s.password = "wrong";
  const CheckReport r = check(s);
  EXPECT_EQ(r.outcome, CheckReport::Outcome::ConnectFailed);
  EXPECT_EQ(inMailbox(), 1);
}

// A mail is a copy of one imported only when it is the same mail: the same
// Message-ID and the same text (the relay sent it again under another
// unique id), in the same check or in a later one. A form script that
// reuses its Message-ID sends other requests under it, and two requests
// may read alike: each of those arrives. A copy is deleted, and noted.
TEST_F(MailboxTest, AMailIsACopyOnlyWhenItIsTheSameMail) {
  const QByteArray a = requestLine("Twice") + "\r\n", b = requestLine("Other") + "\r\n";
  struct Case {
    const char* name;
    QByteArray secondId, secondBody;
    QStringList rows;  // sorted
    int copies;
  } cases[] = {
      {"same Message-ID, same text", "form-reply@belcourt.example", a, {"Twice"}, 1},
      {"same Message-ID, another text", "form-reply@belcourt.example", b, {"Other", "Twice"}, 0},
      {"another Message-ID, same text", "other@belcourt.example", a, {"Twice", "Twice"}, 0},
  };
  for (const Case& c : cases) {
    for (const bool apart : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (apart ? ", in two checks" : ", in one check"));
      fresh();
      deliverWithId("form-reply@belcourt.example", a);
      CheckReport first;
      if (apart) first = check();
      deliverWithId(c.secondId, c.secondBody);
      const CheckReport r = check();
      EXPECT_EQ(r.outcome, CheckReport::Outcome::Done) << r.error.toStdString();
      EXPECT_EQ(first.requestMails + r.requestMails, 2 - c.copies);
      EXPECT_EQ(r.alreadyImported, c.copies);
      EXPECT_EQ(inMailbox(), 0);
      QStringList got = rows();
      got.sort();
      EXPECT_EQ(got, c.rows);
      const QByteArray noted = testing::readFile(deletedFilePath(folder_));
      EXPECT_EQ(
          noted.count(" deleted unread, a copy of a mail imported (the same Message-ID and the same text)"),
          c.copies)
          << noted.toStdString();
      if (c.copies) {
        EXPECT_TRUE(noted.contains("from Web form <form@example.org>, \"Request ")) << noted.toStdString();
      }
    }
  }
}

// From the form to the request table: a requester writing his name in
// Greek, with a toll-free number and an extension, sends two requests. The
// tables hold his name as "?", so the name as written travels beside the
// row and stays in his note: the second request finds him, and his
// telephone is stored whole, the extension in its own field.
TEST_F(MailboxTest, ARequesterWritingInGreekIsOnePersonForTwoRequests) {
  auto greek = [](const char* descript) {
    return requestLine(QStringLiteral("Παπαδόπουλος"), "A01", descript)
               .replace("\"Jane\"", QStringLiteral("\"Νίκος\"").toUtf8())
               .replace("\"555-1234\"|\"22\"", "\"1-800-555-0199 x12\"|\"\"") +
           "\r\n";
  };
  const auto plain = [](const QString& text) { return text.toUtf8(); };
  int created = 0;
  for (const char* descript : {"The door does not close", "The window does not open"}) {
    SCOPED_TRACE(descript);
    deliver(greek(descript));
    const CheckReport r = check();
    ASSERT_EQ(r.outcome, CheckReport::Outcome::Done) << r.error.toStdString();
    ASSERT_EQ(r.lines.imported, 1);
    const auto report = exchange::transferAllRequests(folder_, "A01", plain);
    ASSERT_TRUE(report.ok()) << report.message().toStdString();
    EXPECT_EQ(report->numbers.size(), 1u);
    EXPECT_TRUE(report->refusals.isEmpty()) << report->refusals.join(" ").toStdString();
    created += report->clientsCreated;
  }
  EXPECT_EQ(created, 1) << "one person, not one more for each request";
  auto clients = xbase::Table::open(schema::fileIn(folder_, "clients.dbf"));
  xbase::Row person(*clients);
  clients->readRecord(clients->recordCount(), person);
  EXPECT_EQ(person.text(clients->requireField("PHONE_OFFI")), "8005550199");
  EXPECT_EQ(person.text(clients->requireField("PHONE_EXT")), "12");
  EXPECT_TRUE(platform::memoHoldsLine(person.memoBytes(clients->requireField("NOTE_G")),
                                      QStringLiteral("Last name as written: Παπαδόπουλος")));
}

// A telephone longer than the list's field, mailed: the list shows it cut,
// the transfer splits it whole, or refuses it naming it whole.
TEST_F(MailboxTest, ATelephoneLongerThanTheListIsCarriedWholeToTheTransfer) {
  const auto withPhone = [](const QString& last, const char* phone) {
    return requestLine(last).replace("\"555-1234\"|\"22\"", "\"" + QByteArray(phone) + "\"|\"\"") + "\r\n";
  };
  deliver(withPhone("Poste", "514 555-0100 poste 22") + withPhone("Long", "613 555-0111 x123456"));
  const CheckReport r = check();
  ASSERT_EQ(r.outcome, CheckReport::Outcome::Done) << r.error.toStdString();
  ASSERT_EQ(r.lines.imported, 2);
  EXPECT_EQ(rows("PHONE_OFFI"), (QStringList{"514 555-0100 poste", "613 555-0111 x1234"}));
  const auto report =
      exchange::transferAllRequests(folder_, "A01", [](const QString& t) { return t.toUtf8(); });
  ASSERT_TRUE(report.ok()) << report.message().toStdString();
  EXPECT_EQ(report->numbers.size(), 1u);
  ASSERT_EQ(report->refusals.size(), 1);
  EXPECT_TRUE(
      report->refusals[0].contains("the telephone \"613 555-0111 x123456\" cannot be stored (its extension "
                                   "has 6 characters, the table holds 5)"))
      << report->refusals[0].toStdString();
  EXPECT_EQ(report->kept.size(), 1u) << "the refused request stays";
  auto clients = xbase::Table::open(schema::fileIn(folder_, "clients.dbf"));
  xbase::Row person(*clients);
  clients->readRecord(clients->recordCount(), person);
  EXPECT_EQ(person.text(clients->requireField("L_NAME")), "Poste");
  EXPECT_EQ(person.text(clients->requireField("PHONE_OFFI")), "5145550100");
  EXPECT_EQ(person.text(clients->requireField("PHONE_EXT")), "22");
}

// Another messenger: the same check in a process of its own.
struct OtherCheck {
  int outcome = -1, imported = -1;
  QString error;
};

class OtherMessenger {
 public:
  OtherMessenger(const QString& folder, const Server& s) {
    process_.start(QStringLiteral(VELM_POP3_CHECK), {folder, QString::number(s.pop3), s.user, s.password});
  }
  OtherCheck wait() {
    OtherCheck out;
    EXPECT_TRUE(process_.waitForFinished(60000)) << "the other messenger's check never ended";
    const QList<QByteArray> words = process_.readAllStandardOutput().trimmed().split(' ');
    if (words.size() == 6) {
      out.outcome = words[1].toInt();
      out.imported = words[3].toInt();
    }
    out.error = QString::fromUtf8(process_.readAllStandardError().trimmed());
    return out;
  }

 private:
  QProcess process_;
};

TEST_F(MailboxTest, ACheckOfTheSameDataFolderElsewhereMakesThisOneWait) {
  deliver(requestLine("Waits") + "\r\n");
  {
    platform::LockFile held(checkLockPath(folder_));
    ASSERT_TRUE(held.acquire());
    const OtherCheck other = OtherMessenger(folder_, server_).wait();
    EXPECT_EQ(other.outcome, int(CheckReport::Outcome::Busy)) << other.error.toStdString();
    MailboxCheck here;
    std::optional<CheckReport> report;
    QObject::connect(&here, &MailboxCheck::finished, [&](const CheckReport& r) { report = r; });
    EXPECT_TRUE(here.start(folder_, settings()));
    ASSERT_TRUE(report.has_value()) << "a check that must wait ends at once";
    EXPECT_EQ(report->outcome, CheckReport::Outcome::Busy);
    EXPECT_FALSE(here.running());
    EXPECT_EQ(inMailbox(), 1);
    EXPECT_TRUE(rows().isEmpty());
  }
  const OtherCheck other = OtherMessenger(folder_, server_).wait();
  EXPECT_EQ(other.outcome, int(CheckReport::Outcome::Done)) << other.error.toStdString();
  EXPECT_EQ(other.imported, 1);
  EXPECT_EQ(inMailbox(), 0);
  EXPECT_EQ(rows(), QStringList{"Waits"});
}

// Two messengers on one data folder pressing Connect together: every
// request once, whichever of them reads the mailbox.
TEST_F(MailboxTest, TwoMessengersTogetherImportEachRequestOnce) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    fresh();
    for (const char* name : {"One", "Two", "Three"}) deliver(requestLine(name) + "\r\n");
    OtherMessenger a(folder_, server_), b(folder_, server_);
    const OtherCheck first = a.wait(), second = b.wait();
    for (const OtherCheck& c : {first, second})
      EXPECT_TRUE(c.outcome == int(CheckReport::Outcome::Done) ||
                  c.outcome == int(CheckReport::Outcome::Busy))
          << c.outcome << " " << c.error.toStdString();
    QStringList imported = rows();
    imported.sort();
    EXPECT_EQ(imported, (QStringList{"One", "Three", "Two"}));
    EXPECT_EQ(inMailbox(), 0);
  }
}

// A proxy that cuts the session after a chosen command.
class CutTest : public MailboxTest {
 protected:
  static void SetUpTestSuite() {
    const Server s = readServer();
    QFile::remove(portFile());
    proxy_ = new QProcess;
    proxy_->start("/usr/bin/python3", {QStringLiteral(VELM_POP3_SCRIPTS) + "/cut_proxy.py",
                                       QString::number(s.pop3), portFile(), ruleFile()});
    QDeadlineTimer deadline(60000);
    while (!QFile::exists(portFile()) && !deadline.hasExpired()) QThread::msleep(25);
    if (!QFile::exists(portFile())) FAIL() << "the cutting proxy wrote no port file within 60 s";
  }
  static void TearDownTestSuite() {
    proxy_->kill();
    proxy_->waitForFinished();
    delete proxy_;
  }
  static QString portFile() { return serverDir() + "/proxy.port"; }
  static QString ruleFile() { return serverDir() + "/proxy.rule"; }
  quint16 proxyPort() const { return quint16(testing::readFile(portFile()).toInt()); }
  void cutAfter(const QByteArray& rule) { testing::writeFile(ruleFile(), rule); }
  static QProcess* proxy_;
};
QProcess* CutTest::proxy_ = nullptr;

TEST_F(CutTest, ACutAnywhereBeforeQuitLeavesTheMailboxAndImportsNothingTwice) {
  ASSERT_NE(proxyPort(), 0);
  for (const char* rule :
       {"USER 1", "PASS 1", "UIDL 1", "LIST 1", "RETR 1", "RETR 2", "RETR 3", "DELE 1", "DELE 3"}) {
    SCOPED_TRACE(rule);
    fresh();
    deliver(requestLine("First") + "\r\n");
    deliver("other mail\r\n");
    deliver(requestLine("Third") + "\r\n");
    cutAfter(rule);
    CheckReport r = check(settings(proxyPort()));
    EXPECT_NE(r.outcome, CheckReport::Outcome::Done);
    if (r.outcome == CheckReport::Outcome::Failed) {
      // Said in the program's words; the server's own text is kept apart.
      // The proxy's two directions are cut apart, so the server's answer to
      // the last DELE may still reach the check, which then sends QUIT into
      // the cut connection and cannot know whether the server took it.
      const bool quitUnanswered =
          QByteArray(rule).startsWith("DELE") && r.error == QString::fromLatin1(kQuitUnansweredMessage);
      if (!quitUnanswered) {
        EXPECT_EQ(r.error, QString::fromLatin1(kServerStoppedMessage));
      }
      EXPECT_FALSE(r.serverError.isEmpty());
    }
    EXPECT_EQ(inMailbox(), 3);
    cutAfter("");
    r = check(settings(proxyPort()));
    EXPECT_EQ(r.outcome, CheckReport::Outcome::Done) << r.error.toStdString();
    EXPECT_EQ(inMailbox(), 0);
    QStringList imported = rows();
    imported.sort();
    EXPECT_EQ(imported, (QStringList{"First", "Third"}));
  }
}

// A mail over 5 MB noted, then the session cut before its deletion: the
// next check deletes it and notes it no second time.
TEST_F(CutTest, AMailTooLargeIsNotedOnceWhateverTheCuts) {
  QByteArray big;
  for (int i = 0; i < 6 * 1024 * 1024 / 78; ++i) big += QByteArray(76, 'x') + "\r\n";
  deliver(big);
  cutAfter("DELE 1");
  EXPECT_NE(check(settings(proxyPort())).outcome, CheckReport::Outcome::Done);
  EXPECT_EQ(inMailbox(), 1);
  cutAfter("");
  const CheckReport r = check(settings(proxyPort()));
  EXPECT_EQ(r.outcome, CheckReport::Outcome::Done) << r.error.toStdString();
  EXPECT_EQ(inMailbox(), 0);
  EXPECT_EQ(testing::readFile(deletedFilePath(folder_)).count("deleted unread, over 5 MB"), 1);
}

TEST_F(CutTest, ACutAfterQuitLeavesNothingToImportAgain) {
  deliver(requestLine("Once") + "\r\n");
  cutAfter("QUIT 1");
  const CheckReport cut = check(settings(proxyPort()));
  // The server had QUIT, and may have deleted the mail: the check does not say it stayed.
  EXPECT_EQ(cut.outcome, CheckReport::Outcome::Failed);
  EXPECT_EQ(cut.error, QString::fromLatin1(kQuitUnansweredMessage));
  EXPECT_TRUE(cut.error.contains("may have been deleted"));
  cutAfter("");
  deliver(requestLine("Later") + "\r\n");
  const CheckReport r = check(settings(proxyPort()));
  EXPECT_EQ(r.outcome, CheckReport::Outcome::Done) << r.error.toStdString();
  EXPECT_EQ(rows(), (QStringList{"Once", "Later"}));
  EXPECT_EQ(inMailbox(), 0);
}

// A check whose session is cut at its first DELE, and whose data folder
// loses power at any moment of its import before that: the seen mails'
// record, the position in request.txt or the file itself may be lost. The
// next check reads the same mails (the same unique ids) again and imports
// none of their lines twice.
TEST_F(CutTest, APowerCutBeforeTheMailsAreDeletedImportsNothingTwice) {
  ASSERT_NE(proxyPort(), 0);
  deliver(requestLine("First") + "\r\n");
  deliver("other mail\r\n");
  deliver(requestLine("Third") + "\r\n" + requestLine("Fourth") + "\r\n");
  cutAfter("DELE 1");
  const QString folder = QDir::cleanPath(folder_);
  std::vector<std::pair<testing::PowerCutEnv::Files, std::string>> states;
  {
    testing::PowerCutEnv env(*xbase::Env::posixUnmapped());
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
      env.open(QDir::cleanPath(it.next()), xbase::OpenMode::ReadOnly);
    env.cuts.push_back(testing::PowerCutEnv::Cut::KeepAll);
    env.onCut = [&](const testing::PowerCutEnv::Files& files, testing::PowerCutEnv::Cut cut,
                    const std::string& where) {
      states.emplace_back(files, std::string(testing::PowerCutEnv::name(cut)) + " at " + where);
    };
    xbase::ScopedStandardEnv cutting(&env);
    const testing::ScopedSyncWrites synced(true);
    EXPECT_NE(check(settings(proxyPort())).outcome, CheckReport::Outcome::Done);
  }
  EXPECT_EQ(inMailbox(), 3);
  ASSERT_GT(states.size(), 20u);
  const auto stateDir = testing::cutRunFolder();
  for (const auto& [files, cut] : states) {
    SCOPED_TRACE(cut);
    testing::PowerCutEnv::writeState(files, folder, stateDir->path());
    folder_ = stateDir->path() + "/";
    check(settings(proxyPort()));
    QStringList imported = rows();
    imported.sort();
    EXPECT_EQ(imported.join(u',').toStdString(), "First,Fourth,Third");
  }
  EXPECT_EQ(inMailbox(), 3);
}

}  // namespace
}  // namespace velm::rezuzezov
