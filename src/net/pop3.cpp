/*
 * Implements an event-driven POP3 client and the parsers for its multi-line answers. Each command
 * stores one callback in pending_. onReadyRead gathers bytes in buffer_, reads the +OK/-ERR status
 * line, and for multi-line commands waits for the lone "." line before handing the unstuffed data
 * to finish. open chains the greeting, CAPA, an optional STLS with a second CAPA, then USER and
 * PASS, each step started from the previous step's callback, and reports once through openDone_. A
 * single-shot timer restarted on every send and arrival, and socket errors, both lead to fail,
 * which aborts the connection and answers whichever callback is waiting.
 */
#include "net/pop3.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

namespace velm::net {

namespace {

// A status line longer than this is no POP3 server talking.
constexpr qsizetype kMaxStatusLine = 64 * 1024;

// Returns the line starting at *pos without its LF or CR LF and moves *pos past the LF. A last
// line without an LF runs to the end and leaves *pos at data.size(), so loops stop. Example: on
// "ab\r\ncd" from 0 it returns "ab" and sets *pos to 4.
QByteArrayView lineAt(QByteArrayView data, qsizetype* pos) {
  const qsizetype start = *pos;
  const qsizetype nl = data.indexOf('\n', start);
  qsizetype end = nl < 0 ? data.size() : nl;
  *pos = nl < 0 ? data.size() : nl + 1;
  // Only one CR before the LF is removed, and end > start keeps an empty line from reading before
  // its start.
  if (end > start && data[end - 1] == '\r') --end;
  return data.sliced(start, end - start);
}

// "<number> <word>" lines of LIST and UIDL.
template <typename F>
void eachNumberedLine(QByteArrayView data, F&& take) {
  qsizetype pos = 0;
  while (pos < data.size()) {
    // simplified collapses runs of blanks, so "2  5000000" splits at a single blank.
    const QByteArray line = lineAt(data, &pos).toByteArray().simplified();
    const qsizetype blank = line.indexOf(' ');
    // A line with no blank at all, such as "3", carries no second word and is skipped.
    if (blank <= 0) continue;
    bool ok = false;
    const int number = line.left(blank).toInt(&ok);
    // Message numbers start at 1, so a zero, negative or non-numeric first word drops the line.
    if (!ok || number <= 0) continue;
    QByteArray rest = line.mid(blank + 1);
    // Only the second word is kept, so "5 77 extra" yields 77.
    if (const qsizetype more = rest.indexOf(' '); more >= 0) rest.truncate(more);
    if (!rest.isEmpty()) take(number, rest);
  }
}

}  // namespace

QMap<int, qint64> parseScanListing(QByteArrayView data) {
  QMap<int, qint64> out;
  eachNumberedLine(data, [&](int n, const QByteArray& word) {
    bool ok = false;
    const qint64 size = word.toLongLong(&ok);
    // A negative or non-numeric size drops the line. A repeated number replaces the earlier entry
    // in the map.
    if (ok && size >= 0) out.insert(n, size);
  });
  return out;
}

QMap<int, QByteArray> parseUniqueIdListing(QByteArrayView data) {
  QMap<int, QByteArray> out;
  eachNumberedLine(data, [&](int n, const QByteArray& word) { out.insert(n, word); });
  return out;
}

QList<QByteArray> parseCapabilities(QByteArrayView data) {
  QList<QByteArray> out;
  qsizetype pos = 0;
  while (pos < data.size()) {
    const QByteArray line = lineAt(data, &pos).toByteArray().simplified();
    if (line.isEmpty()) continue;
    // Takes the first word of each non-empty line in upper case. "SASL PLAIN" gives SASL and
    // "uidl" gives UIDL, which lets afterCapa look for STLS by exact match.
    out.append(line.left(line.indexOf(' ') < 0 ? line.size() : line.indexOf(' ')).toUpper());
  }
  return out;
}

QByteArray unstuff(QByteArrayView body) {
  QByteArray out;
  out.reserve(body.size());
  qsizetype pos = 0;
  while (pos < body.size()) {
    const qsizetype nl = body.indexOf('\n', pos);
    const qsizetype end = nl < 0 ? body.size() : nl + 1;
    // Exactly one leading dot per line is removed, and the rest of the line with its LF is copied,
    // so "..\r\n" becomes ".\r\n" and any CR stays.
    const qsizetype from = body[pos] == '.' ? pos + 1 : pos;
    out.append(body.sliced(from, end - from));
    pos = end;
  }
  return out;
}

Pop3Client::Pop3Client(QObject* parent) : QObject(parent), socket_(std::make_unique<QSslSocket>()) {
  // Single-shot, and re-armed by every start(), so it measures silence since the last send or
  // arrival.
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &Pop3Client::onTimeout);
  connect(socket_.get(), &QSslSocket::readyRead, this, &Pop3Client::onReadyRead);
  connect(socket_.get(), &QSslSocket::errorOccurred, this, &Pop3Client::onError);
  // The SSL errors are only stored here. onError later turns them into the reason reported to the
  // caller.
  connect(socket_.get(), &QSslSocket::sslErrors, this,
          [this](const QList<QSslError>& errors) { sslErrors_ = errors; });
  connect(socket_.get(), &QSslSocket::encrypted, this, [this] {
    // encrypted also fires on a POP3S connect. awaitingTls_ limits this handler to the STLS
    // upgrade, whose placeholder pending_ is cleared before CAPA is asked again.
    if (!awaitingTls_) return;
    awaitingTls_ = false;
    pending_ = nullptr;
    timer_.stop();
    // The capabilities may differ once the channel is private.
    command("CAPA", true, [this](const Pop3Reply& r) { afterCapa(r, true); });
  });
}

