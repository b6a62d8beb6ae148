#pragma once
// The record filters the dispatcher sets on the staff request list (key 12)
// and the mail log (key 15). They are built from values, never from
// expression text, so a quote in a service code or an employee key cannot
// change what they select.
#include <QChar>
#include <QString>

#include "xbase/predicate.h"

namespace velm::shell {

// Requests of the service's request table: a director or a receptionist sees
// those below state 8; an employee sees those assigned to him
// (`SelectedEmployee`, compared without regard to case).
xbase::Predicate staffRequestFilter(const xbase::Schema& requests, QChar role,
                                    const QString& selectedEmployee);

// The mail log: everything for an administrator, the service's mails for a
// director or a receptionist, and the service's mails he sent for an
// employee.
xbase::Predicate mailLogFilter(const xbase::Schema& mails, QChar role, const QString& codeService,
                               const QString& noClient);

}  // namespace velm::shell
