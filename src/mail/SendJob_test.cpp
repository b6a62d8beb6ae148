// The sending job against the aiosmtpd servers of tests/smtp_server.py; each
// message is read back by Python's email package.
#include "mail/SendJob.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimer>

#include "net/MimeWriter.h"
#include "platform/cp1252.h"
#include "schema/datafolder.h"
#include "testing/MemoryRows.h"
#include "testing/SmtpServers.h"
#include "testing/testutil.h"

namespace velm::mail {
namespace {

using testing::MemoryRow;
using testing::SmtpServers;

// Wraps a non-empty memo, read as Latin-1 and HTML-escaped, in one paragraph; an empty memo gives
// an empty fragment. The error pointer is never written, so pages build without the RTF reader.
RichTextConverter plainConverter() {
  return [](const QByteArray& memo, QString*) -> std::optional<QString> {
    return memo.isEmpty() ? QString() : "<p>" + QString::fromLatin1(memo).toHtmlEscaped() + "</p>";
  };
}

class SendJobTest : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary folder with an empty email table, so NO_EMAIL numbering
  // starts at "000000000". The report folder is linked from the source tree so the templates
  // resolve under disqueLocal. The request row carries the fields prepare() and the page read.
  void SetUp() override {
    ASSERT_TRUE(servers().error().isEmpty()) << servers().error().toStdString();
    folder = dir.path() + "/";
    schema::createTable(folder, *schema::findTable("email"));
    ASSERT_TRUE(QDir().mkpath(folder + "Velmor"));
    ASSERT_TRUE(QFile::link(testing::sourceDir() + "/data/report", folder + "Velmor/Report"));
    log.setDatabasePath(folder);
    log.setTableName("email");
    log.open();
    log.setIndexTag("NO_EMAIL");
    request.set("NO1", "000042")
        .set("OBJET", "Broken chair")
        .set("SERVICE", "Furniture")
        .set("SERVICE_NU", "00000003")
        .set("CLIENT_NUM", "00000017")
        .set("SUPLI_NAME", "Fixit")
        .set("SUPPLI_NUM", "00000009")
        .num("PRIORITY", 2)
        .memo("DESCRIPTIO", "The left leg is loose")
        .memo("COMMENT", "Glued");
  }
  // One shared set of local servers. Each test uses recipient addresses of its own so that
  // messagesTo() finds only its own mail.
  static SmtpServers& servers() { return SmtpServers::get(); }

  // An internal staff-request input aimed at the local server running `mode`. The fixed moment
  // gives a known Date header, and the accented sender values exercise non-ASCII headers.
  SendInput input(const char* mode, const QString& to, bool authenticate = false) {
    SendInput in;
    in.order.origin = Origin::StaffRequest;
    in.order.form = Form::Internal;
    in.order.french = false;
    in.order.NoLangue = 6;
    in.order.disqueLocal = folder;
    in.order.message = "See to it";
    in.order.now = QDateTime(QDate(2026, 12, 13), QTime(20, 33, 9));
    in.rows.request = request.row();
    in.sender = {u"Élise"_qs, "Tremblay", u"Société Démo"_qs, "4035550999", "55"};
    in.convert = plainConverter();
    in.messageText = "See to it";
    in.CodeServiceDemande = "A01";
    in.EmailUsager = "elise@example.org";
    in.NoCompagnieUsager = "00000001";
    in.NoClient = "00000005";
    in.toAddress = to;
    in.organization = u"Société Démo Inc."_qs;
    in.server.host = "127.0.0.1";
    in.server.port = servers().port(mode);
    in.server.authenticate = authenticate;
    in.server.user = servers().user();
    in.server.password = servers().password();
    in.server.caFile = servers().caFile();
    in.server.timeoutSeconds = 20;
    return in;
  }

  // The compose window's part: a new row with the recipient's fields.
  void newRow(const QString& to, const QString& cc = {}) {
    // Leaves the dataset appending a row, as the compose window would. A copy address also fills
    // the copy names and EMAI_CC.
    log.append();
    log.setText("F_NAME", "Paul");
    log.setText("L_NAME", "Martin");
    log.setText("ADR_EMAIL", to);
    if (!cc.isEmpty()) {
      log.setText("F_NAME_CC", u"Zoé"_qs);
      log.setText("L_NAME_CC", "Roy");
      log.setText("EMAI_CC", cc);
    }
  }

