#pragma once
// What the request windows ask of the mail windows: the work order to mail
// and the confirmation of a new request. How contracts work:
// shell/core/WindowContracts.h.
#include <QString>

namespace velm::shell {

// One request's work order to mail, as its openers hand it over.
struct WorkOrderMail {
  bool fromNewRequest = false;  // the confirmation after a new request; else the staff detail
  QString serviceCode;          // names the request table (code + "REQ") and prefixes the mail's number
  QString no1;                  // the request
  bool external = false;        // the request goes to an external supplier: it is the recipient
  QString priorityText;         // the request's priority as the work order prints it
  QString returnTo;             // the window shown again when the editor closes
};

// The message editor as the windows that mail a work order see it (the staff
// detail, the confirmation after a new request): shown modeless and fresh
// on the stored request, its recipient and language preset; closing it
// without sending stores nothing.
class WorkOrderMailer {
 public:
  virtual ~WorkOrderMailer() = default;
  virtual void mailWorkOrder(const WorkOrderMail& mail) = 0;
};

// A request the new-request window has just saved, as the confirmation
// shown over it names it and as a copy mailed from there finds it.
struct SavedRequest {
  QString firstName, lastName, company;  // the requester
  QString serviceName, serviceCompany;   // the chosen service and the company that provides it
  QString serviceCode, no1;              // the request's table and number
  bool toSupplier = false;               // assigned to an external supplier
};

// The confirmation of a new request, as the new-request window sees it:
// shown modally over it; staff may mail a copy of the request from there.
class SavedRequestConfirmation {
 public:
  virtual ~SavedRequestConfirmation() = default;
  virtual void confirmSavedRequest(const SavedRequest& saved) = 0;
};

}  // namespace velm::shell
