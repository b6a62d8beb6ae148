#pragma once
// Windows-1252, the code page of every text stored in the tables and INI files.
// Byte-exact: every byte value 0..255 maps to a distinct QChar and back, so a
// value read and written again never changes. The five bytes the code page
// leaves undefined (0x81 0x8D 0x8F 0x90 0x9D) map to the C1 control characters
// of the same number, as Windows itself does.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <string>
#include <string_view>

namespace velm::cp1252 {

QChar toChar(unsigned char byte);
// The byte for a character, or false when the code page cannot hold it.
bool fromChar(QChar ch, unsigned char* byte);

QString toUnicode(QByteArrayView bytes);
QString toUnicode(std::string_view bytes);
// Characters the code page cannot hold become '?'; *lossless (when given)
// tells whether that happened.
QByteArray fromUnicode(const QString& text, bool* lossless = nullptr);
std::string fromUnicodeStd(const QString& text, bool* lossless = nullptr);
// The characters of `text` the code page cannot hold, each once, in the
// order they first appear (a character beyond U+FFFF whole); empty when
// the text is stored as it stands.
QString unstorable(const QString& text);

// Upper and lower case inside the code page, byte for byte (length is kept):
// a-z, and the accented letters š œ ž à-þ (except ÷) to Š Œ Ž À-Þ (except ×).
// ß, µ and ÿ have no upper-case form here and stay as they are.
unsigned char upper(unsigned char byte);
unsigned char lower(unsigned char byte);
QByteArray upper(QByteArrayView bytes);
QByteArray lower(QByteArrayView bytes);
void upperInPlace(char* data, std::size_t size);
void lowerInPlace(char* data, std::size_t size);
// Convenience over QString: encode, upper-case in the code page, decode.
QString upperText(const QString& text);

}  // namespace velm::cp1252
