#include "exchange/Import.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "directory/People.h"
#include "directory/Places.h"
#include "directory/Suppliers.h"
#include "platform/cp1252.h"
#include "platform/vlmfonctions.h"
#include "platform/writtenas.h"
#include "schema/seed.h"
#include "xbase/keyalloc.h"
#include "xbase/tag_ordering.h"

namespace velm::exchange {

namespace {

using Table = xbase::Table;

// Case-insensitive comparison key of a few fields, as stored (trailing
// blanks dropped), upper-cased inside the code page.
QByteArray matchKey(std::initializer_list<QString> parts) {
  QByteArray key;
  for (const QString& p : parts) {
    key += platform::withoutTrailingBlanks(cp1252::upper(cp1252::fromUnicode(p)));
    key += '\x01';
  }
  return key;
}

// Every live row of `t` by its match key: several rows may share one, as
// two people written in another script share the stored "?" spelling.
using Existing = QHash<QByteArray, std::vector<std::uint32_t>>;
Existing existing(Table& t, std::initializer_list<const char*> fields) {
  std::vector<int> idx;
  for (const char* f : fields) idx.push_back(t.requireField(f));
  Existing out;
  for (xbase::Scanner s(t); s.next();) {
    const xbase::RowView r = s.view();
    if (r.deleted()) continue;
    QByteArray key;
    for (int i : idx) {
      key += platform::withoutTrailingBlanks(cp1252::upper(r.bytes(i)));
      key += '\x01';
    }
    out[key].push_back(s.recno());
  }
  return out;
}

// Appends `row` under the next key from `allocate`, copies the key into
// `copyField` too (NUMB, NO_COMPAGN, SUP_NUMB) and returns key and record.
template <class Allocate>
std::pair<QString, std::uint32_t> appendKeyed(Table& t, xbase::Row& row, Allocate&& allocate,
                                              const char* copyField) {
  const bool held = t.appendLockedHere();  // a batch holds it until its commit
  if (!held) t.lockAppend();
  try {
    const std::string key = allocate(row);
    const std::uint32_t recno = t.recordCount();
    if (copyField) {
      row.setBytes(t.requireField(copyField), key);
      t.update(recno, row);
    }
    if (!held) t.unlockAppend();
    return {QString::fromStdString(key).trimmed(), recno};
  } catch (...) {
    if (!held) t.unlockAppend();
    throw;
  }
}

// The imported rows reach the disk a batch at a time (ended when others
// have waited long enough, Table::batchDue), each table's batch committed
// in the order given (a company before its workgroup,
// workplace and contact), and only whole rows: a row cut short by an error
// goes with the rows of its batch not yet committed, and the log forgets
// what did not reach the disk, so that cancelling deletes only what exists.
class RowBatches {
 public:
  RowBatches(std::vector<std::pair<const char*, Table*>> tables, ImportLog& log)
      : tables_(std::move(tables)), group_(tablesOf(tables_)), log_(log) {
    for (const auto& [name, t] : tables_) t->announceWork(xbase::Work::Import);
    mark();
    begin();
  }
  ~RowBatches() {
    group_.abandon();
    if (batched_) forgetUncommitted();  // unbatched, every row went to the disk whole
  }
  // Before a row appends anything: the append locks of all the tables,
  // without waiting for one while the batch holds another
  // (Table::BatchGroup::lockAppends).
  void beforeAdding() {
    group_.lockAppends([&] { commit(); });
  }
  // After each whole row.
  void rowDone() {
    if (group_.due()) commit();
  }
  void commit() {
    commitAll();
    begin();
  }
  void finish() { commitAll(); }
  RowBatches(const RowBatches&) = delete;
  RowBatches& operator=(const RowBatches&) = delete;

