#include "xbase/tag_ordering.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velm::xbase {
namespace {

std::vector<QString> walk(Dataset& d, bool backwards = false) {
  std::vector<QString> out;
  if (backwards) {
    for (d.last(); !d.bof(); d.prior()) out.push_back(d.text("NO1"));
  } else {
    for (d.first(); !d.eof(); d.next()) out.push_back(d.text("NO1"));
  }
  return out;
}

class TagOrderingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto t = Table::create(dir_.filePath("req.dbf"), {FieldDef("NO1", 'C', 6), FieldDef("L_NAME", 'C', 15),
                                                       FieldDef("SEE_REQ", 'N', 1)});
    StructuralIndex::create(*t, {{"NO_DESC", "NO1", "", false, true},
                                 {"NAME", "UPPER(L_NAME)", "", false, false},
                                 {"OPEN", "NO1", "SEE_REQ < 7", false, false}});
    t->close();
    t = Table::open(dir_.filePath("req.dbf"));
    const char* rows[][3] = {{"000002", "roy", "1"}, {"000005", "Côté", "7"}, {"000001", "éthier", "3"},
                             {"000004", "Abel", "7"}, {"000003", "Roy", "5"}};
    Row r(*t);
    for (auto& row : rows) {
      r.clear();
      r.setBytes(t->requireField("NO1"), row[0]);
      r.setText(t->requireField("L_NAME"), QString::fromUtf8(row[1]));
      r.setNumber(t->requireField("SEE_REQ"), QString(row[2]).toDouble());
      t->append(r);
    }
    t->close();
    d_.setDatabasePath(dir_.path());
    d_.setTableName("REQ");
    d_.open();
  }

  QTemporaryDir dir_;
  Dataset d_;
};

TEST_F(TagOrderingTest, WalksInTagOrderBothWaysWithForAndFilter) {
  d_.setIndexTag("NO_DESC");
  EXPECT_EQ(walk(d_), (std::vector<QString>{"000005", "000004", "000003", "000002", "000001"}));
  EXPECT_EQ(walk(d_, true), (std::vector<QString>{"000001", "000002", "000003", "000004", "000005"}));
  d_.setIndexTag("OPEN");
  EXPECT_EQ(walk(d_), (std::vector<QString>{"000001", "000002", "000003"}));
  d_.setIndexTag("NAME");
  d_.setFilter("SEE_REQ = 7");
  EXPECT_EQ(walk(d_), (std::vector<QString>{"000004", "000005"}));
  EXPECT_THROW(d_.setIndexTag("NONE"), Error);
}

TEST_F(TagOrderingTest, SeekAndEditsKeepThePlace) {
  d_.setIndexTag("NAME");
  ASSERT_TRUE(d_.seek("ROY"));
  EXPECT_EQ(d_.text("NO1"), "000002");  // equal keys by record number
  EXPECT_FALSE(d_.seek("ZZZ"));
  EXPECT_EQ(d_.text("NO1"), "000002");  // a missed exact seek stays put
  ASSERT_TRUE(d_.seek("B", true));
  EXPECT_EQ(d_.text("NO1"), "000005");  // soft: the next key, CÔTÉ

  // Changing the key moves the row within the order; stepping goes on from its new place.
  d_.edit();
  d_.setText("L_NAME", "Zorro");
  d_.post();
  EXPECT_EQ(d_.text("L_NAME"), "Zorro");
  d_.next();
  EXPECT_EQ(d_.text("NO1"), "000001");  // machine order: ÉTHIER sorts after ZORRO
  d_.next();
  EXPECT_TRUE(d_.eof());
  d_.first();
  EXPECT_EQ(d_.text("NO1"), "000004");
  d_.append();
  d_.setText("NO1", "000006");
  d_.setText("L_NAME", "Aaron");
  d_.post();
  d_.first();
  EXPECT_EQ(d_.text("NO1"), "000006");
  EXPECT_TRUE(StructuralIndex::of(d_.table())->check(d_.table()).empty());
}

}  // namespace
}  // namespace velm::xbase
