/*
 * Opens a service's model or request table and runs the bank's rules on it: a keyword search, the
 * grid's look for each option and role, deleting a model, and copying a request into a new model.
 * Each public rule runs its body inside schema::attempt, so an engine error or a thrown
 * runtime_error comes back as a failed result instead of escaping. The search takes one of two
 * paths that give the same hits: walkBank steps the dataset in its index order, while scanBank
 * reads raw blocks and sorts its hits into that order. A new model is begun by startModel, left
 * unposted, and ended by finishNewModel, and saveModel can post it in between.
 */
#include "requests/ModelBank.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/cp1252.h"
#include "platform/vlmfonctions.h"
#include "schema/datafolder.h"
#include "xbase/block_scan.h"
#include "xbase/cdx_index.h"
#include "xbase/expr.h"
#include "xbase/field.h"

namespace velm::requests {

// Closing first lets the same dataset be reopened on another service or the other table. The name
// is the trimmed code plus "RES" for models or "REQ" for requests, so " A01 " with Models opens
// "A01RES".
void openServiceTable(xbase::Dataset& table, const QString& folder, const QString& codeService,
                      BankTable which, const xbase::OpenOptions& options) {
  table.close();
  table.setDatabasePath(folder);
  table.setOpenOptions(options);
  table.setTableName(codeService.trimmed() +
                     (which == BankTable::Models ? QStringLiteral("RES") : QStringLiteral("REQ")));
  table.open();
  // The tag is chosen only once the table is open; later first/next calls then follow NO_DESC, the
  // order walkBank relies on.
  table.setIndexTag(QStringLiteral("NO_DESC"));
}

schema::Outcome openBankTable(xbase::Dataset& table, const QString& folder, const QString& codeService,
                              BankTable which, const xbase::OpenOptions& options) {
  // Unlike openServiceTable, failures here are caught and returned as the Outcome, and a dataset
  // that opens is left on its first row.
  return schema::attempt([&] {
    openServiceTable(table, folder, codeService, which, options);
    table.first();
  });
}

// ---------------------------------------------------------------- search

bool keywordsMissing(const QString& keywords) { return keywords.isEmpty(); }

namespace {

// The walk of the dataset in its order, a record at a time.
BankSearch walkBank(xbase::Dataset& table, const QByteArray& words) {
  BankSearch out;
  for (table.first(); !table.eof(); table.next()) {
    // The count is checked before the row is read, so the flag is raised only when a 26th row
    // exists, whether or not it would match. With exactly 25 rows that all match, the loop ends on
    // eof with limitReached false.
    if (static_cast<int>(out.hits.size()) == kMaxHits) {
      out.limitReached = true;
      break;
    }
    // OBJET goes back into code-page bytes and is upper-cased there, the same form searchBank gave
    // the keywords.
    const QString objet = table.text("OBJET");
    if (platform::MotsTrouves(words, cp1252::upper(cp1252::fromUnicode(objet))))
      out.hits.push_back({table.text("NO1"), objet});
  }
  return out;
}

// The same search over the table read in large blocks in physical order,
// the hits then put in the order of NO_DESC: on a share a few calls per
// megabyte instead of a few per row. The walk's "row after the 25th hit" is
// any row after it in that order.
BankSearch scanBank(xbase::Table& t, const xbase::IndexTag& order, const QByteArray& words) {
  struct Place {
    std::string key;
    std::uint32_t recno;
  };
  // A descending tag reverses both comparisons, so among equal keys the higher record number is
  // placed first.
  const bool descending = order.info().descending;
  // True when a comes before b in the tag's walk.
  const auto before = [descending](const Place& a, const Place& b) {
    const int c = a.key.compare(b.key);
    if (c != 0) return descending ? c > 0 : c < 0;
    return descending ? a.recno > b.recno : a.recno < b.recno;
  };
  struct Hit {
    Place at;
    QByteArray objet;
    std::string no1;
  };
  std::vector<Hit> hits;
  std::optional<Place> lastRow;  // the walk's last row
  const int no1 = t.requireField("NO1"), objet = t.requireField("OBJET");
  std::string key(static_cast<std::size_t>(order.keyLen()), '\0');
  for (xbase::BlockScan scan(t); scan.next();) {
    // A first byte of '*' marks a deleted dBase record; it is skipped, as the walk would not show
    // it.
    if (scan.record()[0] == '*') continue;
    const xbase::RowView row = scan.view();
    // A row the tag yields no key for gets no place in the order: it is neither matched nor
    // counted as the last row.
    if (!order.keyOf(row, reinterpret_cast<std::uint8_t*>(key.data()))) continue;
    Place at{key, scan.recno()};
    // The raw OBJET bytes, with trailing blanks cut, are matched without a Unicode round trip;
    // only the kept hits are converted at the end.
    const std::string_view subject = xbase::field::rtrim(row.raw(objet));
    if (platform::MotsTrouves(words, cp1252::upper(QByteArrayView(subject.data(), qsizetype(subject.size())))))
      hits.push_back({at, QByteArray(subject.data(), qsizetype(subject.size())),
                      std::string(xbase::field::rtrim(row.raw(no1)))});
    // lastRow follows every live row, hit or not, so it ends as the row the walk reaches last.
    if (!lastRow || before(*lastRow, at)) lastRow = std::move(at);
  }
  // Every hit is kept while scanning, because physical order says nothing about which 25 come
  // first. partial_sort then orders only those: 40 hits give the 25 earliest in walk order,
  // sorted, with the rest left unordered.
  const auto kept = std::min<std::size_t>(hits.size(), kMaxHits);
  std::partial_sort(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(kept), hits.end(),
                    [&](const Hit& a, const Hit& b) { return before(a.at, b.at); });
  BankSearch out;
  for (std::size_t i = 0; i < kept; ++i)
    out.hits.push_back({cp1252::toUnicode(std::string_view(hits[i].no1)), cp1252::toUnicode(hits[i].objet)});
  // If the 25th hit is not the walk's last row, some row follows it, as in walkBank. With fewer
  // than 25 hits the first test fails, so neither hits[kept - 1] nor lastRow is read, and an empty
  // table is handled.
  out.limitReached = kept == kMaxHits && (hits[kept - 1].at.recno != lastRow->recno);
  return out;
}

}  // namespace

schema::RuleResult<BankSearch> searchBank(xbase::Dataset& table, const QString& keywords) {
  return schema::attempt([&] {
    // A closed dataset becomes a failed result through attempt rather than a crash.
    if (!table.isOpen()) throw std::runtime_error("the bank's table is not open");
    const QByteArray words = cp1252::upper(cp1252::fromUnicode(keywords));
    xbase::StructuralIndex* index = xbase::StructuralIndex::of(table.table());
    // With no structural index, no NO_DESC tag, or a tag with a FOR expression, the dataset is
    // walked as well; the block scan is used only with an unfiltered NO_DESC tag that has no FOR
    // expression.
    const xbase::IndexTag* order = index ? index->tag("NO_DESC") : nullptr;
    // A dataset narrowed by a filter is walked as it shows.
    if (!order || table.hasFilter() || !order->info().forExpr.empty()) return walkBank(table, words);
    return scanBank(table.table(), *order, words);
  });
}

// ---------------------------------------------------------------- the options

OptionLook optionLook(BankOption option, QChar role) {
  const bool deleter = canDeleteModel(role);
  switch (option) {
    case BankOption::AllModels:
      return {"Object of work orders model solutions in reference", "List of requests model solution", false,
              false, deleter};
    case BankOption::FindModels:
      return {"Object of work orders model solutions in reference", "List of found requests model solution",
              false, false, deleter};
    // FindRequests, like any value outside the switch, takes the shared return below: read-only,
    // silver, and no delete button whatever the role.
    case BankOption::FindRequests:
      break;
  }
  return {"Object of the previous work order", "List of previously found requests", true, true, false};
}

// ---------------------------------------------------------------- deletion

bool canDeleteModel(QChar role) { return role == u'D' || role == u'E' || role == u'A'; }

namespace {

bool locateNumber(xbase::Dataset& table, const QString& no1) {
  // A closed table or a blank number gives false without a search, so callers treat both like a
  // number not found.
  if (!table.isOpen() || no1.trimmed().isEmpty()) return false;
  xbase::LocateOptions options;
  options.caseInsensitive = true;
  // Case is ignored. After a true result, callers act on the current row.
  return table.locate({"NO1"}, {no1}, options);
}

}  // namespace

schema::RuleResult<bool> deleteModel(xbase::Dataset& models, xbase::Dataset& requests, const QString& no1) {
  return schema::attempt([&] {
    // With no such model, neither table is touched and the result is false.
    if (!locateNumber(models, no1)) return false;
    // The model is removed first; its request is unmarked only if it can still be found.
    models.remove();
    // A model whose request is gone is deleted without touching any request.
    if (locateNumber(requests, no1)) {
      requests.edit();
      requests.setLogical("RESOLUTION", false);
      requests.post();
    }
    return true;
  });
}

// An index outside the vector leaves it unchanged. With six rows and index 1, row 1 is erased,
// rows 2 to 5 move up, and an empty hit is appended, so the size stays six.
void removeHitRow(std::vector<BankHit>& rows, int index) {
  if (index < 0 || index >= static_cast<int>(rows.size())) return;
  rows.erase(rows.begin() + index);
  rows.push_back({});
}

// ---------------------------------------------------------------- a new model

namespace {

// What a model takes of its request; the detail's two texts come apart, and
// the marks of planning, forms and the Internet stay empty.
constexpr const char* kCopiedFields[] = {
    "NO1",        "CLIENT_NUM", "L_NAME",     "F_NAME",     "SUPLI_NAME", "SUPPLI_NUM", "OBJET",
    "OTHE_LNAME", "OTHE_FNAME", "DATEREQTIM", "DATEREQ",    "PRIORITY",   "WORK_TYPE",  "ASS_LF_NUM",
    "ASSIGN_L_N", "ASSIGN_F_N", "DATE_ASSIG", "TIME_TRAVE", "TIME_TRA_M", "DATE_EXEC",  "TIME_DO",
    "TIME_DO_M",  "TIME_TOTAL", "TIME_TOTMI", "CHARGE",     "TR_NO_SERV", "TR_NUM_REQ", "TR_NAM_SER",
    "TR_COM_SER", "TR_PROVSNA", "TR_PROVNUR", "TR_PROCOMP", "COMPAGNY",   "NO_COMPAGN", "SERVICE",
    "SERVICE_NU", "COMP_SERV",  "CODE_SERV",  "DEPART_NAM", "DEPART_NUM", "DEP_CONO",   "DEP_COMP",
    "COMP_NOSE",  "LOCATION",   "LOCAT_NUMB", "LOC_COMP",   "LOC_COMPNO", "SEE_REQ"};

// Both memo fields take the bytes as given, on the dataset's current row; each caller puts that
// row in insert or edit first.
void setTexts(xbase::Dataset& row, const QByteArray& description, const QByteArray& action) {
  row.setField("DESCRIPTIO", [&](xbase::Row& r, int i) { r.setMemo(i, description); });
  row.setField("COMMENT", [&](xbase::Row& r, int i) { r.setMemo(i, action); });
}

}  // namespace

schema::RuleResult<NewModel> startModel(const xbase::Dataset& request, xbase::Dataset& models,
                                        const QByteArray& descriptionRtf, const QByteArray& actionRtf) {
  return schema::attempt([&] {
    const xbase::Row& source = request.current();
    const xbase::Table& from = source.table();
    // A request already marked is refused before the bank is searched.
    if (source.logical(from.requireField("RESOLUTION"))) return NewModel::AlreadyInBank;
    // Two stations copying the same request: the second finds the first's model.
    const QString no1 = source.text(from.requireField("NO1"));
    if (locateNumber(models, no1)) return NewModel::AlreadyInBank;
    models.append();
    for (const char* name : kCopiedFields) {
      const int at = from.fieldIndex(name);
      // A listed field is copied only when both tables have it; a missing field is skipped without
      // error.
      if (at < 0 || models.fieldIndex(name) < 0) continue;
      const xbase::Value value = xbase::readField(from, at, source);
      models.setField(name, [&](xbase::Row& row, int i) { schema::putValue(row, i, value); });
    }
    setTexts(models, descriptionRtf, actionRtf);
    // The row stays in insert state, unposted, until finishNewModel posts or cancels it.
    return NewModel::Started;
  });
}

schema::Outcome finishNewModel(xbase::Dataset& models, xbase::Dataset& request, bool save,
                               const QByteArray& descriptionRtf, const QByteArray& actionRtf) {
  return schema::attempt([&] {
    // Edit covers a model that saveModel already posted and reopened; Insert covers one never
    // posted.
    const bool pending =
        models.state() == xbase::DatasetState::Edit || models.state() == xbase::DatasetState::Insert;
    // Yes writes the texts again as they stand now, so changes made after startModel are posted.
    if (pending && save) {
      setTexts(models, descriptionRtf, actionRtf);
      models.post();
    } else if (pending) {
      // No drops only what is pending: a model posted earlier by saveModel stays, and only its
      // changes since then are undone.
      models.cancel();
    }
    // The mark follows the bank, not the answer: it is true whenever a model with the request's
    // number exists after the post or cancel.
    const bool stored = locateNumber(models, request.text("NO1"));
    request.edit();
    request.setLogical("RESOLUTION", stored);
    request.post();
    // The request goes back into edit after its mark is posted, as the detail holds it.
    request.edit();
  });
}

schema::Outcome saveModel(xbase::Dataset& model, const QByteArray& descriptionRtf,
                          const QByteArray& actionRtf) {
  return schema::attempt([&] {
    model.edit();
    setTexts(model, descriptionRtf, actionRtf);
    model.post();
    // Back in edit so the window keeps editing; the row is already stored, so a later cancel keeps
    // it.
    model.edit();
  });
}

}  // namespace velm::requests
