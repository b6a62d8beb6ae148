#pragma once
// Display formats of report values: Delphi-style date patterns (through the
// platform's formatter, with month and day names in the template's language),
// number patterns, telephone masks and Boolean texts.
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace velm::report {

enum class Lang { FR, EN };

// How values without a format of their own are shown. Empty date and time
// formats mean the program-wide ones in force while the report is built
// (the windows switch them around a report and restore them at its end).
struct FormatDefaults {
  Lang lang = Lang::EN;
  QString shortDate;
  QString longTime;
};

// Delphi FormatDateTime patterns (platform/dates.h), names in the language.
QString formatDateTime(const QDateTime& dt, const QString& pattern, Lang lang);

// FormatFloat-like patterns: 0 and # digits, one '.' for decimals, ',' anywhere
// in the integer part for thousands separators.
QString formatNumber(double value, const QString& pattern, Lang lang);

// A value as the report shows it. Format: empty (defaults), a date or number
// pattern, "phoneA" / "phoneE" (ten-digit telephone masks), "bool:Yes;No",
// "upper", "lower". Character values lose their trailing blanks.
QString formatValue(const QVariant& value, const QString& format, const FormatDefaults& defaults);

}  // namespace velm::report
