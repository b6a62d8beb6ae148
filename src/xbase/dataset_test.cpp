/*
 * Checks the Dataset behaviour declared in dataset.h against a small people table: skipping
 * deleted records, editing and its events, filters, locate, orderings and seeks, opening onto an
 * index order, a second cursor sharing one table, QuerySet, record locks, and records another
 * table handle appends. Most tests fill five records with fill() and run the same checks on a
 * table-backed Dataset and on a MemoryDataset through onBoth. Tables live either in a memory Env
 * or in a QTemporaryDir folder. A second Table opened on the same file in the same Env plays
 * another station.
 */
#include "xbase/dataset.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "xbase/cdx_index.h"
#include "xbase/predicate.h"

namespace velm::xbase {
namespace {

// NAME is field 1, which the ordering test reads raw. NOTES (field 3) is a memo, which the edit
// test reads back with memoText(3).
std::vector<FieldDef> peopleFields() { return {{"NO", 'C', 3}, {"NAME", 'C', 12}, {"AGE", 'N', 3}, {"NOTES", 'M', 4}}; }

struct Person {
  const char* no;
  const char* name;
  int age;
  bool deleted;
};
// Records 1 and 4 differ only in case, so case-sensitive and case-insensitive searches find
// different rows. Record 3 is deleted by fill(), so walks see four of the five.
const Person kPeople[] = {{"001", "Côté", 40, false}, {"002", "Roy", 25, false}, {"003", "Gagnon", 33, true},
                          {"004", "côté", 51, false}, {"005", "Lavoie", 19, false}};

// Appending and posting in array order makes the record numbers 1 to 5. A deleted entry is removed
// right after its post, while it is still current.
void fill(Dataset& ds) {
  for (const Person& p : kPeople) {
    ds.append();
    ds.setText("NO", p.no);
    ds.setText("NAME", QString::fromUtf8(p.name));
    ds.setNumber("AGE", p.age);
    ds.post();
    if (p.deleted) ds.remove();
  }
}

// Collects NO from each visited row, moving forward until eof or backward until bof. Because
// eof/bof leave the cursor on the last record, the condition is tested before each read, so no row
// is taken twice.
std::vector<std::string> walk(Dataset& ds, bool backward = false) {
  std::vector<std::string> out;
  for (backward ? ds.last() : ds.first(); !(backward ? ds.bof() : ds.eof()); backward ? ds.prior() : ds.next())
    out.push_back(ds.text("NO").toStdString());
  return out;
}

// Runs the shared behaviour on a table dataset and on a memory one.
template <typename Check>
void onBoth(Check check) {
  {
    // The table is created in a memory Env, and the braces close it before the memory dataset's
    // run.
    auto env = newMemoryEnv();
    CreateOptions co;
    co.env = env.get();
    Dataset ds;
    ds.open(Table::create("people.dbf", peopleFields(), co));
    fill(ds);
    SCOPED_TRACE("table");
    check(ds);
  }
  MemoryDataset mem(peopleFields());
  mem.open();
  fill(mem);
  SCOPED_TRACE("memory");
  check(mem);
}

TEST(Dataset, NavigationSkipsDeletedRecordsUnlessAsked) {
  onBoth([](Dataset& ds) {
    EXPECT_EQ(walk(ds), (std::vector<std::string>{"001", "002", "004", "005"}));
    EXPECT_EQ(walk(ds, true), (std::vector<std::string>{"005", "004", "002", "001"}));
    EXPECT_EQ(ds.recordCount(), 4u);
    ds.last();
    ds.next();
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.text("NO"), "005");  // stays on the last record
    ds.prior();
    EXPECT_EQ(ds.text("NO"), "004");
    // With showDeleted set, the deleted record 003 counts and is walked again.
    ds.setShowDeleted(true);
    EXPECT_EQ(ds.recordCount(), 5u);
    EXPECT_EQ(walk(ds).size(), 5u);
  });
}

// A memory dataset keeps its memory while open: a structural index made
// over it afterwards finds its table there and orders its rows.
TEST(Dataset, AMemoryDatasetTakesAnIndexOverItsTable) {
  MemoryDataset mem(peopleFields());
  mem.open();
  StructuralIndex::create(mem.table(), {{"NAME", "UPPER(NAME)", "", false, false}});
  fill(mem);
  mem.setIndexTag("NAME");
  // UPPER(NAME) gives "Côté" and "côté" the same key, so 001 and 004 tie; 003 is deleted and
  // skipped.
  EXPECT_EQ(walk(mem), (std::vector<std::string>{"001", "004", "005", "002"}));  // ties in record order
  // The key is given as the index stores it, upper case; it need not be padded, because seek
  // matches entries that start with it.
  EXPECT_TRUE(mem.seek("ROY"));
  EXPECT_EQ(mem.text("NO"), "002");
}

TEST(Dataset, EditPostCancelAndMovingPosts) {
  onBoth([](Dataset& ds) {
    std::vector<DatasetEvent> events;
    ds.addListener([&](DatasetEvent e, int) { events.push_back(e); });
    ds.first();
    ds.edit();
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    ds.setText("NAME", "Changed");
    ds.setMemoText("NOTES", "a note");
    EXPECT_EQ(ds.text("NAME"), "Changed");
    ds.next();  // posts
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_TRUE(ds.gotoBookmark(1));
    EXPECT_EQ(ds.text("NAME"), "Changed");
    EXPECT_EQ(ds.current().memoText(3), "a note");
    // first() scrolls, and edit() changes state. Each setter raises FieldChanged. The post inside
    // next() changes state back to Browse before Posted, then next() scrolls, and gotoBookmark
    // scrolls once more.
    const std::vector<DatasetEvent> expected = {DatasetEvent::Scrolled,     DatasetEvent::StateChanged,
                                                DatasetEvent::FieldChanged, DatasetEvent::FieldChanged,
                                                DatasetEvent::StateChanged, DatasetEvent::Posted,
                                                DatasetEvent::Scrolled,     DatasetEvent::Scrolled};
    EXPECT_EQ(events, expected);

    ds.edit();
    ds.setText("NAME", "Dropped");
    // Cancel brings back the record as read, and setters then throw because the state is Browse.
    ds.cancel();
    EXPECT_EQ(ds.text("NAME"), "Changed");
    EXPECT_THROW(ds.setText("NAME", "x"), Error);  // not editing

    ds.append();
    ds.setText("NO", "006");
    ds.post();
    EXPECT_EQ(ds.recno(), 6u);
    EXPECT_EQ(ds.text("NO"), "006");

    ds.gotoBookmark(2);
    // Removing record 2 moves on past the deleted 3 to 004. The removed record's bookmark then
    // fails and leaves the cursor where it was.
    ds.remove();
    EXPECT_EQ(ds.text("NO"), "004");
    EXPECT_FALSE(ds.gotoBookmark(2));
    EXPECT_EQ(ds.text("NO"), "004");
    ds.last();
    ds.remove();  // the last one: moves back
    EXPECT_EQ(ds.text("NO"), "005");
  });
}

TEST(Dataset, FiltersFromExpressionsAndPredicatesLastUntilClose) {
  QTemporaryDir dir;
  {
    auto t = Table::create(dir.filePath("PEOPLE.DBF"), peopleFields());
    Dataset ds;
    ds.open(std::move(t));
    fill(ds);
    // Only 001 (40) and 004 (51) pass. Their upper-cased names match 'CÔ', as the result shows, by
    // the shorter right-hand side.
    ds.setFilter("AGE > 30 .and. upper(name) = 'CÔ'");
    EXPECT_EQ(walk(ds), (std::vector<std::string>{"001", "004"}));
    EXPECT_EQ(ds.recordCount(), 2u);
    // No name holds the quote, so nothing is visible: the count is 0 and eof is set.
    ds.setFilter(std::make_shared<Predicate>(Predicate::equals(ds.table(), "NAME", "Roy'")));
    EXPECT_EQ(ds.recordCount(), 0u);
    EXPECT_TRUE(ds.eof());
    ds.setFilter(std::make_shared<Predicate>(Predicate::equals(ds.table(), "NAME", "Roy")));
    EXPECT_EQ(walk(ds), (std::vector<std::string>{"002"}));
    // A broken expression throws, and so does one that yields a number rather than a condition.
    EXPECT_THROW(ds.setFilter("AGE +"), Error);
    EXPECT_THROW(ds.setFilter("AGE + 1"), Error);
  }
  // Re-pointed by name, whatever the case; the filter is gone.
  Dataset ds;
  // The file created as PEOPLE.DBF is found from "people" with no extension. This new dataset
  // starts without the earlier dataset's filter.
  ds.setDatabasePath(dir.path());
  ds.setTableName("people");
  ds.open();
  EXPECT_EQ(ds.recordCount(), 4u);
  EXPECT_FALSE(ds.hasFilter());
  // setTableName closes the dataset; opening a name with no file throws.
  ds.setTableName("missing");
  EXPECT_FALSE(ds.isOpen());
  EXPECT_THROW(ds.open(), Error);
}

TEST(Dataset, LocateOverSeveralFieldsCaseInsensitiveAndPartial) {
  onBoth([](Dataset& ds) {
    struct Case {
      std::vector<std::string> fields;
      QStringList values;
      bool ci, partial;
      std::uint32_t found;  // 0: not found
    };
    const std::vector<Case> cases = {
        {{"NAME"}, {"côté"}, false, false, 4},
        {{"NAME"}, {"CÔTÉ"}, true, false, 1},
        {{"NAME", "AGE"}, {"côté", "51"}, true, false, 4},
        {{"NAME"}, {"Lav"}, false, true, 5},
        {{"NAME"}, {"Lav"}, false, false, 0},
        {{"NAME"}, {"Gagnon"}, false, false, 0},  // deleted
        {{"NAME"}, {"Roy  "}, false, false, 2},   // trailing blanks ignored
    };
    for (const Case& c : cases) {
      // Each case starts from record 2, so a miss must leave recno at 2. locate searches from the
      // first visible record, so the case-insensitive "CÔTÉ" finds 1 before 4, and adding AGE 51
      // picks 4.
      ds.gotoBookmark(2);
      LocateOptions o;
      o.caseInsensitive = c.ci;
      o.partialKey = c.partial;
      EXPECT_EQ(ds.locate(c.fields, c.values, o), c.found != 0) << c.values.join(',').toStdString();
      EXPECT_EQ(ds.recno(), c.found ? c.found : 2u);
    }
  });
}

TEST(Dataset, FollowsAnOrderingAndSeeks) {
  onBoth([](Dataset& ds) {
    std::vector<SortedOrdering::Entry> byName;
    // Keys are NAME's raw, blank-padded bytes for all five records, the deleted 3 included. The
    // dataset hides 3 itself.
    for (std::uint32_t r = 1; r <= 5; ++r) {
      Row row(ds.table());
      ds.table().readRecord(r, row);
      byName.push_back({std::string(row.raw(1)), r});
    }
    ds.setOrdering(std::make_unique<SortedOrdering>(byName));
    // Byte order of cp1252: "Côté" < "Lavoie" < "Roy" < "côté".
    EXPECT_EQ(walk(ds), (std::vector<std::string>{"001", "005", "002", "004"}));
    EXPECT_EQ(walk(ds, true), (std::vector<std::string>{"004", "002", "005", "001"}));
    // "Roy" is a prefix of the padded key.
    EXPECT_TRUE(ds.seek("Roy"));
    EXPECT_EQ(ds.text("NO"), "002");
    ds.next();
    EXPECT_EQ(ds.text("NO"), "004");
    // The ordering still holds Gagnon's entry, but its record is deleted, so the seek fails and
    // the cursor stays on 004.
    EXPECT_FALSE(ds.seek("Gagnon"));  // deleted
    EXPECT_EQ(ds.text("NO"), "004");
    // No key starts with "M", so the soft seek lands on the next key, "Roy", record 2.
    EXPECT_TRUE(ds.seek("M", true));
    EXPECT_EQ(ds.text("NO"), "002");
    // gotoBookmark places the ordering on record 5 (Lavoie), so next() follows the name order to
    // Roy, not the physical order.
    EXPECT_TRUE(ds.gotoBookmark(5));
    ds.next();
    EXPECT_EQ(ds.text("NO"), "002");
    EXPECT_THROW(ds.setIndexTag("NO_SUCH"), Error);
  });
}

// An open onto an order (and a filter) stands on the first row they show;
// a second cursor over the table another dataset holds has its own order
// and row, reads what is written through the first, and keeps the table
// open once the first closes.
TEST(Dataset, OpensOntoItsOrderAndSharesItsTableWithASecondCursor) {
  QTemporaryDir dir;
  {
    // The braces close the seed, so the later datasets open the table and its index from the
    // folder.
    Dataset seed;
    seed.open(Table::create(dir.path() + "/people.dbf", peopleFields()));
    StructuralIndex::create(seed.table(), {{"AGE", "STR(AGE,3)", "", false, false}});
    fill(seed);
  }
  const auto onFolder = [&](Dataset& d) {
    d.setDatabasePath(dir.path());
    d.setTableName("people");
  };
  Dataset byAge, physical, roy;
  onFolder(byAge);
  byAge.openOrdered("AGE");
  // The AGE order's first visible row is the youngest, 005 (19), not the physical first.
  EXPECT_EQ(byAge.text("NO"), "005");
  EXPECT_EQ(walk(byAge), (std::vector<std::string>{"005", "002", "001", "004"}));
  onFolder(roy);
  // The factory gets the opened table. Its predicate is in place before the first read, so the
  // cursor starts on Roy.
  roy.openOrdered("AGE", [](const Table& t) {
    return std::make_shared<Predicate>(Predicate::equals(t, "NAME", std::string_view("Roy")));
  });
  EXPECT_EQ(roy.text("NO"), "002");
  EXPECT_EQ(walk(roy), (std::vector<std::string>{"002"}));

  // With no tag, the second cursor walks in physical order over the very same Table object.
  physical.openSharing(byAge);
  EXPECT_EQ(&physical.table(), &byAge.table());
  EXPECT_EQ(physical.tableName(), "people");
  EXPECT_EQ(physical.text("NO"), "001");
  physical.edit();
  physical.setNumber("AGE", 60);
  physical.post();
  // Record 001's new age of 60 moves it to the end of byAge's order, read through the shared
  // table.
  EXPECT_EQ(walk(byAge), (std::vector<std::string>{"005", "002", "004", "001"}));
  byAge.close();
  // The physical cursor still holds the table after byAge closes.
  EXPECT_EQ(walk(physical), (std::vector<std::string>{"001", "002", "004", "005"}));

  Dataset none;
  onFolder(none);
  // An unknown tag throws and leaves the dataset closed.
  EXPECT_THROW(none.openOrdered("NO_SUCH"), Error);
  EXPECT_FALSE(none.isOpen());
  MemoryDataset memory(peopleFields());
  memory.open();
  EXPECT_THROW(none.openSharing(memory), Error);
}

TEST(Dataset, QuerySetSortsAndEditsInPlace) {
  QTemporaryDir dir;
  {
    Dataset ds;
    ds.open(Table::create(dir.filePath("people.dbf"), peopleFields()));
    fill(ds);
  }
  QuerySet q;
  q.setDatabasePath(dir.path());
  // A name given with its extension resolves too.
  q.setTableName("people.dbf");
  q.setQuery("AGE >= 20");
  // The query keeps 001 (40), 002 (25) and 004 (51); 005 is 19 and 003 is deleted. DESCEND(NO)
  // lists them from 004 down.
  q.setSort("DESCEND(NO)");
  q.open();
  EXPECT_EQ(walk(q), (std::vector<std::string>{"004", "002", "001"}));
  q.first();
  q.edit();
  // Record 004 now fails the query but stays listed until requery. next() reaches 002, which is
  // removed, leaving the cursor on 001.
  q.setNumber("AGE", 10);
  q.post();
  q.next();
  q.remove();
  EXPECT_EQ(q.text("NO"), "001");
  q.requery();
  // Running the query again drops 004 (now 10) and the deleted 002.
  EXPECT_EQ(walk(q), (std::vector<std::string>{"001"}));
  Row row(q.table());
  // Reading record 4 straight from the table shows the edit was written there.
  q.table().readRecord(4, row);
  EXPECT_EQ(row.number(2), 10.0);
}

// An empty p.dbf in `env`, and the options that open it there shared.
OpenOptions emptyPeopleIn(Env& env) {
  CreateOptions co;
  co.env = &env;
  // The file is created and closed so that callers can open it twice in the same Env.
  Table::create("p.dbf", peopleFields(), co)->close();
  OpenOptions o;
  o.env = &env;
  return o;
}

TEST(Dataset, APostRefusedByARecordLockKeepsTheEdit) {
  auto env = newMemoryEnv();
  OpenOptions o = emptyPeopleIn(*env);
  o.locks = {1, 0};
  auto other = Table::open("p.dbf", o);
  Dataset ds;
  ds.open(Table::open("p.dbf", o));
  fill(ds);
  // The other handle holds record 1's lock, so the post inside next() throws Locked. The edit
  // state and the position stay as they were.
  other->lockRecord(1);
  ds.first();
  ds.edit();
  ds.setText("NAME", "Mine");
  try {
    ds.next();
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), ErrorCode::Locked);
  }
  EXPECT_EQ(ds.state(), DatasetState::Edit);
  EXPECT_EQ(ds.recno(), 1u);
  other->unlockRecord(1);
  // Once the lock is released, the same pending edit posts.
  ds.post();
  Row row(*other);
  other->readRecord(1, row);
  EXPECT_EQ(row.text(1), "Mine");
}

