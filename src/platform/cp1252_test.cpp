/*
 * Checks the byte-exact round trip over all 256 bytes, the '?' replacement and the lossless flag,
 * the listing of characters the code page cannot hold, and that upper-casing keeps the length and
 * can be undone by lower.
 */
#include "platform/cp1252.h"

#include <gtest/gtest.h>

namespace velm::cp1252 {

TEST(Cp1252, EveryByteRoundTrips) {
  QByteArray all;
  for (int i = 0; i < 256; ++i) all.append(static_cast<char>(i));
  const QString text = toUnicode(all);
  ASSERT_EQ(text.size(), 256);
  bool lossless = false;
  EXPECT_EQ(fromUnicode(text, &lossless), all);
  EXPECT_TRUE(lossless);
}

TEST(Cp1252, KnownCharacters) {
  EXPECT_EQ(toChar(0x80), QChar(0x20AC));  // euro
  EXPECT_EQ(toChar(0x9C), QChar(0x0153));  // oe
  EXPECT_EQ(toChar(0xE9), QChar(0x00E9));
  bool lossless = true;
  EXPECT_EQ(fromUnicode(QString::fromUtf8("a\u4E2Db"), &lossless), QByteArray("a?b"));
  EXPECT_FALSE(lossless);
  // The emoji is a surrogate pair, yet it becomes a single '?'.
  EXPECT_EQ(fromUnicode(QString::fromUtf8("x\U0001F600y")), QByteArray("x?y"));
}

TEST(Cp1252, NamesEachCharacterItCannotHoldOnce) {
  // ᵉ occurs twice but is listed once, and € is storable, so it is absent.
  EXPECT_EQ(unstorable(QString::fromUtf8("Serrure bloquée au 2ᵉ étage, 3ᵉ → €")), QString::fromUtf8("ᵉ→"));
  EXPECT_EQ(unstorable(QString::fromUtf8("x\U0001F600y\U0001F600")), QString::fromUtf8("\U0001F600"));
  EXPECT_EQ(unstorable(QString::fromUtf8("Œuvre à 5 € — déjà")), QString());
}

TEST(Cp1252, UpperKeepsLengthAndStaysInCodePage) {
  const QString in = QString::fromUtf8("éthier strauß œuvre žut ÿ µ ÷ 中");
  const QString out = upperText(in);
  EXPECT_EQ(out, QString::fromUtf8("ÉTHIER STRAUß ŒUVRE ŽUT ÿ µ ÷ 中"));
  EXPECT_EQ(out.size(), in.size());
  for (int i = 0; i < 256; ++i) {
    const auto b = static_cast<unsigned char>(i);
    // Only bytes that have a capital are checked; lower(upper(b)) must give b back.
    if (upper(b) != b) {
      EXPECT_EQ(lower(upper(b)), b) << i;
    }
  }
}

}  // namespace velm::cp1252
