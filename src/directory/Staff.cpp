/*
 * Keeps the staff rows of statusem, and the USER_TYPE letter that each person's rows give him in
 * clients: who may manage directors, employees and receptionists (D, E, R) and administrators (A),
 * with their nominations and removals. Every change goes through changeRows, which opens statusem
 * shared, takes its append lock, reads the live rows, asks the rights check, and then runs the
 * change. The change works over the table and an in-memory copy of the rows, keeping the copy in
 * step with each append and deletion, so that updateUserType can work out the letter from it
 * without reading the table again. clients and enregist are opened separately, with statusem's
 * lock settings.
 */
#include "directory/Staff.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "directory/Places.h"
#include "platform/vlmfonctions.h"

namespace velm::directory {

namespace {

// Keys are compared as the list windows locate them: trailing blanks and
// case ignored.
bool sameKey(const QString& a, const QString& b) {
  // For example "00000005  " matches "00000005", and "d" matches "D".
  return platform::withoutTrailingBlanks(a).compare(platform::withoutTrailingBlanks(b),
                                                    Qt::CaseInsensitive) == 0;
}

// "A" is left out: administrators have their own rules, which take no service.
bool isStaffLetter(QChar letter) { return letter == u'D' || letter == u'E' || letter == u'R'; }

// The record number is kept because later steps find and delete rows by it.
struct StaffRow {
  std::uint32_t recno;
  shell::StatusRow row;
};

// The live rows of statusem, with their record numbers.
std::vector<StaffRow> readRows(xbase::Table& t) {
  // The field positions are looked up once, before the scan.
  const int num = t.requireField("CLIENT_NUM"), status = t.requireField("STATUS"),
            serviceNu = t.requireField("SERVICE_NU"), serviceNa = t.requireField("SERVICE_NA"),
            last = t.requireField("L_NAME"), first = t.requireField("F_NAME"),
            company = t.requireField("COMPAGNY"), numbCom = t.requireField("NUMB_COM"),
            code = t.requireField("CODE_SERV");
  std::vector<StaffRow> out;
  for (xbase::Scanner s(t); s.next();) {
    const xbase::RowView r = s.view();
    // Deleted rows are skipped, so an undone nomination never counts towards rights or the user
    // type.
    if (r.deleted()) continue;
    out.push_back({s.recno(),
                   {r.text(num), r.text(status), r.text(serviceNu), r.text(serviceNa), r.text(last),
                    r.text(first), r.text(company), r.text(numbCom), r.text(code)}});
  }
  return out;
}

// Rights checks and userTypeOf take the rows without their record numbers.
std::vector<shell::StatusRow> plain(const std::vector<StaffRow>& rows) {
  std::vector<shell::StatusRow> out;
  out.reserve(rows.size());
  for (const StaffRow& r : rows) out.push_back(r.row);
  return out;
}

// Holds the append lock of statusem while a rule reads and changes its rows,
// so that what it read is still true when it writes.
class AppendLock {
 public:
  // The lock is released in the destructor, so also when an exception leaves the scope.
  explicit AppendLock(xbase::Table& t) : t_(t) { t_.lockAppend(); }
  ~AppendLock() { t_.unlockAppend(); }
  AppendLock(const AppendLock&) = delete;
  AppendLock& operator=(const AppendLock&) = delete;

