/*
 * Turns external text into one displayable line. cleanLine makes one pass, turning every break
 * into a blank and dropping control and bidirectional characters. shortLine cleans the text, then
 * cuts it and adds an ellipsis.
 */
#include "platform/cleantext.h"

namespace velm::platform {

namespace {

bool breaksLine(char16_t c) {
  return c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == 0x85 || c == 0x2028 ||
         c == 0x2029;
}

bool dropped(char16_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

QString cleanLine(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    // Breaks are tested before dropped; otherwise tab, LF and CR, being under 0x20, would vanish
    // instead of becoming blanks.
    if (breaksLine(c)) {
      // CR LF is one break, one blank.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += u' ';
    } else if (!dropped(c)) {
      out += QChar(c);
    }
  }
  return out;
}

QString shortLine(QStringView text, qsizetype maxChars) {
  QString line = cleanLine(text);
  if (line.size() <= maxChars || maxChars <= 0) return line;
  // One place is kept for the ellipsis; for example, maxChars 5 on "abcdefg" gives "abcd…".
  qsizetype keep = maxChars - 1;
  // Never half of a surrogate pair.
  if (keep > 0 && line[keep - 1].isHighSurrogate()) --keep;
  line.truncate(keep);
  return line + QChar(0x2026);
}

}  // namespace velm::platform
