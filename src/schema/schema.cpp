/*
 * Defines the layout of every shared table the program creates: each table's fields, with their
 * types and widths, and the tags of its structural index. The whole list is built once, the first
 * time tables() is called. Request, planned-request and model rows share field definitions through
 * requestField and pick, so a width set in requestFields carries over to the other two. The three
 * service templates are also the pattern for per-service tables. serviceTable copies a template's
 * fields under the service code plus a suffix and gives them the descending tags serviceTags
 * chooses for a TagSet. Public lookups by table, field or tag name ignore case.
 */
#include "schema/schema.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace velm::schema {
namespace {

// Compares byte by byte through toupper, so "request" and "Request" match; names of different
// lengths never match. The unsigned char cast keeps bytes above 127 out of toupper's undefined
// negative range.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// Short constructors keep the tables below readable as the column lists they are.
FieldDef C(const char* n, int w) { return {n, 'C', w, 0}; }
FieldDef D(const char* n) { return {n, 'D', 8, 0}; }
FieldDef T(const char* n) { return {n, 'T', 8, 0}; }
FieldDef I(const char* n) { return {n, 'I', 4, 0}; }
FieldDef F(const char* n, int w) { return {n, 'F', w, 0}; }
FieldDef L(const char* n) { return {n, 'L', 1, 0}; }
// Memo fields are written "B" in the layouts; they are created as memos
// with a 4-byte block pointer, which every reader of 0x30 tables accepts.
FieldDef M(const char* n) { return {n, 'M', 4, 0}; }

// Both leave the third member empty and the fourth false; desc differs only in setting the last
// flag. The tables whose numbering reads the highest number from the first row use desc.
TagDef tag(const char* name, const char* key) { return {name, key, "", false, false}; }
TagDef desc(const char* name, const char* key) { return {name, key, "", false, true}; }

// The request row, in table order. Widths of the I and F fields are ours:
// I is always 4 bytes; the F fields hold small whole numbers except TIME_REQ,
// which may hold seconds.
std::vector<FieldDef> requestFields() {
  // Sixty-three fields. requestField and pick copy from this list, so a width changed here also
  // changes the model and planned-request rows that pick the field. INT_NO_REQ is ten wide, which
  // is kReceiptLength in receipt.h.
  return {
      C("NO1", 6),         C("CLIENT_NUM", 8),  C("L_NAME", 15),     C("F_NAME", 15),     C("SERVICE_NU", 8),
      C("SERVICE", 40),    C("CODE_SERV", 8),   C("DEPART_NUM", 8),  C("DEPART_NAM", 40), C("SUPLI_NAME", 40),
      C("SUPPLI_NUM", 10), C("OBJET", 80),      C("OTHE_LNAME", 15), C("OTHE_FNAME", 15), T("DATEREQTIM"),
      D("DATEREQ"),        C("LOCATION", 25),   C("LOCAT_NUMB", 10), I("PRIORITY"),       C("WORK_TYPE", 15),
      C("ASS_LF_NUM", 10), C("ASSIGN_L_N", 15), C("ASSIGN_F_N", 15), T("DATE_ASSIG"),     I("TIME_TRAVE"),
      I("TIME_TRA_M"),     T("DATE_EXEC"),      I("TIME_DO"),        I("TIME_DO_M"),      I("TIME_TOTAL"),
      I("TIME_TOTMI"),     F("CHARGE", 1),      C("TR_NO_SERV", 10), C("TR_NUM_REQ", 6),  C("TR_NAM_SER", 40),
      C("TR_COM_SER", 40), C("TR_PROVSNA", 40), C("TR_PROVNUR", 6),  C("TR_PROCOMP", 40), M("DESCRIPTIO"),
      M("COMMENT"),        C("CHK", 2),         C("PROJ_NO", 8),     F("SEE_REQ", 1),     C("COMPAGNY", 40),
      C("NO_COMPAGN", 10), C("COMP_SERV", 40),  C("COMP_NOSE", 10),  C("LOC_COMP", 40),   C("LOC_COMPNO", 10),
      C("DEP_COMP", 40),   C("DEP_CONO", 10),   F("SCHEDULE", 1),    C("SCHEDU_NO", 6),   L("RESOLUTION"),
      F("TIME_REQ", 10),   C("FORM_TYPE", 1),   C("NO_FORM", 8),     C("DEP_AUTO", 7),    C("LOC_AUTO", 7),
      C("INT_SERV", 3),    C("INT_NO_REQ", 10), C("ADR_FORM", 100),
  };
}

// The list is built on the first call. Matching here is exact, unlike TableDef::field: a misspelt
// or differently cased name in pick or scheduleFields throws logic_error, which makes the first
// call to tables() throw.
FieldDef requestField(std::string_view name) {
  static const std::vector<FieldDef> all = requestFields();
  for (const auto& f : all)
    if (f.name == name) return f;
  throw std::logic_error("no request field " + std::string(name));
}

// Keeps the order of the names given, which becomes the table's field order.
std::vector<FieldDef> pick(std::initializer_list<const char*> names) {
  std::vector<FieldDef> out;
  for (const char* n : names) out.push_back(requestField(n));
  return out;
}

// The model row: the request's fields less five, in an order of its own.
std::vector<FieldDef> modelFields() {
  // Leaves out PROJ_NO, RESOLUTION, TIME_REQ, NO_FORM and LOC_AUTO, and moves the service,
  // department and location fields after COMPAGNY and NO_COMPAGN.
  return pick({"NO1",        "CLIENT_NUM", "L_NAME",     "F_NAME",     "SUPLI_NAME", "SUPPLI_NUM",
               "OBJET",      "OTHE_LNAME", "OTHE_FNAME", "DATEREQTIM", "DATEREQ",    "PRIORITY",
               "WORK_TYPE",  "ASS_LF_NUM", "ASSIGN_L_N", "ASSIGN_F_N", "DATE_ASSIG", "TIME_TRAVE",
               "TIME_TRA_M", "DATE_EXEC",  "TIME_DO",    "TIME_DO_M",  "TIME_TOTAL", "TIME_TOTMI",
               "CHARGE",     "TR_NO_SERV", "TR_NUM_REQ", "TR_NAM_SER", "TR_COM_SER", "TR_PROVSNA",
               "TR_PROVNUR", "TR_PROCOMP", "DESCRIPTIO", "COMMENT",    "CHK",        "SEE_REQ",
               "COMPAGNY",   "NO_COMPAGN", "SERVICE",    "SERVICE_NU", "COMP_SERV",  "CODE_SERV",
               "DEPART_NAM", "DEPART_NUM", "DEP_CONO",   "DEP_COMP",   "COMP_NOSE",  "LOCATION",
               "LOCAT_NUMB", "LOC_COMP",   "LOC_COMPNO", "SCHEDULE",   "SCHEDU_NO",  "FORM_TYPE",
               "DEP_AUTO",   "INT_SERV",   "INT_NO_REQ", "ADR_FORM"});
}

// The planned-request row: the request fields it shares (request widths),
// then the periodicity.
std::vector<FieldDef> scheduleFields() {
  // Leaves out DATEREQTIM, RESOLUTION, TIME_REQ, SCHEDULE, SCHEDU_NO and NO_FORM; DATEREQ and
  // PROJ_NO come last among the picked fields.
  auto f =
      pick({"NO1",        "CLIENT_NUM", "L_NAME",     "F_NAME",     "SERVICE_NU", "SERVICE",    "CODE_SERV",
            "DEPART_NUM", "DEPART_NAM", "SUPLI_NAME", "SUPPLI_NUM", "OBJET",      "OTHE_LNAME", "OTHE_FNAME",
            "LOCATION",   "LOCAT_NUMB", "PRIORITY",   "WORK_TYPE",  "ASS_LF_NUM", "ASSIGN_L_N", "ASSIGN_F_N",
            "DATE_ASSIG", "TIME_TRAVE", "TIME_TRA_M", "DATE_EXEC",  "TIME_DO",    "TIME_DO_M",  "TIME_TOTAL",
            "TIME_TOTMI", "CHARGE",     "TR_NO_SERV", "TR_NUM_REQ", "TR_NAM_SER", "TR_COM_SER", "TR_PROVSNA",
            "TR_PROVNUR", "TR_PROCOMP", "DESCRIPTIO", "COMMENT",    "CHK",        "COMPAGNY",   "NO_COMPAGN",
            "COMP_SERV",  "COMP_NOSE",  "LOC_COMP",   "LOC_COMPNO", "DEP_COMP",   "DEP_CONO",   "DATEREQ",
            "PROJ_NO"});
  f.push_back(I("SEE_REQ"));  // an integer here, a float in the request row
  for (const char* n : {"FORM_TYPE", "DEP_AUTO", "LOC_AUTO", "INT_SERV", "INT_NO_REQ", "ADR_FORM"})
    f.push_back(requestField(n));
  // Everything after ADR_FORM exists only in this row; SH_D_COMP is the key of the Schedules
  // DATECOMP tag.
  for (FieldDef p : {I("DIF_SCHED"), I("NB_AV_GENE"), I("SH_DATE"), I("SCH_JOUR"), I("SH_DAYWEEK"),
                     I("RANG_HEBD"), I("SH_WEEK"), C("SH_MONTH", 10), L("SEM_5_7"), L("FIN"), D("DATEREQDEB"),
                     D("DATEREQFIN"), D("DATE_SCHE"), D("SH_D_COMP")})
    f.push_back(p);
  return f;
}

// One tag of a service table. onSavePath marks the tags in the TagSet::SavePath set;
// TagSet::ClosePath takes every row.
struct ServiceTagRow {
  const char* name;
  const char* key;
  bool onSavePath;
};

// The row order is the tag order serviceTags gives. Requests and Schedules each have eight rows
// and Models six; the rows marked false are the DEP_AUTO and LOC_AUTO tags.
std::vector<ServiceTagRow> serviceTagRows(ServiceTable kind) {
  switch (kind) {
    case ServiceTable::Requests:
      // A requester's requests (the staff list by client, his own list)
      // are found through CLIENT_NUM: one with none costs a seek.
      return {{"NO_DESC", "No1", true},         {"LF_NAME", "l_name+f_name", true},
              {"LOC_COMP", "loc_comp", true},   {"DEP_COMP", "dep_comp", true},
              {"COMP_SERV", "comp_serv", true}, {"DEP_AUTO", "dep_auto", false},
              {"LOC_AUTO", "loc_auto", false},  {"CLIENT_NUM", "client_num", true}};
    case ServiceTable::Schedules:
      // The save path writes "NO1" and the close path "No1": the same key.
      return {{"NO_DESC", "No1", true},         {"LF_NAME", "l_name+f_name", true},
              {"LOC_COMP", "loc_comp", true},   {"DEP_COMP", "dep_comp", true},
              {"COMP_SERV", "comp_serv", true}, {"DATECOMP", "sh_d_comp", true},
              {"DEP_AUTO", "dep_auto", false},  {"LOC_AUTO", "loc_auto", false}};
    case ServiceTable::Models:
      return {{"NO_DESC", "No1", true},         {"LF_NAME", "l_name+f_name", true},
              {"LOC_COMP", "loc_comp", true},   {"DEP_COMP", "dep_comp", true},
              {"COMP_SERV", "comp_serv", true}, {"DEP_AUTO", "dep_auto", false}};
  }
  // Reached only for a value outside the three enumerators; such a kind gets no tags.
  return {};
}

// The order of the push_back calls is the order tables() lists the tables in, and so the order
// findTable searches them.
std::vector<TableDef> buildTables() {
  std::vector<TableDef> t;

  // People. CLIENT_NUM holds eight digits in a field of ten.
  t.push_back({"clients",
               {C("NUMB", 10),       C("CLIENT_NUM", 10), C("F_NAME", 15),     C("L_NAME", 15),
                M("NOTE_G"),         C("FUNCTION", 40),   C("DEPART_NUM", 10), C("DEPARTEMEN", 40),
                C("COMPAGNY", 40),   C("COMP_NUMB", 10),  C("ADRESS", 40),     C("OFFICE_COM", 40),
                C("OFFIC_CONO", 10), C("OFFICE_NUM", 10), C("OFFICE_NAM", 30), C("CITY", 25),
                C("ETAT", 20),       C("COUNTRY", 20),    C("CP", 10),         C("PHONE_OFFI", 10),
                C("PHONE_FAX", 10),  C("PHONE_HOME", 10), C("PHONE_CEL", 10),  C("PHONE_PAGE", 10),
                C("PHONE_EXT", 5),   C("EMAIL", 40),      M("PHOTO"),          C("PASSWORD", 15),
                C("LOG_NAME", 30),   C("LOG_COMPUT", 30), T("LOG_DATE"),       T("LOG_TIME"),
                C("USER_TYPE", 1),   L("CHARGE"),         C("CHK", 2),         C("DEP_COMP", 40),
                C("DEP_CONO", 10),   C("DEP_AUTO", 7),    C("ADR_FORM", 150),  L("TF_FORM")},
               {tag("CLI_NU", "CLIENT_NUM"), tag("NOM_PRE", "UPPER(L_NAME+F_NAME)"),
                // Homonyms stay apart in the list's second order.
                tag("LFCNU_NAME", "UPPER(L_NAME+F_NAME)+CLIENT_NUM"),
                tag("COMP_FNAME", "UPPER(COMPAGNY+L_NAME+F_NAME)"), tag("PHONE_OFFI", "PHONE_OFFI"),
                tag("COMPNO", "COMP_NUMB")}});

  t.push_back(
      {"comp_cli",
       {F("NO", 10),
        C("CUST_NUM", 8),
        C("CUST_NAME", 40),
        C("F_NAME", 15),
        C("L_NAME", 15),
        C("FONCTION", 40),
        C("DEPARTEMEN", 40),
        C("OFFICE_NUM", 10),
        C("OFFICE_NAM", 10),
        C("ADRESS", 40),
        C("CITY", 25),
        C("ETAT", 20),
        C("COUNTRY", 20),
        C("CP", 10),
        C("PHONE_OFF", 10),
        C("PHONE_FAX", 10),
        C("PHONE_CEL", 10),
        C("PHONE_PAG", 10),
        C("PHONE_HOME", 10),
        C("PHONE_EXT", 5),
        C("EMAIL", 40),
        C("LOGIN_NAME", 30),
        C("LOGIN_COMP", 30),
        T("LOGIN_DATE"),
        M("NOTE"),
        C("COMPAGNY", 40),
        C("NO_COMPAGN", 10),
        C("CHK", 2),
        D("TIME")},
       {tag("CUST_NUM", "CUST_NUM"), tag("NAMECOMP", "UPPER(CUST_NAME)"), tag("CUST_NAME", "CUST_NAME"),
        // Sought by company number alone (a partial key).
        tag("CO_NU_LFNA", "CUST_NUM+UPPER(L_NAME+F_NAME)"), tag("NO_COMPAGN", "NO_COMPAGN"),
        // Internet requesters' companies are found by telephone.
        tag("PHONE_OFF", "UPPER(PHONE_OFF)")}});

  t.push_back({"location",
               {C("NO_LOC", 8), C("LOCATION", 25), C("COMPAGNY", 40), C("COMP_NUMB", 10), C("CK", 2),
                C("LOC_NO_AUT", 7)},
               {tag("LOC_NUM", "NO_LOC"), tag("LOC_NO_AUT", "LOC_NO_AUT"), tag("COMP_NUMB", "COMP_NUMB"),
                tag("LOC_NA_COM", "UPPER(LOCATION+COMPAGNY)"),
                // A company's workplaces by number: the person card's picker.
                tag("CO_LOC", "COMP_NUMB+NO_LOC")}});

  t.push_back({"departe",
               {C("DEPARTEMEN", 40), C("COMPAGNY", 40), C("DAPART_NUM", 8), C("CHK", 2), C("COMP_NUMB", 10),
                C("DEP_NO_AUT", 7)},
               {tag("I_DEAPRT", "UPPER(DEPARTEMEN)"), tag("DEP_NO_AUT", "DEP_NO_AUT"),
                tag("COMP_NUMB", "COMP_NUMB"), tag("COMP_DEP", "UPPER(COMPAGNY+DEPARTEMEN)"),
                tag("DEP_COMP", "UPPER(DEPARTEMEN+COMPAGNY)"), tag("DEPART_NUM", "DAPART_NUM"),
                // A company's workgroups by name: the person card's picker.
                tag("CO_DEP", "COMP_NUMB+UPPER(DEPARTEMEN)")}});

  t.push_back({"services",
               {C("SERVIC_NAM", 40), C("CODE_SER", 3),   C("NO_STAT", 3),     C("SUPPLI_NUM", 10),
                C("SUPPLI_NAM", 40), C("COMPAGNY", 40),  C("ADRESSE", 40),    C("OFFICE_NUM", 10),
                C("OFFICE_NAM", 30), C("CITY", 25),      C("ETAT", 25),       C("COUNTRY", 25),
                C("CP", 10),         C("EMAIL", 50),     C("PHONE_OFFI", 10), C("PHONE_EXT", 10),
                C("PHONE_HOME", 10), C("PHONE_FAX", 10), C("PHONE_CEL", 10),  C("PHONE_PAG", 10),
                L("FACTURABLE"),     C("LOG_CREAT", 30), D("LOG_DATE"),       C("LOG_COMPU", 30),
                C("CHK", 2),         C("ADR_FORM", 150), L("TF_FORM"),        L("P_ASSIGN")},
               {tag("CODE_SER", "CODE_SER"),
                // The list and the printed list both go by service name, then company.
                tag("SER_NAM_CO", "UPPER(SERVIC_NAM+COMPAGNY)"),
                tag("SERNA_COMP", "UPPER(SERVIC_NAM+COMPAGNY)"), tag("SUPP_NO", "SUPPLI_NUM")}});

  t.push_back(
      {"statusem",
       {C("CLIENT_NUM", 10), C("STATUS", 1), C("SERVICE_NU", 10), C("SERVICE_NA", 40), C("L_NAME", 15),
        C("F_NAME", 15), C("COMPAGNY", 40), C("NUMB_COM", 10), C("CODE_SERV", 3), C("CHK", 2),
        C("COD_STA_NU", 13)},
       {tag("L_F_NAME", "UPPER(L_NAME+F_NAME)"), tag("SE_STAT_LF", "CODE_SERV+STATUS+UPPER(L_NAME+F_NAME)"),
        tag("F_NA_SER", "UPPER(L_NAME+F_NAME)+CODE_SERV"), tag("NOSTATCOD", "CLIENT_NUM+STATUS+CODE_SERV"),
        tag("LF_NA_STAT", "UPPER(L_NAME+F_NAME)+STATUS")}});

  t.push_back(
      {"supplier",
       {C("SUP_NUMB", 10),  C("SUP_NUM", 10),    C("SUPPL_NAME", 40), C("L_NAME", 15),     C("F_NAME", 15),
        C("FUNCTION", 40),  C("DEPART", 40),     C("ADRESS", 40),     C("OFFICE", 10),     C("CITY", 25),
        C("ETAT", 25),      C("COUNTRY", 25),    C("CP", 15),         C("PHONE_OFFI", 10), C("PHONE_FAX", 10),
        C("PHONE_CEL", 10), C("PHONE_PAG", 10),  C("PHONE_HOME", 10), C("PHONE_EXT", 10),  C("EMAIL", 50),
        C("LOG_NAME", 30),  C("LOG_CREATE", 30), T("LOG_DATE"),       M("NOTE"),           C("CHK", 2),
        C("ADR_FORM", 150), L("TF_FORM")},
       // The numbering reads the highest number from the first row.
       {tag("SUPPL_NAME", "UPPER(SUPPL_NAME)"), desc("SUP_NUM", "SUP_NUM")}});

  // Each template takes the ClosePath set, every tag of its kind. It is named by templateName, so
  // serviceTable can later find it by that same name.
  for (ServiceTable kind : {ServiceTable::Requests, ServiceTable::Schedules, ServiceTable::Models}) {
    TableDef def;
    def.name = std::string(templateName(kind));
    def.fields = kind == ServiceTable::Requests    ? requestFields()
                 : kind == ServiceTable::Schedules ? scheduleFields()
                                                   : modelFields();
    def.tags = serviceTags(kind, TagSet::ClosePath);
    t.push_back(std::move(def));
  }

  // Holds request rows but has a single descending tag on NO1.
  t.push_back({"reqtmp", requestFields(), {desc("NO_DESC", "NO1")}});

  t.push_back(
      {"email",
       {C("CLIENT_NUM", 10), C("F_NAME", 15),     C("L_NAME", 15),   C("COMPAGNY", 40),   C("COMP_NUMB", 10),
        C("EMAI_CC", 40),    C("ADR_EMAIL", 40),  C("CHK", 2),       C("DEP_COMP", 40),   C("DEP_CONO", 10),
        T("DATE"),           C("CUSTOMER", 30),   C("CUST_NO", 10),  C("NO_DEMANDE", 13), C("NU_DEMANDE", 10),
        C("OBJET", 50),      C("SERVICE_NU", 10), C("SERVICE", 30),  M("COMMENT"),        M("HTML1"),
        C("L_NAME_CC", 15),  C("F_NAME_CC", 15),  C("COMP_CC", 30),  L("EMAIL_OK"),       C("L_NAME_DE", 15),
        C("F_NAME_DE", 15),  C("COMP_NU_DE", 10), C("EMAIL_DE", 40), C("COMP_DE", 30),    C("CLI_NUM_DE", 10),
        C("NO_EMAIL", 10),   M("ACTION"),         C("FORM_TYPE", 1), C("NO_FORM", 8)},
       // The numbering reads the highest mail number from the first row.
       {desc("NO_EMAIL", "NO_EMAIL"), tag("SERVICE_NU", "SERVICE_NU"),
        tag("COMP_FNAME", "UPPER(COMPAGNY+L_NAME+F_NAME)"), tag("NOM_PRE", "UPPER(L_NAME+F_NAME)"),
        tag("CLI_NUM_DE", "CLI_NUM_DE")}});

  t.push_back(
      {"emailconf",
       {C("EMAIL_NUM", 10), C("TITRE", 40),    C("TITRE_NO", 3),   C("TITRE_EMAI", 40), C("TITRE_HTM", 40),
        C("LOGO", 80),      L("LOGO_YN"),      L("INT_EXT"),       C("CHK", 2),         T("DATE"),
        M("TEXTE_END"),     M("HTML1"),        C("OTHER_COL", 10), C("TAB_BAC_CO", 10), C("EDTTEX_COL", 10),
        C("EDIT_COL", 10),  C("BACK_COL", 10), C("LABEL_COL", 10), C("ENT_COLOR", 10),  C("LANG", 3),
        C("ADRES_RET", 10)},
       {tag("TITRE", "TITRE")}});

  t.push_back(
      {"formreq",
       {C("NO_FORM", 10),   C("NUMB_LANG", 3),  C("EMAILEXPFO", 60), C("CODE_SER", 3),    C("LANG", 4),
        I("DEFLANG"),       C("COMPAGNY", 40),  C("COMP_NUMB", 10),  C("LOG_NAME", 30),   C("LOG_COMPUT", 30),
        T("LOG_DATE"),      T("LOG_TIME"),      C("CHK", 2),         C("EMAILRECFO", 60), L("TF_FORM"),
        C("DESCRIPT", 30),  C("VARCOLOR2", 10), C("VARCOLOR1", 10),  C("VARCOLORCO", 10), C("VARPANEL1", 10),
        C("VARPANEL2", 10), C("VARLABEL", 10),  C("HOST_NAME", 35),  C("USER_NAME", 25),  C("PWD", 15),
        C("PORT", 8),       C("PPORT", 8),      L("PROXY"),          C("PTYPECON", 1),    C("PHOST", 35),
        C("PUSER", 25),     C("PPWD", 15)},
       {tag("NO_FORM", "NO_FORM")}});

  t.push_back({"formserv",
               {C("LANG", 4), C("SERVIC_NAM", 40), C("CODE_SER", 3), C("SUPPLI_NUM", 10), C("COMPAGNY", 40),
                C("ADRESSE", 40), C("CITY", 25), C("ETAT", 25), C("COUNTRY", 25), C("CP", 10), D("LOG_DATE"),
                C("SERV_TRADU", 40), C("NUM_FOAUTO", 3), C("DESCRIPT", 50), C("NUMB_SERV", 3),
                C("ADR_WEB", 100), C("CHK", 2)},
               {tag("CODE_SER", "CODE_SER"), tag("NUM_FOAUTO", "NUM_FOAUTO"),
                tag("SERNA_COMP", "UPPER(SERVIC_NAM+COMPAGNY)"), tag("SERV_TRADU", "UPPER(SERV_TRADU)")}});

  // Declared by a window and used by nothing. Like every table it carries a
  // structural index, so that the maintenance tools check it as the others.
  t.push_back({"typeask",
               {C("NUMB_AUTO", 10), C("CODE_SERV", 3), C("DESCRIPT", 40), C("ORDRE", 3), C("NO_FORM", 3),
                C("LANG", 2), C("CHK", 2)},
               {tag("NUMB_AUTO", "NUMB_AUTO")}});

  // NO_ORDRE joins NO (8) and ORDRE (5) into a 13-character key, so the rows of one NO lie
  // together, in ORDRE order.
  t.push_back({"Export",
               {C("NO", 8), C("EX_FIELD_F", 25), C("FIELD_NUM", 4), C("ORDRE", 5)},
               {tag("NO", "NO"), tag("NO_ORDRE", "NO+ORDRE")}});

  // The messenger declares COMP_NUMB C8 and PHONE_FAX C10; the main program's
  // C10 and C18 are kept, as the wider ones lose nothing either side writes.
  t.push_back(
      {"Import",
       {C("CLIENT_NUM", 10), C("CODE_SERV", 3), C("F_NAME", 15),    C("L_NAME", 15),  M("DESCRIPT"),
        C("OBJET", 80),      C("COMPAGNY", 40), C("COMP_NUMB", 10), C("ADRESS", 40),  C("OFFICE_NUM", 10),
        C("OFFICE_NAM", 30), C("CITY", 25),     C("ETAT", 20),      C("COUNTRY", 20), C("CP", 10),
        C("PHONE_OFFI", 18), C("PHONE_EXT", 5), C("PHONE_FAX", 18), C("EMAIL", 40),   C("CHK", 2),
        C("ADR_FORM", 150),  L("TF_FORM"),      C("ORDER", 10),     C("TITRE", 40),   C("DATE", 20),
        C("TYPE_ASK", 1)},
       // "YYYY-MM-DD HH:MM" text sorts in time order.
       {tag("DATE", "DATE"), tag("CODE_SERV", "CODE_SERV")}});

  // Never written: a record layout and the mark of a data folder. Its tag
  // only gives the maintenance tools an index to check, as everywhere.
  t.push_back({"Inter",
               {C("L_NAME", 15), C("F_NAME", 15), C("LF_NAME", 30), C("EMAILPROVE", 40), C("SERVICE_NU", 8),
                C("SERVICE", 40), C("CODE_SERV", 8), C("OBJET", 80), T("DATEREQTIM"), C("CHK", 2),
                C("COMPAGNY", 40), C("NO_COMPAGN", 10)},
               {tag("DATEREQTIM", "DATEREQTIM")}});

  // The organisation's card: one row.
  t.push_back({"enregist",
               {C("COMPAGNY", 40), C("ADRESS", 40), C("OFFICE_NUM", 10), C("CITY", 25), C("ETAT", 20),
                C("COUNTRY", 20), C("CP", 10), C("PHONE_OFFI", 10), C("PHONE_EXT", 5), C("PHONE_FAX", 10),
                C("F_NAME", 15), C("L_NAME", 15), C("FUNCTION", 40), C("DEPARTEMEN", 40), C("EMAIL", 40),
                I("Q_LANGUAGE"), C("VER_LOG", 10), C("VER_DATA", 10)},
               {tag("COMPAGNY", "UPPER(COMPAGNY)")}});

  // Users' password hashes (argon2id strings, empty for no password) by
  // person; `clients.PASSWORD` only keeps older scrambled passwords until
  // their owner next logs in, then the mark of a password kept here.
  t.push_back({"passhash", {C("CLIENT_NUM", 10), C("PWD_HASH", 128)}, {tag("CLI_NU", "CLIENT_NUM")}});
  // Nothing checks for duplicate table names here; findTable returns the first match.
  return t;
}

}  // namespace