// Records another user appends while the dataset is open: a walk in
// physical order reaches them, and so does a bookmark, though the walk reads
// the count only once past the end it knew.
TEST(Dataset, AWalkReachesRecordsAnotherUserAppendedMeanwhile) {
  auto env = newMemoryEnv();
  const OpenOptions o = emptyPeopleIn(*env);
  Dataset ds;
  ds.open(Table::open("p.dbf", o));
  // The table is empty at open, so eof is set.
  EXPECT_TRUE(ds.eof());
  auto other = Table::open("p.dbf", o);
  Row row(*other);
  for (const char* no : {"001", "002"}) {
    row.setText(0, no);
    other->append(row);
  }
  // The two records appended through the other handle after the open are found.
  ds.first();
  ASSERT_FALSE(ds.eof());
  ds.next();
  EXPECT_EQ(ds.text("NO"), "002");
  for (const char* no : {"003", "004"}) {
    row.setText(0, no);
    other->append(row);
  }
  // ds knew of two records, yet next() from 002 reaches the newly appended 003.
  ds.next();
  ASSERT_FALSE(ds.eof());
  EXPECT_EQ(ds.text("NO"), "003");
  EXPECT_TRUE(ds.gotoBookmark(4));
  EXPECT_EQ(ds.text("NO"), "004");
  // There is no record 5; the bookmark fails and the cursor stays on 4.
  EXPECT_FALSE(ds.gotoBookmark(5));
  EXPECT_EQ(ds.recno(), 4u);
  EXPECT_EQ(walk(ds), (std::vector<std::string>{"001", "002", "003", "004"}));
}

}  // namespace
}  // namespace velm::xbase
