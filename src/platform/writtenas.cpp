/*
 * Packs the originals of a row's lossy fields into one ASCII field and reads them back, and keeps
 * each original as a line of a person's memo that can be found again and added. A packed field is
 * name=base64(UTF-8) pairs joined by ';'. memoHoldsLine and memoWithLines handle two kinds of
 * memo: RTF memos are searched and extended in RTF-escaped form, and plain memos are matched as
 * Windows-1252 lines.
 */
#include "platform/writtenas.h"

#include "platform/cleantext.h"
#include "platform/cp1252.h"
#include "platform/richtext.h"

namespace velm::platform {

// Base64 keeps the field plain ASCII whatever the script: {"L_NAME", "Σ"} (UTF-8 CE A3) packs to
// "L_NAME=zqM=".
QByteArray packOriginals(const QList<QPair<QByteArray, QString>>& fields) {
  QByteArray out;
  for (const auto& [name, text] : fields) {
    if (!out.isEmpty()) out += ';';
    out += name + '=' + text.toUtf8().toBase64();
  }
  return out;
}

QMap<QByteArray, QString> unpackOriginals(QByteArrayView packed) {
  QMap<QByteArray, QString> out;
  // trimmed drops the blanks a character field pads with. An empty field splits into one empty
  // part, which the check below skips.
  for (const QByteArray& part : packed.toByteArray().trimmed().split(';')) {
    const qsizetype eq = part.indexOf('=');
    // Skips parts with no '=' and parts whose name is empty.
    if (eq <= 0) continue;
    // A value that is not valid base64 gives no entry. With a repeated name, the later value
    // replaces the earlier one.
    const auto decoded =
        QByteArray::fromBase64Encoding(part.mid(eq + 1), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded) out.insert(part.left(eq), QString::fromUtf8(*decoded));
  }
  return out;
}

QString writtenAsLine(const QString& label, const QString& text) {
  return label + QStringLiteral(" as written: ") + cleanLine(text);
}

bool memoHoldsLine(QByteArrayView memo, const QString& line) {
  if (looksLikeRtf(memo)) {
    // The line whole: what follows it ends a paragraph or the document.
    const QByteArray rtf = memo.toByteArray(), wanted = rtfText(line, false);
    // Tries every occurrence, so a match that is only the start of a longer line does not stop the
    // search.
    for (qsizetype at = rtf.indexOf(wanted); at >= 0; at = rtf.indexOf(wanted, at + 1)) {
      const QByteArray after = rtf.mid(at + wanted.size(), 4);
      if (after.isEmpty() || after == "\\par" || after.startsWith('}') || after.startsWith('\r') ||
          after.startsWith('\n'))
        return true;
    }
    return false;
  }
  bool whole = true;
  const QByteArray bytes = cp1252::fromUnicode(line, &whole);
  // A line that Windows-1252 cannot hold whole cannot stand verbatim in a plain memo.
  if (!whole) return false;
  // Splitting on LF and dropping a trailing CR matches both CRLF and LF memos, always against the
  // whole line.
  for (const QByteArray& l : memo.toByteArray().split('\n'))
    if (l.endsWith('\r') ? l.chopped(1) == bytes : l == bytes) return true;
  return false;
}

QByteArray memoWithLines(QByteArrayView memo, const QStringList& lines) {
  // With nothing to add, the memo comes back unchanged and is not converted.
  if (lines.isEmpty()) return memo.toByteArray();
  if (looksLikeRtf(memo)) {
    // Before the document's closing brace, each line a paragraph of its own.
    QByteArray rtf = memo.toByteArray();
    const qsizetype close = rtf.lastIndexOf('}');
    QByteArray added;
    for (const QString& l : lines) added += "\\par " + rtfText(l, false);
    // With no closing brace, the paragraphs go at the very end.
    return rtf.insert(close < 0 ? rtf.size() : close, added);
  }
  QString text = cp1252::toUnicode(memo);
  // Lines are joined with CRLF, with no separator before the first when the memo was empty.
  for (const QString& l : lines) text += (text.isEmpty() ? QString() : QStringLiteral("\r\n")) + l;
  return outsideTextMemo(text);
}

}  // namespace velm::platform