// Case-insensitive, first match, null when absent. The pointer points into this TableDef and is
// valid only as long as it is.
const FieldDef* TableDef::field(std::string_view fieldName) const {
  for (const auto& f : fields)
    if (sameName(f.name, fieldName)) return &f;
  return nullptr;
}

// Same rules as field: case-insensitive, first match, null when absent.
const TagDef* TableDef::tag(std::string_view tagName) const {
  for (const auto& t : tags)
    if (sameName(t.name, tagName)) return &t;
  return nullptr;
}

// True when any field is a memo ('M').
bool TableDef::hasMemo() const {
  return std::any_of(fields.begin(), fields.end(), [](const FieldDef& f) { return f.type == 'M'; });
}

// Starts at 1 for the byte ahead of the fields in each dBase record, the deletion mark. For
// example, passhash is 1 + 10 + 128 = 139 bytes.
int TableDef::recordLength() const {
  int n = 1;
  for (const auto& f : fields) n += f.width;
  return n;
}

// Built on the first call and never changed, so pointers from findTable, field and tag stay valid
// for the rest of the program.
const std::vector<TableDef>& tables() {
  static const std::vector<TableDef> all = buildTables();
  return all;
}

// Case-insensitive: findTable("request") finds the "Request" template, not reqtmp.
const TableDef* findTable(std::string_view name) {
  for (const auto& t : tables())
    if (sameName(t.name, name)) return &t;
  return nullptr;
}

