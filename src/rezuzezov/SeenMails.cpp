#include "rezuzezov/SeenMails.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>

#include "rezuzezov/RequestImport.h"
#include "schema/datafolder.h"

namespace velm::rezuzezov {

namespace {

QList<MailKey> readKeys(const QString& path) {
  QList<MailKey> out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return out;
  for (QByteArray line : f.readAll().split('\n')) {
    // Not trimmed: an empty unique id leaves the line starting with a tab.
    if (line.endsWith('\r')) line.chop(1);
    const QList<QByteArray> parts = line.split('\t');
    if (parts.size() != 3) continue;
    out.append({parts[0], parts[1], parts[2]});
  }
  return out;
}

QByteArray clean(QByteArray v) {
  // Tabs and line ends would break the record.
  for (char& c : v)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return v.trimmed();
}

bool writeKeys(const QString& path, const QList<MailKey>& keys, QString* error) {
  QSaveFile f(path);
  if (f.open(QIODevice::WriteOnly)) {
    for (const MailKey& k : keys)
      f.write(clean(k.uid) + '\t' + clean(k.messageId) + '\t' + clean(k.bodyHash) + '\n');
    if (f.commit()) return true;
  }
  *error = QStringLiteral("%1: %2").arg(path, f.errorString());
  return false;
}

}  // namespace

QByteArray bodyHash(const QString& bodyText) {
  return QCryptographicHash::hash(bodyText.toUtf8(), QCryptographicHash::Sha256).toHex();
}

SeenMails::SeenMails(const QString& dataFolder) : folder_(dataFolder) {}

QString SeenMails::seenPath() const { return schema::fileIn(folder_, "request.seen"); }
QString SeenMails::pendingPath() const { return schema::fileIn(folder_, "request.pending"); }

void SeenMails::load() {
  keys_ = readKeys(seenPath());
  if (QFile::exists(requestFilePath(folder_)))
    keys_ += readKeys(pendingPath());
  else
    QFile::remove(pendingPath());
}

bool SeenMails::seenUid(const QByteArray& uid) const {
  if (uid.isEmpty()) return false;
  for (const MailKey& k : keys_)
    if (k.uid == uid) return true;
  return false;
}

bool SeenMails::seenContent(const QByteArray& messageId, const QByteArray& hash) const {
  for (const MailKey& k : keys_) {
    if (!messageId.isEmpty() && k.messageId == clean(messageId)) return true;
    if (!hash.isEmpty() && k.bodyHash == hash) return true;
  }
  return false;
}

bool SeenMails::writePending(const QList<MailKey>& keys, QString* error) {
  return writeKeys(pendingPath(), keys, error);
}

bool SeenMails::commitPending(QString* error) {
  if (!QFile::exists(pendingPath())) return true;
  QList<MailKey> all = readKeys(seenPath());
  all += readKeys(pendingPath());
  if (!writeKeys(seenPath(), all, error)) return false;
  QFile::remove(pendingPath());
  keys_ = all;
  return true;
}

void SeenMails::note(const MailKey& key) { keys_.append(key); }

void SeenMails::forgetUids() {
  QList<MailKey> kept = readKeys(seenPath());
  for (MailKey& k : kept) k.uid.clear();
  if (kept.size() > kRememberedMails) kept = kept.mid(kept.size() - kRememberedMails);
  QString error;
  // Unique ids left behind could match a new mail: without the file, none are.
  if (!writeKeys(seenPath(), kept, &error)) QFile::remove(seenPath());
  keys_ = readKeys(seenPath());
}

}  // namespace velm::rezuzezov
