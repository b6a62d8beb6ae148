#include "xbase/tag_ordering.h"

#include "xbase/walk.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "xbase/predicate.h"
#include "xbase/share_env.h"

namespace velm::xbase {
namespace {

std::vector<QString> no1InOrder(Dataset& d, bool backwards = false) {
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
  EXPECT_EQ(no1InOrder(d_), (std::vector<QString>{"000005", "000004", "000003", "000002", "000001"}));
  EXPECT_EQ(no1InOrder(d_, true), (std::vector<QString>{"000001", "000002", "000003", "000004", "000005"}));
  d_.setIndexTag("OPEN");
  EXPECT_EQ(no1InOrder(d_), (std::vector<QString>{"000001", "000002", "000003"}));
  d_.setIndexTag("NAME");
  d_.setFilter("SEE_REQ = 7");
  EXPECT_EQ(no1InOrder(d_), (std::vector<QString>{"000004", "000005"}));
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


// People with tags over their number (descending), their name and its upper case, after
// `filler` rows of others: "Roy" twice, the first "Côté" deleted, "côté" once.
QString indexedPeople(const QTemporaryDir& dir, int filler) {
  const QString path = dir.filePath("people.dbf");
  auto t = Table::create(path, {FieldDef("NO", 'C', 6), FieldDef("NAME", 'C', 12), FieldDef("AGE", 'N', 3)});
  StructuralIndex::create(*t, {{"NO", "NO", "", false, true},
                               {"NAME", "name", "", false, false},
                               {"UNAME", "UPPER(NAME)", "", false, false}});
  Row r(*t);
  const auto add = [&](const QString& no, const QString& name, int age, bool deleted) {
    r.clear();
    r.setText(0, no);
    r.setText(1, name);
    r.setNumber(2, age);
    r.setDeleted(deleted);
    t->append(r);
  };
  for (int i = 0; i < filler; ++i) add(QString("9%1").arg(i, 5, 10, QChar('0')), QString("Filler %1").arg(i), 60, false);
  add("000001", QString::fromUtf8("Côté"), 40, true);
  add("000002", "Roy", 25, false);
  add("000003", QString::fromUtf8("côté"), 51, false);
  add("000004", "Roy", 33, false);
  add("000005", QString::fromUtf8("Côté"), 19, false);
  add("000006", "", 70, false);
  t->close();
  return path;
}

// A locate the index answers finds what reading the whole table finds, in
// every order, filter and case; the dataset opened without its index is the
// reference.
TEST(LocateByTag, FindsWhatTheScanFinds) {
  QTemporaryDir dir;
  const QString path = indexedPeople(dir, 3);
  struct Case {
    const char* field;
    const char* value;
    bool caseInsensitive;
  };
  const Case cases[] = {{"NO", "000004", false},   {"NO", "000004", true},   {"NO", "000001", false},
                        {"NO", "0000041", false},  {"NO", "00000", false},   {"NAME", "Roy", false},
                        {"NAME", "ROY", true},     {"NAME", "roy", false},   {"NAME", "Côté", false},
                        {"NAME", "CÔTÉ", true},    {"NAME", "Côté  ", false}, {"NAME", "", false},
                        {"NAME", "Filler 2", true}, {"NO", "", false},       {"NAME", "Côté et plus long", false}};
  const std::function<void(Dataset&)> views[] = {
      [](Dataset&) {},
      [](Dataset& d) { d.setShowDeleted(true); },
      [](Dataset& d) { d.setFilter("AGE > 30"); },
      [](Dataset& d) { d.setIndexTag("NAME"); },
      [](Dataset& d) { d.setIndexTag("UNAME"); },
      [](Dataset& d) {
        d.setIndexTag("NO");
        d.setShowDeleted(true);
      },
  };
  for (std::size_t v = 0; v < std::size(views); ++v) {
    OpenOptions scanned;
    scanned.structuralIndex = false;
    Dataset indexed, reference;
    indexed.open(Table::open(path));
    reference.open(Table::open(path, scanned));
    views[v](indexed);
    if (v == 3 || v == 4 || v == 5) {
      // The reference walks the same order, kept in memory.
      Dataset order;
      order.open(Table::open(path));
      views[v](order);
      std::vector<SortedOrdering::Entry> entries;
      std::string rank;
      for (order.first(); !order.eof(); order.next(), rank += 'x') entries.push_back({rank, order.recno()});
      reference.setShowDeleted(v == 5);
      reference.setOrdering(std::make_unique<SortedOrdering>(std::move(entries)));
    } else {
      views[v](reference);
    }
    for (const Case& c : cases) {
      const QString value = QString::fromUtf8(c.value);
      SCOPED_TRACE(std::to_string(v) + " " + c.field + "=" + c.value + (c.caseInsensitive ? " ci" : ""));
      indexed.first();
      reference.first();
      const bool found = indexed.locate({c.field}, {value}, {.caseInsensitive = c.caseInsensitive});
      EXPECT_EQ(found, reference.locate({c.field}, {value}, {.caseInsensitive = c.caseInsensitive}));
      EXPECT_EQ(indexed.recno(), reference.recno());
      // The order goes on from the record found.
      indexed.next();
      reference.next();
      EXPECT_EQ(indexed.recno(), reference.recno());
    }
  }
}

// The calls `run` makes on a share over the table `make` writes with 200
// and then 2,000 rows of filler, opened just before (not counted).
std::vector<long> callsAtTwoSizes(const std::function<QString(const QTemporaryDir&, int)>& make,
                                  const std::function<void(Dataset&)>& open,
                                  const std::function<void(Dataset&)>& run) {
  std::vector<long> calls;
  for (int filler : {200, 2000}) {
    QTemporaryDir dir;
    const QString path = make(dir, filler);
    ShareEnv share;
    OpenOptions o;
    o.env = &share;
    Dataset d;
    d.open(Table::open(path, o));
    open(d);
    share.reset();
    run(d);
    calls.push_back(share.calls());
  }
  return calls;
}

// A record found by a value its tag holds costs the same calls on a share
// whatever the size of the table, but for the depth of the index.
TEST(LocateByTag, CostsTheSameCallsAtAnySize) {
  const auto calls = callsAtTwoSizes(indexedPeople, [](Dataset&) {}, [](Dataset& d) {
    ASSERT_TRUE(d.locate({"NO"}, {"000005"}, {.caseInsensitive = true}));
    EXPECT_EQ(d.text("NAME"), QString::fromUtf8("Côté"));
    ASSERT_TRUE(d.locate({"NAME"}, {"ROY"}, {.caseInsensitive = true}));
    EXPECT_EQ(d.text("NO"), "000002");
    EXPECT_FALSE(d.locate({"NO"}, {"777777"}));
  });
  // Ten times the rows may make the tree a level deeper: a page more per seek.
  EXPECT_LE(calls[1], calls[0] + 3) << "calls at 200 and 2,000 rows";
  EXPECT_LT(calls[0], 60) << "a seek reads a few pages and the records found, not the table";
}

// A lookup finds a value, then lists the rows around it under the same
// read lock: the walk starts at the record the seek read, not reading it
// (nor the table's record count) again.
TEST(SeekValue, AWalkStartedAtTheRecordFoundReadsItOnce) {
  QTemporaryDir dir;
  ShareEnv share;
  OpenOptions o;
  o.env = &share;
  Dataset d;
  d.open(Table::open(indexedPeople(dir, 200), o));
  d.setIndexTag("NAME");
  const auto listed = [&](bool inHand) {
    IndexReadLock lock(d.table());
    Row found(d.table());
    share.reset();
    const auto recno = seekValue(d, "NO", "000004", &found);
    EXPECT_EQ(recno, std::optional<std::uint32_t>(204));
    EXPECT_EQ(found.recno(), 204u);
    RowWalk w(d.table(), d.ordering()->clone(), d.filter(), d.showsDeleted());
    EXPECT_TRUE(inHand ? w.startAt(found).value() : w.startAt(*recno).value());
    const auto after = w.next(2).value();
    EXPECT_EQ(after.size(), 2u);
    if (after.size() == 2) {
      EXPECT_EQ(after[0]->text(0), "000004");
      EXPECT_EQ(after[1]->text(0), "000003") << "on by name";
    }
    return share.counts().reads;
  };
  listed(false);  // the index's pages read, and kept
  const long readAgain = listed(false);
  EXPECT_EQ(listed(true), readAgain - 2) << "neither the record count nor the record read again";
}

std::vector<QString> numbers(const Result<RowWalk::Rows>& rows) {
  EXPECT_TRUE(rows.ok());
  std::vector<QString> out;
  if (rows)
    for (const auto& r : rows.value()) out.push_back(r->text(r->table().requireField("NO1")));
  return out;
}

RowWalk walkOf(Dataset& d) {
  return RowWalk(d.table(), d.ordering() ? d.ordering()->clone() : nullptr, d.filter(), d.showsDeleted());
}

TEST_F(TagOrderingTest, AWalkListsTheDatasetsRowsFromAnyRecordBothWays) {
  using V = std::vector<QString>;
  // Name order, deleted records hidden, the cursor left alone.
  d_.setIndexTag("NAME");
  d_.last();
  {
    RowWalk w = walkOf(d_);
    EXPECT_TRUE(w.atStart());
    EXPECT_EQ(numbers(w.next(2)), (V{"000004", "000005"}));
    EXPECT_EQ(numbers(w.next(10)), (V{"000002", "000003", "000001"}));
    EXPECT_TRUE(w.atEnd());
    EXPECT_EQ(d_.text("NO1"), "000001");
  }
  // From a record in the middle: forward from it, backward before it.
  {
    RowWalk w = walkOf(d_);
    ASSERT_TRUE(w.startAt(1).value());  // 000002 "roy"
    EXPECT_EQ(numbers(w.prior(10)), (V{"000005", "000004"}));
    EXPECT_TRUE(w.atStart());
    EXPECT_EQ(numbers(w.next(10)), (V{"000002", "000003", "000001"}));
    // A seek: the first key at or after the one given.
    ASSERT_TRUE(w.startAtKey("R"));
    EXPECT_EQ(numbers(w.next(1)), V{"000002"});
    EXPECT_EQ(numbers(w.prior(1)), V{"000005"});
    ASSERT_TRUE(w.startAtKey("\xFF"));
    EXPECT_TRUE(w.atEnd());
    EXPECT_EQ(numbers(w.prior(10)), (V{"000001", "000003", "000002", "000005", "000004"}));
  }
  // The filter holds, in a tag order and in physical order; a hidden record is no start.
  d_.setFilter("SEE_REQ = 7");
  {
    RowWalk w = walkOf(d_);
    EXPECT_EQ(numbers(w.next(10)), (V{"000004", "000005"}));
    EXPECT_FALSE(w.startAt(1).value());
    EXPECT_EQ(numbers(w.next(10)), (V{"000004", "000005"}));
  }
  d_.setIndexTag("");
  {
    RowWalk w = walkOf(d_);
    ASSERT_TRUE(w.startAt(4).value());
    EXPECT_EQ(numbers(w.prior(10)), V{"000005"});
    EXPECT_EQ(numbers(w.next(10)), V{"000004"});
  }
}

// Another user holds the index past the wait limit: each step gives the
// engine's error back instead of throwing it, and once the index is free
// the same steps go on from where the walk stood, no row lost or twice.
TEST_F(TagOrderingTest, AWalkRefusedByAHeldIndexGivesItsErrorAndGoesOnAfter) {
  using V = std::vector<QString>;
  d_.setIndexTag("NAME");
  d_.table().setLockSettings({1, 0});  // gives up at once
  auto other = Table::open(dir_.filePath("req.dbf"));
  CdxFile& index = StructuralIndex::of(*other)->file();
  RowWalk w = walkOf(d_);
  EXPECT_EQ(numbers(w.next(2)), (V{"000004", "000005"}));
  index.lock(true);
  const auto refused = w.next(2);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code(), ErrorCode::Locked);
  index.unlock();
  EXPECT_EQ(numbers(w.next(10)), (V{"000002", "000003", "000001"}));

  // The start's own row, taken by a step refused further on, is given by
  // the step asked again.
  ASSERT_TRUE(w.startAt(1).value());  // 000002 "roy"
  index.lock(true);
  EXPECT_FALSE(w.next(3));
  EXPECT_FALSE(w.prior(1));
  index.unlock();
  EXPECT_EQ(numbers(w.next(3)), (V{"000002", "000003", "000001"}));
  EXPECT_EQ(numbers(w.prior(10)), (V{"000005", "000004"}));

  index.lock(true);
  EXPECT_FALSE(w.startAtKey("R"));
  EXPECT_FALSE(w.startAt(3));
  index.unlock();
  ASSERT_TRUE(w.startAtKey("R"));
  EXPECT_EQ(numbers(w.next(10)), (V{"000002", "000003", "000001"}));
}

// The records of the walk's last batch cannot be read (a share out of reach
// for a moment): the step gives the engine's error back, the walk is not at
// its end, and the next step gives the rows the refused one had stepped over.
TEST_F(TagOrderingTest, AWalkWhoseRecordsCannotBeReadGivesItsErrorAndLosesNoRow) {
  using V = std::vector<QString>;
  class Unreadable : public EnvWrapper {
   public:
    Unreadable() : EnvWrapper(*Env::posixUnmapped()) {}
    std::unique_ptr<File> open(const QString& path, OpenMode mode) override {
      class Records : public FileWrapper {
       public:
        Records(std::unique_ptr<File> f, const Unreadable& env) : FileWrapper(std::move(f)), env_(env) {}
        std::size_t readAt(std::uint64_t off, void* buf, std::size_t n) override {
          if (env_.from && off >= env_.from && path().endsWith(".dbf"))
            throw Error(ErrorCode::Io, "req.dbf cannot be read");
          return FileWrapper::readAt(off, buf, n);
        }

       private:
        const Unreadable& env_;
      };
      return std::make_unique<Records>(EnvWrapper::open(path, mode), *this);
    }
    std::uint64_t from = 0;  // reads of the table from here on fail; 0: none
  } env;
  OpenOptions o;
  o.env = &env;
  auto t = Table::open(dir_.filePath("req.dbf"), o);
  RowWalk w(*t, TagOrdering::over(*t, "NAME"), nullptr, false);
  EXPECT_EQ(numbers(w.next(3)), (V{"000004", "000005", "000002"}));
  env.from = static_cast<std::uint64_t>(t->headerLength());
  const auto refused = w.next(2);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code(), ErrorCode::Io);
  EXPECT_FALSE(w.atEnd());
  env.from = 0;
  EXPECT_EQ(numbers(w.next(10)), (V{"000003", "000001"}));
  EXPECT_TRUE(w.atEnd());
}

TEST_F(TagOrderingTest, AValueIsFoundThroughATagThatStartsWithItsField) {
  d_.setIndexTag("NO_DESC");
  // UPPER(L_NAME): the exact value, not another case of it nor a longer name.
  EXPECT_EQ(seekValue(d_, "L_NAME", "Roy"), std::optional<std::uint32_t>(5));
  EXPECT_EQ(seekValue(d_, "L_NAME", "roy"), std::optional<std::uint32_t>(1));
  EXPECT_EQ(seekValue(d_, "L_NAME", "Ro"), std::optional<std::uint32_t>(0));
  EXPECT_EQ(seekValue(d_, "l_name", QString::fromUtf8("Côté  ")), std::optional<std::uint32_t>(2));
  // A descending tag holds the value too; a tag with a FOR clause does not hold every record.
  EXPECT_EQ(seekValue(d_, "NO1", "000004"), std::optional<std::uint32_t>(4));
  EXPECT_EQ(seekValue(d_, "NO1", "000009"), std::optional<std::uint32_t>(0));
  // The dataset's filter holds; a field no tag starts with is no seek.
  d_.setFilter("SEE_REQ = 7");
  EXPECT_EQ(seekValue(d_, "L_NAME", "Roy"), std::optional<std::uint32_t>(0));
  EXPECT_EQ(seekValue(d_, "SEE_REQ", "5"), std::nullopt);
}


// ---- filters that require a value an index finds

// Workplaces of companies: tags over the company alone, the number, the
// name upper-cased (equal names: ties), the name from the highest, and the
// company then the name; `filler` workplaces of other companies first.
// Company "C1" has "Roy" twice, a deleted "Abel", "Côté" and "roy".
QString workplaces(const QTemporaryDir& dir, int filler) {
  const QString path = dir.filePath("location.dbf");
  auto t = Table::create(path, {FieldDef("NO", 'C', 6), FieldDef("COMP", 'C', 8), FieldDef("NAME", 'C', 12),
                                FieldDef("AGE", 'N', 3)});
  StructuralIndex::create(*t, {{"COMP", "COMP", "", false, false},
                               {"NO", "NO", "", false, false},
                               {"UNAME", "UPPER(NAME)", "", false, false},
                               {"NAMED", "NAME", "", false, true},
                               {"OLD", "NO", "AGE > 50", false, false},
                               {"COMPNAME", "COMP+UPPER(NAME)", "", false, false}});
  Row r(*t);
  int n = 0;
  const auto add = [&](const QString& comp, const QString& name, int age, bool deleted) {
    r.clear();
    r.setText(0, QString("%1").arg(++n, 6, 10, QChar('0')));
    r.setText(1, comp);
    r.setText(2, name);
    r.setNumber(3, age);
    r.setDeleted(deleted);
    t->append(r);
  };
  for (int i = 0; i < filler / 2; ++i) add(QString("X%1").arg(i % 40), QString("Filler %1").arg(i), 60, false);
  add("C1", "Roy", 25, false);
  add("C1", "Abel", 70, true);
  for (int i = filler / 2; i < filler; ++i) add(QString("X%1").arg(i % 40), QString("Filler %1").arg(i), 60, false);
  add("C1", QString::fromUtf8("Côté"), 51, false);
  add("C2", "Roy", 33, false);
  add("C1", "Roy", 80, false);
  add("C1", "roy", 19, false);
  add("c1", "Lower", 40, false);
  t->close();
  return path;
}

// A condition the engine cannot see into: the dataset walks its whole order.
struct Opaque : Condition {
  explicit Opaque(std::shared_ptr<const Condition> c) : inner(std::move(c)) {}
  bool matches(const Record& rec) const override { return inner->matches(rec); }
  std::shared_ptr<const Condition> inner;
};

std::vector<QString> listed(Dataset& d, bool backwards = false) {
  std::vector<QString> out;
  if (backwards) {
    for (d.last(); !d.isEmpty() && !d.bof(); d.prior()) out.push_back(d.text("NO"));
  } else {
    for (d.first(); !d.isEmpty() && !d.eof(); d.next()) out.push_back(d.text("NO"));
  }
  return out;
}

std::vector<QString> walked(Dataset& d) {
  std::vector<QString> out;
  RowWalk w(d.table(), d.ordering() ? d.ordering()->clone() : nullptr, d.filter(), d.showsDeleted());
  while (!w.atEnd())
    for (const auto& r : w.next(2).value()) out.push_back(r->text(0));
  return out;
}

// In every order, with deleted rows shown or not, a filter that requires a
// value lists the rows, both ways and through a walk, as walking the whole
// order through it does; its index is used where one leads with the field.
TEST(KeyedFilter, ListsWhatWalkingTheWholeOrderLists) {
  QTemporaryDir dir;
  const QString path = workplaces(dir, 40);
  using P = Predicate;
  struct Case {
    const char* name;
    std::function<P(const Schema&)> filter;
    bool keyed;  // an index finds the rows
  };
  const Case cases[] = {
      {"company", [](const Schema& s) { return P::equals(s, "COMP", std::string_view("C1")); }, true},
      {"company and age",
       [](const Schema& s) { return P::equals(s, "COMP", std::string_view("C1")) && P::expression("AGE > 30", s); },
       true},
      {"age and company",
       [](const Schema& s) { return P::expression("AGE < 60", s) && P::equals(s, "COMP", std::string_view("C1 ")); },
       true},
      {"company, case ignored (no upper-case tag)",
       [](const Schema& s) { return P::equals(s, "COMP", std::string_view("c1"), {.ignoreCase = true}); }, false},
      {"name through its upper-case tag", [](const Schema& s) { return P::equals(s, "NAME", std::string_view("Roy")); },
       true},
      {"name, case ignored", [](const Schema& s) { return P::equals(s, "NAME", std::string_view("ROY"), {.ignoreCase = true}); },
       true},
      {"either company", [](const Schema& s) {
         return P::equals(s, "COMP", std::string_view("C1")) || P::equals(s, "COMP", std::string_view("C2"));
       }, false},
      {"not the company", [](const Schema& s) { return !P::equals(s, "COMP", std::string_view("C1")); }, false},
      {"no such company", [](const Schema& s) { return P::equals(s, "COMP", std::string_view("C9")); }, true},
      {"a company longer than the field",
       [](const Schema& s) { return P::equals(s, "COMP", std::string_view("C1 and more")); }, true},
      {"a prefix", [](const Schema& s) { return P::equals(s, "COMP", std::string_view("C"), {.prefix = true}); }, false},
      // A person of no company: his list of workplaces is empty, read or not.
      {"no company", [](const Schema& s) { return P::equals(s, "COMP", std::string_view("")); }, true},
      {"age and no name",
       [](const Schema& s) { return P::expression("AGE < 60", s) && P::equals(s, "NAME", std::string_view("  ")); },
       true},
      {"no company or C2",
       [](const Schema& s) {
         return P::equals(s, "COMP", std::string_view("")) || P::equals(s, "COMP", std::string_view("C2"));
       },
       false},
      {"blank companies asked for",
       [](const Schema& s) { return P::equals(s, "COMP", std::string_view(""), {.emptyMatchesEmpty = true}); }, false},
  };
  const char* orders[] = {"", "NO", "UNAME", "NAMED", "OLD", "COMP", "COMPNAME"};
  for (const Case& c : cases) {
    for (const char* order : orders) {
      for (bool deleted : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + ", order " + order + (deleted ? ", deleted shown" : ""));
        Dataset keyed, whole;
        keyed.open(Table::open(path));
        whole.open(Table::open(path));
        for (Dataset* d : {&keyed, &whole}) {
          d->setIndexTag(order);
          d->setShowDeleted(deleted);
        }
        auto p = std::make_shared<P>(c.filter(keyed.table()));
        keyed.setFilter(p);
        whole.setFilter(std::make_shared<Opaque>(p));
        EXPECT_EQ(keyedRows(keyed.table(), keyed.ordering(), p.get(), deleted).has_value(), c.keyed);
        const auto expected = listed(whole);
        EXPECT_EQ(listed(keyed), expected);
        EXPECT_EQ(listed(keyed, true), listed(whole, true));
        EXPECT_EQ(walked(keyed), expected);
        EXPECT_EQ(keyed.recordCount(), whole.recordCount());
        // Found from the middle, the rows go on as in the whole order.
        if (expected.size() >= 2) {
          ASSERT_TRUE(keyed.locate({"NO"}, {expected[1]}));
          keyed.next();
          whole.locate({"NO"}, {expected[1]});
          whole.next();
          EXPECT_EQ(keyed.recno(), whole.recno());
          EXPECT_EQ(keyed.eof(), whole.eof());
        }
      }
    }
  }
}

