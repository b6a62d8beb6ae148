/*
 * Carries one work-order e-mail from a log row still being appended to either a stored row or a
 * cancelled one. prepare() fills the row from the request and the sender, builds the page, stores
 * it in HTML1 and composes the message bytes. start() runs the transfer on a QThread and posts
 * progress and the result back to this object's thread, where store() appends the row under the
 * next NO_EMAIL or drops it. Each step that can throw runs through guarded(), and each failure
 * path calls drop(), so the dataset leaves Insert or Edit state. prepared_ and done_ let prepare()
 * and store() act once each.
 */
#include "mail/SendJob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "net/MimeWriter.h"
#include "platform/cp1252.h"
#include "platform/paths.h"
#include "xbase/fieldtext.h"
#include "xbase/tag_ordering.h"

namespace velm::mail {

namespace {

// Runs f and returns true. A std::exception is caught, its UTF-8 what() text overwrites *error,
// and the result is false. Any other exception type is not caught here.
template <class F>
bool guarded(QString* error, F&& f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    *error = QString::fromUtf8(e.what());
    return false;
  }
}

}  // namespace

// Copies the settings field by field. Authentication is on only when TypeAuthentificationSmtp is
// exactly 1, so 0 or any other value sends without login. Each MailSecurity value maps to the
// transport's value of the same name.
net::SmtpServer smtpServer(const shell::MailConfig& c) {
  net::SmtpServer s;
  s.host = c.ServeurSmtp;
  s.port = c.PortSmtp;
  s.authenticate = c.TypeAuthentificationSmtp == 1;
  s.user = c.UsagerSmtp;
  s.password = c.MotPasseSmtp;
  switch (c.SecuriteSmtp) {
    case shell::MailSecurity::StartTls:
      s.security = net::Security::StartTls;
      break;
    case shell::MailSecurity::Implicit:
      s.security = net::Security::Implicit;
      break;
    case shell::MailSecurity::None:
      s.security = net::Security::None;
      break;
    case shell::MailSecurity::Automatic:
      s.security = net::Security::Automatic;
      break;
  }
  s.caFile = c.FichierCA;
  return s;
}

// Each stage gives its fixed label. A value outside the enum falls past the switch and yields an
// empty string.
QString stageLabel(net::SmtpStage stage) {
  switch (stage) {
    case net::SmtpStage::Connecting:
      return QStringLiteral("Email sending progress :");
    case net::SmtpStage::Connected:
      return QStringLiteral("Try to connect 0");
    case net::SmtpStage::Command:
      return QStringLiteral("Status 3");
    case net::SmtpStage::Writing:
      return QStringLiteral("\u00c9criture 4");
    case net::SmtpStage::Reading:
      return QStringLiteral("Lecture 4");
    case net::SmtpStage::Accepted:
      return QStringLiteral("End of sending 6");
  }
  return {};
}

QString successText() { return QStringLiteral("Your email has been sent successfully!"); }

QString failureText() {
  return QStringLiteral(
      "The STMP server connection has failed,\r\n\r\nIf this problem persists call your\r\nnetwork "
      "administrator.");
}

// Builds a key source over the NO_EMAIL tag and lets the key allocator append row under the next
// nine-digit key, which is returned. The tests expect an empty log to give "000000000" and then
// "000000001".
QString appendLogRow(xbase::Table& email, xbase::Row& row) {
  auto source = xbase::TagKeySource::over(email, "NO_EMAIL", "NO_EMAIL");
  return QString::fromStdString(xbase::KeyAllocator(email, "NO_EMAIL", source.get(), 9, 0).appendNext(row));
}

SendJob::SendJob(xbase::Dataset& log, SendInput input, QObject* parent)
    : QObject(parent), log_(log), in_(std::move(input)) {}

// abort_ is raised before waiting so that a running transfer can end. The thread is joined before
// it is deleted, because its lambda uses this. A prepared job that never reached store() still
// drops its row.
SendJob::~SendJob() {
  abort_ = true;
  if (thread_) {
    thread_->wait();
    delete thread_;
  }
  if (prepared_ && !done_) drop();
}

// Cancels only a pending insert or edit; in any other state it does nothing. An exception from the
// dataset is swallowed, because drop() already runs on failure paths.
void SendJob::drop() {
  QString ignored;
  guarded(&ignored, [&] {
    if (log_.state() == xbase::DatasetState::Insert || log_.state() == xbase::DatasetState::Edit)
      log_.cancel();
  });
}

