#pragma once
// Sends one composed message through an SMTP server (libcurl). The call
// blocks; run it off the interface thread. Progress is reported through a
// callback on the calling thread, and an abort flag set from elsewhere ends
// the transfer within about a second.
//
// The message counts as accepted only when the server has given its final
// positive reply to DATA; every other ending is a failure with the server's
// reply or the transport's reason.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace velm::net {

// How the connection is protected. Automatic: TLS from the first byte on
// port 465; otherwise STARTTLS, required when a password is to be sent (it
// never goes out in clear) and used when the server offers it otherwise.
enum class Security { Automatic, StartTls, Implicit, None };

struct SmtpServer {
  QString host;
  int port = 25;
  bool authenticate = false;  // AUTH with user and password
  QString user;
  QString password;
  Security security = Security::Automatic;
  QString caFile;  // empty: the system's certificate store
  int connectTimeoutSeconds = 30;
  int timeoutSeconds = 120;  // the whole exchange
};

enum class SmtpStage {
  Connecting,  // before the connection stands
  Connected,   // TCP (and for implicit TLS, TLS) established
  Command,     // a command went out or a reply came in (any status change)
  Writing,     // message bytes going out
  Reading,     // a reply being read
  Accepted,    // the final reply to DATA was positive
};

struct SmtpProgress {
  SmtpStage stage = SmtpStage::Connecting;
  qint64 sent = 0;   // message bytes handed to the transport
  qint64 total = 0;  // message size
};

struct SmtpResult {
  bool accepted = false;
  bool aborted = false;
  QString reason;  // the server's reply or the transport's error; empty when accepted
};

// Whether the transfer is to use TLS from the first byte, and whether
// STARTTLS is required: the rules of Security for `server`.
struct TlsPlan {
  bool implicit = false;
  bool requireStartTls = false;
  bool tryStartTls = false;
};
TlsPlan tlsPlan(const SmtpServer& server);

// Sends `message` from `envelopeFrom` to every address of `recipients`.
// `progress` may be empty; `abort` may be null.
SmtpResult sendMail(const SmtpServer& server, const QString& envelopeFrom, const QStringList& recipients,
                    const QByteArray& message, const std::function<void(const SmtpProgress&)>& progress = {},
                    const std::atomic<bool>* abort = nullptr);

}  // namespace velm::net
