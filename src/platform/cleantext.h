#pragma once
// Text that arrives from outside (a mail's headers and lines, a web form, a
// workbook's cells) before it reaches a log, a note, a file of ours or a
// label: a line break inside it would write a line of its own (a forged
// entry in a log, a second line in a status), and a control character
// (NUL, escape, a bidirectional override) would hide or reorder what is
// shown.
#include <QString>
#include <QStringView>

namespace velm::platform {

// One line: each line break (CR LF, CR, LF, vertical tab, form feed, NEL,
// the Unicode line and paragraph separators) and each tab becomes a blank;
// every other control character (C0, DEL, C1) and the bidirectional
// embeddings, overrides and isolates are dropped. Everything else stays.
QString cleanLine(QStringView text);

// cleanLine, at most `maxChars` characters long: a longer text is cut
// between two characters and ends with "…" (counted in `maxChars`).
QString shortLine(QStringView text, qsizetype maxChars);

}  // namespace velm::platform
