#pragma once
// Handing a request over to another service: a copy is written as a new
// request of the target service, and the request itself is closed as
// transferred, the two naming each other.
#include <QString>
#include <optional>

#include "schema/RequestRules.h"
#include "schema/outcome.h"
#include "xbase/dataset.h"

namespace velm::requests {

// The chosen row of the services table.
struct TargetService {
  QString code;       // CODE_SER
  QString name;       // SERVIC_NAM
  QString company;    // COMPAGNY
  QString suppliNum;  // SUPPLI_NUM
};

inline constexpr char kTransferFinishedQuestion[] =
    "This work order is finished.\r\n\r\nWould you like to transfer it?";
inline constexpr char kAlreadyTransferredMessage[] =
    "This work order has already been transferred to the service %1 (request %2).\r\n"
    "It cannot be transferred again.";
inline constexpr char kNoTargetTableMessage[] =
    "The service %1 has no table of requests.\r\nThe work order has not been transferred.";
inline constexpr char kCopyNotMarkedMessage[] =
    "The work order was copied into the service %1 as request %2,\r\n"
    "but it could not be marked as transferred:\r\n%3";

// The service of code `code` (any case) in the data folder's services
// table; nullopt when there is none.
schema::RuleResult<std::optional<TargetService>> findTargetService(const QString& dataFolder,
                                                                   const QString& code);

// A request finished here is transferred only once the user confirms it.
bool transferAsksFirst(const schema::RequestRow& request);

// A request already transferred, as shown or as stored (another workstation
// may have transferred it since it was read), is never transferred again:
// the refusal names the service and the request it went to; empty when the
// request may go.
QString transferRefusal(const schema::RequestRow& request);

// Writes the copy into the target's request table (which must exist: nothing
// is written otherwise), then marks `request` (the current row, any state
// but transferred: refused with kAlreadyTransferredMessage, nothing
// written) transferred at `now` and posts it. Returns the copy's number. When the
// mark cannot be written the fault says so and names the copy.
schema::RuleResult<QString> transferRequest(xbase::Dataset& request, const QString& dataFolder,
                                            const TargetService& to, xbase::DateTime now);

}  // namespace velm::requests
