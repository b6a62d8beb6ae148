/*
 * Checks how formatMemory groups and pads digits at its edge values, and that parsed meminfo text
 * reaches both about boxes as the expected lines.
 */
#include "shell/core/About.h"

#include <gtest/gtest.h>

namespace velm::shell {
namespace {

TEST(About, MemoryFormat) {
  // The cases cover padding below nine digits, exactly nine, the first ten-digit value and the
  // largest quint64.
  const std::pair<quint64, const char*> cases[] = {
      {536870912ull, "536 870 912"},
      {65536ull, "000 065 536"},
      {0ull, "000 000 000"},
      {999999999ull, "999 999 999"},
      {1000000000ull, "1 000 000 000"},
      {17179869184ull, "17 179 869 184"},
      {18446744073709551615ull, "18 446 744 073 709 551 615"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(formatMemory(bytes), text) << bytes;
}

TEST(About, Texts) {
  // MemFree is ignored; 64 kB available becomes 65536 bytes.
  const MemoryStatus m = parseMeminfo("MemTotal:       16384 kB\nMemFree:  1 kB\nMemAvailable:      64 kB\n");
  EXPECT_EQ(m.total, 16384u * 1024);
  EXPECT_EQ(m.available, 65536u);
  AppState s;
  s.CheminData = "/srv/Velmor/DATA53/";
  const AboutTexts t = aboutTexts(s, m);
  EXPECT_EQ(t.caption, "About Velmorant");
  EXPECT_EQ(t.TxtDirDataBase, "Shared files : /srv/Velmor/DATA53/");
  EXPECT_EQ(t.L_Version, "Version: 5.3.3         Data: DB2");
  // 16384 kB is 16777216 bytes, padded to nine digits as "016 777 216".
  EXPECT_EQ(t.L_Tot, "016 777 216 Bytes");
  EXPECT_EQ(t.L_Dip, "000 065 536 Bytes");
  const AboutTexts m2 = messengerAboutTexts("/srv/Velmor/DATA53/", m);
  EXPECT_EQ(m2.caption, "About Velmorant Rezuzezov");
  EXPECT_EQ(m2.TxtDirDataBase, "Shared files : /srv/Velmor/DATA53/");
  EXPECT_EQ(m2.TxtDirDataDemo, "");
  EXPECT_EQ(m2.L_Version, "Version: 5.3.3         Data: DB2");
  EXPECT_EQ(m2.L_Tot, "016 777 216");
}

}  // namespace
}  // namespace velm::shell
