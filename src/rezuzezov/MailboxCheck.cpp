#include "rezuzezov/MailboxCheck.h"

#include <QFile>
#include <QLocale>
#include <exception>

#include <unistd.h>

#include "net/mimereader.h"
#include "platform/dates.h"
#include "platform/settings.h"
#include "rezuzezov/RequestLine.h"
#include "schema/datafolder.h"

namespace velm::rezuzezov {

QString checkLockPath(const QString& dataFolder) { return schema::fileIn(dataFolder, "request.lock"); }

QString describeDeletedMail(const DeletedMail& m) {
  QString sender = m.senderName.isEmpty()      ? m.senderAddress
                   : m.senderAddress.isEmpty() ? m.senderName
                                               : QStringLiteral("%1 <%2>").arg(m.senderName, m.senderAddress);
  if (sender.isEmpty()) sender = QStringLiteral("(no sender)");
  const QString date = m.date.isValid() ? m.date.toString(Qt::RFC2822Date) : QStringLiteral("(no date)");
  return QStringLiteral("from %1, \"%2\", %3, %4 bytes")
      .arg(sender, m.subject, date, QLocale::c().toString(m.bytes));
}

namespace {

// Notes the mails deleted unread in request.deleted.txt before they are
// deleted. A mail noted by an earlier check that did not end (the same
// unique id) is not noted twice.
bool noteDeletedMails(const QString& folder, const QList<DeletedMail>& mails, QString* error) {
  if (mails.isEmpty()) return true;
  QFile file(deletedFilePath(folder));
  const auto failed = [&] {
    *error = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
    return false;
  };
  if (!file.open(QIODevice::ReadWrite | QIODevice::Append)) return failed();
  file.seek(0);
  const QByteArray before = file.readAll();
  QByteArray entries;
  const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODate);
  for (const DeletedMail& m : mails) {
    const QByteArray idLine = "# unique id " + m.uid + "\r\n";
    if (!m.uid.isEmpty() && before.contains(idLine)) continue;
    entries += QStringLiteral("# %1 deleted unread, over 5 MB\r\n").arg(stamp).toUtf8();
    if (!m.uid.isEmpty()) entries += idLine;
    entries += describeDeletedMail(m).toUtf8() + "\r\n";
  }
  // On the disk before the mails go from the server: a power cut must not
  // leave them gone without their note.
  if (file.write(entries) < 0 || !file.flush() || ::fdatasync(file.handle()) != 0) return failed();
  return true;
}

}  // namespace

MailboxCheck::MailboxCheck(QObject* parent) : QObject(parent) {}

MailboxCheck::~MailboxCheck() {
  if (writer_) writer_->cancel();
}

bool MailboxCheck::start(const QString& dataFolder, net::Pop3Settings settings) {
  if (running_) return false;
  running_ = true;
  folder_ = dataFolder;
  report_ = {};
  uids_.clear();
  sizes_.clear();
  order_.clear();
  toDelete_.clear();
  pending_.clear();
  next_ = 0;
  lock_ = std::make_unique<platform::LockFile>(checkLockPath(folder_));
  if (!lock_->opened()) {
    report_.outcome = CheckReport::Outcome::Failed;
    report_.error = QStringLiteral("%1 cannot be opened.").arg(checkLockPath(folder_));
    finish();
    return true;
  }
  if (!lock_->acquire()) {
    // Another messenger is reading the mailbox into this data folder.
    lock_.reset();
    running_ = false;
    report_.outcome = CheckReport::Outcome::Busy;
    emit finished(report_);
    return true;
  }
  seen_ = std::make_unique<SeenMails>(folder_);
  try {
    seen_->load();
    // Lines of an earlier check go in before anything new is written.
    report_.lines = importRequestFile(folder_, [this] { commitSeen(); });
  } catch (const std::exception& e) {
    report_.outcome = CheckReport::Outcome::Failed;
    report_.error = QString::fromUtf8(e.what());
    finish();
    return true;
  }
  // Room for the stuffing of a message of the largest size read.
  settings.maxResponseBytes = kMaxRequestMailBytes + kMaxRequestMailBytes / 4;
  client_.open(settings, [this](const net::Pop3Reply& r) { afterOpen(r); });
  return true;
}

void MailboxCheck::afterOpen(const net::Pop3Reply& r) {
  if (!r.ok) {
    report_.outcome = CheckReport::Outcome::ConnectFailed;
    report_.error = r.error;
    report_.serverError = r.error;
    client_.drop();
    return finish();
  }
  client_.command("UIDL", true, [this](const net::Pop3Reply& u) { afterUidl(u); });
}

void MailboxCheck::afterUidl(const net::Pop3Reply& r) {
  if (r.dropped) return serverFailed(r);
  // Without UIDL, mails are known again by Message-ID or body hash.
  uids_ = r.ok ? net::parseUniqueIdListing(r.data) : QMap<int, QByteArray>();
  client_.command("LIST", true, [this](const net::Pop3Reply& l) { afterList(l); });
}

void MailboxCheck::afterList(const net::Pop3Reply& r) {
  if (!r.ok) return serverFailed(r);
  sizes_ = net::parseScanListing(r.data);
  order_ = sizes_.keys();
  report_.messages = int(order_.size());
  emit connected(report_.messages);
  if (order_.isEmpty()) return quit();
  writer_ = std::make_unique<RequestFileWriter>(folder_);
  QString error;
  if (!writer_->open(&error)) return fail(error);
  nextMessage();
}

