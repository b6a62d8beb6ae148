/*
 * Serves the screen that lists one requester's own requests in a service and shows the detail of
 * one of them. openRequesterList opens the service's request table, filters it on CLIENT_NUM and
 * moves to the first row. writeHandOver copies the current row's number, service and company into
 * the shared AppState, and DetailHandOver saves and restores those same seven fields around the
 * screen. locateRequest and followTransfer move a detail dataset onto a request, and then onto the
 * copy in the service it was transferred to. The remaining functions turn row values into colours,
 * texts and the report's variables. The tables are only read; only AppState and the dataset
 * positions change.
 */
#include "requests/RequesterList.h"

#include <QFile>
#include <stdexcept>

#include "platform/cp1252.h"
#include "requests/ModelBank.h"
#include "schema/datafolder.h"
#include "xbase/fieldtext.h"

namespace velm::requests {

// ---------------------------------------------------------------- the list

xbase::Predicate requesterCondition(const xbase::Schema& schema, const QString& noClient) {
  // The number is encoded to cp1252 to match the stored bytes of the CLIENT_NUM field.
  return xbase::Predicate::equals(schema, "CLIENT_NUM",
                                  xbase::Value::character(cp1252::fromUnicodeStd(noClient)));
}

namespace {

void openRequests(xbase::Dataset& table, const QString& folder, const QString& codeService,
                  const xbase::OpenOptions& options) {
  openServiceTable(table, folder, codeService, BankTable::Requests, options);
}

bool locateRequestNumber(xbase::Dataset& table, const QString& no1) {
  // A blank number is never looked up, so it cannot land on a row whose NO1 is blank.
  if (no1.trimmed().isEmpty()) return false;
  xbase::LocateOptions options;
  options.caseInsensitive = true;
  // The number is passed untrimmed, and only its case is ignored.
  return table.locate({"NO1"}, {no1}, options);
}

}  // namespace

schema::Outcome openRequesterList(xbase::Dataset& list, const QString& folder, const QString& codeService,
                                  const QString& noClient, const xbase::OpenOptions& options) {
  return schema::attempt([&] {
    openRequests(list, folder, codeService, options);
    // The filter is set before first(), so the dataset starts on the first row that belongs to the
    // requester.
    list.setFilter(std::make_shared<xbase::Predicate>(requesterCondition(list.table(), noClient)));
    list.first();
  });
}

ProgressColour progressColour(const QString& supliName, double seeReq) {
  // A missing assignee outranks progress. For example, a blank name with 7 gives Unassigned,
  // "Gagnon" with 5 gives Assigned, and "Gagnon" with 7 gives Finished.
  if (supliName.trimmed().isEmpty()) return ProgressColour::Unassigned;
  return seeReq == 7 ? ProgressColour::Finished : ProgressColour::Assigned;
}

std::vector<RequesterColumn> requesterColumns() {
  return {{"NO1", 7, "NO."},
          {"DATEREQ", 13, "Date"},
          {"OBJET", 40, "Object"},
          {"LOCAT_NUMB", 10, "No. local"},
          {"LOCATION", 23, "Workplace"},
          {"DATE_EXEC", 13, "Finished on"}};
}

DetailHandOver DetailHandOver::save(const shell::AppState& s) {
  // The values fill the members in declaration order, so reordering the struct's fields would
  // silently swap them.
  return {s.NoDemandeDetail,  s.CodeServiceDetail, s.NoClientDetail,    s.NoDemandeChoisie,
          s.CompagnieService, s.NomService,        s.NoCompagnieService};
}

void DetailHandOver::restore(shell::AppState& s) const {
  s.NoDemandeDetail = NoDemandeDetail;
  s.CodeServiceDetail = CodeServiceDetail;
  s.NoClientDetail = NoClientDetail;
  s.NoDemandeChoisie = NoDemandeChoisie;
  s.CompagnieService = CompagnieService;
  s.NomService = NomService;
  s.NoCompagnieService = NoCompagnieService;
}

void writeHandOver(const xbase::Dataset& list, shell::AppState& s) {
  // A closed or empty list leaves AppState untouched.
  if (!list.isOpen() || list.isEmpty()) return;
  s.NoDemandeDetail = xbase::textOrEmpty(list, "NO1");
  s.CodeServiceDetail = xbase::textOrEmpty(list, "CODE_SERV");
  s.NoClientDetail = xbase::textOrEmpty(list, "CLIENT_NUM");
  s.NoDemandeChoisie = s.NoDemandeDetail;
  // The service's own company, not the assignee's: the report heads with it.
  s.CompagnieService = xbase::textOrEmpty(list, "COMP_SERV");
  // The service name is cut to its first 40 characters, as in the report values.
  s.NomService = xbase::textOrEmpty(list, "SERVICE").left(40);
  s.NoCompagnieService = xbase::textOrEmpty(list, "COMP_NOSE");
}

// ---------------------------------------------------------------- the detail

schema::RuleResult<bool> locateRequest(xbase::Dataset& detail, const QString& folder,
                                       const QString& codeService, const QString& no1,
                                       const xbase::OpenOptions& options) {
  return schema::attempt([&] {
    openRequests(detail, folder, codeService, options);
    return locateRequestNumber(detail, no1);
  });
}

bool serviceTableExists(const QString& folder, const QString& codeService) {
  try {
    // A blank code names no table. Otherwise the file is the trimmed code plus "REQ.DBF", so "B02"
    // gives "B02REQ.DBF".
    return !codeService.trimmed().isEmpty() &&
           QFile::exists(schema::fileIn(folder, cp1252::fromUnicodeStd(codeService.trimmed() + "REQ.DBF")));
  } catch (const std::exception&) {
    return false;  // a code that is no plain file name names no table
  }
}

std::optional<TransferStep> transferOf(const xbase::Dataset& detail) {
  // A row counts as transferred when TR_NAM_SER is non-empty, but the step itself is read from
  // TR_NO_SERV and TR_NUM_REQ.
  if (!detail.isOpen() || detail.isEmpty() || xbase::textOrEmpty(detail, "TR_NAM_SER").isEmpty())
    return std::nullopt;
  return TransferStep{xbase::textOrEmpty(detail, "TR_NO_SERV"), xbase::textOrEmpty(detail, "TR_NUM_REQ")};
}

schema::RuleResult<FollowResult> followTransfer(xbase::Dataset& detail, const QString& folder,
                                                const xbase::OpenOptions& options) {
  return schema::attempt([&] {
    const auto step = transferOf(detail);
    // An untransferred row reports Missing as well; no separate result exists for that case.
    if (!step) return FollowResult::Missing;
    if (!serviceTableExists(folder, step->serviceCode)) return FollowResult::ServiceDeleted;
    // The copy is read on a table of its own first, so a copy that cannot be
    // found leaves the detail on the request it showed.
    xbase::Dataset probe;
    openRequests(probe, folder, step->serviceCode, options);
    if (!locateRequestNumber(probe, step->no1)) return FollowResult::Missing;
    // The probe is closed before the detail opens the same table.
    probe.close();
    openRequests(detail, folder, step->serviceCode, options);
    if (!locateRequestNumber(detail, step->no1)) return FollowResult::Missing;
    return FollowResult::Followed;
  });
}

QString hoursText(qint64 hours, qint64 minutes) {
  // Minutes are zero-padded to two digits and hours are not, so (12, 0) gives "12 H. 00 min.".
  return QStringLiteral("%1 H. %2 min.").arg(hours).arg(minutes, 2, 10, QChar(u'0'));
}

QString priorityText(int priority) {
  static const char* const kTexts[] = {"Immediate", "Urgent", "Normal", "Rejected"};
  // Only 0 to 3 have a text. For example, 2 gives "Normal", while 4 gives "4" and -1 gives "-1".
  if (priority >= 0 && priority <= 3) return QString::fromLatin1(kTexts[priority]);
  return QString::number(priority);
}

// An invalid moment, or one dated 1994 or earlier, is not shown.
bool isShownDate(const QDateTime& moment) { return moment.isValid() && moment.date().year() > 1994; }

DetailLayout detailLayout(const xbase::Dataset& d, QChar role) {
  DetailLayout l;
  const bool employee = !xbase::textOrEmpty(d, "ASS_LF_NUM").isEmpty();
  const bool supplier = !xbase::textOrEmpty(d, "SUPPLI_NUM").isEmpty();
  const bool transferred = !xbase::textOrEmpty(d, "TR_NAM_SER").isEmpty();
  // A row naming both an employee and a supplier shows the employee's line
  // and both cards: neither assignee is hidden from staff.
  if (employee)
    l.assignee = xbase::textOrEmpty(d, "ASSIGN_L_N") + QStringLiteral("  ") +
                 xbase::textOrEmpty(d, "ASSIGN_F_N") + QStringLiteral(",    ") +
                 xbase::textOrEmpty(d, "SUPLI_NAME");
  else if (supplier)
    l.assignee = xbase::textOrEmpty(d, "SUPLI_NAME");
  l.employeeCard = employee;
  // Role 'C' never sees the supplier card or the priority, while the employee card depends only on
  // the row.
  l.supplierCard = supplier && role != u'C';
  l.transferShown = transferred;
  // A transferred row shows the transfer caption in place of the finish date.
  l.finishedCaption = transferred ? QStringLiteral("Transferred to:") : QStringLiteral("Finished on :");
  if (transferred)
    l.transferText = QStringLiteral("Transferred to the service : %1, %2")
                         .arg(xbase::textOrEmpty(d, "TR_NAM_SER"), xbase::textOrEmpty(d, "TR_COM_SER"));
  l.priorityShown = role != u'C';
  return l;
}

RequesterReportValues requesterReportValues(const xbase::Dataset& d, const shell::AppState& s) {
  RequesterReportValues v;
  v.organisation = s.LigneOrganisation;
  const int p = d.fieldIndex("PRIORITY");
  // A table without a PRIORITY field gives an empty text rather than a number.
  v.priority = p < 0 ? QString() : priorityText(static_cast<int>(d.current().integer(p)));
  v.role = s.role();
  v.company = xbase::textOrEmpty(d, "COMP_SERV");
  v.service = xbase::textOrEmpty(d, "SERVICE").left(40);
  return v;
}

}  // namespace velm::requests
