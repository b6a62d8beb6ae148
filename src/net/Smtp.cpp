/*
 * Drives one blocking libcurl SMTP transfer: tlsPlan turns the Security choice into a TLS mode,
 * and sendMail sets up an easy handle whose callbacks all share one stack-held Transfer record.
 * readMessage feeds the message to curl in chunks and reports Writing. onDebug watches the
 * protocol exchange to report Connected, Command and Reading, and to keep the server's first
 * negative reply. onProgress polls the abort flag. After curl_easy_perform returns, the reason for
 * a failure is, in order of preference, the abort, then the kept server refusal unless the
 * transfer timed out, then curl's own error text.
 */
#include "net/Smtp.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace velm::net {

namespace {

// curl_global_init must run once per process before any easy handle exists; std::call_once
// guarantees a single run even when several threads call sendMail at the same moment.
void initCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State shared by the three callbacks through their user pointers. Its pointers borrow sendMail's
// arguments, so a Transfer must not outlive that call.
struct Transfer {
  const QByteArray* message = nullptr;
  // Message bytes already handed to curl: both the read position for readMessage and the sent
  // count in each progress report.
  qint64 offset = 0;
  const std::function<void(const SmtpProgress&)>* progress = nullptr;
  const std::atomic<bool>* abort = nullptr;
  QByteArray refusal;  // the server's first negative reply line (4xx, 5xx)
  // Server output after the last line end, held until a later debug call brings the rest of that
  // line.
  QByteArray partialReply;
  bool connected = false;
  bool dataSent = false;  // the whole message went out

  // An empty std::function is skipped, so a default-constructed progress argument is allowed.
  void report(SmtpStage stage) {
    if (progress && *progress) (*progress)({stage, offset, message->size()});
  }
};

size_t readMessage(char* buffer, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  // Returning CURL_READFUNC_ABORT ends curl_easy_perform with CURLE_ABORTED_BY_CALLBACK, which
  // sendMail reads as an abort.
  if (t->abort && t->abort->load()) return CURL_READFUNC_ABORT;
  const qint64 left = t->message->size() - t->offset;
  // curl offers at most size*count bytes. With 100000 bytes left and a 65536-byte buffer, n is
  // 65536, and the next call copies the remaining 34464.
  const qint64 n = std::min<qint64>(left, static_cast<qint64>(size * count));
  if (n > 0) {
    std::memcpy(buffer, t->message->constData() + t->offset, static_cast<size_t>(n));
    t->offset += n;
    t->report(SmtpStage::Writing);
  } else {
    t->dataSent = true;
  }
  // A return of 0 tells curl the message is complete; for an empty message this happens on the
  // first call.
  return static_cast<size_t>(n);
}

// curl calls this regularly even while no bytes move, so an abort set while waiting on a server
// reply still takes effect. A nonzero return ends the transfer with CURLE_ABORTED_BY_CALLBACK.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  return t->abort && t->abort->load() ? 1 : 0;
}

// Because CURLOPT_VERBOSE is set, curl passes the raw exchange here: incoming header data is
// server reply text, and outgoing header data is the commands.
int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* t = static_cast<Transfer*>(user);
  switch (type) {
    case CURLINFO_HEADER_IN: {
      // Server replies; a multi-line reply arrives line by line.
      t->partialReply += QByteArray(data, static_cast<qsizetype>(size));
      qsizetype eol;
      while ((eol = t->partialReply.indexOf('\n')) >= 0) {
        const QByteArray line = t->partialReply.left(eol).trimmed();
        // Only the first negative reply is kept. For example, a 550 refusal to RCPT followed by
        // further replies leaves refusal as the 550 line.
        if (t->refusal.isEmpty() && (line.startsWith('4') || line.startsWith('5'))) t->refusal = line;
        t->partialReply.remove(0, eol + 1);
      }
      // The first server output is taken to mean the connection stands. With implicit TLS, the
      // greeting can only be read after the handshake.
      if (!t->connected) {
        t->connected = true;
        t->report(SmtpStage::Connected);
      }
      t->report(SmtpStage::Reading);
      break;
    }
    case CURLINFO_HEADER_OUT:
      t->report(SmtpStage::Command);
      break;
    default:
      break;
  }
  // curl requires the debug callback to return 0.
  return 0;
}

QString hostForUrl(const QString& host) {
  // An IPv6 literal needs brackets inside a URL: "::1" becomes "[::1]". A host name, or an address
  // already in brackets, passes unchanged.
  return host.contains(u':') && !host.startsWith(u'[') ? u'[' + host + u']' : host;
}

