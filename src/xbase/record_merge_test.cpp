#include "xbase/record_merge.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "xbase/dataset.h"
#include "xbase/table.h"

namespace velm::xbase {
namespace {

// Two stations on one table: two shared opens of the same files, each with
// its own locks, as two processes have.
class RecordMerge : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.filePath("req.dbf");
    auto t =
        Table::create(path, {{"NAME", 'C', 20}, {"STATE", 'N', 2}, {"NOTE", 'M', 4}, {"COMMENT", 'M', 4}});
    Row r(*t);
    r.setText(0, "Tremblay");
    r.setNumber(1, 1);
    r.setMemoText(2, "first note");
    t->append(r);
    t.reset();
    a = Table::open(path);
    b = Table::open(path);
  }
  Row read(Table& t) {
    Row r(t);
    t.readRecord(1, r);
    return r;
  }
  QTemporaryDir dir;
  QString path;
  std::unique_ptr<Table> a, b;
};

// What each station changes on the row it read (A first reads, B then reads,
// changes and saves, A changes and saves), and what must stand afterwards.
TEST_F(RecordMerge, AWriteKeepsTheOtherStationsFieldsAndRefusesTheSameOnes) {
  using Change = std::function<void(Row&)>;
  const Change name = [](Row& r) { r.setText(0, "Gagnon"); };
  const Change nameToo = [](Row& r) { r.setText(0, "Roy"); };
  const Change state = [](Row& r) { r.setNumber(1, 3); };
  const Change note = [](Row& r) { r.setMemoText(2, "note from B"); };
  const Change noteToo = [](Row& r) { r.setMemoText(2, "note from A"); };
  const Change comment = [](Row& r) { r.setMemoText(3, "a first comment"); };
  const Change noteSame = [](Row& r) { r.setMemoText(2, "first note"); };
  const Change remove = [](Row& r) { r.setDeleted(true); };
  const struct {
    const char* what;
    Change byB, byA;
    bool refused;
    QString name;
    int state;
    QString note, comment;
  } cases[] = {
      {"other fields", name, state, false, "Gagnon", 3, "first note", ""},
      {"a first comment beside", comment, state, false, "Tremblay", 3, "first note", "a first comment"},
      {"a memo edited beside", note, name, false, "Gagnon", 1, "note from B", ""},
      {"a memo set again as it was beside", note, noteSame, false, "Tremblay", 1, "note from B", ""},
      {"the same field", name, nameToo, true, "Gagnon", 1, "first note", ""},
      {"the same field to the same value", state, state, false, "Tremblay", 3, "first note", ""},
      {"the same memo", note, noteToo, true, "Tremblay", 1, "note from B", ""},
      {"a change of a row deleted", remove, state, true, "Tremblay", 1, "first note", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    a.reset();
    b.reset();
    SetUp();
    Row rowA = read(*a);
    Row rowB = read(*b);
    c.byB(rowB);
    b->update(1, rowB);
    c.byA(rowA);
    const Row keptA = rowA;
    if (c.refused) {
      try {
        a->update(1, rowA);
        ADD_FAILURE() << "not refused";
      } catch (const ChangedElsewhere& e) {
        EXPECT_EQ(e.code(), ErrorCode::Changed);
      }
      EXPECT_EQ(QByteArray(rowA.data(), a->recordLength()), QByteArray(keptA.data(), a->recordLength()));
    } else {
      ASSERT_NO_THROW(a->update(1, rowA));
    }
    OpenOptions readOnly;
    readOnly.readOnly = true;
    auto check = Table::open(path, readOnly);
    const Row now = read(*check);
    EXPECT_EQ(now.text(0), c.name);
    EXPECT_EQ(now.number(1), c.state);
    EXPECT_EQ(now.memoText(2), c.note);
    EXPECT_EQ(now.memoText(3), c.comment);
  }
}

TEST_F(RecordMerge, ARefusalNamesTheFieldsAndADeletion) {
  Row rowA = read(*a), rowB = read(*b);
  rowB.setText(0, "Gagnon");
  rowB.setMemoText(3, "B");
  b->update(1, rowB);
  rowA.setText(0, "Roy");
  rowA.setMemoText(3, "A");
  rowA.setNumber(1, 5);
  try {
    a->update(1, rowA);
    FAIL() << "not refused";
  } catch (const ChangedElsewhere& e) {
    EXPECT_FALSE(e.deleted());
    EXPECT_EQ(e.fields(), (std::vector<std::string>{"NAME", "COMMENT"}));
  }
  Row fresh = read(*a);
  b->setDeleted(1, true);
  fresh.setNumber(1, 5);
  try {
    a->update(1, fresh);
    FAIL() << "not refused";
  } catch (const ChangedElsewhere& e) {
    EXPECT_TRUE(e.deleted());
  }
}

// A shared write of a memo takes new blocks: a station holding the old
// pointer still reads what it read, and a row read before a memo existed
// (pointer 0) written back keeps the memo and reads no block 0.
TEST_F(RecordMerge, AMemoIsNeverWrittenOverNorPutBack) {
  Row stale = read(*a);
  Row rowB = read(*b);
  const std::string oldPointer(rowB.raw(2));
  rowB.setMemoText(2, "x");  // shorter: would fit the old blocks
  rowB.setMemoText(3, "first comment");
  b->update(1, rowB);
  EXPECT_NE(std::string(rowB.raw(2)), oldPointer);
  EXPECT_EQ(stale.memoText(2), "first note");  // the old blocks as they were
  stale.setNumber(1, 4);
  a->update(1, stale);
  EXPECT_EQ(read(*b).number(1), 4);
  // A row made here, not read from the record, with no memo: written whole
  // but for its memos, which stay.
  Row blank(*a);
  blank.setText(0, "Blank");
  a->update(1, blank);
  const Row now = read(*b);
  EXPECT_EQ(now.text(0), "Blank");
  EXPECT_EQ(now.memoText(2), "x");
  EXPECT_EQ(now.memoText(3), "first comment");
}

// The dataset's post follows the rule: an edit begun before another
// station's save writes its own change alone.
TEST_F(RecordMerge, ADatasetPostWritesOnlyItsChanges) {
  Dataset d;
  d.setDatabasePath(dir.path());
  d.setTableName("req");
  d.open();
  d.edit();
  Row rowB = read(*b);
  rowB.setMemoText(3, "first comment");
  rowB.setText(0, "Gagnon");
  b->update(1, rowB);
  d.setNumber("STATE", 3);
  d.post();
  EXPECT_EQ(d.text("NAME"), "Gagnon");  // the row as written
  const Row now = read(*b);
  EXPECT_EQ(now.text(0), "Gagnon");
  EXPECT_EQ(now.memoText(3), "first comment");
  EXPECT_EQ(now.number(1), 3);
  // The same field: refused, the edit kept for the user to see.
  d.edit();
  rowB = read(*b);
  rowB.setNumber(1, 4);
  b->update(1, rowB);
  d.setNumber("STATE", 5);
  EXPECT_THROW(d.post(), ChangedElsewhere);
  EXPECT_EQ(d.state(), DatasetState::Edit);
  EXPECT_EQ(read(*b).number(1), 4);
}

}  // namespace
}  // namespace velm::xbase
