#include "rezuzezov/MailboxCheck.h"

#include <unistd.h>

#include <QFile>
#include <QLocale>
#include <QThread>
#include <QTimer>
#include <exception>
#include <stdexcept>

#include "net/mimereader.h"
#include "platform/cleantext.h"
#include "platform/dates.h"
#include "platform/settings.h"
#include "rezuzezov/RequestLine.h"
#include "schema/datafolder.h"

namespace velm::rezuzezov {

QString checkLockPath(const QString& dataFolder) { return schema::fileIn(dataFolder, "request.lock"); }

QString deletedWhy(DeletedMail::Why why) {
  switch (why) {
    case DeletedMail::Why::TooLarge:
      return QStringLiteral("over 5 MB");
    case DeletedMail::Why::NotARequest:
      return QStringLiteral("not a request mail (its text does not begin with \"20)");
    case DeletedMail::Why::Copy:
      return QStringLiteral("a copy of a mail imported (the same Message-ID and the same text)");
    case DeletedMail::Why::AlreadyImported:
      return QStringLiteral("imported already by a check that did not end (the same unique id)");
  }
  return {};
}

QString describeDeletedMail(const DeletedMail& m, qsizetype pieceChars) {
  const auto piece = [&](const QString& text) {
    return pieceChars > 0 ? platform::shortLine(text, pieceChars) : platform::cleanLine(text);
  };
  const QString name = piece(m.senderName), address = piece(m.senderAddress);
  QString sender = name.isEmpty()      ? address
                   : address.isEmpty() ? name
                                       : QStringLiteral("%1 <%2>").arg(name, address);
  if (sender.isEmpty()) sender = QStringLiteral("(no sender)");
  const QString date = m.date.isValid() ? m.date.toString(Qt::RFC2822Date) : QStringLiteral("(no date)");
  return QStringLiteral("from %1, \"%2\", %3, %4 bytes")
      .arg(sender, piece(m.subject), date, QLocale::c().toString(m.bytes));
}

namespace {

// Notes the mails deleted unread in request.deleted.txt before they are
// deleted. A mail noted by an earlier check that did not end (the same
// unique id) is not noted twice. What the headers say is made one line
// (describeDeletedMail): a sender cannot write a line of his own here.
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
    entries += QStringLiteral("# %1 deleted unread, %2\r\n").arg(stamp, deletedWhy(m.why)).toUtf8();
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
  if (importer_) {
    importer_->wait();
    delete importer_;
  }
  if (writer_) writer_->cancel();
}

void MailboxCheck::importInBackground(bool askHoldsRows, std::function<void(const ImportResult&)> then) {
  auto result = std::make_shared<ImportResult>();
  importer_ = QThread::create([this, result, folder = folder_, askHoldsRows] {
    try {
      // The interface thread leaves the seen mails alone while this runs.
      result->count = importRequestFile(folder, [this] { commitSeen(); });
      if (askHoldsRows) result->holdsRows = importHoldsRows(folder);
    } catch (const std::exception& e) {
      result->error = QString::fromUtf8(e.what());
    } catch (...) {
      result->error = QStringLiteral("The import of %1 failed.").arg(requestFilePath(folder));
    }
  });
  connect(importer_, &QThread::finished, this, [this, result, then = std::move(then)] {
    importer_->wait();
    importer_->deleteLater();
    importer_ = nullptr;
    then(*result);
  });
  importer_->start();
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
  marked_ = false;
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
  const auto failed = [this](const QString& error) {
    report_.outcome = CheckReport::Outcome::Failed;
    report_.error = error;
    finish();
  };
  seen_ = std::make_unique<SeenMails>(folder_);
  try {
    seen_->load();
  } catch (const std::exception& e) {
    failed(QString::fromUtf8(e.what()));
    return true;
  }
  // Lines of an earlier check go in before anything new is written.
  importInBackground(false, [this, failed, settings](const ImportResult& r) mutable {
    if (!r.error.isEmpty()) return failed(r.error);
    report_.lines = r.count;
    QString error;
    if (!seen_->commitPending(&error)) return failed(error);
    // Room for the stuffing of a message of the largest size read.
    settings.maxResponseBytes = kMaxRequestMailBytes + kMaxRequestMailBytes / 4;
    client_.open(settings, [this](const net::Pop3Reply& o) { afterOpen(o); });
  });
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
    // Deleted unread, but not unseen: its headers say whose it was.
    const auto headersOnly = [&](DeletedMail::Why why) {
      client_.command("TOP " + QByteArray::number(n) + " 0", true,
                      [this, n, why](const net::Pop3Reply& h) { afterTop(n, why, h); });
    };
    if (sizes_.value(n) > kMaxRequestMailBytes) return headersOnly(DeletedMail::Why::TooLarge);
    if (seen_->seenUid(uids_.value(n))) return headersOnly(DeletedMail::Why::AlreadyImported);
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
  if (seen_->seenContent(m.messageId, hash)) {
    deletedUnread(n, DeletedMail::Why::Copy, &m);
  } else if (isRequestMail(m.bodyText)) {
    toDelete_ << n;
    QString error;
    if (!writer_->writeLines(mailKey(uids_.value(n), m.messageId, hash), splitLines(m.bodyText), &error))
      return fail(error);
    const MailKey key{uids_.value(n), m.messageId, hash};
    pending_.append(key);
    seen_->note(key);
    ++report_.requestMails;
    emit requestMailRead({m.subject, m.date, m.senderName, m.senderAddress});
  } else {
    deletedUnread(n, DeletedMail::Why::NotARequest, &m);
  }
  nextMessage();
}

void MailboxCheck::afterTop(int n, DeletedMail::Why why, const net::Pop3Reply& r) {
  if (r.dropped) return serverFailed(r);
  // A server without TOP (-ERR): the size alone is known.
  if (r.ok) {
    const net::MailMessage m = net::readMessage(r.data);
    deletedUnread(n, why, &m);
  } else {
    deletedUnread(n, why, nullptr);
  }
  nextMessage();
}

void MailboxCheck::deletedUnread(int n, DeletedMail::Why why, const net::MailMessage* m) {
  DeletedMail mail;
  mail.why = why;
  mail.uid = uids_.value(n);
  mail.bytes = sizes_.value(n);
  if (m) {
    mail.senderName = m->senderName;
    mail.senderAddress = m->senderAddress;
    mail.subject = m->subject;
    mail.date = m->date;
  }
  report_.deleted << mail;
  if (why == DeletedMail::Why::Copy || why == DeletedMail::Why::AlreadyImported)
    ++report_.alreadyImported;
  else
    ++report_.otherMails;
  toDelete_ << n;
}

void MailboxCheck::afterRetrieval() {
  QString error;
  if (!noteDeletedMails(folder_, report_.deleted, &error)) return fail(error);
  // The pending record first: a request.txt never exists without it.
  if (!seen_->writePending(pending_, &error)) return fail(error);
  if (!writer_->commit(&error)) return fail(error);
  writer_.reset();
  report_.fileWritten = true;
  // Gone between its writing and its import: nothing is deleted from the
  // mailbox, the next check reads the same mails again.
  if (!QFile::exists(requestFilePath(folder_))) return fail(QString::fromUtf8(kNoImportFileMessage));
  emit importing();
  importInBackground(true, [this](const ImportResult& r) {
    if (!r.error.isEmpty()) return fail(r.error);
    report_.lines.imported += r.count.imported;
    report_.lines.rejected += r.count.rejected;
    report_.lines.keptWhole += r.count.keptWhole;
    emit imported();
    // A turn of the event loop between the import's end and what follows,
    // so that each is shown in its turn.
    QTimer::singleShot(0, this, [this, holdsRows = r.holdsRows] { afterImport(holdsRows); });
  });
}

void MailboxCheck::afterImport(bool holdsRows) {
  QString error;
  if (!seen_->commitPending(&error)) return fail(error);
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
  marked_ = true;
  client_.command("DELE " + QByteArray::number(n), false, [this](const net::Pop3Reply& r) {
    if (!r.ok) return serverFailed(r);
    deleteNext();
  });
}

void MailboxCheck::quit() {
  client_.quit([this](const net::Pop3Reply& r) {
    if (!r.ok && !marked_) return serverFailed(r);
    if (!r.ok) {
      // QUIT was sent: the server may have removed the marked mails before
      // the connection went, or not. Either way the next check imports
      // nothing twice; the status must not say they stayed.
      report_.serverError = r.error;
      client_.drop();
      report_.outcome = CheckReport::Outcome::Failed;
      report_.error = QString::fromLatin1(kQuitUnansweredMessage);
      return finish();
    }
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
