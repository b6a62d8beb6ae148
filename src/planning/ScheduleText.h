#pragma once
// A schedule row's periodicity written as one JSON object, field names as
// keys and values as the table holds them, for checking schedules by hand.
#include <QByteArray>
#include <QString>

namespace velm::planning {

// The next occurrence of the row on `line` after its "LAST" as
// "YYYY-MM-DDTHH:MM:SS", or "invalid" when the line is not such a row or
// the row fails the generation's checks.
QString nextOccurrenceLine(const QByteArray& line);

}  // namespace velm::planning
