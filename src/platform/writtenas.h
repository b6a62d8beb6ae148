#pragma once
// Text as it was written, where a Windows-1252 table keeps it as "?": a
// name in Greek or Cyrillic arrives whole but is stored lossy. The original
// travels beside the row and stays with the person in a memo, so that the
// next arrival from the same person is known again.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

namespace velm::platform {

// The field of table Import that carries, packed, the names of a request
// as they were written, from the messenger to the transfer. Neither
// program fills it otherwise.
inline constexpr char kImportOriginalsField[] = "ADR_FORM";

// The originals of a row's lossy fields in a character field of plain ASCII:
// "L_NAME=<base64 of UTF-8>;F_NAME=<...>". Empty when `fields` is.
QByteArray packOriginals(const QList<QPair<QByteArray, QString>>& fields);
// The originals packOriginals wrote, by field name; nothing for anything else.
QMap<QByteArray, QString> unpackOriginals(QByteArrayView packed);

// The memo line that keeps one original: "<label> as written: <text>", the
// text one clean line.
QString writtenAsLine(const QString& label, const QString& text);
// True when `memo` (plain Windows-1252 or RTF) holds `line` as a line we wrote.
bool memoHoldsLine(QByteArrayView memo, const QString& line);
// `memo` with `lines` added at its end, as RTF when Windows-1252 cannot hold them.
QByteArray memoWithLines(QByteArrayView memo, const QStringList& lines);

}  // namespace velm::platform
