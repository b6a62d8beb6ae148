#pragma once
// Sending one work-order e-mail and its row in the mail log `email`.
//
// The caller leaves the log row being appended on its dataset, with the
// recipient and copy fields filled. prepare() completes the row from the
// request and the sender, builds the page and makes the message; start()
// sends it off the calling thread, reporting each stage; when the server
// has accepted the message, the row is stored under the next NO_EMAIL from
// the key allocator (the first of an empty log is "000000000"); on any other
// ending the row is dropped. One job sends once.
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

#include "mail/WorkOrder.h"
#include "net/Smtp.h"
#include "shell/core/MailConfig.h"
#include "xbase/dataset.h"

namespace velm::mail {

// The mail-server settings as the transport takes them.
net::SmtpServer smtpServer(const shell::MailConfig& config);

struct SendInput {
  WorkOrderInput order;
  WorkOrderRows rows;
  Sender sender;
  RichTextConverter convert;
  QString messageText;  // the sender's message as plain text (COMMENT, TexteEntete)
  QString CodeServiceDemande, EmailUsager, NoCompagnieUsager, NoClient;
  // The addresses as typed or chosen: the message goes to the full address;
  // the log row keeps it cut to its field.
  QString toAddress, ccAddress;
  bool ccShown = false;  // the compose window's Cc field shows a name
  QString organization;  // the organisation's name (enregist)
  net::SmtpServer server;
};

// The Part's labels of the progress window.
QString stageLabel(net::SmtpStage stage);
QString successText();
QString failureText();

class SendJob : public QObject {
  Q_OBJECT
 public:
  // `log`: the dataset on `email`, its new row being appended.
  SendJob(xbase::Dataset& log, SendInput input, QObject* parent = nullptr);
  ~SendJob() override;

  // Fills the row, builds the page (also written to the local installation's
  // Temp/Resultat1.htm) and makes the message. False with error() when
  // nothing can be sent (a missing template, an address that is not one
  // plain address, a table fault); the row is then dropped.
  bool prepare();
  // The page's converter messages, to show.
  const QStringList& notices() const { return page_.messages; }
  const WorkOrderPage& page() const { return page_; }
  // Sends on a thread of its own; finished() follows on this object's thread.
  void start();
  // Ends a running transfer (the window closed): the row is dropped unless
  // the server had already accepted the message.
  void abort();
  bool running() const { return thread_ != nullptr && !done_; }

  bool sent() const { return sent_; }
  const QString& error() const { return error_; }
  const QString& number() const { return number_; }  // NO_EMAIL of the stored row

 signals:
  void progress(net::SmtpStage stage, qint64 sent, qint64 total);
  void finished(bool sent);

 private:
  void store(const net::SmtpResult& result);
  void drop();

  xbase::Dataset& log_;
  SendInput in_;
  WorkOrderPage page_;
  QByteArray message_;
  QStringList recipients_;
  QThread* thread_ = nullptr;
  std::atomic<bool> abort_{false};
  bool prepared_ = false, done_ = false, sent_ = false;
  QString error_, number_;
};

// The next NO_EMAIL of the log, stored with `row` appended: nine digits.
QString appendLogRow(xbase::Table& email, xbase::Row& row);

}  // namespace velm::mail
