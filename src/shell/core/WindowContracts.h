#pragma once
// What one window asks of another, as small interfaces. A window implements
// the ones it answers; the caller finds it in the registry and casts
// (WindowRegistry::as<Contract>(name)): a window that does not answer is
// skipped, and a changed signature no longer overrides and fails the build.
#include <QByteArray>
#include <QString>
#include <functional>

#include "schema/outcome.h"

namespace velm::shell {

// A window the main menu opens that makes its tables ready for the action's
// key first (a query, a filter, a first row). Called after the hand-over
// values are set, just before the window shows.
class MenuTarget {
 public:
  virtual ~MenuTarget() = default;
  virtual void prepareForMenu(int key) = 0;
};

// A window that keeps tables open while it is closed (its list, its lookups,
// its current row). Maintenance and the deletion of a service need the
// tables free: every such window is found in the registry and closes every
// table it holds, its grid and lookups emptied. It opens them again when it
// is next opened for its work (by the menu, the service list or its caller).
class TableHolder {
 public:
  virtual ~TableHolder() = default;
  virtual void closeTables() = 0;
};

// A window or data module whose database component follows the data folder
// (shared or practice).
class DataFolderClient {
 public:
  virtual ~DataFolderClient() = default;
  // The database component's data and index paths.
  virtual void setDatabasePath(const QString& folder) = 0;
};

// A window with telephone fields whose edit mask follows the working language.
class PhoneMaskClient {
 public:
  virtual ~PhoneMaskClient() = default;
  virtual void setPhoneMask(const QString& field, const QString& mask) = 0;
};

// A window whose report component takes the template of the working language.
class ReportTemplateClient {
 public:
  virtual ~ReportTemplateClient() = default;
  virtual void loadReportTemplate(const QString& path) = 0;
};

// The main menu as a change of the data folder (practice mode) sees it.
class MenuResetTarget {
 public:
  virtual ~MenuResetTarget() = default;
  // Every button hidden and the menu's tables closed.
  virtual void leaveMenu() = 0;
  // Shows the practice note with `text`, or hides it when `text` is empty.
  virtual void setPracticeNote(const QString& text) = 0;
  virtual void hideServiceChoice() = 0;
};

// The login as a change of the data folder sees it.
class LoginResetTarget {
 public:
  virtual ~LoginResetTarget() = default;
  // The list reloaded from the new folder, no name chosen, no password; a
  // fault when the folder's people cannot be read.
  virtual schema::Outcome resetForDataFolder() = 0;
};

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

// The user card's all-workplaces check, saved when the main menu closes.
class AllWorkplacesChoice {
 public:
  virtual ~AllWorkplacesChoice() = default;
  virtual bool LocalisationAll() const = 0;
};

// The read-only person card as the windows that show a person see it: the
// person NoClientFicheDet, laid out as FicheEmploye says, shown modally; or,
// when he is no longer in the table, the message saying so.
class PersonCardViewer {
 public:
  virtual ~PersonCardViewer() = default;
  virtual void showPersonCard() = 0;
};

// The read-only supplier card as the windows that name a supplier see it:
// the supplier NoFournisseurFiche shown modally; false, with nothing shown,
// when there is no such supplier.
class SupplierCardViewer {
 public:
  virtual ~SupplierCardViewer() = default;
  virtual bool showSupplierCard() = 0;
};

// The message editor's people, read again when the people list that the
// recipient chooser opened closes.
class ClientTablesRefresh {
 public:
  virtual ~ClientTablesRefresh() = default;
  virtual void refreshClientTables() = 0;
};

// A window that works on the tables of one service (its requests, planned
// requests or model requests), opened from the service list for the chosen
// service: it makes its tables ready for `code` before it shows.
class ServiceTarget {
 public:
  virtual ~ServiceTarget() = default;
  virtual void openForService(const QString& code) = 0;
};

// The staff request detail as the service list's transfer mode sees it: its
// current request goes to the service `code`.
class RequestTransfer {
 public:
  virtual ~RequestTransfer() = default;
  virtual void transferRequestTo(const QString& code) = 0;
};

// The service card as the login sees it: an administrator who logs into an
// organisation without any service is offered the card for the first one.
class FirstServiceOffer {
 public:
  virtual ~FirstServiceOffer() = default;
  virtual void offerFirstService() = 0;
};

}  // namespace velm::shell

namespace velm::shell {

// A window with a staff lookup of the current service (the request windows),
// read again when the staff window or the supplier list closes over it.
class StaffLookupClient {
 public:
  virtual ~StaffLookupClient() = default;
  virtual void refreshStaff() = 0;
};

// A window with a supplier lookup (the message editor), read again when the
// supplier list closes over it.
class SupplierLookupClient {
 public:
  virtual ~SupplierLookupClient() = default;
  virtual void refreshSuppliers() = 0;
};

}  // namespace velm::shell

namespace velm::xbase {
class Dataset;
}

namespace velm::shell {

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

}  // namespace velm::shell

namespace velm::shell {

// The read-only request detail as the windows that show a request see it:
// request NoDemandeDetail of the service CodeServiceDetail, requested by
// NoClientDetail, shown modally; a message instead when it cannot be found.
class RequestViewer {
 public:
  virtual ~RequestViewer() = default;
  virtual void showRequest() = 0;
};

}  // namespace velm::shell

namespace velm::schema {
class MemoryRow;
}

namespace velm::shell {

// The periodicity editor as the new-request window sees it: a new planned
// request seeded from the request being typed (ModeSchedule 1). `seed`
// holds the schedule row's values the window gives (requester, service,
// workplace, object, description, assignee, priority, billing and the
// default periodicity), without its number, which the editor's save
// allocates. The editor shows modally with its periodicity marked modified,
// so that quitting offers to save it; true when the planned request was
// saved (the window then starts a fresh request), false when dropped.
class RequestPlanner {
 public:
  virtual ~RequestPlanner() = default;
  virtual bool planFromNewRequest(const schema::MemoryRow& seed) = 0;
};

}  // namespace velm::shell

namespace velm::schema {
class RequestRow;
}

namespace velm::shell {

// The periodicity editor as the staff detail sees it (ModeSchedule 3): a
// planned request made of the detail's request `request` of service
// `serviceCode`, with the detail's priority (-1: none shown) and billing,
// shown modally. A confirmed save stores it and hands its number to `mark`,
// for the detail to mark its request and store it; the detail then lays
// itself out again (RequestDetailLayout), whatever the answer.
class StaffRequestPlanner {
 public:
  virtual ~StaffRequestPlanner() = default;
  virtual void planRequest(const QString& serviceCode, const schema::RequestRow& request, int priorityIndex,
                           bool billable, const std::function<void(const QString& no1)>& mark) = 0;
};

// The planned-request detail as the staff detail sees it: the planned
// request `no1` of service `serviceCode` shown over the caller, which shows
// again when it closes; a message instead when it is not there any more.
class PlannedRequestViewer {
 public:
  virtual ~PlannedRequestViewer() = default;
  virtual void showPlannedRequest(const QString& serviceCode, const QString& no1) = 0;
};

}  // namespace velm::shell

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

}  // namespace velm::shell

namespace velm::shell {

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
