/*
 * Builds, as plain data, the rows a new database is seeded with: the enregist row and the
 * first-run rows from the company card, a services row from a provider row, and the import's
 * column-matching rows. valueOf looks fields up in a SeedRow, and serviceRow uses it to copy a
 * provider row that has the shape of comp_cli. Any field the provider lacks becomes an empty
 * character value. Nothing here touches a table; the caller posts the rows in the order they are
 * returned.
 */
#include "schema/seed.h"

#include <cstdio>

#include "platform/cp1252.h"
#include "schema/schema.h"
#include "schema/textvalue.h"

namespace velm::schema {
namespace {

using xbase::Value;

using written::text;

}  // namespace

// Linear search in which the first pair with this exact, case-sensitive name wins. A field the row
// does not carry comes back as an empty character value, never as an error.
xbase::Value valueOf(const SeedRow& row, const std::string& field) {
  for (const auto& [name, v] : row.values)
    if (name == field) return v;
  return Value::character("");
}

// Q_LANGUAGE is numeric, taken from the card's language index, which defaults to 6. VER_DATA
// records the structure version as a plain character value.
SeedRow enregistRow(const CompanyCard& c) {
  return {"enregist",
          {{"COMPAGNY", text(c.company)},
           {"ADRESS", text(c.address)},
           {"OFFICE_NUM", text(c.office)},
           {"CITY", text(c.city)},
           {"ETAT", text(c.state)},
           {"COUNTRY", text(c.country)},
           {"CP", text(c.postalCode)},
           {"PHONE_OFFI", text(c.phone)},
           {"PHONE_EXT", text(c.extension)},
           {"PHONE_FAX", text(c.fax)},
           {"F_NAME", text(c.firstName)},
           {"L_NAME", text(c.lastName)},
           {"FUNCTION", text(c.title)},
           {"EMAIL", text(c.email)},
           {"Q_LANGUAGE", Value::numeric(c.language)},
           {"VER_LOG", text(kProgramVersion)},
           {"VER_DATA", Value::character(std::string(kStructureVersion))}}};
}

std::vector<SeedRow> firstRunRows(const CompanyCard& c, const SeedContext& ctx) {
  std::vector<SeedRow> rows;
  // One timestamp is taken once, so both comp_cli rows carry the same LOGIN_DATE.
  const Value now = Value::dateTime(ctx.now.julian, ctx.now.millis);
  // The card's office is copied, then replaced by the reserved workplace.
  rows.push_back({"clients",
                  {{"CLIENT_NUM", text(kFirstAdministrator)},
                   {"F_NAME", text(c.firstName)},
                   {"L_NAME", text(c.lastName)},
                   {"FUNCTION", text(c.title)},
                   {"COMPAGNY", text(c.company)},
                   {"ADRESS", text(c.address)},
                   {"CITY", text(c.city)},
                   {"CP", text(c.postalCode)},
                   {"PHONE_OFFI", text(c.phone)},
                   {"PHONE_EXT", text(c.extension)},
                   {"PHONE_FAX", text(c.fax)},
                   {"EMAIL", text(c.email)},
                   {"DEPARTEMEN", text(kOtherName)},
                   {"DEPART_NUM", text(kOtherNumber)},
                   {"DEP_COMP", text(c.company)},
                   {"DEP_CONO", text("000001")},  // six digits, as the card has always written it
                   {"OFFICE_COM", text(c.company)},
                   {"OFFIC_CONO", text(kOrganisationCompany)},
                   {"OFFICE_NUM", text(kOtherNumber)},
                   {"OFFICE_NAM", text(kOtherName)},
                   {"COMP_NUMB", text(kOrganisationCompany)}}});
  // The first administrator is written with status "A" and an empty service code.
  rows.push_back({"statusem",
                  {{"CLIENT_NUM", text(kFirstAdministrator)},
                   {"STATUS", text("A")},
                   {"F_NAME", text(c.firstName)},
                   {"L_NAME", text(c.lastName)},
                   {"COMPAGNY", text(c.company)},
                   {"NUMB_COM", text("000001")},
                   {"SERVICE_NA", text("Admin Velmorant")},
                   {"CODE_SERV", text("")}}});
  // Built once and shared by both comp_cli rows.
  const Value user = text(ctx.windowsUser), computer = text(ctx.computerName);
  // The organisation's own company, numbered 00000001. It is the only comp_cli row that takes the
  // card's office.
  rows.push_back({"comp_cli",
                  {{"COMPAGNY", text(c.company)},
                   {"CUST_NAME", text(c.company)},
                   {"CITY", text(c.city)},
                   {"ADRESS", text(c.address)},
                   {"PHONE_EXT", text(c.extension)},
                   {"L_NAME", text(c.lastName)},
                   {"F_NAME", text(c.firstName)},
                   {"DEPARTEMEN", text("")},
                   {"ETAT", text(c.state)},
                   {"COUNTRY", text(c.country)},
                   {"CP", text(c.postalCode)},
                   {"PHONE_FAX", text(c.fax)},
                   {"EMAIL", text(c.email)},
                   {"PHONE_OFF", text(c.phone)},
                   {"FONCTION", text(c.title)},
                   {"OFFICE_NAM", text(c.office)},
                   {"CUST_NUM", text(kOrganisationCompany)},
                   {"NO_COMPAGN", text(kOrganisationCompany)},
                   {"LOGIN_DATE", now},
                   {"LOGIN_COMP", computer},
                   {"LOGIN_NAME", user}}});
  // The reserved other company, 00000015. It carries its reserved name as company, customer and
  // city, and has no address, phone or office.
  rows.push_back({"comp_cli",
                  {{"COMPAGNY", text(kOtherName)},
                   {"CUST_NAME", text(kOtherName)},
                   {"CITY", text(kOtherName)},
                   {"CUST_NUM", text(kOtherCompany)},
                   {"NO_COMPAGN", text(kOtherCompany)},
                   {"LOGIN_DATE", now},
                   {"LOGIN_COMP", computer},
                   {"LOGIN_NAME", user}}});
  // The two tables name their fields differently, so each tuple gives the auto-number, name and
  // number fields. Each table gets workplace 0000001 for the organisation, then 0000002 for the
  // other company. Both rows are named with the reserved " 0000X" and " Autre / Other" values.
  for (auto [table, numField, nameField, numbField] :
       {std::tuple{"location", "LOC_NO_AUT", "LOCATION", "NO_LOC"},
        std::tuple{"departe", "DEP_NO_AUT", "DEPARTEMEN", "DAPART_NUM"}}) {
    rows.push_back({table,
                    {{numField, text("0000001")},
                     {numbField, text(kOtherNumber)},
                     {nameField, text(kOtherName)},
                     {"COMPAGNY", text(c.company)},
                     {"COMP_NUMB", text(kOrganisationCompany)}}});
    rows.push_back({table,
                    {{numField, text("0000002")},
                     {numbField, text(kOtherNumber)},
                     {nameField, text(kOtherName)},
                     {"COMPAGNY", text(kOtherName)},
                     {"COMP_NUMB", text(kOtherCompany)}}});
  }
  // Eight rows in all: clients, statusem, two comp_cli, then two location and two departe.
  return rows;
}

SeedRow serviceRow(const std::string& code, const QString& name, const SeedRow& p, bool billable,
                   const SeedContext& ctx) {
  // The code goes in unconverted as both CODE_SER and NO_STAT. The provider's CUST_NAME fills both
  // COMPAGNY and SUPPLI_NAM, and its PHONE_OFF becomes PHONE_OFFI, because the two tables name
  // these fields differently.
  SeedRow r{"services",
            {{"SERVIC_NAM", text(name)},
             {"CODE_SER", Value::character(code)},
             {"NO_STAT", Value::character(code)},
             {"COMPAGNY", valueOf(p, "CUST_NAME")},
             {"SUPPLI_NAM", valueOf(p, "CUST_NAME")},
             {"SUPPLI_NUM", valueOf(p, "CUST_NUM")},
             {"ADRESSE", valueOf(p, "ADRESS")},
             {"PHONE_OFFI", valueOf(p, "PHONE_OFF")},
             {"FACTURABLE", Value::boolean(billable)},
             {"LOG_CREAT", text(ctx.windowsUser)},
             {"LOG_COMPU", text(ctx.computerName)}}};
  // These fields share the same name in both tables. A row written by firstRunRows has no
  // OFFICE_NUM, PHONE_HOME, PHONE_CEL or PHONE_PAG, so those four come back empty.
  for (const char* f : {"OFFICE_NUM", "OFFICE_NAM", "CITY", "ETAT", "COUNTRY", "CP", "EMAIL", "PHONE_EXT",
                        "PHONE_HOME", "PHONE_FAX", "PHONE_CEL", "PHONE_PAG"})
    r.values.push_back({f, valueOf(p, f)});
  return r;
}

std::vector<SeedRow> exportRows() {
  struct Item {
    const char *en, *fr;  // nullptr: the row is not used by that kind
  };
  // Labels of the 18 rows of each kind, in the order the import reads them.
  static const Item clients[18] = {{"Last name", "Nom"},
                                   {"First name", "Prénom"},
                                   {"Client number", "Numéro du client"},
                                   {"Title", "Fonction"},
                                   {"Company", "Compagnie"},
                                   {"Company number", "Numéro de compagnie"},
                                   {"Address", "Adresse"},
                                   {"Workplace company no.", "No compagnie du lieu"},
                                   {"City", "Ville"},
                                   {"State", "Province"},
                                   {"Country", "Pays"},
                                   {"Zip code", "Code postal"},
                                   {"Tel. office", "Tél. bureau"},
                                   {"Ext.", "Poste"},
                                   {"Fax", "Télécopieur"},
                                   {"Cellular", "Cellulaire"},
                                   {"Tel. home", "Tél. domicile"},
                                   {"Email", "Courriel"}};
  static const Item companies[18] = {{"Company name", "Nom de la compagnie"},
                                     {"Company number", "Numéro de compagnie"},
                                     {"Address", "Adresse"},
                                     {"Office", "Bureau"},
                                     {"City", "Ville"},
                                     {"State", "Province"},
                                     {"Country", "Pays"},
                                     {"Zip code", "Code postal"},
                                     {"Tel. office", "Tél. bureau"},
                                     {"Ext.", "Poste"},
                                     {"Fax", "Télécopieur"},
                                     {nullptr, nullptr},
                                     {"Contact last name", "Nom du contact"},
                                     {"Contact first name", "Prénom du contact"},
                                     {nullptr, nullptr},
                                     {"Contact title", "Fonction du contact"},
                                     {"Cellular", "Cellulaire"},
                                     {"Tel. home", "Tél. domicile"}};
  // Suppliers share the companies' layout but for their name and number.
  static const Item supplierHead[2] = {{"Supplier name", "Nom du fournisseur"},
                                       {"Supplier number", "Numéro du fournisseur"}};
  struct Set {
    char kind;
    const Item* items;
  };
  std::vector<SeedRow> rows;
  for (Set s : {Set{'C', clients}, Set{'K', companies}, Set{'E', companies}}) {
    for (bool english : {true, false}) {
      // Columns A, B, C... in order for the used rows: a workbook laid out
      // like the export files needs no editing.
      char column = 'A';
      // Columns restart at A for each language of each kind and advance only on used rows. For
      // companies, rows 1 to 11 take A to K, row 12 gets an empty column, rows 13 and 14 take L
      // and M, row 15 is empty, and rows 16 to 18 take N to P.
      for (int i = 0; i < 18; ++i) {
        const Item& it = s.kind == 'E' && i < 2 ? supplierHead[i] : s.items[i];
        char ordre[8];
        // The 1-based position, zero-padded to five digits, so row 12 gives "00012". Eight bytes
        // hold the five digits and the terminator.
        std::snprintf(ordre, sizeof ordre, "%05d", i + 1);
        const char* label = english ? it.en : it.fr;
        std::string col = label ? std::string(1, column++) : std::string();
        rows.push_back(
            {"Export",
             {{"NO", Value::character(std::string(1, english ? 'E' : 'F') + s.kind)},
              {"EX_FIELD_F", text(QString::fromUtf8(label ? label : (english ? "Not used" : "Non utilisé")))},
              {"FIELD_NUM", Value::character(col)},
              {"ORDRE", Value::character(ordre)}}});
      }
    }
  }
  // Three kinds times two languages times 18 rows gives 108 rows.
  return rows;
}

}  // namespace velm::schema