void MailboxCheck::nextMessage() {
  while (next_ < order_.size()) {
    const int n = order_[next_++];
    emit retrieving(int(next_), int(order_.size()));
    if (sizes_.value(n) > kMaxRequestMailBytes) {
      // No request mail, but not deleted unseen: its headers say whose it was.
      client_.command("TOP " + QByteArray::number(n) + " 0", true,
                      [this, n](const net::Pop3Reply& h) { afterTop(n, h); });
      return;
    }
    if (seen_->seenUid(uids_.value(n))) {
      ++report_.alreadyImported;
      toDelete_ << n;
      continue;
    }
    client_.command("RETR " + QByteArray::number(n), true,
                    [this, n](const net::Pop3Reply& m) { afterRetr(n, m); });
    return;
  }
  afterRetrieval();
}

void MailboxCheck::afterRetr(int n, const net::Pop3Reply& r) {
  if (!r.ok) return serverFailed(r);
  const net::MailMessage m = net::readMessage(r.data);
  const QByteArray hash = bodyHash(m.bodyText);
  toDelete_ << n;
  if (seen_->seenContent(m.messageId, hash)) {
    ++report_.alreadyImported;
  } else if (isRequestMail(m.bodyText)) {
    QString error;
    if (!writer_->writeLines(mailKey(uids_.value(n), m.messageId, hash), splitLines(m.bodyText), &error))
      return fail(error);
    const MailKey key{uids_.value(n), m.messageId, hash};
    pending_.append(key);
    seen_->note(key);
    ++report_.requestMails;
    emit requestMailRead({m.subject, m.date, m.senderName, m.senderAddress});
  } else {
    ++report_.otherMails;
  }
  nextMessage();
}

void MailboxCheck::afterTop(int n, const net::Pop3Reply& r) {
  if (r.dropped) return serverFailed(r);
  DeletedMail mail;
  mail.uid = uids_.value(n);
  mail.bytes = sizes_.value(n);
  // A server without TOP (-ERR): the size alone is known.
  if (r.ok) {
    const net::MailMessage m = net::readMessage(r.data);
    mail.senderName = m.senderName;
    mail.senderAddress = m.senderAddress;
    mail.subject = m.subject;
    mail.date = m.date;
  }
  report_.tooLarge << mail;
  ++report_.otherMails;
  toDelete_ << n;
  nextMessage();
}

void MailboxCheck::afterRetrieval() {
  QString error;
  if (!noteDeletedMails(folder_, report_.tooLarge, &error)) return fail(error);
  // The pending record first: a request.txt never exists without it.
  if (!seen_->writePending(pending_, &error)) return fail(error);
  if (!writer_->commit(&error)) return fail(error);
  writer_.reset();
  report_.fileWritten = true;
  // Gone between its writing and its import: nothing is deleted from the
  // mailbox, the next check reads the same mails again.
  if (!QFile::exists(requestFilePath(folder_))) return fail(QString::fromUtf8(kNoImportFileMessage));
  bool holdsRows = false;
  emit importing();
  try {
    const ImportCount c = importRequestFile(folder_, [this] { commitSeen(); });
    report_.lines.imported += c.imported;
    report_.lines.rejected += c.rejected;
    report_.lines.keptWhole += c.keptWhole;
    holdsRows = importHoldsRows(folder_);
  } catch (const std::exception& e) {
    return fail(QString::fromUtf8(e.what()));
  }
  emit imported();
  emit disconnecting(holdsRows);
  deleteNext();
}

void MailboxCheck::commitSeen() {
  // Before request.txt goes: without it, the pending mails would be taken
  // for a check that never wrote their lines.
  QString error;
  if (!seen_->commitPending(&error)) throw std::runtime_error(error.toStdString());
}

void MailboxCheck::deleteNext() {
  if (toDelete_.isEmpty()) return quit();
  const int n = toDelete_.takeFirst();
  client_.command("DELE " + QByteArray::number(n), false, [this](const net::Pop3Reply& r) {
    if (!r.ok) return serverFailed(r);
    deleteNext();
  });
}

void MailboxCheck::quit() {
  client_.quit([this](const net::Pop3Reply& r) {
    if (!r.ok) return serverFailed(r);
    report_.committed = true;
    seen_->forgetUids();
    finish();
  });
}

void MailboxCheck::fail(const QString& error) {
  client_.drop();
  if (writer_) writer_->cancel();
  writer_.reset();
  report_.outcome = CheckReport::Outcome::Failed;
  report_.error = error;
  finish();
}

void MailboxCheck::serverFailed(const net::Pop3Reply& r) {
  report_.serverError = r.error;
  fail(QString::fromLatin1(kServerStoppedMessage));
}

void MailboxCheck::finish() {
  running_ = false;
  // Released before the report goes out: whoever is told may start again.
  lock_.reset();
  // Every check, whatever its end, tells the main program when it ran.
  platform::settings::SharedSettings(folder_).writeRezuzezovLastRead(
      platform::formatDateTime(u"ddddd tt", platform::now()));
  emit finished(report_);
}

}  // namespace velm::rezuzezov
