/*
 * Applies the rules for customer companies to a dataset on comp_cli and to the sibling tables of
 * the data folder. saveNewCompany stamps the insert buffer and appends it under the next CUST_NUM
 * taken through the CUST_NUM tag. It then puts the dataset on the posted row in edit state and
 * calls addReservedRows for the reserved workplace and workgroup. decideSave and decideClose turn
 * the card's mode, modified flag and empty mandatory fields into a step and its text, touching no
 * table. deleteCompany checks every refusal before writing anything, lists the rows by record
 * number, marks them deleted and removes the company last.
 */
#include "directory/Companies.h"

#include <QSet>

#include "directory/Places.h"
#include "schema/seed.h"
#include "xbase/tag_ordering.h"

namespace velm::directory {

namespace {

// Whether company `custNum` has its reserved row in the table.
bool hasReservedRow(xbase::Table& t, const PlaceTable& kind, const QString& custNum) {
  // Scans the whole table and skips deleted rows; any live row carrying the company's number and a
  // reserved place number counts.
  const int comp = t.requireField("COMP_NUMB"), number = t.requireField(kind.numberField);
  for (xbase::Scanner s(t); s.next();) {
    const xbase::RowView row = s.view();
    if (!row.deleted() && row.text(comp) == custNum && isReservedPlace(row.text(number))) return true;
  }
  return false;
}

}  // namespace

bool isReservedCompany(const QString& custNum) { return custNum == QLatin1String(schema::kOtherCompany); }

// Writes only into the dataset's current buffer; nothing reaches the file until the caller posts.
void stampCompany(xbase::Dataset& companies, const SaveStamp& stamp) {
  companies.setDateTime("LOGIN_DATE", stamp.when);
  companies.setText("LOGIN_COMP", stamp.computer);
  companies.setText("LOGIN_NAME", stamp.user);
}

schema::RuleResult<schema::RowChanges> saveCompany(xbase::Dataset& companies, schema::StoredRow& opened,
                                                   const SaveStamp& stamp) {
  // Stamp and post run inside the callback, so they happen only when schema::saveEdited calls it;
  // its result is passed through unchanged.
  return schema::saveEdited(companies, opened, [&] {
    stampCompany(companies, stamp);
    companies.post();
  });
}

schema::RuleResult<QString> saveNewCompany(xbase::Dataset& companies, const QString& folder,
                                           const SaveStamp& stamp) {
  const auto number = schema::attempt([&] {
    stampCompany(companies, stamp);
    // The allocator appends a copy of the stamped insert buffer under the new number, and
    // appendNext returns that number (00000016 in the seeded folder).
    xbase::Row row = companies.current();
    xbase::Table& t = companies.table();
    auto source = xbase::TagKeySource::over(t, "CUST_NUM", "CUST_NUM");
    const QString custNum =
        QString::fromStdString(xbase::KeyAllocator(t, "CUST_NUM", source.get()).appendNext(row));
    // The insert buffer is written: drop it and stand on the row as posted.
    companies.cancel();
    // refresh makes the new record visible before locate looks for it; edit then leaves the card
    // as it would be for any existing company.
    companies.refresh();
    companies.locate({"CUST_NUM"}, {custNum});
    companies.edit();
    return custNum;
  });
  // A failure inside attempt, such as a locked append, comes before cancel ran, so the insert
  // buffer keeps its typed values for another try.
  if (!number) return number;
  const schema::Outcome reserved = addReservedRows(folder, number.value(), companies.text("CUST_NAME"));
  // The company stays posted when this fails; only the fault is returned, and a later
  // addReservedRows adds what is missing.
  if (!reserved) return reserved.fault();
  return number;
}

schema::Outcome addReservedRows(const QString& folder, const QString& custNum, const QString& custName) {
  return schema::attempt([&] {
    // Each table is handled on its own: if workgroups fail, the workplace row stays, and a retry
    // skips it through hasReservedRow.
    for (const PlaceTable* kind : {&kWorkplaceTable, &kWorkgroupTable}) {
      auto t = openShared(folder, kind->table);
      if (hasReservedRow(*t, *kind, custNum)) continue;
      xbase::Row row(*t);
      row.setText(t->requireField(kind->numberField), QLatin1String(schema::kOtherNumber));
      row.setText(t->requireField(kind->nameField), QLatin1String(schema::kOtherName));
      row.setText(t->requireField("COMPAGNY"), custName);
      row.setText(t->requireField("COMP_NUMB"), custNum);
      appendPlace(*t, *kind, row);
    }
  });
}

}  // namespace velm::directory