 private:
  void commitAll() {
    committed_.clear();
    group_.commit([&](std::size_t i) { committed_.insert(tables_[i].first); });
    committed_.clear();
    mark();
  }
  void begin() {
    group_.begin();
    if (!tables_.empty()) {
      batched_ = tables_.front().second->batching();
      firstNew_ = tables_.front().second->recordCount() + 1;
    }
  }
  void mark() {
    created_ = log_.created.size();
    marked_ = log_.marked.size();
    duplicates_ = log_.duplicates.size();
  }
  // The first table's rows are the marked ones; a commit that failed part
  // way kept the tables before the failure.
  void forgetUncommitted() {
    const auto from = log_.created.begin() + static_cast<std::ptrdiff_t>(created_);
    log_.created.erase(std::remove_if(from, log_.created.end(),
                                      [&](const CreatedRow& c) { return !committed_.contains(c.table); }),
                       log_.created.end());
    if (tables_.empty() || committed_.contains(tables_.front().first)) return;
    // Duplicates marked among rows already on disk stay marked.
    const auto onDisk = [&](std::vector<std::uint32_t>& recnos, std::size_t from) {
      recnos.erase(std::remove_if(recnos.begin() + static_cast<std::ptrdiff_t>(from), recnos.end(),
                                  [&](std::uint32_t recno) { return recno >= firstNew_; }),
                   recnos.end());
    };
    onDisk(log_.marked, marked_);
    onDisk(log_.duplicates, duplicates_);
  }

  static std::vector<Table*> tablesOf(const std::vector<std::pair<const char*, Table*>>& named) {
    std::vector<Table*> tables;
    for (const auto& [name, t] : named) tables.push_back(t);
    return tables;
  }

