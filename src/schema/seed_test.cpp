/*
 * Checks the rows written into a first-run data folder and the export matching sets against the
 * table definitions. A sample company card with accented names feeds firstRunRows, enregistRow and
 * serviceRow. expectFits looks up every row's table and field with findTable and field, and the
 * tests then pin the row order and chosen key values.
 */
#include "schema/seed.h"

#include <gtest/gtest.h>

#include "schema/schema.h"

namespace velm::schema {
namespace {

CompanyCard card() {
  CompanyCard c;
  c.company = "Ville de Québec";
  c.address = "2 rue des Jardins";
  c.office = "B-12";
  c.city = "Québec";
  c.country = "Canada";
  c.phone = "4185550100";
  c.fax = "4185550199";
  c.firstName = "Hélène";
  c.lastName = "Côté";
  c.title = "Directrice";
  c.email = "hcote@example.org";
  return c;
}

// Every value fits its field: a seed that names a field the table lacks or
// overflows a width would be lost or cut when written.
void expectFits(const std::vector<SeedRow>& rows) {
  for (const auto& r : rows) {
    // ASSERT_NE returns from the whole helper on the first unknown table or field, so later rows
    // go unchecked once one fails.
    const TableDef* t = findTable(r.table);
    ASSERT_NE(t, nullptr) << r.table;
    for (const auto& [name, v] : r.values) {
      const FieldDef* f = t->field(name);
      ASSERT_NE(f, nullptr) << r.table << "." << name;
      // Only character values are checked for type and width; values of other kinds only need
      // their field to exist.
      if (v.type == xbase::Type::Character) {
        EXPECT_EQ(f->type, 'C') << r.table << "." << name;
        EXPECT_LE(int(v.text.size()), f->width) << r.table << "." << name;
      }
    }
  }
}

std::string textOf(const SeedRow& r, const char* field) { return valueOf(r, field).text; }

TEST(Seed, FirstRunRows) {
  // The context carries a user, a station and a fixed Julian day with a millisecond count, so
  // LOGIN_DATE below can be compared exactly.
  SeedContext ctx{"hcote", "POSTE-01", {xbase::julianDay(2025, 1, 6), 36000000}};
  auto rows = firstRunRows(card(), ctx);
  expectFits(rows);
  expectFits({enregistRow(card())});
  // The eight rows come in a fixed table order, and every index used below relies on it.
  ASSERT_EQ(rows.size(), 8u);
  std::vector<std::string> order;
  for (const auto& r : rows) order.push_back(r.table);
  EXPECT_EQ(order, (std::vector<std::string>{"clients", "statusem", "comp_cli", "comp_cli", "location",
                                             "location", "departe", "departe"}));
  EXPECT_EQ(textOf(rows[0], "CLIENT_NUM"), "00000005");
  EXPECT_EQ(textOf(rows[0], "L_NAME"), "C\xF4t\xE9");  // cp1252
  EXPECT_EQ(textOf(rows[0], "OFFICE_NUM"), " 0000X");
  EXPECT_EQ(textOf(rows[0], "PASSWORD"), "");
  EXPECT_EQ(textOf(rows[1], "STATUS"), "A");
  EXPECT_EQ(textOf(rows[1], "SERVICE_NA"), "Admin Velmorant");
  EXPECT_EQ(textOf(rows[2], "CUST_NUM"), "00000001");
  EXPECT_EQ(textOf(rows[3], "CUST_NUM"), "00000015");
  EXPECT_EQ(textOf(rows[3], "CUST_NAME"), " Autre / Other");
  EXPECT_EQ(valueOf(rows[2], "LOGIN_DATE"), xbase::Value::dateTime(ctx.now.julian, ctx.now.millis));
  // Rows 4 and 5 (location) and rows 6 and 7 (departe) each pair up with the two comp_cli numbers,
  // first 00000001 and then 00000015.
  for (int i : {4, 6}) {
    EXPECT_EQ(textOf(rows[i], "COMP_NUMB"), "00000001");
    EXPECT_EQ(textOf(rows[i + 1], "COMP_NUMB"), "00000015");
  }
  EXPECT_EQ(textOf(rows[5], "LOC_NO_AUT"), "0000002");
  EXPECT_EQ(textOf(rows[7], "DEP_NO_AUT"), "0000002");
  EXPECT_EQ(textOf(enregistRow(card()), "VER_DATA"), "DB2");

  // serviceRow is built from rows[2], the first comp_cli row. The test expects its SUPPLI_NUM to
  // repeat that row's CUST_NUM and its office phone to come from the card.
  SeedRow service = serviceRow("A01", "Immeubles", rows[2], true, ctx);
  expectFits({service});
  EXPECT_EQ(textOf(service, "SUPPLI_NUM"), "00000001");
  EXPECT_EQ(textOf(service, "PHONE_OFFI"), "4185550100");
}

TEST(Seed, ExportMatchingSets) {
  auto rows = exportRows();
  expectFits(rows);
  // Six matching sets of 18 rows each are laid out one set after another, so set k starts at
  // rows[k * 18].
  ASSERT_EQ(rows.size(), 6u * 18u);
  EXPECT_EQ(textOf(rows[0], "NO"), "EC");
  EXPECT_EQ(textOf(rows[0], "FIELD_NUM"), "A");
  // ORDRE is the 1-based position written in five digits, so the 18th row of a set reads 00018 and
  // carries the 18th letter, R.
  EXPECT_EQ(textOf(rows[17], "ORDRE"), "00018");
  EXPECT_EQ(textOf(rows[17], "FIELD_NUM"), "R");
  // Companies leave rows 12 and 15 unused: no column, later columns close up.
  const SeedRow* ek = &rows[2 * 18];
  EXPECT_EQ(textOf(ek[0], "NO"), "EK");
  // In set EK the 12th row (index 11) has no letter, so L, which the 12th row of set EC carries,
  // moves to index 12.
  EXPECT_EQ(textOf(ek[11], "FIELD_NUM"), "");
  EXPECT_EQ(textOf(ek[12], "FIELD_NUM"), "L");
  EXPECT_EQ(textOf(rows[18], "NO"), "FC");
  EXPECT_EQ(textOf(rows[19], "EX_FIELD_F"), "Pr\xE9nom");
}

}  // namespace
}  // namespace velm::schema
