// The SMTP client against the aiosmtpd servers of tests/smtp_server.py.
#include "net/Smtp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/MimeWriter.h"
#include "testing/SmtpServers.h"

namespace velm::net {
namespace {

using testing::SmtpServers;

// A port of 127.0.0.1 that was free a moment ago and that nobody listens on.
int closedPort() {
  // Binding to port 0 lets the kernel pick a free port. getsockname reads that port back before
  // the socket closes, so nothing listens on it afterwards.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  // sin_port is in network byte order, so ntohs turns it into the plain port number.
  return ntohs(a.sin_port);
}

class SmtpTest : public ::testing::Test {
 protected:
  // Stops each test early, printing the start-up error, when the shared servers failed to come up;
  // otherwise every send would fail on its own.
  void SetUp() override { ASSERT_TRUE(servers().error().isEmpty()) << servers().error().toStdString(); }
  static SmtpServers& servers() { return SmtpServers::get(); }

  // Settings for the test server selected by mode. Authentication is on by default, and caFile
  // points at the servers' own CA, so TLS cases verify the certificate. The 20-second limit makes
  // a hung case fail quickly.
  static SmtpServer server(const char* mode, bool authenticate = true,
                           Security security = Security::Automatic) {
    SmtpServer s;
    s.host = "127.0.0.1";
    s.port = servers().port(mode);
    s.authenticate = authenticate;
    s.user = servers().user();
    s.password = servers().password();
    s.security = security;
    s.caFile = servers().caFile();
    s.timeoutSeconds = 20;
    return s;
  }

