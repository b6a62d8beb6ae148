#pragma once
// A new request as the new-request window makes it: the scratch row of the
// request being typed completed from the chosen requester, service,
// workplace and assignee; its copy into the service's request table under
// the next number; the planned request seeded from it; the header line that
// names the requester; the layout each choice leaves; and what closing the
// window asks.
#include <QByteArray>
#include <QChar>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "schema/RequestRules.h"
#include "schema/outcome.h"
#include "xbase/dataset.h"

namespace velm::requests {

// ---------------------------------------------------------------- sources

// The person the request is filed for (a row of clients).
struct Requester {
  QString clientNum, lastName, firstName, company, compNumb, departNum, departemen, depAuto, phoneOffi,
      phoneExt;
  // Where the row was read (0: unknown), a hint for holding it later.
  std::uint32_t recno = 0;
  bool isEmpty() const { return clientNum.isEmpty(); }
};
// The chosen row of services.
struct ChosenService {
  QString noStat, codeSer, name, suppliNam, company;
  bool billable = false;
};
// The chosen row of location.
struct ChosenWorkplace {
  QString noLoc, location, locNoAut, company, compNumb;
};
// The chosen staff member (a row of statusem).
struct StaffMember {
  QString clientNum, lastName, firstName, company, serviceName;
};
struct ChosenSupplier {
  QString supNum, name, city;
};

// The current row of an open dataset over each table.
Requester requesterOf(const xbase::Dataset& clients);
ChosenService serviceOf(const xbase::Dataset& services);
ChosenWorkplace workplaceOf(const xbase::Dataset& locations);
StaffMember staffMemberOf(const xbase::Dataset& statusem);
ChosenSupplier supplierOf(const xbase::Dataset& suppliers);

// Everything a new request takes besides its object, which the scratch row
// holds as typed.
struct NewRequestEntry {
  QChar role = u'C';                // StatutUsager
  QString nomUsager, prenomUsager;  // who types it
  Requester requester;
  ChosenService service;
  ChosenWorkplace workplace;
  std::optional<StaffMember> employee;     // the employee field shows one
  std::optional<ChosenSupplier> supplier;  // the supplier field shows one
  int priorityIndex = -1;                  // the priority list's, -1 when it shows none
  bool billable = false;
  QByteArray description;  // rich text
};

// The priority saved: a requester's is always 2 ("Normal"); staff's the
// list's, and 2 when the list shows none.
int savedPriority(QChar role, int priorityIndex);

// Completes the scratch row (SaveReq, before it is copied): the requester's,
// the service's, the workplace's and the assignee's fields, who typed it,
// priority, billing, description and the moment of the save. A supplier
// wins over an employee.
void completeNewRequest(schema::RequestRow& scratch, const NewRequestEntry& entry, xbase::DateTime now);

// The service's request table of a data folder ("A01" gives A01REQ.dbf).
QString requestTablePath(const QString& dataFolder, const QString& noStat);

// Appends the scratch row's copy (the row as typed, in insert or edit; it
// is not posted) to the service's request table under the next number
// through the key allocator (the highest NO1, deleted rows included, plus
// one; a number already present skipped), then drops the scratch row.
// Returns the number given. Refused (past "999999", a table out of
// reach...) the request is not written and the scratch row stays as it
// was, with what was typed.
schema::RuleResult<QString> saveNewRequest(xbase::Dataset& scratch, const QString& dataFolder,
                                           const QString& noStat);
// The same into the service's request table a window holds open (`requests`,
// a dataset over it): the table is not opened again for the save.
schema::RuleResult<QString> saveNewRequest(xbase::Dataset& scratch, xbase::Dataset& requests);

// The requester's row of `clients`, read again under its record lock and
// held so while the request is saved for it: another workstation cannot
// delete the person between the check and the save. Refused with
// kRequesterGoneMessage when the person is no longer there (deleted, or
// another person under the number); the lock goes with the object.
class HeldRequester {
 public:
  HeldRequester() = default;
  HeldRequester(const HeldRequester&) = delete;
  HeldRequester& operator=(const HeldRequester&) = delete;
  ~HeldRequester();

