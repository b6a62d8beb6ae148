/*
 * Reads one JSON object holding a schedule row's periodicity fields and answers its next
 * occurrence after LAST. The whole-number fields, SH_MONTH as text, the two flags and the three
 * dates are each checked: a wrong type, a fraction or a bad date gives "invalid", while a missing
 * key takes 0, false or the empty date. The filled Periodicity then goes through rowFault and
 * ProchaineDate.
 */
#include "planning/ScheduleText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

#include "planning/Periodicity.h"

namespace velm::planning {

namespace {

// "" is the empty date; otherwise "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS".
std::optional<DayCount> dateValue(const QJsonValue& value) {
  // A missing key and "" both give day 0; only 10- and 19-character texts are parsed, so other ISO
  // forms are rejected.
  if (value.isUndefined()) return DayCount{0};
  if (!value.isString()) return std::nullopt;
  const QString text = value.toString();
  if (text.isEmpty()) return DayCount{0};
  if (text.size() == 10) {
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid()) return platform::toDayCount(date);
  } else if (text.size() == 19) {
    const QDateTime dateTime = QDateTime::fromString(text, Qt::ISODate);
    if (dateTime.isValid()) return platform::toDayCount(dateTime);
  }
  return std::nullopt;
}

std::optional<int> wholeNumber(const QJsonValue& value) {
  if (value.isUndefined()) return 0;
  if (!value.isDouble()) return std::nullopt;
  const double d = value.toDouble();
  // A fraction such as 1.5 differs from its truncated value and is rejected.
  if (d != static_cast<double>(static_cast<int>(d))) return std::nullopt;
  return static_cast<int>(d);
}

}  // namespace

QString nextOccurrenceLine(const QByteArray& line) {
  const QString invalid = QStringLiteral("invalid");
  const QJsonDocument doc = QJsonDocument::fromJson(line);
  if (!doc.isObject()) return invalid;
  const QJsonObject row = doc.object();
  Periodicity p;
  struct IntField {
    const char* name;
    int* member;
  } const ints[] = {{"DIF_SCHED", &p.kind},     {"SH_DATE", &p.frequency},     {"SCH_JOUR", &p.day},
                    {"SH_DAYWEEK", &p.weekday}, {"RANG_HEBD", &p.weekdayMask}, {"SH_WEEK", &p.rank}};
  for (const auto& f : ints) {
    const auto v = wholeNumber(row.value(QLatin1String(f.name)));
    if (!v) return invalid;
    *f.member = *v;
  }
  const QJsonValue month = row.value(QLatin1String("SH_MONTH"));
  if (month.isString()) {
    // A month text monthOfText cannot read becomes -1; any JSON type other than a string makes the
    // line invalid.
    p.month = monthOfText(month.toString()).value_or(-1);
  } else if (!month.isUndefined()) {
    return invalid;
  }
  for (auto [name, member] : {std::pair{"SEM_5_7", &p.weekendsIncluded}, std::pair{"FIN", &p.hasEnd}}) {
    const QJsonValue v = row.value(QLatin1String(name));
    if (!v.isBool() && !v.isUndefined()) return invalid;
    *member = v.toBool(false);
  }
  const auto start = dateValue(row.value(QLatin1String("DATEREQDEB")));
  const auto end = dateValue(row.value(QLatin1String("DATEREQFIN")));
  const auto last = dateValue(row.value(QLatin1String("LAST")));
  if (!start || !end || !last) return invalid;
  p.start = *start;
  p.end = *end;
  // Checked before ProchaineDate so a row the generation would refuse answers "invalid".
  if (rowFault(p)) return invalid;
  // The time part is always written, so a date-only occurrence reads T00:00:00.
  return platform::dateTimeOf(ProchaineDate(p, *last)).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

}  // namespace velm::planning
