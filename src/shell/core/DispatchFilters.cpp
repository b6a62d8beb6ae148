/*
 * Builds the dispatcher's two record filters from a table schema, a role letter and the user's
 * values. Each role takes its own branch. Each comparison with a value goes through
 * Predicate::equals, with the value converted to cp1252 so it is compared with the table's own
 * bytes.
 */
#include "shell/core/DispatchFilters.h"

#include "platform/cp1252.h"

namespace velm::shell {

using xbase::Predicate;

xbase::Predicate staffRequestFilter(const xbase::Schema& requests, QChar role,
                                    const QString& selectedEmployee) {
  // Only role E narrows the list to its own assignments; every other letter, D, R or any other,
  // falls to the state test below.
  if (role == u'E')
    return Predicate::equals(requests, "ASS_LF_NUM", cp1252::fromUnicodeStd(selectedEmployee),
                             xbase::TextOptions{.ignoreCase = true});
  return Predicate::expression("SEE_REQ < 8", requests);
}

xbase::Predicate mailLogFilter(const xbase::Schema& mails, QChar role, const QString& codeService,
                               const QString& noClient) {
  // An administrator gets a predicate that always holds, so the service test is never built.
  if (role == u'A') return Predicate::always();
  Predicate service = Predicate::equals(mails, "SERVICE_NU", cp1252::fromUnicodeStd(codeService));
  // For an employee the client test and the service test are joined by &&, so a mail must match
  // both.
  if (role == u'E')
    return Predicate::equals(mails, "CLI_NUM_DE", cp1252::fromUnicodeStd(noClient)) && std::move(service);
  return service;
}

}  // namespace velm::shell
