/*
 * Seeds the first run of a shared data folder and tells whether that run has finished.
 * seedFirstRun walks schema::firstRunRows and appends each row only when no live row with the same
 * key fields is already in its table. It then makes sure the first administrator's stored hash
 * accepts the typed password, marks his card, and appends the organisation's enregist row last.
 * All of this runs inside schema::attempt, so a thrown error comes back as an Outcome.
 * firstRunMarks and passwordRefusal judge the card's input before anything is written, and
 * hasOrganisation and hasNoService read the resulting tables.
 */
#include "services/FirstRun.h"

#include <QFileInfo>
#include <vector>

#include "platform/cp1252.h"
#include "schema/datafolder.h"
#include "shell/core/Login.h"
#include "shell/core/TableLoginStore.h"
#include "xbase/table.h"

namespace velm::services {

namespace {

// The fields that find a seeded row again; none: any row of the table.
std::vector<std::string> keyOf(const std::string& table) {
  if (table == "clients") return {"CLIENT_NUM"};
  if (table == "statusem") return {"CLIENT_NUM", "STATUS", "CODE_SERV"};
  if (table == "comp_cli") return {"CUST_NUM"};
  if (table == "location") return {"COMP_NUMB", "NO_LOC"};
  if (table == "departe") return {"COMP_NUMB", "DAPART_NUM"};
  // With no key, any live row counts as a match, so such a table gets its seeded row only while it
  // holds no live row at all.
  return {};
}

// The stored text is decoded from CP-1252 and trimmed, so padding in the fixed-width field never
// stops a seed value from comparing equal.
QString keyText(const xbase::Value& v) { return cp1252::toUnicode(std::string_view(v.text)).trimmed(); }

std::unique_ptr<xbase::Table> openTable(const QString& folder, const std::string& table) {
  return xbase::Table::open(schema::fileIn(folder, table + ".dbf"));
}

// Under the append lock, so that two stations finishing the same first run
// do not both append the row.
void appendUnlessThere(const QString& folder, const schema::SeedRow& seed) {
  auto t = openTable(folder, seed.table);
  // Each key field's index is paired with the seed's decoded, trimmed text for that field;
  // requireField throws when the table lacks the field.
  std::vector<std::pair<int, QString>> key;
  for (const std::string& f : keyOf(seed.table))
    key.push_back({t->requireField(f), keyText(schema::valueOf(seed, f))});
  t->lockAppend();
  try {
    bool found = false;
    // The scan stops at the first match; deleted rows never count, so a seed whose only copy is
    // deleted is appended again.
    for (xbase::Scanner s(*t); !found && s.next();) {
      const xbase::RowView r = s.view();
      if (r.deleted()) continue;
      found = true;
      // found starts true for each live row and must survive every key field. Example: in
      // statusem, CLIENT_NUM, STATUS and CODE_SERV must all equal the seed's.
      for (const auto& [field, value] : key) found = found && r.text(field).trimmed() == value;
    }
    if (!found) {
      xbase::Row row(*t);
      for (const auto& [name, v] : seed.values) schema::putValue(row, t->requireField(name), v);
      t->append(row);
    }
  } catch (...) {
    t->unlockAppend();
    throw;
  }
  t->unlockAppend();
  t->close();
}

// Only an undeleted row counts; an empty table, or one holding only deleted rows, gives false.
bool anyLiveRow(const QString& folder, const char* table) {
  auto t = openTable(folder, table);
  for (xbase::Scanner s(*t); s.next();)
    if (!s.view().deleted()) return true;
  return false;
}

}  // namespace

bool FirstRunMarks::any() const {
  return company || address || city || country || lastName || firstName || phone || fax || language ||
         password;
}

FirstRunMarks firstRunMarks(const schema::CompanyCard& c, int language, const QString& password,
                            const QString& confirmation) {
  const auto empty = [](const QString& s) { return s.trimmed().isEmpty(); };
  FirstRunMarks m;
  m.company = empty(c.company);
  m.address = empty(c.address);
  m.city = empty(c.city);
  m.country = empty(c.country);
  m.lastName = empty(c.lastName);
  m.firstName = empty(c.firstName);
  m.phone = empty(c.phone);
  m.fax = empty(c.fax);
  // Indexes 0 to 7 pass; -1 (none chosen) and anything above 7 are marked.
  m.language = language < 0 || language > 7;
  // Only emptiness after trimming is marked here; two different texts are passwordRefusal's to
  // report.
  m.password = empty(password) || empty(confirmation);
  return m;
}

QString passwordRefusal(const QString& password, const QString& confirmation) {
  // Both texts are compared after the login's normalisation, so texts the login would accept as
  // equal, such as two that differ only in case, pass.
  if (shell::normalisedPassword(password) != shell::normalisedPassword(confirmation))
    return QStringLiteral("The password and its confirmation differ.\r\n\r\nType the same password twice.");
  // Checked after equality: a password whose normalised form is empty is refused even when its raw
  // text was not empty and both entries agree.
  if (shell::normalisedPassword(password).isEmpty())
    return QStringLiteral("The password must hold at least one letter or digit.");
  return {};
}

schema::Outcome seedFirstRun(const QString& folder, const schema::CompanyCard& card, const QString& password,
                             const schema::SeedContext& context) {
  return schema::attempt([&] {
    // Each row takes and releases its own lock, so a failure part way leaves the earlier rows for
    // the next run to find rather than duplicate.
    for (const schema::SeedRow& row : schema::firstRunRows(card, context)) appendUnlessThere(folder, row);
    shell::TableLoginStore store(folder);
    const QByteArray typed = shell::normalisedPassword(password);
    const auto stored = store.passwordHash(QString::fromLatin1(schema::kFirstAdministrator));
    // A hash that already accepts the typed password is kept, so a repeated run with the same
    // password rewrites nothing; otherwise the new hash replaces it.
    if (!stored || !shell::verifyPasswordHash(*stored, typed))
      store.setPasswordHash(QString::fromLatin1(schema::kFirstAdministrator), shell::hashPassword(typed));
    // His card says where his password is, so that losing its hash can
    // never leave him an empty one.
    store.markPasswordHashed(QString::fromLatin1(schema::kFirstAdministrator));
    // Reached only when every step above succeeded, so hasOrganisation stays false after any
    // failure and the card is opened again.
    appendUnlessThere(folder, schema::enregistRow(card));
  });
}

schema::RuleResult<bool> hasOrganisation(const QString& folder) {
  // A table that cannot be opened comes back as a fault, not as false.
  return schema::attempt([&] { return anyLiveRow(folder, "enregist"); });
}

schema::RuleResult<bool> hasNoService(const QString& folder) {
  return schema::attempt([&] { return !anyLiveRow(folder, "services"); });
}

}  // namespace velm::services
