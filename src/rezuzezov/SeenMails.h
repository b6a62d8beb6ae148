#pragma once
// The request mails already imported but perhaps not yet removed from the
// mailbox: a check that fails after the import and before QUIT leaves them
// there, and the next check must delete them without importing them again.
//
// Two files of the data folder, one line per mail (unique id, Message-ID,
// body hash, tab-separated):
//   request.pending  the mails whose lines are in request.txt, written just
//                    before request.txt itself;
//   request.seen     the mails imported; the pending ones join it once
//                    request.txt is imported. When a QUIT has removed them
//                    from the mailbox, their unique ids are forgotten (a
//                    server may give one again to a new mail) but their
//                    Message-ID and body hash are kept, the last
//                    kRememberedMails of them, so a copy of a mail that
//                    arrives later is not imported a second time.
// A copy is the same mail: the same unique id, or the same Message-ID and
// the same body. Form scripts and mailers reuse Message-IDs, and two
// requests may read alike: a mail that shares only one of them is another
// mail.
// A pending file without request.txt is a check that stopped before writing
// it: it is dropped.
#include <QByteArray>
#include <QList>
#include <QString>

namespace velm::rezuzezov {

inline constexpr int kRememberedMails = 2000;

struct MailKey {
  QByteArray uid;        // UIDL; empty when the server has none
  QByteArray messageId;  // empty when the mail has none
  QByteArray bodyHash;   // hex SHA-256 of the body text
};

QByteArray bodyHash(const QString& bodyText);

class SeenMails {
 public:
  explicit SeenMails(const QString& dataFolder);

  // Reads request.seen (and request.pending when request.txt is there).
  void load();
  // By unique id when the server gives them; else by Message-ID and body hash together.
  bool seenUid(const QByteArray& uid) const;
  bool seenContent(const QByteArray& messageId, const QByteArray& hash) const;

  // A mail read in this check: a copy further on in the mailbox (another
  // unique id, the same Message-ID and body) is known by it.
  void note(const MailKey& key);

  bool writePending(const QList<MailKey>& keys, QString* error);
  // The pending mails join the seen ones (after request.txt was imported).
  bool commitPending(QString* error);
  // After a QUIT that removed every mail listed: the unique ids go, the
  // contents are remembered.
  void forgetUids();

  QString seenPath() const;
  QString pendingPath() const;

 private:
  QString folder_;
  QList<MailKey> keys_;
};

}  // namespace velm::rezuzezov