  // A message to a recipient no other test uses.
  static QByteArray message(const QString& to) {
    // Each test sends to its own recipient, so counting messages to that address is not disturbed
    // by other tests using the same servers.
    OutgoingMail m;
    m.from = {"Sender", "sender@example.org"};
    m.to = {"", to};
    m.subject = "test";
    m.html = "<p>body</p>";
    return composeMail(m).bytes;
  }
};

// Each row lists security, port and authenticate, then the expected implicit, require and try
// flags. Automatic on 465 is implicit whatever authenticate says. StartTls, Implicit and None
// ignore both the port and authentication.
TEST(SmtpTls, PlanFollowsTheSecurityChoiceThePortAndTheAuthentication) {
  struct Case {
    Security security;
    int port;
    bool authenticate;
    bool implicit, require, tryIt;
  } cases[] = {
      {Security::Automatic, 465, true, true, false, false},
      {Security::Automatic, 465, false, true, false, false},
      {Security::Automatic, 587, true, false, true, false},
      {Security::Automatic, 25, false, false, false, true},
      {Security::StartTls, 25, false, false, true, false},
      {Security::Implicit, 2525, false, true, false, false},
      {Security::None, 25, true, false, false, false},
      {Security::None, 465, false, false, false, false},
  };
  for (const Case& c : cases) {
    SmtpServer s;
    s.security = c.security;
    s.port = c.port;
    s.authenticate = c.authenticate;
    const TlsPlan p = tlsPlan(s);
    // The port is printed with a failure to show which row broke.
    EXPECT_EQ(p.implicit, c.implicit) << c.port;
    EXPECT_EQ(p.requireStartTls, c.require) << c.port;
    EXPECT_EQ(p.tryStartTls, c.tryIt) << c.port;
  }
}

TEST_F(SmtpTest, StartTlsWithAuthenticationDeliversAndReportsStages) {
  const QString to = "net-starttls@example.com";
  // Comparing the count before and after the send keeps the test independent of messages already
  // stored for this address.
  const qsizetype before = servers().messagesTo("starttls", to).size();
  std::vector<SmtpStage> stages;
  qint64 lastSent = 0;
  const QByteArray bytes = message(to);
  const SmtpResult r =
      sendMail(server("starttls"), "sender@example.org", {to}, bytes, [&](const SmtpProgress& p) {
        // Repeated stages are collapsed, so Writing, which is reported once per chunk, appears
        // only once in the list.
        if (stages.empty() || stages.back() != p.stage) stages.push_back(p.stage);
        lastSent = p.sent;
        EXPECT_EQ(p.total, bytes.size());
      });
  ASSERT_TRUE(r.accepted) << r.reason.toStdString();
  // The last report is Accepted, which carries the final offset, so it must equal the full size.
  EXPECT_EQ(lastSent, bytes.size());
  // At least Connecting, Connected, Writing and Accepted must appear, in that span from first to
  // last.
  ASSERT_GE(stages.size(), 4u);
  EXPECT_EQ(stages.front(), SmtpStage::Connecting);
  EXPECT_EQ(stages.back(), SmtpStage::Accepted);
  EXPECT_NE(std::find(stages.begin(), stages.end(), SmtpStage::Writing), stages.end());
  EXPECT_NE(std::find(stages.begin(), stages.end(), SmtpStage::Connected), stages.end());
  EXPECT_EQ(servers().messagesTo("starttls", to).size(), before + 1);
}

TEST_F(SmtpTest, ImplicitTlsDelivers) {
  const QString to = "net-implicit@example.com";
  const qsizetype before = servers().messagesTo("implicit", to).size();
  const SmtpResult r =
      sendMail(server("implicit", true, Security::Implicit), "sender@example.org", {to}, message(to));
  ASSERT_TRUE(r.accepted) << r.reason.toStdString();
  EXPECT_EQ(servers().messagesTo("implicit", to).size(), before + 1);
}

// reasonHolds is a substring the reason must contain. An empty one matches any text, leaving only
// the non-empty check for cases whose wording comes from curl.
TEST_F(SmtpTest, EveryFailureIsNotAcceptedAndNamesItsReason) {
  const int unreachable = closedPort();
  struct Case {
    const char* name;
    SmtpServer server;
    const char* reasonHolds;
  };
  SmtpServer noCa = server("starttls");
  noCa.caFile.clear();  // the throw-away CA is not in the system's store
  SmtpServer wrongPassword = server("starttls");
  wrongPassword.password = "wrong";
  // Plain-server settings with a port nobody listens on, so the connection is refused.
  SmtpServer nobody = server("plain", false);
  nobody.port = unreachable;
  const Case cases[] = {
      {"rcpt550", server("rcpt550", false), "550"},
      {"data554", server("data554", false), "554"},
      {"drop", server("drop", false), ""},
      {"auth-refused", server("auth-refused"), "535"},
      {"wrong password", wrongPassword, "535"},
      {"unreachable", nobody, ""},
      {"untrusted certificate", noCa, ""},
      {"starttls required, not offered", server("plain", false, Security::StartTls), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString to =
        QStringLiteral("net-fail-%1@example.com").arg(QString::fromLatin1(c.name).replace(' ', '-'));
    const SmtpResult r = sendMail(c.server, "sender@example.org", {to}, message(to));
    EXPECT_FALSE(r.accepted);
    // None of these sends was aborted, so aborted must stay false even though each one failed.
    EXPECT_FALSE(r.aborted);
    EXPECT_FALSE(r.reason.isEmpty());
    EXPECT_TRUE(r.reason.contains(QLatin1String(c.reasonHolds))) << r.reason.toStdString();
  }
}

// The server's auth log must be unchanged afterwards. This checks that no AUTH attempt reached the
// server at all, not only that the send failed.
TEST_F(SmtpTest, APasswordNeverGoesOutWithoutTls) {
  const QByteArray before = servers().authLog("auth-clear");
  const QString to = "net-auth-clear@example.com";
  const SmtpResult r = sendMail(server("auth-clear"), "sender@example.org", {to}, message(to));
  EXPECT_FALSE(r.accepted);
  EXPECT_EQ(servers().authLog("auth-clear"), before);
  EXPECT_TRUE(servers().messagesTo("auth-clear", to).isEmpty());
}

TEST_F(SmtpTest, AnAbortEndsTheTransferWithoutAcceptance) {
  // The flag is already set before the call, so the first poll by a callback ends the transfer;
  // the test then checks that no message arrived.
  std::atomic<bool> abort{true};
  const QString to = "net-abort@example.com";
  const SmtpResult r = sendMail(server("plain", false), "sender@example.org", {to}, message(to), {}, &abort);
  EXPECT_FALSE(r.accepted);
  EXPECT_TRUE(r.aborted);
  EXPECT_TRUE(servers().messagesTo("plain", to).isEmpty());
}

}  // namespace
}  // namespace velm::net
