#include "rezuzezov/SeenMails.h"

#include <QCryptographicHash>
#include <QFile>

#include "rezuzezov/RequestImport.h"
#include "schema/datafolder.h"
#include "xbase/share_env.h"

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

// Written whole beside, synced and renamed in, through the engine's Env; the
// rename reaches the disk with the folder's next sync.
bool writeKeys(const QString& path, const QList<MailKey>& keys, QString* error) {
  QByteArray text;
  for (const MailKey& k : keys)
    text += clean(k.uid) + '\t' + clean(k.messageId) + '\t' + clean(k.bodyHash) + '\n';
  try {
    xbase::Env& env = *xbase::standardEnv();
    const QString temporary = path + QStringLiteral(".new");
    {
      auto f = env.create(temporary);
      f->writeAt(0, text.constData(), static_cast<std::size_t>(text.size()));
      f->sync();
    }
    env.rename(temporary, path);
    return true;
  } catch (const std::exception& e) {
    *error = QStringLiteral("%1: %2").arg(path, QString::fromUtf8(e.what()));
    return false;
  }
}

// As QFile::remove: a file that cannot be removed stays.
void removeFile(const QString& path) {
  try {
    xbase::Env& env = *xbase::standardEnv();
    if (env.exists(path)) env.remove(path);
  } catch (const std::exception&) {
  }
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
    removeFile(pendingPath());
}

bool SeenMails::seenUid(const QByteArray& uid) const {
  if (uid.isEmpty()) return false;
  for (const MailKey& k : keys_)
    if (k.uid == uid) return true;
  return false;
}

bool SeenMails::seenContent(const QByteArray& messageId, const QByteArray& hash) const {
  if (hash.isEmpty()) return false;
  const QByteArray id = clean(messageId);
  for (const MailKey& k : keys_)
    if (k.messageId == id && k.bodyHash == hash) return true;
  return false;
}

bool SeenMails::writePending(const QList<MailKey>& keys, QString* error) {
  if (!writeKeys(pendingPath(), keys, error)) return false;
  // On the disk before request.txt can be.
  xbase::standardEnv()->syncDir(pendingPath());
  return true;
}

bool SeenMails::commitPending(QString* error) {
  if (!QFile::exists(pendingPath())) return true;
  QList<MailKey> all = readKeys(seenPath());
  all += readKeys(pendingPath());
  if (!writeKeys(seenPath(), all, error)) return false;
  removeFile(pendingPath());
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
  if (!writeKeys(seenPath(), kept, &error)) removeFile(seenPath());
  try {
    xbase::standardEnv()->syncDir(seenPath());
  } catch (const std::exception&) {
  }
  keys_ = readKeys(seenPath());
}

}  // namespace velm::rezuzezov