 private:
  xbase::Table& t_;
};

// The person's clients row: record number and row; 0 when he is gone.
std::uint32_t findPerson(xbase::Table& clients, const QString& clientNum, xbase::Row& row) {
  const int num = clients.requireField("CLIENT_NUM");
  for (xbase::Scanner s(clients); s.next();) {
    const xbase::RowView r = s.view();
    if (!r.deleted() && sameKey(r.text(num), clientNum)) {
      clients.readRecord(s.recno(), row);
      return s.recno();
    }
  }
  return 0;
}

// Writes the person's USER_TYPE as his remaining rows give it (unchanged
// rows are not rewritten).
void updateUserType(const QString& folder, const QString& clientNum, const std::vector<StaffRow>& rows,
                    const xbase::LockSettings& locks) {
  // A person with no live clients row is skipped without a message.
  auto clients = openShared(folder, "clients", locks);
  xbase::Row row(*clients);
  const std::uint32_t recno = findPerson(*clients, clientNum, row);
  if (recno == 0) return;
  const int field = clients->requireField("USER_TYPE");
  // The letter comes from the rows that remain after the change.
  const QString type = userTypeOf(clientNum, plain(rows));
  if (row.text(field) == type) return;
  row.setText(field, type);
  clients->update(recno, row);
}

// Keeps the in-memory copy in step with what was just deleted from the table.
void dropRow(std::vector<StaffRow>& rows, std::uint32_t recno) {
  std::erase_if(rows, [&](const StaffRow& r) { return r.recno == recno; });
}

// Only D, E and R reach this function, so the default case stands for R.
const char* alreadyMessage(QChar letter) {
  switch (letter.unicode()) {
    case 'D':
      return kAlreadyDirectorMessage;
    case 'E':
      return kAlreadyEmployeeMessage;
    default:
      return kAlreadyReceptionistMessage;
  }
}

// The order in which a nomination deletes the person's other rows of the service.
QString othersOf(QChar letter) {
  switch (letter.unicode()) {
    case 'D':
      return QStringLiteral("ER");
    case 'E':
      return QStringLiteral("DR");
    default:
      return QStringLiteral("ED");
  }
}

}  // namespace

StaffService serviceOf(const shell::AppState& s) {
  return {s.CodeService, s.NoService, s.NomService, s.CompagnieService};
}

// Keeps the highest-ranked letter by its place in "ADER". For example, a person with E and D rows
// gets "D" (index 1 before 2). The length check keeps a status such as "DE", or a blank one (which
// indexOf finds at 0), from counting. No matching row gives "C".
QString userTypeOf(const QString& clientNum, const std::vector<shell::StatusRow>& rows) {
  static const QString order = QStringLiteral("ADER");
  int best = order.size();
  for (const shell::StatusRow& r : rows) {
    if (!sameKey(r.CLIENT_NUM, clientNum)) continue;
    const int at = order.indexOf(platform::withoutTrailingBlanks(r.STATUS).toUpper());
    if (at >= 0 && platform::withoutTrailingBlanks(r.STATUS).size() == 1 && at < best) best = at;
  }
  return best < order.size() ? order.mid(best, 1) : QStringLiteral("C");
}

// A blank user never qualifies; any "A" row of his does, whatever its service.
bool mayManageAdministrators(const QString& user, const std::vector<shell::StatusRow>& rows) {
  if (platform::withoutTrailingBlanks(user).isEmpty()) return false;
  for (const shell::StatusRow& r : rows)
    if (sameKey(r.CLIENT_NUM, user) && sameKey(r.STATUS, QStringLiteral("A"))) return true;
  return false;
}

// An administrator may manage any service. Otherwise only a director ("D") of that same service
// code may, and a blank code lets no non-administrator through.
bool mayManageStaff(const QString& user, const QString& code, const std::vector<shell::StatusRow>& rows) {
  if (mayManageAdministrators(user, rows)) return true;
  if (platform::withoutTrailingBlanks(user).isEmpty() || platform::withoutTrailingBlanks(code).isEmpty())
    return false;
  for (const shell::StatusRow& r : rows)
    if (sameKey(r.CLIENT_NUM, user) && sameKey(r.STATUS, QStringLiteral("D")) && sameKey(r.CODE_SERV, code))
      return true;
  return false;
}

// Reads the rows with no append lock, as a picture of the table for checks that write nothing.
schema::RuleResult<std::vector<shell::StatusRow>> staffRows(const QString& folder) {
  return schema::attempt([&] {
    auto t = openShared(folder, "statusem");
    return plain(readRows(*t));
  });
}

namespace {

using Rights = std::function<bool(const std::vector<shell::StatusRow>&)>;
using Change = std::function<void(xbase::Table&, std::vector<StaffRow>&, StaffChange&)>;

// Runs `change` over the rows of statusem, read under the table's append
// lock so that they are still true when it writes, once `rights` grants the
// user what he asks; otherwise `refusal` is the answer.
schema::RuleResult<StaffChange> changeRows(const QString& folder, const Rights& rights, const char* refusal,
                                           const Change& change) {
  // A refusal is not a failed result: it comes back as a StaffChange holding the message, with
  // changed left false.
  return schema::attempt([&] {
    StaffChange result;
    auto t = openShared(folder, "statusem");
    AppendLock lock(*t);
    std::vector<StaffRow> rows = readRows(*t);
    // Rights are judged on the rows read under the lock, so the user's rights cannot change
    // between this check and the write.
    if (!rights(plain(rows)))
      result.message = QString::fromLatin1(refusal);
    else
      change(*t, rows, result);
    return result;
  });
}

// The live row `recno` when it is `clientNum`'s row of `letter` (and, for
// staff, of service `code`); null otherwise.
const StaffRow* rowAt(const std::vector<StaffRow>& rows, std::uint32_t recno, const QString& clientNum,
                      QChar letter, const QString* code) {
  for (const StaffRow& r : rows)
    if (r.recno == recno)
      return sameKey(r.row.CLIENT_NUM, clientNum) && sameKey(r.row.STATUS, QString(letter)) &&
                     (!code || sameKey(r.row.CODE_SERV, *code))
                 ? &r
                 : nullptr;
  return nullptr;
}

// Deletes row `recno` and gives the person the letter of what he still holds.
void deleteRow(const QString& folder, xbase::Table& t, std::vector<StaffRow>& rows, std::uint32_t recno,
               const QString& clientNum, StaffChange& change) {
  // Marks the row deleted in the file, drops it from the copy, then rewrites USER_TYPE. For
  // example, removing a person's only "D" row while he keeps an "E" row makes him "E"; removing
  // his last row makes him "C".
  t.setDeleted(recno, true);
  dropRow(rows, recno);
  change.changed = true;
  updateUserType(folder, clientNum, rows, t.lockSettings());
}

// The person's row of `clients`, read for a nomination; the message when he is gone.
struct Person {
  QString last, first, number, company;
};
std::optional<Person> personOf(const QString& folder, const QString& clientNum,
                               const xbase::LockSettings& locks) {
  auto clients = openShared(folder, "clients", locks);
  xbase::Row row(*clients);
  if (findPerson(*clients, clientNum, row) == 0) return std::nullopt;
  const auto f = [&](const char* field) { return row.text(clients->requireField(field)); };
  return Person{f("L_NAME"), f("F_NAME"), f("CLIENT_NUM"), f("COMP_NUMB")};
}

// The organisation's name on its card (enregist).
QString organisationOf(const QString& folder, const xbase::LockSettings& locks) {
  auto card = openShared(folder, "enregist", locks);
  const int company = card->requireField("COMPAGNY");
  for (xbase::Scanner s(*card); s.next();)
    if (!s.view().deleted()) return s.view().text(company);
  return {};
}

// Appends a row of `letter` for `p` with the service's values.
std::uint32_t appendRow(xbase::Table& t, const Person& p, QChar letter, const StaffService& service) {
  xbase::Row row(t);
  const auto set = [&](const char* field, const QString& value) {
    row.setText(t.requireField(field), value);
  };
  set("L_NAME", p.last);
  set("F_NAME", p.first);
  set("STATUS", QString(letter));
  set("CLIENT_NUM", p.number);
  set("SERVICE_NU", service.number);
  set("SERVICE_NA", service.name.left(40));
  set("CODE_SERV", service.code);
  set("NUMB_COM", p.company);
  set("COMPAGNY", service.company);
  return t.append(row);
}

}  // namespace

schema::RuleResult<StaffChange> nominate(const QString& folder, const QString& user,
                                         const StaffService& service, const QString& clientNum,
                                         QChar letter) {
  // Any other letter returns an empty change without opening a table.
  if (!isStaffLetter(letter)) return StaffChange{};
  const auto rights = [&](const auto& rows) { return mayManageStaff(user, service.code, rows); };
  return changeRows(folder, rights, kStaffRightsMessage,
                    [&](xbase::Table& t, auto& rows, StaffChange& change) {
                      const auto inService = [&](const StaffRow& r, QChar l) {
                        return sameKey(r.row.CLIENT_NUM, clientNum) &&
                               sameKey(r.row.CODE_SERV, service.code) && sameKey(r.row.STATUS, QString(l));
                      };
                      // When he already holds this letter in the service, his existing row is
                      // reported with a message, but the code goes on below: his other letters in
                      // the service are still removed and his type rewritten.
                      for (const StaffRow& r : rows)
                        if (inService(r, letter)) {
                          change.recno = r.recno;
                          change.message = QString::fromLatin1(alreadyMessage(letter));
                          break;
                        }
                      // The new row joins the copy with only the fields that inService and
                      // userTypeOf read.
                      if (change.recno == 0) {
                        const auto person = personOf(folder, clientNum, t.lockSettings());
                        if (!person) {
                          change.message = QString::fromLatin1(kPersonGoneMessage);
                          return;
                        }
                        change.recno = appendRow(t, *person, letter, service);
                        change.changed = true;
                        shell::StatusRow added;
                        added.CLIENT_NUM = clientNum;
                        added.STATUS = QString(letter);
                        added.CODE_SERV = service.code;
                        rows.push_back({change.recno, added});
                      }
                      // One of D, E and R per person and service.
                      for (QChar other : othersOf(letter))
                        for (const StaffRow& r : std::vector<StaffRow>(rows))
                          if (inService(r, other)) {
                            // The loop walks a copy of the rows, because dropRow erases from
                            // `rows` itself.
                            t.setDeleted(r.recno, true);
                            dropRow(rows, r.recno);
                            change.changed = true;
                          }
                      updateUserType(folder, clientNum, rows, t.lockSettings());
                    });
}

schema::RuleResult<StaffChange> removeStaff(const QString& folder, const QString& user,
                                            const StaffService& service, std::uint32_t recno,
                                            const QString& clientNum, QChar letter) {
  // Record number 0 names no row, so nothing is opened.
  if (!isStaffLetter(letter) || recno == 0) return StaffChange{};
  const auto rights = [&](const auto& rows) { return mayManageStaff(user, service.code, rows); };
  return changeRows(folder, rights, kStaffRightsMessage,
                    [&](xbase::Table& t, auto& rows, StaffChange& change) {
                      // The row must still be this person's row of this letter in this service;
                      // otherwise the change stays empty.
                      if (rowAt(rows, recno, clientNum, letter, &service.code))
                        deleteRow(folder, t, rows, recno, clientNum, change);
                    });
}

// An existing "A" row of the person is reported with a message; a person gone from clients gets
// kPersonGoneMessage.
schema::RuleResult<StaffChange> nominateAdministrator(const QString& folder, const QString& user,
                                                      const QString& clientNum) {
  const auto rights = [&](const auto& rows) { return mayManageAdministrators(user, rows); };
  return changeRows(
      folder, rights, kAdministratorRightsMessage, [&](xbase::Table& t, auto& rows, StaffChange& change) {
        for (const StaffRow& r : rows)
          if (sameKey(r.row.CLIENT_NUM, clientNum) && sameKey(r.row.STATUS, QStringLiteral("A"))) {
            change.recno = r.recno;
            change.message = QString::fromLatin1(kAlreadyAdministratorMessage);
            return;
          }
        const auto person = personOf(folder, clientNum, t.lockSettings());
        if (!person) {
          change.message = QString::fromLatin1(kPersonGoneMessage);
          return;
        }
        // An administrator belongs to no service: the program's name stands for one.
        const StaffService admin{
            {}, {}, QString::fromLatin1(kAdminServiceName), organisationOf(folder, t.lockSettings())};
        // The row carries no service code or number: the program's name stands as the service and
        // the organisation's name as its company.
        change.recno = appendRow(t, *person, u'A', admin);
        change.changed = true;
        shell::StatusRow added;
        added.CLIENT_NUM = clientNum;
        added.STATUS = QStringLiteral("A");
        rows.push_back({change.recno, added});
        updateUserType(folder, clientNum, rows, t.lockSettings());
      });
}

schema::RuleResult<StaffChange> removeAdministrator(const QString& folder, const QString& user,
                                                    std::uint32_t recno, const QString& clientNum) {
  // Record number 0 names no row, so nothing is opened.
  if (recno == 0) return StaffChange{};
  const auto rights = [&](const auto& rows) { return mayManageAdministrators(user, rows); };
  return changeRows(folder, rights, kAdministratorRightsMessage,
                    [&](xbase::Table& t, auto& rows, StaffChange& change) {
                      // Nothing happens unless the row at `recno` is still this person's "A" row.
                      if (!rowAt(rows, recno, clientNum, u'A', nullptr)) return;
                      // Administrators counted as people: a second row of the same person
                      // would not keep the program administered.
                      QStringList admins;
                      for (const StaffRow& r : rows)
                        if (sameKey(r.row.STATUS, QStringLiteral("A")) &&
                            !admins.contains(platform::withoutTrailingBlanks(r.row.CLIENT_NUM).toUpper()))
                          admins << platform::withoutTrailingBlanks(r.row.CLIENT_NUM).toUpper();
                      // For example, two "A" rows that both belong to 00000005 count as one
                      // administrator, so removing either is refused.
                      if (admins.size() < 2) {
                        change.message = QString::fromLatin1(kLastAdministratorMessage);
                        return;
                      }
                      deleteRow(folder, t, rows, recno, clientNum, change);
                    });
}

}  // namespace velm::directory
