/*
 * Recognizes memos that hold RTF and writes text as ASCII-only RTF. It chooses plain Windows-1252
 * bytes for outside text when nothing would be lost.
 */
#include "platform/richtext.h"

#include "platform/cp1252.h"

namespace velm::platform {

bool looksLikeRtf(QByteArrayView memo) {
  qsizetype i = 0;
  while (i < memo.size() && (memo[i] == ' ' || memo[i] == '\t' || memo[i] == '\r' || memo[i] == '\n')) ++i;
  return memo.sliced(i).startsWith("{\\rtf");
}

QByteArray rtfText(QStringView text, bool paragraphs) {
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    const char16_t u = c.unicode();
    if (u == u'\r' || u == u'\n') {
      // A CR LF pair is one line end, so it gives a single \par.
      if (u == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += paragraphs ? "\\par\r\n" : " ";
    } else if (u == u'\\' || u == u'{' || u == u'}') {
      out += '\\';
      out += static_cast<char>(u);
    } else if (u == u'\t') {
      out += "\\tab ";
    } else if (u >= 0x20 && u < 0x7F) {
      out += static_cast<char>(u);
    } else if (unsigned char b = 0; !c.isSurrogate() && cp1252::fromChar(c, &b)) {
      out += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
    } else {
      out += "\\u" + QByteArray::number(static_cast<qint16>(u)) + "?";
    }
  }
  return out;
}

QByteArray plainTextAsRtf(QStringView text) {
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 " +
         rtfText(text, true) + "}";
}

QByteArray outsideTextMemo(const QString& text) {
  bool whole = true;
  QByteArray bytes = cp1252::fromUnicode(text, &whole);
  // Text with a character outside Windows-1252, or text whose bytes begin with {\rtf, goes out as
  // RTF.
  if (whole && !looksLikeRtf(bytes)) return bytes;
  return plainTextAsRtf(text);
}

}  // namespace velm::platform
