#pragma once
// A POP3 client on the event loop: every command answers through a callback,
// so the window keeps ticking and repainting while a mailbox is read.
//
// Nothing here sends QUIT on its own. QUIT is what removes the messages
// marked with DELE, so a failure of any kind (time-out, broken connection,
// refused certificate, message too large) drops the connection without it
// and the mailbox stays as it was.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QSslSocket;

namespace velm::net {

enum class Pop3Security {
  None,               // plain text only
  StartTlsIfOffered,  // STLS when the server lists it
  StartTlsRequired,   // STLS, or no session
  Pop3s,              // TLS from the first byte (port 995)
};

inline constexpr Pop3Security kDefaultPop3Security = Pop3Security::StartTlsIfOffered;

struct Pop3Settings {
  QString host;
  quint16 port = 110;
  QString user;
  QString password;
  Pop3Security security = kDefaultPop3Security;
  // The certificates trusted (PEM) in place of the system's store; empty for the system's.
  QString caFile;
  // Silence allowed while waiting for the server; data arriving restarts it.
  int timeoutMs = 60000;
  // The most a multi-line answer may hold; more ends the session.
  qsizetype maxResponseBytes = 8 * 1024 * 1024;
};

struct Pop3Reply {
  bool ok = false;
  QString error;         // why it failed (the server's text after -ERR, or the transport's)
  QByteArray status;     // the status line after "+OK " / "-ERR "
  QByteArray data;       // a multi-line answer, dot-stuffing undone, without its final "."
  bool dropped = false;  // the connection is gone (any failure but -ERR)
};

// Multi-line answers, parsed. A line that does not parse is skipped.
QMap<int, qint64> parseScanListing(QByteArrayView data);          // LIST: number -> size
QMap<int, QByteArray> parseUniqueIdListing(QByteArrayView data);  // UIDL: number -> id
QList<QByteArray> parseCapabilities(QByteArrayView data);         // CAPA: first word of each line, upper case
// The body of a multi-line answer (after its status line, up to and without
// the line holding the single "."), with the leading dot of each stuffed
// line removed. Line ends stay as sent.
QByteArray unstuff(QByteArrayView body);

class Pop3Client : public QObject {
  Q_OBJECT

 public:
  using Callback = std::function<void(const Pop3Reply&)>;

  explicit Pop3Client(QObject* parent = nullptr);
  ~Pop3Client() override;

  // Connects, reads the greeting, CAPA, STLS as the settings ask, USER and
  // PASS. `done` gets ok once logged in; any failure drops the connection.
  void open(const Pop3Settings& settings, Callback done);

  // One command line (without its line end); `multiline` when a +OK answer
  // carries lines ended by ".". Only one command is in flight at a time.
  void command(const QByteArray& line, bool multiline, Callback done);

  // QUIT, then the connection closed: the marked deletions happen now.
  void quit(Callback done);

  // Closes the connection at once, without QUIT. A pending command is not answered.
  void drop();

  bool isConnected() const;
  const QList<QByteArray>& capabilities() const { return caps_; }
  bool encrypted() const;
  // The bytes received so far for the answer in flight (for progress).
  qsizetype pendingBytes() const { return buffer_.size(); }

 signals:
  void progress(qsizetype bytes);

 private:
  void onReadyRead();
  void onError();
  void onTimeout();
  void send(const QByteArray& line);
  void finish(Pop3Reply reply);
  void fail(const QString& error);
  void afterGreeting(const Pop3Reply& r);
  void afterCapa(const Pop3Reply& r, bool tlsDone);
  void startTls();
  void login();
  void finishOpen(const Pop3Reply& r);

  std::unique_ptr<QSslSocket> socket_;
  QTimer timer_;
  Pop3Settings settings_;
  Callback pending_;
  Callback openDone_;
  bool multiline_ = false;
  bool awaitingTls_ = false;
  QByteArray buffer_;
  qsizetype scanFrom_ = 0;
  QList<QByteArray> caps_;
  QList<QSslError> sslErrors_;
};

}  // namespace velm::net
