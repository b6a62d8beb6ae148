/*
 * Checks report formatting and text templates. It covers Delphi date patterns in both languages;
 * number, telephone, Boolean and case formats through formatValue; dates without a format falling
 * back to the program-wide formats; and bracketed expressions parsed and rendered against a scope
 * backed by hash tables. Each test walks a table of cases, and every failure message names the row
 * that failed.
 */
#include "report/format.h"

#include <gtest/gtest.h>

#include "platform/dates.h"
#include "report/expression.h"

namespace velm::report {
namespace {

TEST(ReportFormat, DelphiDatePatterns) {
  // One fixed moment whose fields differ by pattern: hour 14 shows as 14 with hh and as 2 with
  // am/pm, and minute 5 shows as 05 with nn.
  const QDateTime dt(QDate(2026, 3, 7), QTime(14, 5, 9));
  struct Case {
    const char* pattern;
    Lang lang;
    const char* expected;
  } cases[] = {
      {"d mmmm yyyy", Lang::EN, "7 March 2026"},
      {"d mmmm yyyy", Lang::FR, "7 mars 2026"},
      {"dd/mm/yy", Lang::EN, "07/03/26"},
      {"mmm dd, yyyy ", Lang::EN, "Mar 07, 2026 "},
      {"mmm-dd", Lang::EN, "Mar-07"},
      {"'at 'hh'H'nn", Lang::EN, "at 14H05"},
      {"hh:mm:ss", Lang::EN, "14:05:09"},  // m after h is minutes
      {"h:nn am/pm", Lang::EN, "2:05 pm"},
      {"dddd d mmmm", Lang::FR, "samedi 7 mars"},
      {"yyyy\"-\"mm", Lang::EN, "2026-03"},
  };
  // The pattern is streamed into the failure message, so a failing row names itself.
  for (const Case& c : cases) EXPECT_EQ(formatDateTime(dt, c.pattern, c.lang), c.expected) << c.pattern;
}

TEST(ReportFormat, NumbersPhonesBooleansAndText) {
  FormatDefaults en;
  // fr differs from en only in its language, and that alone brings the decimal comma and the space
  // between thousands: 1234567.891 with #,##0.00 gives 1 234 567,89.
  FormatDefaults fr;
  fr.lang = Lang::FR;
  struct Case {
    QVariant value;
    const char* format;
    const FormatDefaults* d;
    const char* expected;
  } cases[] = {
      {1234567.891, "#,##0.00", &en, "1,234,567.89"},
      {1234567.891, "#,##0.00", &fr, "1 234 567,89"},
      {-0.004, "0.00", &en, "0.00"},
      {5, "000000", &en, "000005"},
      {2.5, "0.##", &en, "2.5"},
      {"42", "0.0", &en, "42.0"},
      {12, "", &en, "12"},
      {2.25, "", &fr, "2,25"},
      {"5145550123", "phoneA", &en, "(514) 555-0123"},
      {"0145550123", "phoneE", &en, "01 45 55 01 23"},
      {"555-01", "phoneA", &en, "555-01"},  // not ten digits: as typed
      {true, "bool:Oui;Non", &fr, "Oui"},
      {"F", "bool:Yes;No", &en, "No"},
      {true, "", &fr, "Vrai"},
      {"Smith     ", "", &en, "Smith"},  // character fields lose their padding
      {"élève", "upper", &en, "ÉLÈVE"},
      {QDate(), "", &en, ""},
      {"20260102", "d mmm yyyy", &en, "2 Jan 2026"},  // dates kept as text
      {QVariant(), "d mmm yyyy", &en, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(formatValue(c.value, c.format, *c.d), c.expected)
        << c.value.toString().toStdString() << " " << c.format;
}

TEST(ReportFormat, DatesWithoutFormatFollowTheProgramWideFormats) {
  platform::ScopedDateFormats keep;
  FormatDefaults fr;
  fr.lang = Lang::FR;
  const QDateTime at(QDate(2026, 1, 2), QTime(9, 30));
  // What a window sets before building a report...
  platform::currentDateFormats().shortDateFormat = "mmm dd, yyyy ";
  platform::currentDateFormats().longTimeFormat = "'at 'hh'H'nn";
  EXPECT_EQ(formatValue(QDate(2026, 1, 2), {}, FormatDefaults{}), "Jan 02, 2026 ");
  // A date-time with no format joins the short date and the long time with one space. The short
  // pattern here already ends in a blank, hence the two spaces: "janv. 02, 2026 " + " " + "at
  // 09H30". The month abbreviation follows the defaults' language, and the patterns follow the
  // program-wide formats.
  EXPECT_EQ(formatValue(at, {}, fr), "janv. 02, 2026  at 09H30");
  // ...and what the end of the report puts back.
  platform::currentDateFormats().shortDateFormat = "mmm-dd";
  platform::currentDateFormats().longTimeFormat = "";
  // With an empty long-time format the time part is left out entirely, so only the short date
  // shows.
  EXPECT_EQ(formatValue(at, {}, FormatDefaults{}), "Jan-02");
  FormatDefaults own;
  own.shortDate = "yyyy-mm-dd";
  // A short date in the defaults takes precedence over the program-wide one.
  EXPECT_EQ(formatValue(at, {}, own), "2026-01-02");
}

// Field keys are SOURCE.FIELD in upper case, so the template's lower-case source names reach the
// entries below. variable() looks names up exactly as passed, so [user_typec] finding USER_TYPEC
// means the evaluator upper-cases names before it calls here.
class MapScope : public Scope {
 public:
  QVariant field(const QString& source, const QString& field) const override {
    return fields.value(source.toUpper() + "." + field.toUpper());
  }
  QVariant variable(const QString& name) const override { return vars.value(name); }
  QHash<QString, QVariant> fields, vars;
};

TEST(ReportExpression, EvaluatesFieldsVariablesAndFunctions) {
  MapScope s;
  // Values keep the trailing blanks of fixed-width character fields, which TRIM and the
  // comparisons must handle.
  s.fields["CLIENTS.L_NAME"] = "Smith          ";
  s.fields["CLIENTS.F_NAME"] = "Ann  ";
  s.fields["REQ.SEE_REQ"] = 5;
  s.fields["REQ.CODE_SERV"] = "A01     ";
  s.vars["USER_TYPEC"] = "D";
  s.vars["PREVTOUTE"] = true;
  FormatDefaults d;
  // After '|' comes a number format applied to the result: 5 * 2 + 1 = 11, shown with 000 as 011.
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"Name: [clients.\"L_NAME\"]!", "Name: Smith!"},
      {"[TRIM(clients.\"F_NAME\") + \" \" + TRIM(clients.\"L_NAME\")]", "Ann Smith"},
      {"[user_typec]", "D"},  // names compared in upper case
      {"[IIF(req.\"SEE_REQ\" = 5, 'Assigned', 'Other')]", "Assigned"},
      {"[IIF(clients.\"L_NAME\" = \"Smith\", 'y', 'n')]", "y"},  // trailing blanks ignored
      {"[IIF(NOT PREVTOUTE AND USER_TYPEC = \"D\", 'a', 'b')]", "b"},
      {"[LEFT(TRIM(req.\"CODE_SERV\"), 3) + \"000123\"]", "A01000123"},
      {"[req.\"SEE_REQ\" * 2 + 1|000]", "011"},
      {"[[literal] [UNKNOWN]", "[literal] "},
      {"[EMPTY(clients.\"MISSING\")]", "True"},
  };
  // '[[' stands for a literal bracket, and a name the scope does not know renders as empty text
  // rather than as a parse error.
  for (const Case& c : cases) {
    QString err;
    // parse reports problems through err; a successful parse leaves it empty.
    const TextTemplate t = TextTemplate::parse(c.text, &err);
    EXPECT_TRUE(err.isEmpty()) << c.text << ": " << err.toStdString();
    EXPECT_EQ(t.render(s, d), c.expected) << c.text;
  }
}

TEST(ReportExpression, ReportsErrors) {
  // Each input has one defect: an empty field name, too few arguments to IIF, an unknown function,
  // an unclosed parenthesis, an unclosed string, a missing operand, or an unclosed bracket.
  for (const char* bad :
       {"[clients.]", "[IIF(1, 2)]", "[NOSUCH(1)]", "[(1 + 2]", "[\"open]", "[1 +]", "[a"}) {
    QString err;
    TextTemplate::parse(bad, &err);
    EXPECT_FALSE(err.isEmpty()) << bad;
  }
}

}  // namespace
}  // namespace velm::report
