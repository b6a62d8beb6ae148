#pragma once
// A service's own tables (code + REQ, SCH, RES): created with the service,
// archived with its files when the service is deleted. Plain rules over the
// service list's dataset and the data folder; the service card calls them.
#include <QString>
#include <QStringList>

#include "schema/outcome.h"
#include "xbase/dataset.h"

namespace velm::services {

// The code as the code field turns typed text: upper case inside the code page.
QString typedCode(const QString& text);
// A code a new service may take: one to three of A-Z and 0-9. Services made
// before this rule keep the codes they have.
bool isValidNewCode(const QString& code);

// The files of the service's tables that stand in the folder (DBF, FPT, CDX,
// the index's journal, TBK and BAK of REQ, SCH and RES), found whatever
// their case.
QStringList serviceFiles(const QString& folder, const QString& code);

inline const QString kCodeExists =
    QStringLiteral("This service code already exists!\r\n\r\nTry another service code.");
inline const QString kCodeInvalid = QStringLiteral(
    "A service code is made of one to three letters\r\n(A to Z) or digits (0 to 9).\r\n\r\nTry another "
    "service code.");

// Why a new service may not take `code`: an invalid code, a code whose files
// (any of them) are in the folder or that a `services` row holds. Empty when
// it may.
QString codeRefusal(const QString& folder, const QString& code);

// What the card gives a new service.
struct NewService {
  QString code, name;
  QString providerNum;  // CUST_NUM of the company that provides it
  bool billable = false;
  QString windowsUser, computerName;
};

struct CreateResult {
  bool created = false;
  QString refusal;  // why nothing was made (shown as information)
};

// Creates the service's three tables, each with the full tag set of its
// template, then appends its `services` row through `services` (a dataset
// over services of `folder`, open), which is left on the new row. The
// company's address and telephones are copied into the row. Refused, with
// nothing made, for a code codeRefusal() refuses or a company that is gone.
// On a fault the files this call made are removed and no row is written.
schema::RuleResult<CreateResult> createService(xbase::Dataset& services, const QString& folder,
                                               const NewService& service);

struct RemoveResult {
  bool removed = false;
  QString refusal;  // why nothing was removed (shown as information)
  QString notice;   // removed, but some files stayed in the data folder (shown as a warning)
  QString archive;  // the folder under Temp that received the files; empty when there were none
};

// Deletes the service `code`: its tables are opened exclusively first (a
// refusal naming the service while another workstation uses one), then its
// `services` row is located (a refusal when there is none), its directors',
// receptionists' and employees' rows of statusem are deleted, then its row,
// and its files move into a new folder under Temp that no earlier deletion
// used. A fault half-way leaves the service deletable again.
schema::RuleResult<RemoveResult> removeService(xbase::Dataset& services, const QString& folder,
                                               const QString& code);

}  // namespace velm::services
