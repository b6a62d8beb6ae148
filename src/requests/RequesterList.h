#pragma once
// A requester's own requests: the list of one service's requests he filed
// (whatever his role: a staff member sees his own requests here, not his
// service's work), newest first, coloured by progress, and the read-only
// detail of one of them, which can follow a transfer into the service that
// received it. Nothing here writes to a table.
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "schema/outcome.h"
#include "shell/core/AppState.h"
#include "xbase/dataset.h"
#include "xbase/predicate.h"

namespace velm::requests {

// ---------------------------------------------------------------- the list

// The requests of `noClient` (exact key, trailing blanks ignored; an empty
// number lists nothing).
xbase::Predicate requesterCondition(const xbase::Schema& schema, const QString& noClient);

// The service's request table opened on `list` under NO_DESC, filtered to the
// requester's rows, on its first row.
schema::Outcome openRequesterList(xbase::Dataset& list, const QString& folder, const QString& codeService,
                                  const QString& noClient, const xbase::OpenOptions& options = {});

enum class ProgressColour { Unassigned, Assigned, Finished };
// Nobody assigned (SUPLI_NAME empty): red, even when finished; assigned and
// not finished: blue; assigned and finished: the normal text.
ProgressColour progressColour(const QString& supliName, double seeReq);

struct RequesterColumn {
  const char* field;
  int widthChars;
  const char* title;
};
std::vector<RequesterColumn> requesterColumns();

// The values the list writes from the row it opens and puts back when it
// closes, so that a staff member finds his service's values unchanged.
struct DetailHandOver {
  QString NoDemandeDetail, CodeServiceDetail, NoClientDetail, NoDemandeChoisie, CompagnieService, NomService,
      NoCompagnieService;
  static DetailHandOver save(const shell::AppState& state);
  void restore(shell::AppState& state) const;
};
// The hand-over values from the list's current row.
void writeHandOver(const xbase::Dataset& list, shell::AppState& state);

inline constexpr char kSelectServiceText[] =
    "Select the service on which you'd like to consult the requests!";

// ---------------------------------------------------------------- the detail

// Opens the service's request table on `detail` and stands on request `no1`
// (case ignored). False when it cannot be located: the caller shows
// kRequestMissingText and nothing of the row the table happens to be on.
schema::RuleResult<bool> locateRequest(xbase::Dataset& detail, const QString& folder,
                                       const QString& codeService, const QString& no1,
                                       const xbase::OpenOptions& options = {});
inline constexpr char kRequestMissingText[] = "This work order cannot be found anymore!";

// True when the service's request table is still in the folder.
bool serviceTableExists(const QString& folder, const QString& codeService);
inline constexpr char kServiceDeletedText[] =
    "This service has been deleted!\r\n Hence, you cannot access these work orders anymore.";

// Where the current request was transferred to; nullopt when it was not.
struct TransferStep {
  QString serviceCode, no1;
};
std::optional<TransferStep> transferOf(const xbase::Dataset& detail);

// One step along a transfer: the copy in the receiving service becomes the
// detail's row. Deleted: the receiving service's table is gone (the detail
// keeps its row). Missing: the copy cannot be located (the detail keeps its
// row too).
enum class FollowResult { Followed, ServiceDeleted, Missing };
schema::RuleResult<FollowResult> followTransfer(xbase::Dataset& detail, const QString& folder,
                                                const xbase::OpenOptions& options = {});

// "1 H. 05 min."
QString hoursText(qint64 hours, qint64 minutes);
// The priority's text; the number itself for another value.
QString priorityText(int priority);
// A date shown only when its year is after 1994.
bool isShownDate(const QDateTime& moment);

// What the detail shows around its assignee.
struct DetailLayout {
  QString assignee;         // EditAssign
  QString finishedCaption;  // L_Terminer
  bool transferShown = false;
  QString transferText;  // BtTrans
  bool employeeCard = false, supplierCard = false;
  bool priorityShown = false;
};
DetailLayout detailLayout(const xbase::Dataset& detail, QChar role);

// The report's variables (names compared without case): the organisation
// line, the priority, the role letter, the service's company and name.
// DIRCOMP is the service's own company (COMP_SERV), not the assignee's.
struct RequesterReportValues {
  QString organisation, priority, role, company, service;
};
RequesterReportValues requesterReportValues(const xbase::Dataset& detail, const shell::AppState& state);

}  // namespace velm::requests