// What another program (another handle of the table) or the dataset itself
// changes after the rows were listed shows as it does without the index;
// without an index, the filter walks the order as it always did.
TEST(KeyedFilter, FollowsChangesAndWorksWithoutTheIndex) {
  OpenOptions noIndex;
  noIndex.structuralIndex = false;
  for (bool indexed : {true, false}) {
    SCOPED_TRACE(indexed ? "indexed" : "no index");
    QTemporaryDir dir;
    const QString path = workplaces(dir, 40);
    Dataset d;
    d.open(indexed ? Table::open(path) : Table::open(path, noIndex));
    d.setIndexTag(indexed ? "UNAME" : "");
    auto p = std::make_shared<Predicate>(Predicate::equals(d.table(), "COMP", std::string_view("C1")));
    d.setFilter(p);
    EXPECT_EQ(keyedRows(d.table(), d.ordering(), p.get(), false).has_value(), indexed);
    const std::vector<QString> before = indexed ? std::vector<QString>{"000043", "000021", "000045", "000046"}
                                                 : std::vector<QString>{"000021", "000043", "000045", "000046"};
    EXPECT_EQ(listed(d), before);
    EXPECT_EQ(walked(d), before);
    // Another program adds a workplace of the company, and moves one away.
    {
      auto other = indexed ? Table::open(path) : Table::open(path, noIndex);
      Row r(*other);
      r.setText(0, "000099");
      r.setText(1, "C1");
      r.setText(2, "Baker");
      other->append(r);
      other->readRecord(43, r);
      r.setText(1, "C2");
      other->update(43, r);
    }
    d.refresh();
    const std::vector<QString> after = indexed ? std::vector<QString>{"000099", "000021", "000045", "000046"}
                                                : std::vector<QString>{"000021", "000045", "000046", "000099"};
    EXPECT_EQ(walked(d), after);
    EXPECT_EQ(listed(d), after);
    EXPECT_EQ(listed(d, true), std::vector<QString>(after.rbegin(), after.rend()));
    // The dataset's own edits: a row moved to the company joins the rows,
    // one added shows, one deleted goes, each in its place.
    d.first();
    d.append();
    d.setText("NO", "000100");
    d.setText("COMP", "C1");
    d.setText("NAME", "Aaron");
    d.post();
    d.next();
    EXPECT_EQ(d.text("NO"), indexed ? "000099" : "000100");
    EXPECT_TRUE(d.eof() || indexed);
    ASSERT_TRUE(d.locate({"NO"}, {"000045"}));
    d.remove();
    const std::vector<QString> edited = indexed ? std::vector<QString>{"000100", "000099", "000021", "000046"}
                                                 : std::vector<QString>{"000021", "000046", "000099", "000100"};
    EXPECT_EQ(listed(d), edited);
    EXPECT_EQ(walked(d), edited);
    // A record of another company shown by its number is not among the rows.
    EXPECT_FALSE(d.gotoBookmark(43));
    EXPECT_EQ(d.recordCount(), 4u);
  }
}