namespace velm::directory {

CardMarks cardMarks(const QString& name, const QString& city) {
  // Whitespace-only values count as empty, so a name of two spaces is marked.
  return {name.trimmed().isEmpty(), city.trimmed().isEmpty()};
}

namespace {
const char* const kMarkedModify = "The fields marked with a red X\r\nmust not be empty!\r\n";
const char* const kMarkedNew =
    "To save this new customer company, the fields\r\nmarked with a red X must not be empty!\r\n\r\n";
}  // namespace

SaveDecision decideSave(CardMode mode, bool modified, CardMarks marks) {
  // Marks are checked before the modified flag, so an empty mandatory field refuses the save even
  // when nothing changed.
  if (marks.any())
    return {SaveStep::Refuse, QString::fromLatin1(mode == CardMode::New ? kMarkedNew : kMarkedModify)};
  if (!modified) return {SaveStep::Nothing, {}};
  return {mode == CardMode::New ? SaveStep::SaveNew : SaveStep::Post, {}};
}

CloseDecision decideClose(CardMode mode, bool modified, CardMarks marks) {
  // An unmodified card always closes without asking, empty fields or not.
  if (!modified) return {CloseStep::Drop, {}};
  if (mode == CardMode::Modify) {
    if (marks.any()) return {CloseStep::Refuse, QString::fromLatin1(kMarkedNew)};
    return {CloseStep::AskSaveOrDrop,
            QStringLiteral("Would you like to save the modifications\r\nbefore quitting?")};
  }
  if (marks.any())
    return {CloseStep::AskDropOrStay,
            QStringLiteral(
                "The fields marked with a red X\r\n\r\nmust not be empty!\r\n\r\nWould you like to quit "
                "without saving this\r\nnew customer company?\r\n")};
  return {CloseStep::AskSaveOrDrop,
          QStringLiteral("Would you like to create this\r\nnew customer company\r\nbefore quitting?")};
}

}  // namespace velm::directory

