/*
 * Table-driven checks that cleanLine turns each line break into a blank and drops other control
 * and direction characters, keeping letters outside ASCII, and that shortLine also cleans the text
 * and cuts it with an ellipsis that counts within the limit.
 */
#include "platform/cleantext.h"

#include <gtest/gtest.h>

namespace vp = velm::platform;

namespace {

TEST(CleanLine, LineBreaksBecomeBlanksAndControlsGo) {
  // CR LF gives one blank, but each lone CR or LF gives its own, so "\r\r" leaves two.
  struct Case {
    QString in, out;
  } const cases[] = {
      {u"a\r\n# 2026-01-01T00:00:00 forged"_qs, u"a # 2026-01-01T00:00:00 forged"_qs},
      {u"a\rb\nc\r\rd"_qs, u"a b c  d"_qs},
      {u"tab\there"_qs, u"tab here"_qs},
      {u"nul"_qs + QChar(0) + u"byte"_qs, u"nulbyte"_qs},
      {u"\x1b[31mred\x7f"_qs, u"[31mred"_qs},
      {u"\v\f\u0085\u2028\u2029"_qs, u"     "_qs},
      {u"c1 \u0080\u009f end"_qs, u"c1  end"_qs},
      {u"\u202Egnp.exe\u202C \u2066x\u2069"_qs, u"gnp.exe x"_qs},
      {u"Παπαδόπουλος Κώστα, Québec € 😀"_qs, u"Παπαδόπουλος Κώστα, Québec € 😀"_qs},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(vp::cleanLine(c.in), c.out) << c.in.toStdString();
}

TEST(ShortLine, CutsWithAnEllipsisAndNeverHalvesACharacter) {
  EXPECT_EQ(vp::shortLine(QString(3000, u'x'), 80), QString(79, u'x') + QChar(0x2026));
  EXPECT_EQ(vp::shortLine(u"abc"_qs, 3), u"abc"_qs);
  EXPECT_EQ(vp::shortLine(u"a\r\nb"_qs, 10), u"a b"_qs);
  // 😀 is two UTF-16 units: the cut falls before it, not inside.
  EXPECT_EQ(vp::shortLine(u"ab😀cd"_qs, 4), u"ab…"_qs);
  // With 5 units the pair fits: a, b, both halves of the emoji and the ellipsis.
  EXPECT_EQ(vp::shortLine(u"ab😀cd"_qs, 5), u"ab😀…"_qs);
}

}  // namespace