// A screen of a company's workplaces costs the same calls on a share at any
// size of the table, but for the depth of the index.
TEST(KeyedFilter, AScreenCostsTheSameCallsAtAnySize) {
  const auto calls = callsAtTwoSizes(
      workplaces, [](Dataset& d) { d.setIndexTag("UNAME"); },
      [](Dataset& d) {
        d.setFilter(std::make_shared<Predicate>(Predicate::equals(d.table(), "COMP", std::string_view("C1"))));
        EXPECT_EQ(walked(d).size(), 4u);
      });
  EXPECT_LE(calls[1], calls[0] + 3) << "calls at 200 and 2,000 rows";
  EXPECT_LT(calls[0], 40) << "a seek and the rows found, not the table";
  // A filter no row can pass (a person of no company) reads no row, in the
  // dataset or in a walk.
  const auto none = callsAtTwoSizes(
      workplaces, [](Dataset& d) { d.setIndexTag("UNAME"); },
      [](Dataset& d) {
        d.setFilter(std::make_shared<Predicate>(Predicate::equals(d.table(), "COMP", std::string_view(""))));
        EXPECT_TRUE(d.isEmpty());
        EXPECT_TRUE(walked(d).empty());
      });
  EXPECT_EQ(none, (std::vector<long>{0, 0}));
}

}  // namespace
}  // namespace velm::xbase
