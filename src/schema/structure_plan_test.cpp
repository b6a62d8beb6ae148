/*
 * Tests the structure planner. It checks which field changes isUpgrade accepts, how planStructure
 * orders and classes its steps and builds the result, and how tag lists compare by name and
 * normalized expression.
 */
#include "schema/structure_plan.h"

#include <gtest/gtest.h>

namespace velm::schema {
namespace {

TEST(StructurePlan, UpgradesAndDowngrades) {
  // Each case pairs two definitions with the expected verdict. For example, N5,0 to N8,2 keeps 5
  // integer places and is accepted, N5,0 to N7,2 leaves 4 and is refused, and I4 needs N11 to hold
  // every integer.
  struct Case {
    FieldDef from, to;
    bool upgrade;
  } cases[] = {
      {{"A", 'C', 10, 0}, {"A", 'C', 20, 0}, true}, {{"A", 'C', 20, 0}, {"A", 'C', 10, 0}, false},
      {{"A", 'C', 80, 0}, {"A", 'M', 4, 0}, true},  {{"A", 'M', 4, 0}, {"A", 'C', 254, 0}, false},
      {{"A", 'N', 1, 0}, {"A", 'F', 1, 0}, true},   {{"A", 'N', 10, 2}, {"A", 'N', 10, 0}, false},
      {{"A", 'N', 5, 0}, {"A", 'N', 8, 2}, true},   {{"A", 'N', 5, 0}, {"A", 'N', 7, 2}, false},
      {{"A", 'I', 4, 0}, {"A", 'N', 11, 0}, true},  {{"A", 'I', 4, 0}, {"A", 'N', 10, 0}, false},
      {{"A", 'N', 10, 0}, {"A", 'I', 4, 0}, false}, {{"A", 'D', 8, 0}, {"A", 'T', 8, 0}, true},
      {{"A", 'T', 8, 0}, {"A", 'D', 8, 0}, false},  {{"A", 'D', 8, 0}, {"A", 'C', 8, 0}, true},
      {{"A", 'N', 6, 0}, {"A", 'C', 5, 0}, false},  {{"A", 'L', 1, 0}, {"A", 'C', 1, 0}, true},
      {{"A", 'C', 1, 0}, {"A", 'L', 1, 0}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isUpgrade(c.from, c.to), c.upgrade)
        << c.from.type << c.from.width << "," << c.from.decimals << " -> " << c.to.type << c.to.width << ","
        << c.to.decimals;
}

TEST(StructurePlan, PlansByNameInTheWantedOrder) {
  std::vector<FieldDef> current = {{"NO1", 'C', 6, 0},
                                   {"OLD", 'C', 5, 0},
                                   {"OBJET", 'C', 40, 0},
                                   {"SEE_REQ", 'N', 1, 0},
                                   {"WHEN", 'T', 8, 0}};
  // Wanted spells NO1 in lower case and leaves out OLD, so the plan matches no1 to NO1 and drops
  // OLD.
  std::vector<FieldDef> wanted = {{"no1", 'C', 6, 0},
                                  {"OBJET", 'C', 80, 0},
                                  {"NOTE", 'M', 4, 0},
                                  {"SEE_REQ", 'F', 1, 0},
                                  {"WHEN", 'D', 8, 0}};
  StructurePlan p = planStructure(current, wanted);
  // The six steps are the drop of OLD, then the five wanted fields: NO1 unchanged, OBJET widened
  // from C40 to C80, NOTE added, SEE_REQ retyped from N1 to F1, and WHEN refused from T8 to D8.
  ASSERT_EQ(p.steps.size(), 6u);
  EXPECT_EQ(p.steps[0].action, FieldAction::Drop);
  EXPECT_EQ(p.steps[0].name, "OLD");
  EXPECT_EQ(p.steps[1].action, FieldAction::Keep);
  EXPECT_EQ(p.steps[2].action, FieldAction::Widen);
  EXPECT_EQ(p.steps[3].action, FieldAction::Add);
  EXPECT_EQ(p.steps[4].action, FieldAction::Retype);
  EXPECT_EQ(p.steps[5].action, FieldAction::Refused);
  // The refusal note names the field's current definition, T8.
  EXPECT_NE(p.steps[5].note.find("T8"), std::string::npos) << p.steps[5].note;
  EXPECT_TRUE(p.changes());
  EXPECT_TRUE(p.refusals());
  // The result holds only the five wanted fields, with WHEN kept at T8 and OBJET at its new width.
  ASSERT_EQ(p.result.size(), 5u);
  EXPECT_EQ(p.result[4], (FieldDef{"WHEN", 'T', 8, 0}));  // never downgraded
  EXPECT_EQ(p.result[1], (FieldDef{"OBJET", 'C', 80, 0}));

  // A table planned against its own fields yields only Keep steps.
  EXPECT_FALSE(planStructure(current, current).changes());
}

TEST(StructurePlan, TagsCompareByNameAndNormalisedExpression) {
  // NO_DESC is descending here but not in the list called other, which is why it differs below.
  std::vector<TagDef> wanted = {{"NO_DESC", "No1", "", false, true},
                                {"BYNAME", "UPPER(L_NAME)", "", false, false},
                                {"OPEN", "NO1", "SEE_REQ < 7", false, false}};
  // The same tags with different name case, blanks and order. Order does not matter because each
  // tag is found by name.
  std::vector<TagDef> same = {{"no_desc", "NO1", "", false, true},
                              {"OPEN", "no1", "see_req<7", false, false},
                              {"BYNAME", "upper( l_name )", "", false, false}};
  EXPECT_TRUE(tagDifferences(same, wanted).empty());
  std::vector<TagDef> other = {{"NO_DESC", "NO1", "", false, false},
                               {"EXTRA", "X", "", false, false},
                               {"BYNAME", "UPPER(L_NAME)", "", false, false}};
  // Differences and missing tags come in wanted order, then the extra tag of current.
  auto d = tagDifferences(other, wanted);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0], "tag NO_DESC differs");
  EXPECT_EQ(d[1], "tag OPEN is missing");
  EXPECT_EQ(d[2], "tag EXTRA is not in the definition");
  // Text inside quotes keeps its case, so 'a b' and 'A B' stay different.
  EXPECT_NE(normalizeExpression("NAME = 'a b'"), normalizeExpression("NAME = 'A B'"));
}

}  // namespace
}  // namespace velm::schema
