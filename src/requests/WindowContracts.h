#pragma once
// What other windows ask of the request windows: the staff request list and
// detail, the read-only detail and the model-request bank. How contracts
// work: shell/core/WindowContracts.h.
#include <QByteArray>
#include <QString>

namespace velm::xbase {
class Dataset;
}

namespace velm::shell {

// The staff request list as the windows that add, transfer or generate
// requests see it: they ask it to run its query again so it shows them.
class RequestListRefresh {
 public:
  virtual ~RequestListRefresh() = default;
  virtual void TrRequete() = 0;
};

// The staff request detail as the windows that change its request see it
// (the transfer, the periodicity editor): it lays itself out again for the
// request's new state.
class RequestDetailLayout {
 public:
  virtual ~RequestDetailLayout() = default;
  virtual void DeplaceBouton() = 0;
};

// The staff request detail as the service list's transfer mode sees it: its
// current request goes to the service `code`.
class RequestTransfer {
 public:
  virtual ~RequestTransfer() = default;
  virtual void transferRequestTo(const QString& code) = 0;
};

// The staff request detail as the model-request bank sees it: the texts its
// description and action editors hold now, saved or not, and its action
// replaced by a model's, left unsaved until the detail's own save.
class RequestDetailTexts {
 public:
  virtual ~RequestDetailTexts() = default;
  virtual QByteArray descriptionText() const = 0;
  virtual QByteArray actionText() const = 0;
  virtual void replaceActionText(const QByteArray& rtf) = 0;
};

// The model-request bank as the staff request detail sees it.
class ModelBankCommands {
 public:
  virtual ~ModelBankCommands() = default;
  // The request (the detail's row, in edit) copied into its service's bank
  // and shown for review; its model-bank mark set by the answer, the
  // request posted and put back in edit.
  virtual void copyIntoBank(xbase::Dataset& request) = 0;
  // The bank shown on the current service, offering to copy a model's action
  // into the detail.
  virtual void consultFromDetail() = 0;
  // The detail closed: the bank it opened closes with it.
  virtual void detailClosed() = 0;
};

// The read-only request detail as the windows that show a request see it:
// request NoDemandeDetail of the service CodeServiceDetail, requested by
// NoClientDetail, shown modally; a message instead when it cannot be found.
class RequestViewer {
 public:
  virtual ~RequestViewer() = default;
  virtual void showRequest() = 0;
};

}  // namespace velm::shell
