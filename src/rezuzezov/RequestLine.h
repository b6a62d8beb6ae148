#pragma once
// One line of a request mail: 17 fields, each in double quotes, joined by
// "|". The web form writes them; this reader decides which lines reach table
// Import and says why the others do not.
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>
#include <variant>

namespace velm::rezuzezov {

inline constexpr int kRequestFieldCount = 17;
// A longer line is no request line (its bytes in UTF-8).
inline constexpr qsizetype kMaxRequestLineBytes = 1024 * 1024;

// The fields of Import that fields 1 to 17 fill, in line order.
extern const std::array<const char*, kRequestFieldCount> kImportFieldOfColumn;

struct RequestLine {
  std::array<QString, kRequestFieldCount> fields;
};

struct RejectedLine {
  QString reason;
};

// A body starting with a double quote and "20" is a request mail.
bool isRequestMail(QStringView body);

// The lines of a text, split at CR LF or LF (a lone CR stays in its line).
QStringList splitLines(QStringView text);

// True when the line holds nothing but blanks: skipped, neither imported nor rejected.
bool isBlankLine(QStringView line);

// Reads one line (without its line end). `serviceCodes`: the CODE_SER values
// of table services as normalisedServiceCodes gives them; the service field
// must be one of them, compared in upper case without trailing blanks, and
// is given back that way.
std::variant<RequestLine, RejectedLine> readRequestLine(QStringView line, const QSet<QString>& serviceCodes);

// Upper case, trailing blanks dropped, empty codes left out.
QSet<QString> normalisedServiceCodes(const QStringList& codes);

}  // namespace velm::rezuzezov