  std::vector<std::pair<const char*, Table*>> tables_;
  Table::BatchGroup group_;
  ImportLog& log_;
  std::set<std::string> committed_;
  std::size_t created_ = 0, marked_ = 0, duplicates_ = 0;
  bool batched_ = false;
  std::uint32_t firstNew_ = 0;  // the first record the batch in hand appends to the first table
};

void set(Table& t, xbase::Row& row, const char* field, const QString& value) {
  row.setText(t.requireField(field), value);
}

// The note's label of a field kept as written: the names as the Internet
// transfer labels them, so that a person imported here is known again there.
QString writtenLabel(const QByteArray& field) {
  if (field == "L_NAME") return QStringLiteral("Last name");
  if (field == "F_NAME") return QStringLiteral("First name");
  return QString::fromLatin1(field);
}

// The note lines of `in`'s originals among `fields` (all of them when empty).
QStringList writtenLines(const ImportRow& in, std::initializer_list<const char*> fields = {}) {
  QStringList lines;
  for (const auto& original : in.originals) {
    const auto& field = original.first;
    if (fields.size() == 0 ||
        std::any_of(fields.begin(), fields.end(), [&](const char* f) { return field == f; }))
      lines << platform::writtenAsLine(writtenLabel(field), original.second);
  }
  return lines;
}

// Refuses a row that cannot be stored; false when the row is refused.
bool admit(const ImportRow& in, ImportLog& log) {
  if (in.problems.isEmpty()) return true;
  log.refusals.push_back(QString::fromLatin1(kRowRefusedMessage)
                             .arg(QString::number(in.sheetRow + 1), in.problems.join(QStringLiteral("; "))));
  return false;
}

// Warns of a row about to be written not as written.
void warnNotWhole(const ImportRow& in, Kind kind, ImportLog& log) {
  if (in.originals.isEmpty()) return;
  QStringList lost;
  for (const auto& [field, text] : in.originals)
    lost << QStringLiteral("%1 \"%2\" is stored \"%3\"")
                .arg(writtenLabel(field), text, in.value(kind, field.toStdString()));
  log.warnings.push_back(QString::fromUtf8(kRowNotWholeMessage)
                             .arg(QString::number(in.sheetRow + 1), lost.join(QStringLiteral(", "))));
}

// The live row among those of `key` that `in` stands for, as the Internet
// transfer knows people again: the stored values, and the note keeping, as
// written, what `in` stores lossy among the matched `fields`. 0 when none.
std::uint32_t findExisting(Table& t, const Existing& seen, const QByteArray& key, const char* noteField,
                           const ImportRow& in, std::initializer_list<const char*> fields) {
  const auto it = seen.constFind(key);
  if (it == seen.constEnd()) return 0;
  const QStringList lines = writtenLines(in, fields);
  if (lines.isEmpty()) return it->front();
  xbase::Row r(t);
  for (const std::uint32_t recno : *it) {
    t.readRecord(recno, r);
    const QByteArray note = r.memoBytes(t.requireField(noteField));
    if (std::all_of(lines.begin(), lines.end(),
                    [&](const QString& l) { return platform::memoHoldsLine(note, l); }))
      return recno;
  }
  return 0;
}

void importClients(const QString& folder, const std::vector<ImportRow>& rows, const CompanyChoice& co,
                   const ImportStamp& stamp, ImportLog& log) {
  auto t = directory::openShared(folder, "clients");
  auto seen = existing(*t, {"EMAIL", "L_NAME", "F_NAME"});
  const Kind k = Kind::Clients;
  RowBatches batches({{"clients", t.get()}}, log);
  for (const ImportRow& in : rows) {
    const QString email = in.value(k, "EMAIL"), last = in.value(k, "L_NAME"), first = in.value(k, "F_NAME");
    const QByteArray key = matchKey({email, last, first});
    if (!admit(in, log)) continue;
    if (const std::uint32_t found =
            findExisting(*t, seen, key, "NOTE_G", in, {"EMAIL", "L_NAME", "F_NAME"})) {
      log.marked.push_back(found);
      log.duplicates.push_back(found);
      continue;
    }
    // A French sheet's title row reads "Nom" where the names are.
    if (last.isEmpty() || last == u"Nom") continue;
    batches.beforeAdding();
    warnNotWhole(in, k, log);
    xbase::Row row(*t);
    if (const QStringList lines = writtenLines(in); !lines.isEmpty())
      row.setMemo(t->requireField("NOTE_G"), platform::memoWithLines({}, lines));
    auto own = [&](const char* f) { return in.value(k, f); };
    auto orCompany = [&](const char* f, const QString& fallback) {
      const QString v = own(f);
      return v.isEmpty() ? fallback : v;
    };
    for (const char* f : {"EMAIL", "F_NAME", "L_NAME", "FUNCTION", "PHONE_EXT", "PHONE_CEL", "PHONE_HOME"})
      set(*t, row, f, own(f));
    set(*t, row, "COMP_NUMB", co.custNum);
    set(*t, row, "COMPAGNY", co.custName);
    set(*t, row, "ADRESS", orCompany("ADRESS", co.adress));
    set(*t, row, "CITY", own("ADRESS").isEmpty() ? co.city : own("CITY"));
    set(*t, row, "ETAT", orCompany("ETAT", co.etat));
    set(*t, row, "COUNTRY", orCompany("COUNTRY", co.country));
    set(*t, row, "CP", orCompany("CP", co.cp));
    set(*t, row, "PHONE_OFFI", orCompany("PHONE_OFFI", co.phoneOff));
    set(*t, row, "PHONE_FAX", orCompany("PHONE_FAX", co.phoneFax));
    for (const char* f : {"DEPART_NUM", "OFFICE_NUM"}) set(*t, row, f, QLatin1String(schema::kOtherNumber));
    for (const char* f : {"DEPARTEMEN", "OFFICE_NAM"}) set(*t, row, f, QLatin1String(schema::kOtherName));
    for (const char* f : {"DEP_COMP", "OFFICE_COM"}) set(*t, row, f, co.custName);
    for (const char* f : {"DEP_CONO", "OFFIC_CONO"}) set(*t, row, f, co.custNum);
    set(*t, row, "LOG_NAME", stamp.user);
    set(*t, row, "LOG_COMPUT", stamp.computer);
    row.setDateTime(t->requireField("LOG_DATE"), stamp.now);
    const auto [number, recno] = appendKeyed(
        *t, row, [&](xbase::Row& r) { return directory::appendPerson(*t, r); }, "NUMB");
    log.created.push_back({"clients", "CLIENT_NUM", number});
    log.marked.push_back(recno);
    seen[key].push_back(recno);
    batches.rowDone();
  }
  batches.finish();
}

// What the companies of the folder own of what an import gives each new
// company: its reserved workgroup (by its automatic number), its reserved
// workplace and a contact; read once, at the first company found existing.
struct CompanyParts {
  QHash<QString, QString> workgroup;  // company number -> DEP_NO_AUT of its reserved workgroup
  QSet<QString> workplace, contact;   // company numbers
};

CompanyParts readCompanyParts(Table& workgroups, Table& workplaces, Table& people) {
  CompanyParts parts;
  const auto reserved = [](Table& t, const directory::PlaceTable& kind, auto&& take) {
    const int number = t.requireField(kind.numberField), company = t.requireField("COMP_NUMB"),
              autoNumber = t.requireField(kind.autoField);
    for (xbase::Scanner s(t); s.next();) {
      const xbase::RowView r = s.view();
      if (!r.deleted() && directory::isReservedPlace(r.text(number)))
        take(r.text(company).trimmed(), r.text(autoNumber).trimmed());
    }
  };
  reserved(workgroups, directory::kWorkgroupTable,
           [&](const QString& c, const QString& a) { parts.workgroup.insert(c, a); });
  reserved(workplaces, directory::kWorkplaceTable,
           [&](const QString& c, const QString&) { parts.workplace.insert(c); });
  const int company = people.requireField("COMP_NUMB");
  for (xbase::Scanner s(people); s.next();)
    if (!s.view().deleted()) parts.contact.insert(s.view().text(company).trimmed());
  return parts;
}

void importCompanies(const QString& folder, const std::vector<ImportRow>& rows, const ImportStamp& stamp,
                     ImportLog& log) {
  auto t = directory::openShared(folder, "comp_cli");
  auto seen = existing(*t, {"CUST_NAME", "ADRESS"});
  const Kind k = Kind::Companies;
  auto workgroups = directory::openShared(folder, directory::kWorkgroupTable.table);
  auto workplaces = directory::openShared(folder, directory::kWorkplaceTable.table);
  auto c = directory::openShared(folder, "clients");
  RowBatches batches({{"comp_cli", t.get()},
                      {directory::kWorkgroupTable.table, workgroups.get()},
                      {directory::kWorkplaceTable.table, workplaces.get()},
                      {"clients", c.get()}},
                     log);
  std::optional<CompanyParts> parts;

  // The company's reserved workgroup and workplace, each under its automatic
  // number, and its contact, those of them it lacks; returns what it got.
  auto addParts = [&](const ImportRow& in, const QString& number, const QString& name, bool group, bool place,
                      bool contact, QString depAuto) {
    QStringList added;
    for (const directory::PlaceTable* kind : {&directory::kWorkgroupTable, &directory::kWorkplaceTable}) {
      const bool isGroup = kind == &directory::kWorkgroupTable;
      if (!(isGroup ? group : place)) continue;
      Table* p = isGroup ? workgroups.get() : workplaces.get();
      xbase::Row r(*p);
      r.setText(p->requireField(kind->numberField), QLatin1String(schema::kOtherNumber));
      r.setText(p->requireField(kind->nameField), QLatin1String(schema::kOtherName));
      r.setText(p->requireField("COMPAGNY"), name);
      r.setText(p->requireField("COMP_NUMB"), number);
      const QString autoNumber = QString::fromStdString(directory::appendPlace(*p, *kind, r));
      log.created.push_back({kind->table, kind->autoField, autoNumber});
      if (isGroup) {
        depAuto = autoNumber;
        if (parts) parts->workgroup.insert(number, autoNumber);
      } else if (parts) {
        parts->workplace.insert(number);
      }
      added << (isGroup ? QStringLiteral("workgroup") : QStringLiteral("workplace"));
    }
    if (!contact) return added;
    xbase::Row person(*c);
    auto put = [&](const char* f, const QString& v) { person.setText(c->requireField(f), v); };
    const QString undefined = QString::fromUtf8(kUndefinedName);
    put("EMAIL", in.value(k, "EMAIL"));
    put("F_NAME", in.value(k, "F_NAME").isEmpty() ? undefined : in.value(k, "F_NAME"));
    put("L_NAME", in.value(k, "L_NAME").isEmpty() ? undefined : in.value(k, "L_NAME"));
    put("COMP_NUMB", number);
    put("COMPAGNY", name);
    if (const QStringList lines = writtenLines(in, {"L_NAME", "F_NAME"}); !lines.isEmpty())
      person.setMemo(c->requireField("NOTE_G"), platform::memoWithLines({}, lines));
    for (const char* f :
         {"ADRESS", "CITY", "ETAT", "COUNTRY", "CP", "PHONE_FAX", "PHONE_EXT", "PHONE_CEL", "PHONE_HOME"})
      put(f, in.value(k, f));
    put("PHONE_OFFI", in.value(k, "PHONE_OFF"));
    for (const char* f : {"DEPART_NUM", "OFFICE_NUM"}) put(f, QLatin1String(schema::kOtherNumber));
    for (const char* f : {"DEPARTEMEN", "OFFICE_NAM"}) put(f, QLatin1String(schema::kOtherName));
    for (const char* f : {"DEP_COMP", "OFFICE_COM"}) put(f, name);
    for (const char* f : {"DEP_CONO", "OFFIC_CONO"}) put(f, number);
    put("DEP_AUTO", depAuto);
    put("LOG_NAME", stamp.user);
    put("LOG_COMPUT", stamp.computer);
    person.setDateTime(c->requireField("LOG_DATE"), stamp.now);
    const auto made = appendKeyed(
        *c, person, [&](xbase::Row& r) { return directory::appendPerson(*c, r); }, "NUMB");
    log.created.push_back({"clients", "CLIENT_NUM", made.first});
    if (parts) parts->contact.insert(number);
    added << QStringLiteral("contact");
    return added;
  };

  for (const ImportRow& in : rows) {
    const QString name = in.value(k, "CUST_NAME"), adress = in.value(k, "ADRESS");
    const QByteArray key = matchKey({name, adress});
    if (!admit(in, log)) continue;
    if (const std::uint32_t found = findExisting(*t, seen, key, "NOTE", in, {"CUST_NAME", "ADRESS"})) {
      log.marked.push_back(found);
      log.duplicates.push_back(found);
      // An import cut between its tables' commits left the company without
      // some of its parts: this one completes it.
      if (!parts) parts = readCompanyParts(*workgroups, *workplaces, *c);
      xbase::Row existingRow(*t);
      t->readRecord(found, existingRow);
      const QString number = existingRow.text(t->requireField("CUST_NUM")).trimmed();
      const QString depAuto = parts->workgroup.value(number);
      const bool group = !parts->workgroup.contains(number), place = !parts->workplace.contains(number),
                 contact = !parts->contact.contains(number);
      if (number.isEmpty() || !(group || place || contact)) continue;
      const QString foundName = existingRow.text(t->requireField("CUST_NAME")).trimmed();
      batches.beforeAdding();
      const QStringList added = addParts(in, number, foundName, group, place, contact, depAuto);
      log.completed.push_back(QString::fromLatin1(kCompanyCompletedMessage)
                                  .arg(foundName, number, added.join(QStringLiteral(", "))));
      batches.rowDone();
      continue;
    }
    if (name.isEmpty() || adress.isEmpty()) {
      log.refusals.push_back(QString::fromUtf8(kNoAddressMessage).replace(QLatin1String("%s"), name));
      continue;
    }
    batches.beforeAdding();
    warnNotWhole(in, k, log);
    xbase::Row row(*t);
    for (const char* f : setFields(k))
      if (f && std::string_view(f) != "CUST_NUM") set(*t, row, f, in.value(k, f));
    if (const QStringList lines = writtenLines(in); !lines.isEmpty())
      row.setMemo(t->requireField("NOTE"), platform::memoWithLines({}, lines));
    row.setDate(t->requireField("TIME"), stamp.now.date());
    set(*t, row, "LOGIN_NAME", stamp.user);
    set(*t, row, "LOGIN_COMP", stamp.computer);
    row.setDateTime(t->requireField("LOGIN_DATE"), stamp.now);
    // Numbered from the highest CUST_NUM: NO_COMPAGN is a copy of it.
    auto source = xbase::TagKeySource::over(*t, "CUST_NUM", "CUST_NUM");
    const auto [number, recno] = appendKeyed(
        *t, row,
        [&](xbase::Row& r) { return xbase::KeyAllocator(*t, "CUST_NUM", source.get()).appendNext(r); },
        "NO_COMPAGN");
    log.created.push_back({"comp_cli", "CUST_NUM", number});
    log.marked.push_back(recno);
    seen[key].push_back(recno);
    addParts(in, number, name, true, true, true, {});
    batches.rowDone();
  }
  batches.finish();
}

void importSuppliers(const QString& folder, const std::vector<ImportRow>& rows, const ImportStamp& stamp,
                     ImportLog& log) {
  auto t = directory::openShared(folder, "supplier");
  auto seen = existing(*t, {"SUPPL_NAME", "ADRESS"});
  const Kind k = Kind::Suppliers;
  RowBatches batches({{"supplier", t.get()}}, log);
  for (const ImportRow& in : rows) {
    const QString name = in.value(k, "SUPPL_NAME");
    const QByteArray key = matchKey({name, in.value(k, "ADRESS")});
    if (!admit(in, log)) continue;
    if (const std::uint32_t found = findExisting(*t, seen, key, "NOTE", in, {"SUPPL_NAME", "ADRESS"})) {
      log.marked.push_back(found);
      log.duplicates.push_back(found);
      continue;
    }
    if (name.isEmpty()) continue;
    batches.beforeAdding();
    warnNotWhole(in, k, log);
    xbase::Row row(*t);
    if (const QStringList lines = writtenLines(in); !lines.isEmpty())
      row.setMemo(t->requireField("NOTE"), platform::memoWithLines({}, lines));
    for (const char* f : setFields(k))
      if (f && std::string_view(f) != "SUP_NUM") set(*t, row, f, in.value(k, f));
    set(*t, row, "LOG_NAME", stamp.user);
    set(*t, row, "LOG_CREATE", stamp.computer);
    row.setDateTime(t->requireField("LOG_DATE"), stamp.now);
    auto source = xbase::TagKeySource::over(*t, "SUP_NUM", "SUP_NUM");
    const auto [number, recno] = appendKeyed(
        *t, row,
        [&](xbase::Row& r) {
          return xbase::KeyAllocator(*t, "SUP_NUM", source.get(), directory::kSupplierNumberDigits)
              .appendNext(r);
        },
        "SUP_NUMB");
    log.created.push_back({"supplier", "SUP_NUM", number});
    log.marked.push_back(recno);
    seen[key].push_back(recno);
    batches.rowDone();
  }
  batches.finish();
}

}  // namespace

schema::RuleResult<CompanyChoice> readCompany(const QString& folder, const QString& custNum) {
  return schema::attempt([&] {
    auto t = directory::openShared(folder, "comp_cli");
    const int num = t->requireField("CUST_NUM");
    for (xbase::Scanner s(*t); s.next();) {
      const xbase::RowView r = s.view();
      if (r.deleted() || r.text(num) != custNum.trimmed()) continue;
      auto f = [&](const char* name) { return r.text(t->requireField(name)); };
      return CompanyChoice{f("CUST_NUM"), f("CUST_NAME"), f("ADRESS"),    f("CITY"),     f("ETAT"),
                           f("COUNTRY"),  f("CP"),        f("PHONE_OFF"), f("PHONE_FAX")};
    }
    throw xbase::Error(xbase::ErrorCode::Invalid, "The company " + custNum.toStdString() + " is gone.");
  });
}

schema::Outcome importRows(const QString& folder, Kind kind, const std::vector<ImportRow>& ticked,
                           const CompanyChoice* company, const ImportStamp& stamp, ImportLog& log) {
  return schema::attempt([&] {
    // Blank rows between the filled ones (a sheet laid out with gaps, or
    // "Select all" over a sheet's end) are no company without an address.
    std::vector<ImportRow> rows;
    rows.reserve(ticked.size());
    std::copy_if(ticked.begin(), ticked.end(), std::back_inserter(rows),
                 [](const ImportRow& r) { return !r.blank(); });
    switch (kind) {
      case Kind::Clients:
        if (!company) throw xbase::Error(xbase::ErrorCode::Invalid, "No company was chosen for the clients.");
        importClients(folder, rows, *company, stamp, log);
        break;
      case Kind::Companies:
        importCompanies(folder, rows, stamp, log);
        break;
      case Kind::Suppliers:
        importSuppliers(folder, rows, stamp, log);
        break;
    }
  });
}

schema::RuleResult<int> cancelImport(const QString& folder, ImportLog& log) {
  return schema::attempt([&] {
    // One pass per table over the keys it lost.
    std::map<std::pair<std::string, std::string>, QSet<QString>> keys;
    for (const CreatedRow& c : log.created) keys[{c.table, c.keyField}].insert(c.key);
    int deleted = 0;
    for (const auto& [where, wanted] : keys) {
      auto t = directory::openShared(folder, where.first.c_str());
      const int field = t->requireField(where.second);
      std::vector<std::uint32_t> doomed;
      for (xbase::Scanner s(*t); s.next();) {
        const xbase::RowView r = s.view();
        if (!r.deleted() && wanted.contains(r.text(field).trimmed())) doomed.push_back(s.recno());
      }
      for (std::uint32_t recno : doomed) {
        t->setDeleted(recno, true);
        ++deleted;
      }
      const auto& place = where;  // clang 14 cannot capture a structured binding
      std::erase_if(log.created, [&place](const CreatedRow& c) {
        return c.table == place.first && c.keyField == place.second;
      });
    }
    log.marked.clear();
    log.duplicates.clear();
    return deleted;
  });
}

}  // namespace velm::exchange