// A second call returns false without acting. The steps run in this order: row fields, page, HTML1
// memo, temp copy, message. A failure at any step records error_ and drops the row, so the later
// steps never run.
bool SendJob::prepare() {
  if (prepared_) return false;
  prepared_ = true;
  const xbase::RowView* req = in_.rows.request;
  const bool staff = in_.order.origin == Origin::StaffRequest;
  const bool ok = guarded(&error_, [&] {
    xbase::Dataset& r = log_;
    const QString no1 = xbase::textOrEmpty(req, "NO1");
    // The request number is the service code followed by NO1, e.g. "A01" and "000042" give
    // "A01000042". NU_DEMANDE keeps NO1 alone.
    r.setText("NO_DEMANDE", in_.CodeServiceDemande + no1);
    r.setText("NU_DEMANDE", no1);
    r.setDateTime("DATE", in_.order.now);
    r.setText("OBJET", xbase::textOrEmpty(req, "OBJET"));
    r.setText("SERVICE_NU", xbase::textOrEmpty(req, "SERVICE_NU"));
    r.setText("SERVICE", xbase::textOrEmpty(req, "SERVICE"));
    r.setMemoText("COMMENT", in_.messageText);
    // Only a staff request copies the request's COMMENT memo into ACTION; otherwise ACTION keeps
    // what the caller set.
    if (staff)
      r.setField("ACTION",
                 [&](xbase::Row& row, int i) { row.setMemo(i, xbase::memoOrEmpty(req, "COMMENT")); });
    r.setText("CLIENT_NUM", xbase::textOrEmpty(req, "CLIENT_NUM"));
    r.setText("F_NAME_DE", in_.sender.PrenomUsager);
    r.setText("L_NAME_DE", in_.sender.NomUsager);
    r.setText("EMAIL_DE", in_.EmailUsager);
    r.setText("COMP_DE", in_.sender.CompagnieUsager);
    r.setText("COMP_NU_DE", in_.NoCompagnieUsager);
    r.setText("CLI_NUM_DE", in_.NoClient);
    // The internal form blanks both customer fields. An external staff request fills them from the
    // supplier fields. An external new request leaves them as they were.
    if (in_.order.form == Form::Internal) {
      r.setText("CUSTOMER", QString());
      r.setText("CUST_NO", QString());
    } else if (staff) {
      r.setText("CUSTOMER", xbase::textOrEmpty(req, "SUPLI_NAME"));
      r.setText("CUST_NO", xbase::textOrEmpty(req, "SUPPLI_NUM"));
    }
  });
  if (!ok) {
    drop();
    return false;
  }
  page_ = buildWorkOrder(in_.order, in_.rows, in_.sender, in_.convert);
  if (!page_.built) {
    error_ = page_.error;
    drop();
    return false;
  }
  const QString html = page_.html;
  if (!guarded(&error_, [&] { log_.setMemoText("HTML1", html); })) {
    drop();
    return false;
  }
  // The temp copy is written only when the path resolves, and a file that cannot be opened is
  // skipped. This copy never fails the job. It holds the page encoded as Windows-1252.
  if (const auto temp = platform::resolvePath(in_.order.disqueLocal, u"Velmor/Temp")) {
    QDir().mkpath(*temp);
    QFile f(*temp + QStringLiteral("/Resultat1.htm"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(cp1252::fromUnicode(html));
  }

  // Reads the row the caller prepared, so the recipient and copy names are the typed L_NAME/F_NAME
  // fields, joined last name first with two blanks.
  const auto text = [&](const char* name) { return log_.text(name); };
  net::OutgoingMail mail;
  mail.from = {in_.sender.NomUsager + QStringLiteral("  ") + in_.sender.PrenomUsager, in_.EmailUsager};
  mail.to = {text("L_NAME") + QStringLiteral("  ") + text("F_NAME"), in_.toAddress};
  // The copy is added only when the compose window shows a Cc name. recipients_ follows mail.cc,
  // so a typed ccAddress is ignored without it.
  if (in_.ccShown)
    mail.cc = net::MailAddress{text("L_NAME_CC") + QStringLiteral("  ") + text("F_NAME_CC"), in_.ccAddress};
  mail.subject = QStringLiteral("Demande de service num\u00e9ro : ") + text("NO_DEMANDE");
  mail.organization = in_.organization;
  mail.html = html;
  // An invalid moment falls back to the current time for the Date header.
  mail.date = in_.order.now.isValid() ? in_.order.now : QDateTime::currentDateTime();
  const net::ComposedMail composed = net::composeMail(mail);
  if (!composed.error.isEmpty()) {
    error_ = composed.error;
    drop();
    return false;
  }
  message_ = composed.bytes;
  // The envelope takes the full addresses as typed, not the log fields.
  recipients_ = {in_.toAddress};
  if (mail.cc) recipients_.append(in_.ccAddress);
  return true;
}

void SendJob::start() {
  // Acts once, and only after a prepare() that succeeded: message_ is set as prepare()'s last
  // step, so a failed prepare leaves it empty.
  if (thread_ || !prepared_ || message_.isEmpty()) return;
  // Progress and the result are posted as queued calls on this object, so progress(), store() and
  // finished() run on this object's thread, never on the sending one.
  thread_ = QThread::create([this] {
    const net::SmtpResult result = net::sendMail(
        in_.server, in_.EmailUsager, recipients_, message_,
        [this](const net::SmtpProgress& p) {
          QMetaObject::invokeMethod(
              this, [this, p] { emit progress(p.stage, p.sent, p.total); }, Qt::QueuedConnection);
        },
        &abort_);
    QMetaObject::invokeMethod(
        this, [this, result] { store(result); }, Qt::QueuedConnection);
  });
  thread_->start();
}

// Only raises the flag. The ending still comes back through store() and finished().
void SendJob::abort() { abort_ = true; }

// On acceptance, appendLogRow writes a copy of the insert buffer directly to the table. The buffer
// is then cancelled, the dataset refreshed and positioned on the new NO_EMAIL, so callers read the
// stored row. If the table step throws, sent_ ends false and the row is dropped.
void SendJob::store(const net::SmtpResult& result) {
  if (done_) return;
  done_ = true;
  if (result.accepted) {
    sent_ = guarded(&error_, [&] {
      xbase::Row row = log_.current();
      number_ = appendLogRow(log_.table(), row);
      // The insert buffer is written: stand on the row as stored.
      log_.cancel();
      log_.refresh();
      log_.locate({"NO_EMAIL"}, {number_});
    });
    if (!sent_) drop();
  } else {
    error_ = result.reason;
    drop();
  }
  // Reached on every path through store(), and store() acts once, so finished() is emitted once
  // per job.
  emit finished(sent_);
}

}  // namespace velm::mail
