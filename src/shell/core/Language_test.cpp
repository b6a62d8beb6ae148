/*
 * Checks the language index table through applyLanguage, the screen-kind steps and the chooser
 * entries. The index cases cover a negative index, the American pair 1 and 6, and European French
 * and English.
 */
#include "shell/core/Language.h"

#include <gtest/gtest.h>

namespace velm::shell {
namespace {

TEST(Language, IndexTable) {
  struct Case {
    int index;
    const char* code;
    const char* format;
    const char* folder;
  };
  const Case cases[] = {
      {-1, "FR", "E", "Velmor/Report/FR/A4/"},    {0, "FR", "E", "Velmor/Report/FR/A4/"},
      {1, "FR", "A", "Velmor/Report/FR/Letter/"}, {2, "FR", "E", "Velmor/Report/FR/A4/"},
      {5, "FR", "E", "Velmor/Report/FR/A4/"},     {6, "EN", "A", "Velmor/Report/EN/Letter/"},
      {7, "EN", "E", "Velmor/Report/EN/A4/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    AppState s;
    s.CheminProgramme = "/opt/velmorant/";
    applyLanguage(s, c.index);
    EXPECT_EQ(s.CodeLangue, c.code);
    EXPECT_EQ(s.FormatTel, c.format);
    EXPECT_EQ(s.DossierRapports, c.folder);
    // The expected mask is chosen from the expected format letter, so this also checks that the
    // mask and the format never disagree.
    EXPECT_EQ(s.MasqueTel, QString::fromLatin1(*c.format == 'A' ? kMasqueTelAmerique : kMasqueTelEurope));
    EXPECT_EQ(s.FichierAide, QString("/opt/velmorant/VELMORANT-") + c.code + ".HLP");
  }
  EXPECT_EQ(QString::fromLatin1(kMasqueTelAmerique), "(999)\\ 999\\-9999;0");
}

TEST(Language, ScreenKinds) {
  EXPECT_FALSE(screenKindStep(kKindSplash).commonMasks);
  // 6 is no case of the switch, so it gets the defaults: common masks and no template.
  EXPECT_TRUE(screenKindStep(6).commonMasks);  // outside the table: the common masks only
  EXPECT_TRUE(screenKindStep(6).reportTemplate.isEmpty());
  EXPECT_EQ(screenKindStep(1).reportTemplate, "ListClient.frf");
  EXPECT_EQ(screenKindStep(5).templateWindow, "ClientFicheDet");
  EXPECT_EQ(screenKindStep(36).maskWindow, "Supplier");
  // Services_2 masks all five of its telephone fields.
  EXPECT_EQ(screenKindStep(29).maskFields.size(), 5);
}

TEST(Language, ChooserEntries) {
  ASSERT_EQ(languageEntries().size(), 8);
  EXPECT_EQ(languageEntries()[5], " French (Switzerland)");
  EXPECT_EQ(languageEntries()[7], " English (UK)");
}

}  // namespace
}  // namespace velm::shell