Pop3Client::~Pop3Client() {
  // Disconnecting first means any signal raised by abort reaches no slot of this object.
  socket_->disconnect(this);
  socket_->abort();
}

bool Pop3Client::isConnected() const { return socket_->state() == QAbstractSocket::ConnectedState; }

bool Pop3Client::encrypted() const { return socket_->isEncrypted(); }

void Pop3Client::open(const Pop3Settings& settings, Callback done) {
  // drop aborts an earlier session and discards its pending command unanswered.
  drop();
  settings_ = settings;
  openDone_ = std::move(done);
  caps_.clear();
  sslErrors_.clear();
  QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
  if (!settings_.caFile.isEmpty()) {
    const QList<QSslCertificate> cas = QSslCertificate::fromPath(settings_.caFile, QSsl::Pem);
    // A CA file without certificates fails before any connection is made. openDone_ is moved out,
    // so it is called only this once.
    if (cas.isEmpty()) {
      Callback cb = std::move(openDone_);
      Pop3Reply r;
      r.error = tr("The certificate file %1 holds no certificate.").arg(settings_.caFile);
      r.dropped = true;
      cb(r);
      return;
    }
    conf.setCaCertificates(cas);
  }
  // The peer is always verified, against the given CA list or the defaults, and the host name is
  // the name checked in its certificate.
  conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
  socket_->setSslConfiguration(conf);
  socket_->setPeerVerifyName(settings_.host);
  // The greeting arrives without a command being sent, so pending_ and multiline_ are set by hand
  // and the greeting passes through the same status-line parsing as any reply.
  pending_ = [this](const Pop3Reply& r) { afterGreeting(r); };
  multiline_ = false;
  timer_.start(settings_.timeoutMs);
  if (settings_.security == Pop3Security::Pop3s)
    socket_->connectToHostEncrypted(settings_.host, settings_.port);
  else
    socket_->connectToHost(settings_.host, settings_.port);
}

void Pop3Client::afterGreeting(const Pop3Reply& r) {
  // Any greeting that is not +OK ends the open through fail, which also drops the connection.
  if (!r.ok) return fail(r.error.isEmpty() ? tr("The server refused the session.") : r.error);
  // Over POP3S this first CAPA already runs inside TLS, so tlsDone is true.
  command("CAPA", true,
          [this](const Pop3Reply& c) { afterCapa(c, settings_.security == Pop3Security::Pop3s); });
}

void Pop3Client::afterCapa(const Pop3Reply& r, bool tlsDone) {
  // A dropped CAPA reply means the connection is already gone, so the reply goes straight to
  // open's callback.
  if (r.dropped) return finishOpen(r);
  // A server without CAPA offers nothing beyond the basic commands.
  caps_ = r.ok ? parseCapabilities(r.data) : QList<QByteArray>();
  // Once TLS is up, or when plain text was chosen, the next step is the login.
  if (tlsDone || settings_.security == Pop3Security::None) return login();
  if (caps_.contains("STLS")) return startTls();
  // Requiring STLS without an offer fails before USER, so no password goes out in clear.
  // StartTlsIfOffered falls through to a plain login.
  if (settings_.security == Pop3Security::StartTlsRequired)
    return fail(tr("The POP3 server %1 does not offer STLS; nothing was sent.").arg(settings_.host));
  login();
}

