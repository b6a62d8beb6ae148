#pragma once
// The first run of a new shared database: the organisation's card, the first
// administrator with his password, the two reserved companies with their
// workplace and workgroup. Seeding locates each row before it appends it, so
// a run cut short is completed by the next, and the card's own row is written
// last: the login opens the card again until everything else is there.
#include <QString>

#include "schema/outcome.h"
#include "schema/seed.h"

namespace velm::services {

// The mandatory fields of the first-run card left empty, and the password.
struct FirstRunMarks {
  bool company = false, address = false, city = false, country = false, lastName = false, firstName = false,
       phone = false, fax = false, language = false, password = false;
  bool any() const;
};
// `language`: the chosen index, -1 when none; `confirmation`: the password typed again.
FirstRunMarks firstRunMarks(const schema::CompanyCard& card, int language, const QString& password,
                            const QString& confirmation);
// Why the password cannot be taken (empty and confirmed passwords are marked
// instead); empty when it can.
QString passwordRefusal(const QString& password, const QString& confirmation);

inline const QString kFirstRunQuit = QStringLiteral(
    "The fields marked with a red X\r\nmust not be empty!\r\n\r\nWould you like to quit and continue\r\nthe "
    "installation at a later time?");
inline const QString kFirstRunDone = QStringLiteral(
    "The installation of Velmorant is complete!\r\n\r\nYou can now define, in order, the :\r\n     - "
    "Additional "
    "services;\r\n     - Customer companies;\r\n     - Workplaces;\r\n     - Workgroups;\r\n     - "
    "Clients.\r\n     "
    "- External service suppliers\r\n\r\nThe person in charge by default is the administrator of the "
    "Velmorant "
    "system.\r\nHe logs in with the password given on this card.\r\n\r\n");

// Writes what the card's save seeds into the data folder: the rows of
// schema::firstRunRows() that are not there yet, the first administrator's
// password as the login stores it (kept when it already opens his account),
// then the card's row of `enregist` unless it has one.
schema::Outcome seedFirstRun(const QString& folder, const schema::CompanyCard& card, const QString& password,
                             const schema::SeedContext& context);

// True when the folder's `enregist` holds the organisation's card.
schema::RuleResult<bool> hasOrganisation(const QString& folder);
// True when the folder's `services` holds no service.
schema::RuleResult<bool> hasNoService(const QString& folder);

}  // namespace velm::services