 private:
  friend schema::RuleResult<std::shared_ptr<HeldRequester>> holdRequester(const QString&, const Requester&,
                                                                          xbase::Table*);
  xbase::Dataset clients_;
  xbase::Table* locked_ = nullptr;  // clients_'s table, or the caller's
  std::uint32_t recno_ = 0;
};
// `open`, when given, is a clients table the caller keeps open: the row the
// requester was read from is locked there, sparing a second opening of the
// table; a row that no longer holds him is sought afresh.
schema::RuleResult<std::shared_ptr<HeldRequester>> holdRequester(const QString& dataFolder,
                                                                 const Requester& requester,
                                                                 xbase::Table* open = nullptr);

// The scratch row dropped (the window closes, or the request was saved or
// planned): what was typed there is cancelled; nothing of it was written.
schema::Outcome dropScratchRow(xbase::Dataset& scratch);

// Fills a new planned request from the request being typed, with the
// default periodicity: starting `today`, ending a month later (the day
// clamped to that month), the dates of the request and of the schedule
// today. Its number is the planner's.
void seedSchedule(schema::RequestRow& schedule, const NewRequestEntry& entry, const QString& objet,
                  std::int32_t todayJulian, xbase::DateTime now);

// ---------------------------------------------------------------- header line

// The office telephone (digits) as the working language writes it: FormatTel
// "A" as (000) 000-0000, any other as 00 00 00 00 00. Text that is not a
// number is shown as it is.
QString officePhoneText(const QString& digits, const QString& formatTel);
// The office telephone so written, then its extension: "(613) 555-1017,
// ext.: 217"; either alone when the other is empty.
QString officePhoneWithExtension(const QString& digits, const QString& extension, const QString& formatTel);

// The band naming the requester: by name "  Last, First (Company) Tel.: ...",
// by company "  Company (Last, First) Tel.: ...".
QString headerLine(const Requester& requester, bool byCompany, const QString& formatTel);

// What the client fields show for a chosen client.
QString clientByNameText(const Requester& r);
QString clientByCompanyText(const Requester& r);

// ---------------------------------------------------------------- layout

// The user's role in the chosen service, as the dispatch controls see it.
enum class ServiceRole { Director, Staff, None };

// Looks the user up among the service's roles (statusem, case ignored).
schema::RuleResult<ServiceRole> roleInService(xbase::Dataset& statusem, const QString& codeServ,
                                              const QString& clientNum);

// What shows of the dispatch controls (priority, billable, assignee kind and
// employee, their labels, the employee card and the staff button), whether
// the schedule button shows, and the description box's height.
struct NewRequestLayout {
  bool dispatch = false;
  bool schedule = false;
  int descriptionHeight = 245;
  bool operator==(const NewRequestLayout&) const = default;
};

// The layout of a fresh showing, after a send and after "Erase" (180 high).
NewRequestLayout shownLayout(QChar role);
// The layout a choice of service leaves; an administrator's stays as it is.
NewRequestLayout serviceChosenLayout(QChar role, ServiceRole inService, const NewRequestLayout& current);

// ---------------------------------------------------------------- closing

// What the window shows when it closes.
struct EnteredFields {
  bool service = false, object = false, workplace = false, clientByName = false, clientByCompany = false;
  bool scratchModified = false, descriptionModified = false;
};
enum class CloseDecision {
  Quit,     // nothing entered: closes without a question
  AskSave,  // complete: kNewRequestSaveQuestion, Yes saves
  AskQuit,  // incomplete: kNewRequestQuitQuestion, No keeps the window open
};
CloseDecision closeDecision(QChar role, const EnteredFields& entered);

inline constexpr char kNewRequestSaveQuestion[] =
    "Would you like to save your work order\r\nbefore quitting the module?";
inline constexpr char kNewRequestQuitQuestion[] =
    "The fields marked with an X must not be empty!\r\n\r\nWould you like to quit without saving this work "
    "order?";
inline constexpr char kSelectSupplierMessage[] = "You must select a supplier!";
inline constexpr char kNoClientSelectedMessage[] = "No client is selected!";
// A request is never saved without the person it is for.
inline constexpr char kNoRequesterMessage[] =
    "The requester is not chosen!\r\nChoose him in the client list before sending.";
// The requester chosen was deleted (by another workstation) before the send.
inline constexpr char kRequesterGoneMessage[] =
    "The requester of this request no longer exists: he was deleted from the client list.\r\n"
    "The request is not sent. Choose the requester again.";
inline constexpr char kNoEmployeeSelectedMessage[] = "No employee is selected!";
inline constexpr char kSupplierCardMessage[] =
    "You must select the external supplier\r\n before viewing its information!";

}  // namespace velm::requests
