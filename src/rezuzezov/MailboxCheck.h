#pragma once
// One mailbox check, as a state machine over the POP3 client:
//
//   request.txt left by an earlier check: imported first
//   connect, UIDL, LIST
//   each message: over 5 MB by LIST, or already imported by its unique id:
//                 its headers alone read (TOP n 0) and deleted unread; else
//                 RETR, read, its lines streamed to the new request.txt when
//                 it is a request mail that is no copy of one imported
//   every mail deleted without its lines imported (over 5 MB, no request
//   mail, a copy, imported already): noted in request.deleted.txt
//   request.pending, then request.txt (committed whole), imported, the
//   pending mails recorded as seen, request.txt deleted and the folder synced
//   (each import of request.txt runs on a thread of its own, so the window
//   stays alive and shows the import's steps while the rows are written)
//   DELE every message, QUIT
//   "LastRead " of the shared settings written, whatever the end
//
// Any failure before QUIT drops the connection without it, so the server
// deletes nothing. A mail whose lines were imported but that is still in the
// mailbox (the connection was lost after the import) is known by its unique
// id, and is deleted without a second import; so is a copy of a mail
// imported (the same Message-ID and the same body: another mail may reuse
// a Message-ID, or read like another).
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
#include <functional>
#include <memory>

#include "net/pop3.h"
#include "platform/lockfile.h"
#include "rezuzezov/RequestImport.h"
#include "rezuzezov/SeenMails.h"

class QThread;

namespace velm::net {
struct MailMessage;
}

namespace velm::rezuzezov {

// A message over this size (by LIST) is no request mail.
inline constexpr qint64 kMaxRequestMailBytes = 5 * 1024 * 1024;

// The lock file of the data folder that one check holds.
QString checkLockPath(const QString& dataFolder);

inline constexpr char kServerStoppedMessage[] =
    "The mail server stopped the check before it was finished.\r\n"
    "No mail is lost: the mails not yet imported stay in the mailbox and are read at the next check.";
// The connection went once QUIT was sent: the server may have deleted the
// mails, or not.
inline constexpr char kQuitUnansweredMessage[] =
    "The connection to the mail server was lost as the check ended.\r\n"
    "The mails read may have been deleted from the mailbox: their requests are imported, and the mails "
    "deleted unread are noted in request.deleted.txt. Mails still in the mailbox are read at the next check, "
    "without their requests twice.";

inline constexpr char kNoImportFileMessage[] = "Fichier pour importation non disponible !";

struct MailListEntry {
  QString subject;
  QDateTime date;
  QString senderName;
  QString senderAddress;
};

// A mail deleted without its lines imported: what its headers say of it,
// and why, so that the administrator can ask its sender again.
struct DeletedMail {
  enum class Why {
    TooLarge,         // over the size of a request mail: its headers alone read
    NotARequest,      // its text does not begin as a request mail's
    Copy,             // the same Message-ID and body as a mail imported
    AlreadyImported,  // the same unique id as a mail imported by a check that did not end
  };
  Why why = Why::TooLarge;
  QByteArray uid;  // empty when the server gives no unique ids
  qint64 bytes = 0;
  QString senderName, senderAddress, subject;
  QDateTime date;  // invalid when missing or unreadable
};

// Why, as request.deleted.txt says it after "deleted unread, ".
QString deletedWhy(DeletedMail::Why why);

// "From <name> <address>, "<subject>", <date>, <size>": one line, for the
// status and the file of deleted mails, whatever the headers hid in their
// texts. `pieceChars` (0: no limit) shortens the name, the address and the
// subject each, for a label.
QString describeDeletedMail(const DeletedMail& mail, qsizetype pieceChars = 0);

struct CheckReport {
  enum class Outcome { Done, ConnectFailed, Failed, Busy };
  Outcome outcome = Outcome::Done;
  QString error;               // in the program's words
  QString serverError;         // the server's or transport's own text, when it gave one
  int messages = 0;            // in the mailbox (LIST)
  int requestMails = 0;        // retrieved and read as request mails
  int otherMails = 0;          // deleted as other mail (too large ones included)
  int alreadyImported = 0;     // deleted without a second import (copies included)
  QList<DeletedMail> deleted;  // every mail deleted without its lines imported, as noted
  ImportCount lines;           // lines imported and set aside (an earlier request.txt included)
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
  void afterTop(int number, DeletedMail::Why why, const net::Pop3Reply& r);
  // `why` of mail `number`, read or known by its headers alone (`m` null).
  void deletedUnread(int number, DeletedMail::Why why, const net::MailMessage* m);
  void afterRetrieval();
  void afterImport(bool importHoldsRows);
  // The pending mails joined to the seen ones (throws on failure).
  void commitSeen();
  void deleteNext();
  void quit();
  void fail(const QString& error);
  // A failure the server or the connection reported.
  void serverFailed(const net::Pop3Reply& r);
  void finish();

  // What an import of request.txt did, or the error that stopped it.
  struct ImportResult {
    ImportCount count;
    bool holdsRows = false;
    QString error;
  };
  // Imports request.txt off this thread; `then` follows on this object's
  // thread. `askHoldsRows`: also tell whether Import holds rows afterwards.
  void importInBackground(bool askHoldsRows, std::function<void(const ImportResult&)> then);

  net::Pop3Client client_;
  QThread* importer_ = nullptr;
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
  bool marked_ = false;  // a DELE was sent in this session
  QList<MailKey> pending_;
};

}  // namespace velm::rezuzezov