namespace velm::directory {

namespace {

const char* const kCannotDelete = "This supplier company cannot be deleted!";
const char* const kProvidesService =
    "This company cannot be deleted!\r\n\r\nThis company is part of at least one internal service.\r\nThis "
    "or "
    "these services must be deleted by the system administrator\r\nbefore you can delete this company.\r\n";
const char* const kHasStaff =
    "This company cannot be deleted!\r\nSome of its clients are staff members of a service\r\nor system "
    "administrators:\r\n\r\n%1\r\nBefore deleting this company, the administrator or the directors\r\nof the "
    "concerned services must first exclude them from the service staff.\r\n";

// The live rows of a table whose `field` holds one of `values`.
template <class Match>
std::vector<std::uint32_t> rowsWhere(xbase::Table& t, Match&& match) {
  // Returns record numbers rather than rows, so callers reread each row when they need it; deleted
  // rows never match.
  std::vector<std::uint32_t> out;
  for (xbase::Scanner s(t); s.next();) {
    const xbase::RowView row = s.view();
    if (!row.deleted() && match(row)) out.push_back(s.recno());
  }
  return out;
}

// One table's share of the cascade: the rows found before anything was
// deleted, and whose they must still be when they are deleted.
struct Share {
  std::unique_ptr<xbase::Table> table;
  std::vector<std::uint32_t> rows;
};

}  // namespace

QString deleteQuestion(const QString& custName, const QString& city) {
  return QStringLiteral(
             "By deleting this customer company, all the\r\n\r\nCLIENTS\r\nWORKPLACES\r\nAND "
             "WORKGROUPS\r\n\r\nconcerning "
             "the company (%1) will be deleted!\r\n\r\nWould you still like to proceed?")
      .arg(custName + QStringLiteral(",  ") + city);
}

schema::RuleResult<CompanyDeleteResult> deleteCompany(xbase::Dataset& companies, const QString& folder) {
  if (companies.isEmpty()) return CompanyDeleteResult{};
  const QString custNum = companies.text("CUST_NUM");
  if (isReservedCompany(custNum)) return CompanyDeleteResult{false, QString::fromLatin1(kCannotDelete)};
  // Declared outside the try so the handler can report how far the deletion got.
  std::size_t done = 0, total = 0;
  try {
    // Every sibling table opens with the company table's lock settings.
    const xbase::LockSettings locks = companies.table().lockSettings();
    const auto openShared = [&](const char* table) { return directory::openShared(folder, table, locks); };
    auto services = openShared("services");
    const int supplier = services->requireField("SUPPLI_NUM");
    // A company named as supplier by any service row is refused before the people are even read.
    if (!rowsWhere(*services, [&](const xbase::RowView& r) { return r.text(supplier) == custNum; }).empty())
      return CompanyDeleteResult{false, QString::fromLatin1(kProvidesService)};

    const auto inCompany = [&](xbase::Table& t) {
      const int comp = t.requireField("COMP_NUMB");
      return rowsWhere(t, [&](const xbase::RowView& r) { return r.text(comp) == custNum; });
    };
    Share people{openShared("clients"), {}};
    people.rows = inCompany(*people.table);
    QSet<QString> clientNums;
    {
      xbase::Row r(*people.table);
      const int num = people.table->requireField("CLIENT_NUM");
      for (std::uint32_t recno : people.rows) {
        people.table->readRecord(recno, r);
        clientNums.insert(r.text(num));
      }
    }
    auto staff = openShared("statusem");
    const int staffNum = staff->requireField("CLIENT_NUM");
    const auto staffRows =
        rowsWhere(*staff, [&](const xbase::RowView& r) { return clientNums.contains(r.text(staffNum)); });
    // Any staff or administrator row among the company's people refuses the deletion, each listed
    // as "last, first (service)" on its own line.
    if (!staffRows.empty()) {
      QString names;
      xbase::Row r(*staff);
      for (std::uint32_t recno : staffRows) {
        staff->readRecord(recno, r);
        names += QStringLiteral("%1, %2 (%3)\r\n")
                     .arg(r.text(staff->requireField("L_NAME")), r.text(staff->requireField("F_NAME")),
                          r.text(staff->requireField("SERVICE_NA")));
      }
      return CompanyDeleteResult{false, QString::fromLatin1(kHasStaff).arg(names)};
    }

    std::vector<Share> shares;
    shares.push_back(std::move(people));
    for (const PlaceTable* kind : {&kWorkplaceTable, &kWorkgroupTable}) {
      Share s{openShared(kind->table), {}};
      s.rows = inCompany(*s.table);
      shares.push_back(std::move(s));
    }
    for (const Share& s : shares) total += s.rows.size();
    // Two people, two workplaces and two workgroups give total 7; if the second workgroup row is
    // locked, setDeleted throws before counting it and done stays at 5.
    ++total;  // the company itself
    for (Share& s : shares) {
      const int comp = s.table->requireField("COMP_NUMB");
      xbase::Row r(*s.table);
      for (std::uint32_t recno : s.rows) {
        // Moved to another company meanwhile: no longer ours to delete.
        s.table->readRecord(recno, r);
        // Each row is reread first and skipped when it is already deleted or now carries another
        // company's number; done counts skipped rows too.
        if (!r.deleted() && r.text(comp) == custNum) s.table->setDeleted(recno, true);
        ++done;
      }
    }
    // The company goes last, so an interrupted run leaves it in place, and a second call lists
    // only the rows still live.
    companies.remove();
    return CompanyDeleteResult{true, {}};
  } catch (...) {
    schema::Fault f = schema::currentFault();
    // The progress note is added only when at least one row was handled; an earlier failure
    // returns the fault as it was.
    if (done > 0)
      f.text +=
          QStringLiteral(
              "\r\n\r\nThe deletion of the company stopped after %1 of its %2 rows.\r\nThe company and its "
              "remaining rows are still there: delete the company again to finish.")
              .arg(done)
              .arg(total);
    return f;
  }
}

}  // namespace velm::directory
