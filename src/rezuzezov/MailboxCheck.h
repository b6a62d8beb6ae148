#pragma once
// One mailbox check, as a state machine over the POP3 client:
//
//   request.txt left by an earlier check: imported first
//   connect, UIDL, LIST
//   each message: over 5 MB by LIST: its headers alone read (TOP n 0) and
//                 deleted unread; already imported by its unique id:
//                 deleted unread; else RETR, read, its lines streamed to the
//                 new request.txt when it is a request mail
//   the mails deleted unread for their size: noted in request.deleted.txt
//   request.pending, then request.txt (committed whole), imported, the
//   pending mails recorded as seen, request.txt deleted and the folder synced
//   DELE every message, QUIT
//   "LastRead " of the shared settings written, whatever the end
//
// Any failure before QUIT drops the connection without it, so the server
// deletes nothing. A mail whose lines were imported but that is still in the
// mailbox (the connection was lost after the import) is known by its unique
// id, else its Message-ID or body hash, and is deleted without a second
// import.
//
// One check at a time per data folder, whatever the workstation: the check
// holds an OFD lock on request.lock in the data folder from its start to its
// end. A check that finds it taken does nothing (outcome Busy); the other
// messenger's check empties the mailbox, and this one tries again at its next
// turn.
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <memory>

#include "net/pop3.h"
#include "platform/lockfile.h"
#include "rezuzezov/RequestImport.h"
#include "rezuzezov/SeenMails.h"

namespace velm::rezuzezov {

// A message over this size (by LIST) is no request mail.
inline constexpr qint64 kMaxRequestMailBytes = 5 * 1024 * 1024;

// The lock file of the data folder that one check holds.
QString checkLockPath(const QString& dataFolder);

inline constexpr char kServerStoppedMessage[] =
    "The mail server stopped the check before it was finished.\r\n"
    "No mail is lost: the mails not yet imported stay in the mailbox and are read at the next check.";

inline constexpr char kNoImportFileMessage[] = "Fichier pour importation non disponible !";

struct MailListEntry {
  QString subject;
  QDateTime date;
  QString senderName;
  QString senderAddress;
};

// A mail deleted unread for its size: what its headers say of it, so that
// the administrator can ask its sender again.
struct DeletedMail {
  QByteArray uid;  // empty when the server gives no unique ids
  qint64 bytes = 0;
  QString senderName, senderAddress, subject;
  QDateTime date;  // invalid when missing or unreadable
};

// "From <name> <address>, "<subject>", <date>, <size>": one line, for the
// status and the file of deleted mails.
QString describeDeletedMail(const DeletedMail& mail);

struct CheckReport {
  enum class Outcome { Done, ConnectFailed, Failed, Busy };
  Outcome outcome = Outcome::Done;
  QString error;                // in the program's words
  QString serverError;          // the server's or transport's own text, when it gave one
  int messages = 0;             // in the mailbox (LIST)
  int requestMails = 0;         // retrieved and read as request mails
  int otherMails = 0;           // deleted as other mail (too large ones included)
  int alreadyImported = 0;      // deleted without a second import
  QList<DeletedMail> tooLarge;  // over the size of a request mail: deleted unread (among otherMails)
  ImportCount lines;            // lines imported and set aside (an earlier request.txt included)
  bool fileWritten = false;
  bool committed = false;  // QUIT answered: the deletions are done
};

class MailboxCheck : public QObject {
  Q_OBJECT

 public:
  explicit MailboxCheck(QObject* parent = nullptr);
  ~MailboxCheck() override;

  // False (and nothing starts) while a check runs.
  bool start(const QString& dataFolder, net::Pop3Settings settings);
  bool running() const { return running_; }
  net::Pop3Client& client() { return client_; }

 signals:
  void connected(int messageCount);
  void retrieving(int number, int count);
  void requestMailRead(const velm::rezuzezov::MailListEntry& entry);
  // request.txt written: its import into Import starts, then is done.
  void importing();
  void imported();
  // The mails read are deleted and the session ended; `importHoldsRows`:
  // Import holds requests (this check's or earlier ones).
  void disconnecting(bool importHoldsRows);
  void finished(const velm::rezuzezov::CheckReport& report);

 private:
  void afterOpen(const net::Pop3Reply& r);
  void afterUidl(const net::Pop3Reply& r);
  void afterList(const net::Pop3Reply& r);
  void nextMessage();
  void afterRetr(int number, const net::Pop3Reply& r);
  void afterTop(int number, const net::Pop3Reply& r);
  void afterRetrieval();
  // The pending mails joined to the seen ones (throws on failure).
  void commitSeen();
  void deleteNext();
  void quit();
  void fail(const QString& error);
  // A failure the server or the connection reported.
  void serverFailed(const net::Pop3Reply& r);
  void finish();

  net::Pop3Client client_;
  bool running_ = false;
  QString folder_;
  CheckReport report_;
  std::unique_ptr<platform::LockFile> lock_;
  std::unique_ptr<SeenMails> seen_;
  std::unique_ptr<RequestFileWriter> writer_;
  QMap<int, QByteArray> uids_;
  QMap<int, qint64> sizes_;
  QList<int> order_;
  qsizetype next_ = 0;
  QList<int> toDelete_;
  QList<MailKey> pending_;
};

}  // namespace velm::rezuzezov