// Owns the recipient list for curl and frees it when sendMail returns; curl_slist_append stores
// its own copy of each string.
struct CurlList {
  curl_slist* list = nullptr;
  ~CurlList() { curl_slist_free_all(list); }
  void append(const QByteArray& s) { list = curl_slist_append(list, s.constData()); }
};

}  // namespace

// Each case sets at most one flag. Automatic on port 465 means implicit TLS. On any other port,
// authentication requires STARTTLS so the password never goes out in clear; without
// authentication, STARTTLS is only tried.
TlsPlan tlsPlan(const SmtpServer& server) {
  TlsPlan p;
  switch (server.security) {
    case Security::Implicit:
      p.implicit = true;
      break;
    case Security::StartTls:
      p.requireStartTls = true;
      break;
    case Security::None:
      break;
    case Security::Automatic:
      if (server.port == 465)
        p.implicit = true;
      else if (server.authenticate)
        p.requireStartTls = true;
      else
        p.tryStartTls = true;
      break;
  }
  return p;
}

// curl keeps pointers to rcpt.list, errorBuffer and t rather than copies, so these locals must
// live until curl_easy_perform returns, which they do as locals of this call.
SmtpResult sendMail(const SmtpServer& server, const QString& envelopeFrom, const QStringList& recipients,
                    const QByteArray& message, const std::function<void(const SmtpProgress&)>& progress,
                    const std::atomic<bool>* abort) {
  initCurl();
  SmtpResult result;
  // The deleter frees the handle on every return path.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    result.reason = QStringLiteral("The mail transport could not be started.");
    return result;
  }
  CURL* c = curl.get();
  Transfer t;
  t.message = &message;
  t.progress = &progress;
  t.abort = abort;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  const TlsPlan plan = tlsPlan(server);
  const QByteArray url =
      QStringLiteral("%1://%2:%3")
          .arg(plan.implicit ? QLatin1String("smtps") : QLatin1String("smtp"), hostForUrl(server.host))
          .arg(server.port)
          .toUtf8();
  const QByteArray from = '<' + envelopeFrom.toUtf8() + '>';
  CurlList rcpt;
  for (const QString& r : recipients) rcpt.append('<' + r.toUtf8() + '>');
  const QByteArray user = server.user.toUtf8();
  const QByteArray password = server.password.toUtf8();
  const QByteArray caFile = server.caFile.toUtf8();

  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.list);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
  curl_easy_setopt(c, CURLOPT_READFUNCTION, &readMessage);
  curl_easy_setopt(c, CURLOPT_READDATA, &t);
  // Progress callbacks are off by default; without this line onProgress would never run, and an
  // abort during a wait would go unseen.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &onProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);  // the debug callback sees the exchange
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &onDebug);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &t);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
  // Stops curl from using signals for its timeouts, which matters because the call runs off the
  // interface thread.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(server.connectTimeoutSeconds));
  curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(server.timeoutSeconds));
  // The connection is closed after this transfer instead of being kept for reuse.
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
  // CURLUSESSL_ALL makes the transfer fail when TLS cannot be had. CURLUSESSL_TRY uses STARTTLS
  // when the server offers it and otherwise continues in clear.
  curl_easy_setopt(c, CURLOPT_USE_SSL,
                   plan.implicit || plan.requireStartTls ? CURLUSESSL_ALL
                   : plan.tryStartTls                    ? CURLUSESSL_TRY
                                                         : CURLUSESSL_NONE);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
  // Without credentials, curl sends no AUTH command.
  if (server.authenticate) {
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
  }

  t.report(SmtpStage::Connecting);
  const CURLcode rc = curl_easy_perform(c);
  if (rc == CURLE_OK) {
    result.accepted = true;
    t.report(SmtpStage::Accepted);
    return result;
  }
  // A flag that is set counts as an abort whatever code curl returned, for example when a failure
  // and the abort crossed.
  result.aborted = rc == CURLE_ABORTED_BY_CALLBACK || (abort && abort->load());
  // A kept server refusal names the reason better than curl's text, except after a timeout, where
  // curl's own message is used instead.
  if (result.aborted)
    result.reason = QStringLiteral("The sending was interrupted.");
  else if (!t.refusal.isEmpty() && rc != CURLE_OPERATION_TIMEDOUT)
    result.reason = QString::fromUtf8(t.refusal);
  else
    result.reason = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
  return result;
}

}  // namespace velm::net
