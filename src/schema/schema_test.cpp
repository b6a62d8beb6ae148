/*
 * Checks the schema catalogue against three outside references: the list of tables of a data
 * folder, a benchmark listing of the request row, and the rules linking the templates to their
 * per-service copies. The first test also parses every tag's key and filter with fieldRefs and
 * requires each identifier it finds to be a field of that table. The last test compares each
 * kind's save and close tag sets with the template's tags and with a table built by serviceTable.
 */
#include "schema/schema.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>
#include <cctype>
#include <set>

#include "schema/stru.h"
#include "testing/testutil.h"

namespace velm::schema {
namespace {

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Field names an expression refers to: identifiers not followed by '('.
std::vector<std::string> fieldRefs(const std::string& expr) {
  // Scans left to right. "UPPER(NAME)+DTOS(X)" gives NAME and X, because UPPER and DTOS are
  // followed by '('.
  std::vector<std::string> out;
  for (std::size_t i = 0; i < expr.size();) {
    if (std::isalpha(static_cast<unsigned char>(expr[i])) || expr[i] == '_') {
      std::size_t j = i;
      while (j < expr.size() && (std::isalnum(static_cast<unsigned char>(expr[j])) || expr[j] == '_')) ++j;
      // An identifier that ends the expression has no '(' after it, so it counts as a field.
      if (j >= expr.size() || expr[j] != '(') out.push_back(expr.substr(i, j - i));
      i = j;
    } else if (expr[i] == '"' || expr[i] == '\'') {
      // Jumps past the closing quote of the same kind, so words inside a literal are not taken as
      // fields.
      i = expr.find(expr[i], i + 1) + 1;
    } else {
      ++i;
    }
  }
  return out;
}

TEST(Schema, EveryTableOfTheDataFolderIsDefinedAndSound) {
  for (const char* name : {"clients",  "comp_cli", "location", "departe", "services", "statusem",  "supplier",
                           "Request",  "schedule", "RESOLVE",  "reqtmp",  "email",    "emailconf", "formreq",
                           "formserv", "typeask",  "Export",   "Import",  "Inter",    "enregist"}) {
    SCOPED_TRACE(name);
    // Names are looked up upper-cased while the list keeps the mixed case of the data folder. This
    // also exercises the case-insensitive lookup.
    const TableDef* t = findTable(upper(name));
    ASSERT_NE(t, nullptr);
    EXPECT_NO_THROW(validateTable(*t));
    // Key and filter are joined with a space so that one scan covers both, and two identifiers
    // never run together.
    for (const auto& tag : t->tags)
      for (const auto& ref : fieldRefs(tag.key + " " + tag.forExpr))
        EXPECT_NE(t->field(ref), nullptr) << "tag " << tag.name << " names " << ref;
  }
  EXPECT_EQ(tables().size(), 21u);
  // Per-service tables, such as "A01REQ" that serviceTable would build for code A01, are not part
  // of the fixed catalogue.
  EXPECT_EQ(findTable("A01REQ"), nullptr);
}

// The request row as another engineer read it for the benchmarks: the same
// names, order and widths; the file writes our F fields as N, and N and F are
// stored alike.
TEST(Schema, RequestRowMatchesTheBenchmarkShape) {
  ASSERT_TRUE(velm::testing::fixturesPresent());
  QFile f(velm::testing::fixturesDir() + "/bench/request-fields.txt");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << f.fileName().toStdString();
  const TableDef& req = *findTable("Request");
  std::size_t i = 0;
  QTextStream in(&f);
  while (!in.atEnd()) {
    QStringList p = in.readLine().split(' ', Qt::SkipEmptyParts);
    // Lines that do not split into exactly four words are skipped.
    if (p.size() != 4) continue;
    ASSERT_LT(i, req.fields.size());
    const FieldDef& ours = req.fields[i++];
    SCOPED_TRACE(ours.name);
    EXPECT_EQ(ours.name, p[0].toStdString());
    char theirs = p[1].toLatin1().at(0);
    EXPECT_EQ(ours.type == 'F' ? 'N' : ours.type, theirs);
    EXPECT_EQ(ours.width, p[2].toInt());
    EXPECT_EQ(ours.decimals, p[3].toInt());
  }
  EXPECT_EQ(i, 63u);
  EXPECT_EQ(req.fields.size(), 63u);
  // With the deletion flag counted, the 63 field widths add up to 1014 bytes.
  EXPECT_EQ(req.recordLength(), 1015);
}

TEST(Schema, TemplatesAndTheirPerServiceCopies) {
  const TableDef& req = *findTable("Request");
  const TableDef& sch = *findTable("schedule");
  const TableDef& res = *findTable("RESOLVE");
  EXPECT_EQ(findTable("reqtmp")->fields, req.fields);
  ASSERT_EQ(res.fields.size(), 58u);
  for (const char* gone : {"PROJ_NO", "RESOLUTION", "TIME_REQ", "NO_FORM", "LOC_AUTO"})
    EXPECT_EQ(res.field(gone), nullptr) << gone;
  // RESOLVE keeps only Request's fields, each with an identical definition.
  for (const auto& f : res.fields) EXPECT_EQ(*req.field(f.name), f);
  for (const char* gone : {"DATEREQTIM", "SCHEDULE", "SCHEDU_NO", "RESOLUTION", "TIME_REQ", "NO_FORM"})
    EXPECT_EQ(sch.field(gone), nullptr) << gone;
  EXPECT_EQ(sch.field("SEE_REQ")->type, 'I');
  EXPECT_EQ(sch.field("SH_D_COMP")->type, 'D');
  EXPECT_EQ(*sch.field("OBJET"), *req.field("OBJET"));

  struct Case {
    ServiceTable kind;
    std::size_t save, close;
  };
  // Expected counts of tags on the save path and on the close path, per kind.
  for (Case c : {Case{ServiceTable::Requests, 6, 8}, Case{ServiceTable::Schedules, 6, 8},
                 Case{ServiceTable::Models, 5, 6}}) {
    auto saved = serviceTags(c.kind, TagSet::SavePath);
    auto closed = serviceTags(c.kind, TagSet::ClosePath);
    EXPECT_EQ(saved.size(), c.save);
    EXPECT_EQ(closed.size(), c.close);
    // Every close-path tag is descending, not unique and has no filter.
    for (const auto& t : closed) EXPECT_TRUE(t.descending && !t.unique && t.forExpr.empty()) << t.name;
    EXPECT_EQ(findTable(templateName(c.kind))->tags, closed);
    TableDef own = serviceTable("A01", c.kind, TagSet::SavePath);
    EXPECT_EQ(own.name, "A01" + std::string(suffix(c.kind)));
    EXPECT_EQ(own.fields, findTable(templateName(c.kind))->fields);
    EXPECT_EQ(own.tags, saved);
    // The save set opens with NO_DESC.
    EXPECT_EQ(own.tags.front().name, "NO_DESC");
  }
}

}  // namespace
}  // namespace velm::schema