  // Runs the job to its end; false when it did not end in time.
  bool run(SendJob& job) {
    // Quits on finished() or after 30 seconds, whichever comes first. A job still running at that
    // point makes run() return false.
    QEventLoop loop;
    QObject::connect(&job, &SendJob::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    return !job.running();
  }

  // Refreshes before counting so rows written by the key allocator are seen.
  int rows() {
    log.refresh();
    return static_cast<int>(log.recordCount());
  }

  QTemporaryDir dir;
  QString folder;
  xbase::Dataset log;
  MemoryRow request{"Request"};
};

// Both mails go through STARTTLS with login. The numbers show that an empty log starts at nine
// zeros and then counts up by one.
TEST_F(SendJobTest, TwoMailsNumberedZeroThenOneTheSecondWithoutCopy) {
  const QString to = "job-first@example.com", cc = "job-first-cc@example.com";
  newRow(to, cc);
  SendInput in = input("starttls", to, true);
  in.ccShown = true;
  in.ccAddress = cc;
  SendJob first(log, in);
  ASSERT_TRUE(first.prepare()) << first.error().toStdString();
  ASSERT_TRUE(run(first));
  ASSERT_TRUE(first.sent()) << first.error().toStdString();
  EXPECT_EQ(first.number(), "000000000");
  EXPECT_EQ(log.text("NO_EMAIL"), "000000000");
  EXPECT_EQ(log.text("NO_DEMANDE"), "A01000042");
  EXPECT_EQ(log.text("CLIENT_NUM"), "00000017");
  EXPECT_EQ(log.text("EMAIL_DE"), "elise@example.org");
  EXPECT_EQ(log.text("CUSTOMER"), "");
  // HTML1 is stored as Windows-1252 and decoded here to compare it with the body received.
  const QString html1 = cp1252::toUnicode(log.current().memoBytes(log.fieldIndex("HTML1")));

  const QStringList saved = servers().messagesTo("starttls", to);
  ASSERT_EQ(saved.size(), 1);
  // The copy address received exactly the same saved messages as the main recipient.
  EXPECT_EQ(servers().messagesTo("starttls", cc), saved);
  const QJsonObject m = testing::parseMailWithPython(saved.first());
  ASSERT_FALSE(m.contains("error")) << m.value("error").toString().toStdString();
  EXPECT_EQ(m["defects"].toArray().size(), 0);
  // Python's address parser folds the two blanks between the names into one.
  EXPECT_EQ(m["from"].toArray()[0].toArray()[0].toString(), u"Tremblay Élise"_qs);
  EXPECT_EQ(m["from"].toArray()[0].toArray()[1].toString(), "elise@example.org");
  EXPECT_EQ(m["to"].toArray()[0].toArray()[0].toString(), "Martin Paul");
  EXPECT_EQ(m["to"].toArray()[0].toArray()[1].toString(), to);
  EXPECT_EQ(m["cc"].toArray()[0].toArray()[0].toString(), u"Roy Zoé"_qs);
  EXPECT_EQ(m["cc"].toArray()[0].toArray()[1].toString(), cc);
  // French subject in an English mail.
  EXPECT_EQ(m["subject"].toString(), u"Demande de service numéro : A01000042"_qs);
  EXPECT_EQ(m["organization"].toString(), u"Société Démo Inc."_qs);
  EXPECT_EQ(m["date"].toString(), QString::fromLatin1(net::rfc5322Date(in.order.now)));
  // 13 December 2026 is a Sunday. The zone offset after the time depends on the machine, so only
  // the prefix is fixed.
  EXPECT_TRUE(m["date"].toString().startsWith("Sun, 13 Dec 2026 20:33:09 "));
  EXPECT_TRUE(m["message_id"].toString().endsWith("@example.org>"))
      << m["message_id"].toString().toStdString();
  EXPECT_EQ(m["content_type"].toString(), "text/html");
  EXPECT_EQ(m["charset"].toString(), "utf-8");
  QString body = m["body"].toString();
  QString page = html1;
  // CR LF is folded to LF on both sides before the comparison.
  EXPECT_EQ(body.replace("\r\n", "\n"), page.replace("\r\n", "\n"));
  EXPECT_TRUE(html1.contains("<p>See to it</p>"));

  // The next mail, without a copy.
  const QString to2 = "job-second@example.com";
  newRow(to2);
  SendJob second(log, input("starttls", to2, true));
  ASSERT_TRUE(second.prepare());
  ASSERT_TRUE(run(second));
  ASSERT_TRUE(second.sent()) << second.error().toStdString();
  EXPECT_EQ(second.number(), "000000001");
  EXPECT_EQ(rows(), 2);
  const QStringList saved2 = servers().messagesTo("starttls", to2);
  ASSERT_EQ(saved2.size(), 1);
  const QJsonObject m2 = testing::parseMailWithPython(saved2.first());
  EXPECT_TRUE(m2["cc"].toArray().isEmpty());
  EXPECT_FALSE(m2["headers"].toArray().contains("Cc"));
  // The first copy address still holds only its one message, so the second mail sent no copy.
  EXPECT_TRUE(servers().messagesTo("starttls", cc).size() == 1);
}

// Each mode makes the server refuse or fail at a different point, and port 1 has no listener.
// Every case must leave no row and the dataset out of Insert.
TEST_F(SendJobTest, EveryFailureStoresNoRow) {
  struct Case {
    const char* mode;
    bool authenticate;
    int port;  // 0: the mode's
  } cases[] = {{"rcpt550", false, 0},     {"data554", false, 0},   {"drop", false, 0},
               {"auth-refused", true, 0}, {"auth-clear", true, 0}, {"plain", false, 1}};
  // Read before the loop so the final check sees only what these cases added.
  const QByteArray authBefore = servers().authLog("auth-clear");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The port is part of the address so that each case's recipient is unique.
    const QString to = QStringLiteral("job-fail-%1-%2@example.com").arg(c.mode).arg(c.port);
    newRow(to);
    SendInput in = input(c.mode, to, c.authenticate);
    if (c.port) in.server.port = c.port;  // nobody listens on port 1
    SendJob job(log, in);
    ASSERT_TRUE(job.prepare());
    ASSERT_TRUE(run(job));
    EXPECT_FALSE(job.sent());
    EXPECT_FALSE(job.error().isEmpty());
    EXPECT_EQ(rows(), 0);
    EXPECT_NE(log.state(), xbase::DatasetState::Insert);
  }
  // AUTH offered without STARTTLS: the password never went out.
  EXPECT_EQ(servers().authLog("auth-clear"), authBefore);
}

// The names carry CR LF followed by header lines. The mail must still reach one recipient, with no
// added Bcc or Cc.
TEST_F(SendJobTest, ALineBreakInANameAddsNoRecipientOrHeader) {
  const QString to = "job-inject@example.com";
  newRow(to);
  log.setText("F_NAME", "P\r\nBcc: x@y.zz");
  log.setText("L_NAME", "M\r\nCc: q@r.ss");
  SendJob job(log, input("plain", to));
  ASSERT_TRUE(job.prepare());
  ASSERT_TRUE(run(job));
  ASSERT_TRUE(job.sent()) << job.error().toStdString();
  const QStringList saved = servers().messagesTo("plain", to);
  ASSERT_EQ(saved.size(), 1);
  // The server's record beside the message shares its name, with the last four characters replaced
  // by ".json". It must not mention the injected address anywhere.
  QFile json(saved.first().chopped(4) + ".json");
  ASSERT_TRUE(json.open(QIODevice::ReadOnly));
  EXPECT_FALSE(json.readAll().contains("x@y.zz"));
  const QJsonObject m = testing::parseMailWithPython(saved.first());
  EXPECT_FALSE(m["headers"].toArray().contains("Bcc"));
  EXPECT_TRUE(m["cc"].toArray().isEmpty());
  EXPECT_EQ(m["to"].toArray().size(), 1);
}

// Each case must fail inside prepare(); port 1 ensures nothing would go out even if one did not.
TEST_F(SendJobTest, NothingIsSentWhenAnAddressOrTheTemplateIsWrong) {
  struct Case {
    const char* name;
    QString to, cc, from;
    bool missingTemplate;
  } cases[] = {
      {"comma", "a@example.com, b@example.com", "", "elise@example.org", false},
      {"bracket", "Paul <p@example.com>", "", "elise@example.org", false},
      {"cc", "p@example.com", "c@example.com d@example.com", "elise@example.org", false},
      {"from", "p@example.com", "", "elise example.org", false},
      {"template", "p@example.com", "", "elise@example.org", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    newRow(c.to, c.cc);
    SendInput in = input("plain", c.to);
    in.server.port = 1;  // never reached
    in.ccShown = !c.cc.isEmpty();
    in.ccAddress = c.cc;
    in.EmailUsager = c.from;
    // A root with no report folder makes the template lookup fail, and the error names the
    // template file.
    if (c.missingTemplate) in.order.disqueLocal = folder + "nowhere/";
    SendJob job(log, in);
    EXPECT_FALSE(job.prepare());
    EXPECT_FALSE(job.error().isEmpty());
    if (c.missingTemplate)
      EXPECT_TRUE(job.error().contains("Demande int.htm"));
    else
      EXPECT_TRUE(job.error().contains("address"));
    EXPECT_NE(log.state(), xbase::DatasetState::Insert);
    EXPECT_EQ(rows(), 0);
  }
}

// The stall server withholds its reply, so the abort arrives while the client waits after writing
// the whole message.
TEST_F(SendJobTest, AnAbortDuringTheTransferStoresNoRow) {
  const QString to = "job-abort@example.com";
  newRow(to);
  SendJob job(log, input("stall", to));
  ASSERT_TRUE(job.prepare());
  // Once the whole message went out, the server holds back its reply.
  QObject::connect(&job, &SendJob::progress, &job, [&](net::SmtpStage stage, qint64 sent, qint64 total) {
    // The progress signal reaches this handler on the test's thread, so abort() is called from
    // there while the sending thread waits.
    if (stage == net::SmtpStage::Writing && sent == total) job.abort();
  });
  ASSERT_TRUE(run(job));
  EXPECT_FALSE(job.sent());
  EXPECT_EQ(rows(), 0);
  EXPECT_NE(log.state(), xbase::DatasetState::Insert);
}

TEST(SendJobLabels, StagesGiveThePartsTexts) {
  EXPECT_EQ(stageLabel(net::SmtpStage::Connected), "Try to connect 0");
  EXPECT_EQ(stageLabel(net::SmtpStage::Command), "Status 3");
  EXPECT_EQ(stageLabel(net::SmtpStage::Writing), u"Écriture 4"_qs);
  EXPECT_EQ(stageLabel(net::SmtpStage::Reading), "Lecture 4");
  EXPECT_EQ(stageLabel(net::SmtpStage::Accepted), "End of sending 6");
}

// Only TypeAuthentificationSmtp 1 turns login on; 0 turns it off.
TEST(SmtpSettings, TheMailConfigMapsOntoTheTransport) {
  shell::MailConfig c;
  c.ServeurSmtp = "smtp.example.org";
  c.PortSmtp = 587;
  c.TypeAuthentificationSmtp = 1;
  c.UsagerSmtp = "u";
  c.MotPasseSmtp = "p";
  c.SecuriteSmtp = shell::MailSecurity::StartTls;
  c.FichierCA = "/ca.pem";
  const net::SmtpServer s = smtpServer(c);
  EXPECT_EQ(s.host, "smtp.example.org");
  EXPECT_EQ(s.port, 587);
  EXPECT_TRUE(s.authenticate);
  EXPECT_EQ(s.security, net::Security::StartTls);
  EXPECT_EQ(s.caFile, "/ca.pem");
  c.TypeAuthentificationSmtp = 0;
  EXPECT_FALSE(smtpServer(c).authenticate);
}

}  // namespace
}  // namespace velm::mail
