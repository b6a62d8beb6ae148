/*
 * Converts between Windows-1252 bytes and QChar in both directions and changes letter case byte by
 * byte within the code page. toChar and fromChar handle one unit each, and every string function
 * loops over them. fromUnicode writes '?' for any unit it cannot map and reports that through
 * lossless. The case tables are built on the first call of tables() and only read afterwards, so
 * upper and lower are plain lookups.
 */
#include "platform/cp1252.h"

#include <array>

namespace velm::cp1252 {
namespace {

// Characters for bytes 0x80 to 0x9F in byte order, indexed by byte minus 0x80; every other byte
// maps to the code point of the same number.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Both arrays start as identity maps, and each case pair is written into both, so lower(upper(b))
// gives b back for every byte that upper changes.
struct Tables {
  std::array<unsigned char, 256> up{};
  std::array<unsigned char, 256> low{};
  Tables() {
    for (int i = 0; i < 256; ++i) up[i] = low[i] = static_cast<unsigned char>(i);
    for (int c = 'a'; c <= 'z'; ++c) {
      up[c] = static_cast<unsigned char>(c - 32);
      low[c - 32] = static_cast<unsigned char>(c);
    }
    const auto pair = [this](int lo, int hi) {
      up[lo] = static_cast<unsigned char>(hi);
      low[hi] = static_cast<unsigned char>(lo);
    };
    pair(0x9A, 0x8A);  // š Š
    pair(0x9C, 0x8C);  // œ Œ
    pair(0x9E, 0x8E);  // ž Ž
    // A lower-case byte from 0xE0 to 0xFE sits 32 above its capital, so 0xE9 upper-cases to 0xC9;
    // 0xFF is outside the loop and keeps no capital.
    for (int c = 0xE0; c <= 0xFE; ++c) {
      if (c == 0xF7) continue;  // ÷ has no case
      pair(c, c - 32);
    }
  }
};

// A function-local static, so the tables are built once, thread-safely, on first use.
const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

QChar toChar(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return QChar(kHigh[byte - 0x80]);
  return QChar(static_cast<char16_t>(byte));
}

bool fromChar(QChar ch, unsigned char* byte) {
  const char16_t u = ch.unicode();
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
    *byte = static_cast<unsigned char>(u);
    return true;
  }
  // Linear search over the 32 entries; a match at index i gives byte 0x80 + i.
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == u) {
      *byte = static_cast<unsigned char>(0x80 + i);
      return true;
    }
  }
  return false;
}

QString toUnicode(QByteArrayView bytes) {
  // Every byte gives exactly one UTF-16 unit, so the output is as long as the input and can be
  // filled in place.
  QString out(bytes.size(), Qt::Uninitialized);
  QChar* d = out.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) d[i] = toChar(static_cast<unsigned char>(bytes[i]));
  return out;
}

QString toUnicode(std::string_view bytes) {
  return toUnicode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QByteArray fromUnicode(const QString& text, bool* lossless) {
  QByteArray out;
  out.reserve(text.size());
  bool ok = true;
  for (qsizetype i = 0; i < text.size(); ++i) {
    unsigned char b;
    if (!fromChar(text[i], &b)) {
      b = '?';
      ok = false;
      // A surrogate pair is one character the code page cannot hold.
      if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    }
    out.append(static_cast<char>(b));
  }
  if (lossless) *lossless = ok;
  return out;
}

QString unstorable(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    unsigned char b;
    if (fromChar(text[i], &b)) continue;
    const qsizetype n =
        text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    const QStringView one = QStringView(text).mid(i, n);
    if (!out.contains(one)) out += one;
    // Skips the low half of a pair so it is not reported again on its own.
    i += n - 1;
  }
  return out;
}

std::string fromUnicodeStd(const QString& text, bool* lossless) {
  const QByteArray b = fromUnicode(text, lossless);
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

unsigned char upper(unsigned char byte) { return tables().up[byte]; }
unsigned char lower(unsigned char byte) { return tables().low[byte]; }

void upperInPlace(char* data, std::size_t size) {
  const auto& t = tables().up;
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(t[static_cast<unsigned char>(data[i])]);
}

void lowerInPlace(char* data, std::size_t size) {
  const auto& t = tables().low;
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(t[static_cast<unsigned char>(data[i])]);
}

QByteArray upper(QByteArrayView bytes) {
  QByteArray out(bytes.data(), bytes.size());
  upperInPlace(out.data(), static_cast<std::size_t>(out.size()));
  return out;
}

QByteArray lower(QByteArrayView bytes) {
  QByteArray out(bytes.data(), bytes.size());
  lowerInPlace(out.data(), static_cast<std::size_t>(out.size()));
  return out;
}

QString upperText(const QString& text) {
  bool lossless = true;
  const QByteArray enc = fromUnicode(text, &lossless);
  // Decoding the encoded bytes here would put '?' where each unheld character was, so this branch
  // works on the original text instead.
  if (!lossless) {
    // Characters outside the code page are kept; only those inside change.
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
      unsigned char b;
      if (fromChar(out[i], &b)) out[i] = toChar(upper(b));
    }
    return out;
  }
  return toUnicode(upper(enc));
}

}  // namespace velm::cp1252
