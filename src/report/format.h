#pragma once
// Display formats of report values: Delphi-style date and number patterns,
// telephone masks and Boolean texts. Kept behind these few functions so the
// platform's own format helpers can take their place without touching the engine.
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace velm::report {

enum class Lang { FR, EN };

// Program-wide defaults the caller may switch while a report is built
// (short date and long time formats, as the windows do).
struct FormatDefaults {
  Lang lang = Lang::EN;
  QString shortDate = "yyyy-mm-dd";
  QString longTime = "hh:nn";
};

// Delphi FormatDateTime patterns: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn
// s ss z zzz am/pm a/p, 'literal' and "literal"; m right after h means minutes.
QString formatDateTime(const QDateTime& dt, const QString& pattern, Lang lang);

// FormatFloat-like patterns: 0 and # digits, one '.' for decimals, ',' anywhere
// in the integer part for thousands separators.
QString formatNumber(double value, const QString& pattern, Lang lang);

// A value as the report shows it. Format: empty (defaults), a date or number
// pattern, "phoneA" / "phoneE" (ten-digit telephone masks), "bool:Yes;No",
// "upper", "lower". Character values lose their trailing blanks.
QString formatValue(const QVariant& value, const QString& format, const FormatDefaults& defaults);

// Plain text of an RTF memo (paragraphs become line breaks); a text that is not
// RTF comes back unchanged.
QString rtfToPlainText(const QString& rtf);

}  // namespace velm::report