void Pop3Client::startTls() {
  command("STLS", false, [this](const Pop3Reply& r) {
    if (r.dropped) return finishOpen(r);
    // No way back to plain text once STLS was asked for.
    if (!r.ok) return fail(tr("The POP3 server refused STLS: %1").arg(r.error));
    awaitingTls_ = true;
    // From here the handshake is awaited. If an error or the timer fires first, fail hands the
    // failure through this placeholder to open's callback. The encrypted handler clears it on
    // success.
    pending_ = [this](const Pop3Reply& failed) { finishOpen(failed); };
    timer_.start(settings_.timeoutMs);
    socket_->startClientEncryption();
  });
}

void Pop3Client::login() {
  command("USER " + settings_.user.toUtf8(), false, [this](const Pop3Reply& u) {
    // A dropped USER reply goes to finishOpen without fail, since there is no connection left to
    // drop.
    if (!u.ok)
      return u.dropped ? finishOpen(u) : fail(tr("The POP3 server refused the account: %1").arg(u.error));
    command("PASS " + settings_.password.toUtf8(), false, [this](const Pop3Reply& p) {
      // A PASS reply that is ok, or dropped, reaches open's callback as it is. Only a -ERR fails
      // and drops the session.
      if (!p.ok && !p.dropped) return fail(tr("The POP3 server refused the login: %1").arg(p.error));
      finishOpen(p);
    });
  });
}

void Pop3Client::finishOpen(const Pop3Reply& r) {
  Callback cb = std::move(openDone_);
  // A moved-from std::function is unspecified, so it is nulled explicitly. Taking it out before
  // the call lets the callback start a new open without its callback being wiped afterwards.
  openDone_ = nullptr;
  if (cb) cb(r);
}

void Pop3Client::command(const QByteArray& line, bool multiline, Callback done) {
  // Without a connection, done is answered at once, inside this call, as dropped.
  if (!isConnected()) {
    Pop3Reply r;
    r.error = tr("The connection to the POP3 server is closed.");
    r.dropped = true;
    done(r);
    return;
  }
  // Overwrites any earlier pending_, so a caller must wait for the previous answer, since only one
  // command is tracked.
  pending_ = std::move(done);
  multiline_ = multiline;
  // buffer_ and scanFrom_ restart here, so bytes and search positions of an earlier answer do not
  // count for this one.
  buffer_.clear();
  scanFrom_ = 0;
  send(line);
}

void Pop3Client::quit(Callback done) {
  command("QUIT", false, [this, done = std::move(done)](const Pop3Reply& r) {
    // Only a +OK to QUIT closes the connection gracefully. On -ERR the connection stays open.
    if (r.ok) socket_->disconnectFromHost();
    done(r);
  });
}

void Pop3Client::drop() {
  timer_.stop();
  // The pending callback is dropped unanswered. openDone_ is left in place, so fail can still
  // report through it after calling drop.
  pending_ = nullptr;
  awaitingTls_ = false;
  buffer_.clear();
  scanFrom_ = 0;
  socket_->abort();
}

void Pop3Client::send(const QByteArray& line) {
  // Every write restarts the silence timer.
  timer_.start(settings_.timeoutMs);
  socket_->write(line + "\r\n");
}

void Pop3Client::finish(Pop3Reply reply) {
  timer_.stop();
  buffer_.clear();
  scanFrom_ = 0;
  // Taken out before the call, so the callback can issue the next command and its new pending_
  // survives.
  Callback cb = std::move(pending_);
  pending_ = nullptr;
  if (cb) cb(reply);
}

void Pop3Client::fail(const QString& error) {
  // pending_ is saved before drop clears it. The failure goes to the waiting command if there is
  // one, else to open's callback.
  Callback cb = std::move(pending_);
  drop();
  Pop3Reply r;
  r.error = error;
  r.dropped = true;
  if (cb)
    cb(r);
  else
    finishOpen(r);
}

void Pop3Client::onTimeout() { fail(tr("The POP3 server did not answer in time.")); }

