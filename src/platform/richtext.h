#pragma once
// The little of RTF that code without Qt's text documents needs: telling a
// memo that holds RTF from one of plain text, and writing outside text (a
// web form, a mail, a spreadsheet cell) as RTF that carries every character.
// Reading RTF, and writing formatted text, is the rtf library's.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace velm::platform {

// True when the memo holds RTF: "{\rtf" after leading blanks and line ends.
bool looksLikeRtf(QByteArrayView memo);

// Text for the inside of an RTF group, ASCII only: braces and backslashes
// escaped, tabs as \tab, what Windows-1252 holds as \'hh, anything else as
// \uN? (a character beyond the basic plane as its two UTF-16 halves, as rich
// edits write it). A line end (CR LF, CR or LF) becomes \par when
// `paragraphs`, else a blank.
QByteArray rtfText(QStringView text, bool paragraphs);

// The text as a whole RTF document, read back as exactly that text.
QByteArray plainTextAsRtf(QStringView text);

// A memo for outside text: the plain Windows-1252 bytes when they hold it
// whole and cannot be taken for RTF; otherwise plainTextAsRtf, so that no
// character is lost.
QByteArray outsideTextMemo(const QString& text);

}  // namespace velm::platform