namespace {
struct ServiceNames {
  std::string_view templ, suffix, tbk;
};
// Indexed by the enumerator's value, so the rows must follow ServiceTable's order: Requests,
// Schedules, Models.
const ServiceNames& namesOf(ServiceTable kind) {
  static const ServiceNames names[] = {{"Request", "REQ", "request.TBK"},
                                       {"schedule", "SCH", "schedule.TBK"},
                                       {"RESOLVE", "RES", "resolve.TBK"}};
  return names[static_cast<int>(kind)];
}
}  // namespace

std::string_view templateName(ServiceTable kind) { return namesOf(kind).templ; }
std::string_view suffix(ServiceTable kind) { return namesOf(kind).suffix; }
std::string_view tbkName(ServiceTable kind) { return namesOf(kind).tbk; }

// Every tag is made with desc. For example, Requests with SavePath gives six of its eight rows,
// dropping DEP_AUTO and LOC_AUTO, while ClosePath gives all eight.
std::vector<TagDef> serviceTags(ServiceTable kind, TagSet set) {
  std::vector<TagDef> out;
  for (const auto& r : serviceTagRows(kind))
    if (set == TagSet::ClosePath || r.onSavePath) out.push_back(desc(r.name, r.key));
  return out;
}

// The template always exists, since buildTables registers one per kind under templateName. Service
// code "ABC" with Requests gives "ABCREQ".
TableDef serviceTable(std::string_view serviceCode, ServiceTable kind, TagSet set) {
  const TableDef* tpl = findTable(templateName(kind));
  // The fields are the template's, but the tags are rebuilt from serviceTags for the chosen set
  // rather than copied from the template, which always has the ClosePath set.
  TableDef def{std::string(serviceCode) + std::string(suffix(kind)), tpl->fields, serviceTags(kind, set)};
  return def;
}

}  // namespace velm::schema