void Pop3Client::onError() {
  // The server closing the socket while nothing waits, such as after QUIT or between commands, is
  // not treated as an error.
  if (socket_->error() == QAbstractSocket::RemoteHostClosedError && !pending_ && !openDone_) return;
  QString why = socket_->errorString();
  // When the handshake collected SSL errors, their texts replace the socket's generic error
  // string.
  if (!sslErrors_.isEmpty()) {
    QStringList texts;
    for (const QSslError& e : sslErrors_) texts << e.errorString();
    why = tr("The certificate of the POP3 server was refused: %1").arg(texts.join(QStringLiteral("; ")));
  }
  // Any other error with no waiter only cleans up the socket.
  if (!pending_ && !openDone_) {
    drop();
    return;
  }
  fail(why);
}

void Pop3Client::onReadyRead() {
  buffer_ += socket_->readAll();
  // Bytes that arrive with no command waiting are discarded, so stray data cannot be read as the
  // next answer's status line.
  if (!pending_) {
    buffer_.clear();  // nothing asked: nothing to read
    return;
  }
  // Data restarts the timer, so the limit applies to silence, not to the whole transfer.
  timer_.start(settings_.timeoutMs);
  emit progress(buffer_.size());
  const qsizetype nl = buffer_.indexOf('\n');
  if (nl < 0) {
    // Without an LF the status line is still incomplete. The wait goes on unless more than
    // kMaxStatusLine bytes have arrived.
    if (buffer_.size() > kMaxStatusLine) fail(tr("The POP3 server sent an overlong line."));
    return;
  }
  QByteArrayView status(buffer_.constData(), nl);
  if (status.endsWith('\r')) status.chop(1);
  Pop3Reply r;
  // A -ERR answer is never multi-line, so it finishes right after its status line even for a
  // multi-line command, and the connection stays open.
  if (status.startsWith("-ERR")) {
    r.error = QString::fromUtf8(status.sliced(4).trimmed());
    if (r.error.isEmpty()) r.error = tr("The POP3 server answered -ERR.");
    r.status = status.sliced(4).trimmed().toByteArray();
    return finish(r);
  }
  // Anything other than +OK or -ERR ends the session.
  if (!status.startsWith("+OK")) return fail(tr("The POP3 server sent an unexpected answer."));
  r.ok = true;
  r.status = status.sliced(3).trimmed().toByteArray();
  if (!multiline_) return finish(r);
  // The body ends with a line holding a single "."; look from the last place
  // searched, so a long answer is scanned once.
  qsizetype from = std::max(nl, scanFrom_);
  while (true) {
    // "\n." finds each line that starts with a dot. Stuffed lines such as "..x" are told apart
    // below by the byte after the dot. The search starts at nl, not past it, so an empty body,
    // "+OK\r\n.\r\n", is found too.
    const qsizetype hit = buffer_.indexOf("\n.", from);
    if (hit < 0 || hit + 2 >= buffer_.size()) {
      // The next read resumes at the hit, or at the last byte when nothing was found, so a "\n"
      // split from its "." across two reads is still matched.
      scanFrom_ = hit < 0 ? std::max(nl, buffer_.size() - 1) : hit;
      break;
    }
    const char after = buffer_[hit + 2];
    // The terminator is a dot followed by LF or CR LF. Example: for "+OK\r\nA\r\n.\r\n", nl=4 and
    // hit=7, bytes 9 and 10 are CR and LF, so the data is bytes 5 to 7, "A\r\n".
    if (after == '\n' || (after == '\r' && hit + 3 < buffer_.size() && buffer_[hit + 3] == '\n')) {
      r.data = unstuff(QByteArrayView(buffer_).sliced(nl + 1, hit + 1 - (nl + 1)));
      return finish(r);
    }
    // A dot and a CR with the LF not yet arrived: the scan waits, keeping the hit for the next
    // read.
    if (after == '\r' && hit + 3 >= buffer_.size()) {
      scanFrom_ = hit;
      break;
    }
    // A dot line with more after it is a stuffed line, so the search continues past it.
    from = hit + 1;
  }
  // The size limit is checked only when the answer is still incomplete after this read.
  if (buffer_.size() > settings_.maxResponseBytes)
    fail(tr("The answer of the POP3 server is larger than %1 bytes.").arg(settings_.maxResponseBytes));
}

}  // namespace velm::net
