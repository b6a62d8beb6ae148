#include "xbase/cdx.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <set>

#include "platform/cp1252.h"
#include "testing/testutil.h"
#include "testing/xbasefixture.h"

namespace velm::xbase {
namespace {

using Key = std::vector<std::uint8_t>;
using Entry = std::pair<Key, std::uint32_t>;

using velm::testing::xbaseFixture;

std::vector<std::string> lines(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  std::vector<std::string> out;
  for (const QByteArray& l : f.readAll().split('\n'))
    if (!l.isEmpty()) out.push_back(l.toStdString());
  return out;
}

// How the fixture tags' keys are typed: the expression layer decides this in
// the engine; here the test says it per tag.
enum class KeyType { Char, Num, Date, Descend };
KeyType typeOf(const std::string& tag) {
  static const std::map<std::string, KeyType> types = {
      {"AMOUNT", KeyType::Num},   {"PRIORITY", KeyType::Num},    {"BALANCE", KeyType::Num},
      {"DATEREQ", KeyType::Date}, {"LOGIN_DATE", KeyType::Date}, {"NO1_DESCF", KeyType::Descend}};
  auto it = types.find(tag);
  return it == types.end() ? KeyType::Char : it->second;
}

Key seekKey(const std::string& tag, const std::string& text) {
  Key k(8);
  switch (typeOf(tag)) {
    case KeyType::Num:
      cdx::encodeDouble(std::stod(text), k.data());
      return k;
    case KeyType::Date:
      cdx::encodeDouble(text.empty() ? 0.0
                                     : static_cast<double>(cdx::julianDay(std::stoi(text.substr(0, 4)),
                                                                          std::stoi(text.substr(4, 2)),
                                                                          std::stoi(text.substr(6, 2)))),
                        k.data());
      return k;
    case KeyType::Char:
    case KeyType::Descend: {
      const std::string bytes = velm::cp1252::fromUnicodeStd(QString::fromStdString(text));
      Key out(bytes.begin(), bytes.end());
      if (typeOf(tag) == KeyType::Descend) cdx::descendBytes(out.data(), static_cast<int>(out.size()));
      return out;
    }
  }
  return k;
}

std::vector<std::uint32_t> walk(CdxTag& t, bool backward = false) {
  CdxCursor c(t);
  std::vector<std::uint32_t> out;
  for (bool ok = backward ? c.last() : c.first(); ok; ok = backward ? c.prior() : c.next())
    out.push_back(c.recno());
  if (backward) std::reverse(out.begin(), out.end());
  return out;
}

std::unique_ptr<CdxFile> openTyped(Env& env, const QString& path) {
  auto f = CdxFile::open(env, path, CdxFile::Access::Exclusive, true);
  for (CdxTag* t : f->tags())
    t->setKind(typeOf(t->name()) == KeyType::Num || typeOf(t->name()) == KeyType::Date
                   ? CdxKeyKind::Binary
                   : CdxKeyKind::Character);
  return f;
}

TEST(Cdx, FixtureTagsOrdersAndSeeks) {
  ASSERT_TRUE(velm::testing::fixturesPresent());
  for (const QString table : {"requests_vfp", "people_fox"}) {
    SCOPED_TRACE(table.toStdString());
    auto f = openTyped(*Env::posix(), xbaseFixture(table + ".cdx"));
    std::vector<std::string> tags;
    for (CdxTag* t : f->tags()) {
      const auto& i = t->info();
      tags.push_back(i.name + "\t" + i.keyExpr + "\t" + i.forExpr + "\t" + (i.unique ? "U" : "") +
                     (i.descending ? "D" : ""));
      std::vector<std::uint32_t> expected;
      for (const auto& l :
           lines(xbaseFixture(table + ".order." + QString::fromStdString(t->name()) + ".txt")))
        expected.push_back(static_cast<std::uint32_t>(std::stoul(l)));
      EXPECT_EQ(walk(*t), expected) << t->name();
      EXPECT_EQ(walk(*t, true), expected) << t->name() << " backwards";
      EXPECT_EQ(t->verify(), expected.size()) << t->name();
    }
    EXPECT_EQ(tags, lines(xbaseFixture(table + ".tags.txt")));
    for (const auto& l : lines(xbaseFixture(table + ".seek.txt"))) {
      const auto t1 = l.find('\t'), t2 = l.rfind('\t');
      const std::string tag = l.substr(0, t1), text = l.substr(t1 + 1, t2 - t1 - 1);
      CdxCursor c(*f->tag(tag));
      const Key k = seekKey(tag, text);
      const bool found = c.seek(k.data(), static_cast<int>(k.size()));
      EXPECT_EQ(found ? c.recno() : 0u, std::stoul(l.substr(t2 + 1))) << l;
    }
  }
}

// A model of one tag: the sorted set of (key, recno).
struct Model {
  std::set<Entry> entries;
  std::vector<std::uint32_t> order(bool desc) const {
    std::vector<std::uint32_t> out;
    for (const auto& e : entries) out.push_back(e.second);
    if (desc) std::reverse(out.begin(), out.end());
    return out;
  }
};

Key randomKey(std::mt19937& rng, int len, int alphabet) {
  Key k(static_cast<std::size_t>(len), ' ');
  const int used = std::uniform_int_distribution<int>(0, len)(rng);
  for (int i = 0; i < used; ++i)
    k[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>('A' + rng() % alphabet);
  return k;
}

void expectSame(CdxTag& t, const Model& m) {
  ASSERT_EQ(walk(t), m.order(t.info().descending));
  ASSERT_EQ(walk(t, true), m.order(t.info().descending));
  ASSERT_EQ(t.verify(), m.entries.size());
}

// Random inserts and deletes against the model, through splits, merges and
// root changes, with the file flushed and reopened along the way.
TEST(Cdx, RandomMaintenanceMatchesModel) {
  auto env = newMemoryEnv();
  const QString path = "/m/t.cdx";
  for (const auto& [keyLen, alphabet, desc] : {std::tuple{6, 3, false}, {30, 20, true}, {120, 2, false}}) {
    SCOPED_TRACE(keyLen);
    std::mt19937 rng(static_cast<unsigned>(keyLen));
    auto f = CdxFile::create(*env, path, CdxFile::Access::Exclusive);
    CdxTagInfo info{"T", "K", "", keyLen, false, desc};
    f->addTag(info, CdxKeyKind::Character);
    Model m;
    std::vector<Entry> live;
    for (int step = 0; step < 6000; ++step) {
      CdxTag& t = *f->tag("T");
      if (live.empty() || rng() % 3 != 0) {
        Entry e{randomKey(rng, keyLen, alphabet), static_cast<std::uint32_t>(1 + rng() % 100000)};
        if (m.entries.insert(e).second) live.push_back(e);
        t.insert(e.first.data(), e.second);
      } else {
        const std::size_t i = rng() % live.size();
        ASSERT_TRUE(t.remove(live[i].first.data(), live[i].second));
        ASSERT_FALSE(t.remove(live[i].first.data(), live[i].second));
        m.entries.erase(live[i]);
        live[i] = live.back();
        live.pop_back();
      }
      if (step % 1500 == 1499) {
        expectSame(t, m);
        f.reset();
        f = CdxFile::open(*env, path, CdxFile::Access::Exclusive);
        f->tag("T")->setKind(CdxKeyKind::Character);
      }
    }
    // Empty it completely: the tree shrinks back to one root leaf.
    for (const auto& e : live) ASSERT_TRUE(f->tag("T")->remove(e.first.data(), e.second));
    m.entries.clear();
    expectSame(*f->tag("T"), m);
    const auto size = env->open(path, OpenMode::ReadOnly)->size();
    for (std::size_t i = 0; i < live.size() / 2; ++i)
      f->tag("T")->insert(live[i].first.data(), live[i].second);
    f->flush();
    EXPECT_EQ(env->open(path, OpenMode::ReadOnly)->size(), size) << "freed pages are used again";
  }
}

// Incremental size bookkeeping of a leaf agrees with a recount and with the
// encoder, also when the widest record number leaves; a page encoded from
// the leaf's kept image is the page encoded afresh.
TEST(Cdx, LeafBookkeepingMatchesEncoding) {
  cdx::Node leaf;
  leaf.keyLen = 14;
  std::mt19937 rng(9);
  for (int round = 0; round < 2000; ++round) {
    const bool add = leaf.size() < 5 || rng() % 3 != 0;
    if (add) {
      Key k = randomKey(rng, 14, 3);
      const std::uint32_t recno = rng() % 40 ? 1 + rng() % 60000 : 65536 + rng() % 100;
      int i = 0;
      while (i < leaf.size() && std::memcmp(leaf.key(i), k.data(), 14) < 0) ++i;
      cdx::leafInsert(leaf, i, k.data(), recno);
    } else {
      cdx::leafErase(leaf, static_cast<int>(rng() % static_cast<unsigned>(leaf.size())));
    }
    cdx::Node fresh = leaf;
    cdx::leafRecount(fresh);
    ASSERT_EQ(cdx::leafUsed(leaf), cdx::leafUsed(fresh)) << round;
    if (cdx::leafFits(leaf)) {
      // Encoded from its kept image or afresh, the page is the same.
      std::uint8_t page[cdx::kPageSize], whole[cdx::kPageSize];
      cdx::encodeNode(leaf, page, true);
      cdx::encodeNode(fresh, whole);
      ASSERT_EQ(0, std::memcmp(page, whole, sizeof page)) << round;
      cdx::Node back;
      cdx::decodeNode(page, 0, 14, ' ', back);
      ASSERT_EQ(back.keys, leaf.keys);
      ASSERT_EQ(back.recnos, leaf.recnos);
    } else {
      cdx::leafErase(leaf, 0);
    }
  }
}

TEST(Cdx, BuildFromSortedKeysThenMaintain) {
  auto env = newMemoryEnv();
  // Rising keys in record order fill pages to the brim; 70,000 records cross
  // the record number where entries need a fourth byte.
  for (const auto& [n, rising] :
       {std::pair{0, false}, {1, false}, {5000, false}, {60000, false}, {70000, true}}) {
    SCOPED_TRACE(n);
    auto f = CdxFile::create(*env, "/m/b.cdx", CdxFile::Access::Exclusive);
    CdxTag& t = f->addTag({"NUM", "AMOUNT", "", 8, false, false}, CdxKeyKind::Binary);
    std::vector<std::uint8_t> keys(static_cast<std::size_t>(n) * 8);
    std::vector<std::uint32_t> recnos(static_cast<std::size_t>(n));
    Model m;
    std::mt19937 rng(7);
    for (int i = 0; i < n; ++i) {
      cdx::encodeDouble(rising ? i : static_cast<double>(static_cast<int>(rng() % 2000) - 1000) / 4,
                        &keys[static_cast<std::size_t>(i) * 8]);
      recnos[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i + 1);
      m.entries.insert(
          {Key(keys.begin() + i * 8, keys.begin() + i * 8 + 8), recnos[static_cast<std::size_t>(i)]});
    }
    cdxSortEntries(8, keys, recnos);
    t.build(keys.data(), recnos.data(), recnos.size());
    expectSame(t, m);
    for (int i = 0; i < n / 10; ++i) {
      Key k(8);
      cdx::encodeDouble(-1000.5 + i, k.data());
      t.insert(k.data(), static_cast<std::uint32_t>(n + i + 1));
      m.entries.insert({k, static_cast<std::uint32_t>(n + i + 1)});
    }
    expectSame(t, m);
    f.reset();
    f = CdxFile::open(*env, "/m/b.cdx", CdxFile::Access::Exclusive);
    f->tag("num")->setKind(CdxKeyKind::Binary);
    expectSame(*f->tag("NUM"), m);
  }
}

TEST(Cdx, SeekAndScopesWalkInTagOrder) {
  auto env = newMemoryEnv();
  auto f = CdxFile::create(*env, "/m/s.cdx", CdxFile::Access::Exclusive);
  for (bool desc : {false, true}) {
    CdxTag& t = f->addTag({desc ? "D" : "A", "NAME", "", 4, false, desc}, CdxKeyKind::Character);
    // AB(1) AB(2) ABC(3) B(4) BA(5)
    const std::vector<std::pair<std::string, std::uint32_t>> rows = {
        {"AB  ", 2}, {"BA  ", 5}, {"AB  ", 1}, {"ABC ", 3}, {"B   ", 4}};
    for (const auto& [k, r] : rows) t.insert(reinterpret_cast<const std::uint8_t*>(k.data()), r);
    CdxCursor c(t);
    auto seek = [&](const std::string& k, bool soft = false) -> std::uint32_t {
      const bool found =
          c.seek(reinterpret_cast<const std::uint8_t*>(k.data()), static_cast<int>(k.size()), soft);
      return found ? c.recno() : (c.valid() ? 100 + c.recno() : 0);
    };
    struct Case {
      std::string key;
      bool soft;
      std::uint32_t asc, desc;
    };
    for (const Case& k : std::vector<Case>{{"AB", false, 1, 3},
                                           {"AB  ", false, 1, 2},
                                           {"B", false, 4, 5},
                                           {"AA", false, 0, 0},
                                           {"AA", true, 101, 0},
                                           {"AC", true, 104, 103},
                                           {"C", true, 0, 105},
                                           {"ABC ", false, 3, 3}})
      EXPECT_EQ(seek(k.key, k.soft), desc ? k.desc : k.asc)
          << k.key << " soft " << k.soft << " desc " << desc;
    c.setScope({'A', 'B'}, {'A', 'B'});
    std::vector<std::uint32_t> scoped;
    for (bool ok = c.first(); ok; ok = c.next()) scoped.push_back(c.recno());
    EXPECT_EQ(scoped, desc ? std::vector<std::uint32_t>({3, 2, 1}) : std::vector<std::uint32_t>({1, 2, 3}));
    ASSERT_TRUE(c.last());
    EXPECT_EQ(c.recno(), desc ? 1u : 3u);
    // The cursor finds its place again after the entry under it goes away.
    c.clearScope();
    ASSERT_TRUE(c.find(reinterpret_cast<const std::uint8_t*>("AB  "), 2));
    t.remove(reinterpret_cast<const std::uint8_t*>("AB  "), 2);
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.recno(), desc ? 1u : 3u);
  }
}

TEST(Cdx, AddAndDeleteTagsReuseFreePages) {
  ASSERT_TRUE(velm::testing::fixturesPresent());
  auto env = newMemoryEnv();
  {
    auto src = Env::posix()->open(xbaseFixture("people_fox.cdx"), OpenMode::ReadOnly);
    std::vector<char> bytes(src->size());
    src->readExact(0, bytes.data(), bytes.size());
    env->create("/m/p.cdx")->writeAt(0, bytes.data(), bytes.size());
  }
  auto f = CdxFile::open(*env, "/m/p.cdx", CdxFile::Access::Exclusive);
  const auto size = env->open("/m/p.cdx", OpenMode::ReadOnly)->size();
  CdxTag& t = f->addTag({"EXTRA", "CITY", "ACTIVE", 25, true, false}, CdxKeyKind::Character);
  t.insert(reinterpret_cast<const std::uint8_t*>("Montreal                 "), 7);
  f->flush();
  // The free page went to the new tag's root; only the header was added.
  EXPECT_EQ(env->open("/m/p.cdx", OpenMode::ReadOnly)->size(), size + 1024);
  f->deleteTag("nom_pre");
  f.reset();
  f = CdxFile::open(*env, "/m/p.cdx", CdxFile::Access::Exclusive);
  std::vector<std::string> names;
  for (CdxTag* x : f->tags()) names.push_back(x->name());
  EXPECT_EQ(names, (std::vector<std::string>{"LOGIN_DATE", "CLI_DESC", "BALANCE", "EXTRA"}));
  const CdxTagInfo& i = f->tag("EXTRA")->info();
  EXPECT_EQ(i.forExpr, "ACTIVE");
  EXPECT_TRUE(i.unique);
  EXPECT_EQ(walk(*f->tag("EXTRA")), std::vector<std::uint32_t>{7});
  EXPECT_EQ(f->tag("CLI_DESC")->verify(), 300u);
  EXPECT_THROW(f->addTag({"BAD NAME", "X", "", 5, false, false}, CdxKeyKind::Character), Error);
  EXPECT_THROW(f->addTag({"LONGKEY", "X", "", 241, false, false}, CdxKeyKind::Character), Error);
}

// Damage of every kind ends in Error(Corrupt), never a hang or a crash.
TEST(Cdx, DamagedFilesGiveClearErrors) {
  ASSERT_TRUE(velm::testing::fixturesPresent());
  auto env = newMemoryEnv();
  auto src = Env::posix()->open(xbaseFixture("requests_vfp.cdx"), OpenMode::ReadOnly);
  std::vector<std::uint8_t> good(src->size());
  src->readExact(0, good.data(), good.size());
  auto tryAll = [&](const std::vector<std::uint8_t>& bytes) -> std::string {
    env->create("/m/d.cdx")->writeAt(0, bytes.data(), bytes.size());
    try {
      auto f = openTyped(*env, "/m/d.cdx");
      for (CdxTag* t : f->tags()) {
        walk(*t);
        walk(*t, true);
        t->verify();
      }
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), ErrorCode::Corrupt) << e.what();
      return e.what();
    }
    return "";
  };
  ASSERT_EQ(tryAll(good), "");
  auto le32 = [](const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  };
  auto put32 = [](std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  const std::uint32_t noDesc = 1536, root = le32(&good[noDesc]);
  std::vector<std::uint8_t> truncated(good.begin(),
                                      good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  EXPECT_NE(tryAll(truncated), "");
  std::vector<std::uint8_t> wrongLen = good;
  wrongLen[noDesc + 12] = 9;
  EXPECT_NE(tryAll(wrongLen), "");
  wrongLen[noDesc + 12] = 0;
  EXPECT_NE(tryAll(wrongLen), "");
  // The root's first child points back at the root.
  std::vector<std::uint8_t> cycle = good;
  std::uint8_t* e = &cycle[root + 12 + 6 + 4];
  e[0] = static_cast<std::uint8_t>(root >> 24), e[1] = static_cast<std::uint8_t>(root >> 16),
  e[2] = static_cast<std::uint8_t>(root >> 8), e[3] = static_cast<std::uint8_t>(root);
  EXPECT_NE(tryAll(cycle), "");
  // A leaf whose right sibling is itself.
  std::vector<std::uint8_t> loop = good;
  auto be32 = [&](std::uint32_t off) {
    return static_cast<std::uint32_t>(good[off]) << 24 | good[off + 1] << 16 | good[off + 2] << 8 |
           good[off + 3];
  };
  std::uint32_t child = root;
  while (!(good[child] & 2)) child = be32(child + 12 + 6 + 4);
  put32(&loop[child + 8], child);
  EXPECT_NE(tryAll(loop), "");
  // Random byte damage anywhere.
  std::mt19937 rng(3);
  for (int i = 0; i < 300; ++i) {
    std::vector<std::uint8_t> bad = good;
    for (int j = 0; j < 8; ++j) bad[1024 + rng() % (bad.size() - 1024)] = static_cast<std::uint8_t>(rng());
    tryAll(bad);
  }
}

// Shared access over the real file system: a second open sees the first's
// changes, and waits for (then gives up on) a held lock.
TEST(Cdx, SharedAccessSeesOtherWritersAndHonoursTheLock) {
  QTemporaryDir dir;
  const QString path = dir.filePath("s.cdx");
  auto a = CdxFile::create(*Env::posix(), path, CdxFile::Access::Shared);
  a->addTag({"NO", "NO1", "", 6, false, true}, CdxKeyKind::Character);
  auto b = CdxFile::open(*Env::posix(), path, CdxFile::Access::Shared);
  CdxCursor cb(*b->tag("NO"));
  for (std::uint32_t r = 1; r <= 3000; ++r) {
    char k[8];
    std::snprintf(k, sizeof k, "%06u", r);
    (r % 2 ? *a : *b).tag("NO")->insert(reinterpret_cast<const std::uint8_t*>(k), r);
  }
  ASSERT_TRUE(cb.first());
  EXPECT_EQ(cb.recno(), 3000u);
  EXPECT_EQ(b->tag("NO")->verify(), 3000u);
  {
    CdxFile::Lock hold(*a);
    b->setLockTimeoutMs(50);
    try {
      b->tag("NO")->insert(reinterpret_cast<const std::uint8_t*>("999999"), 1);
      ADD_FAILURE() << "insert went through a held lock";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), ErrorCode::Locked);
    }
  }
  ASSERT_TRUE(cb.next());
  EXPECT_EQ(cb.recno(), 2999u);
}

// A writer that grows the file without counting its change (another engine,
// say) must not lose its pages to ours: the cached end of the file is checked
// before the file grows, even while the change count stands still.
TEST(Cdx, SharedWriterKeepsClearOfPagesAddedBehindTheCount) {
  QTemporaryDir dir;
  const QString path = dir.filePath("g.cdx");
  auto a = CdxFile::create(*Env::posix(), path, CdxFile::Access::Shared);
  CdxTag& tag = a->addTag({"NO", "NO1", "", 6, false, false}, CdxKeyKind::Character);
  auto insert = [&](std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t r = from; r <= to; ++r) {
      char k[8];
      std::snprintf(k, sizeof k, "%06u", r);
      tag.insert(reinterpret_cast<const std::uint8_t*>(k), r);
    }
  };
  insert(1, 50);
  const std::vector<std::uint8_t> foreign(2 * cdx::kPageSize, 0xAB);
  std::uint64_t at = 0;
  {
    auto raw = Env::posix()->open(path, OpenMode::ReadWrite);
    at = raw->size();
    raw->writeAt(at, foreign.data(), foreign.size());
  }
  insert(51, 2000);  // splits: new pages
  auto raw = Env::posix()->open(path, OpenMode::ReadOnly);
  std::vector<std::uint8_t> back(foreign.size());
  raw->readExact(at, back.data(), back.size());
  EXPECT_EQ(back, foreign);
  auto b = CdxFile::open(*Env::posix(), path, CdxFile::Access::Shared);
  EXPECT_EQ(b->tag("NO")->verify(), 2000u);
}

// Shared writers on a local file system write their pages through a mapping
// of the file. One writer grows the file far past what the other mapped when
// it opened; the other then changes pages out there and adds its own at the
// end. A reader that maps nothing sees every change of both, in order.
TEST(Cdx, SharedWritersFollowTheFileAsItGrowsPastTheirMapping) {
  QTemporaryDir dir;
  const QString path = dir.filePath("m.cdx");
  auto a = CdxFile::create(*Env::posix(), path, CdxFile::Access::Shared);
  a->addTag({"NAME", "NAME", "", 100, false, false}, CdxKeyKind::Character);
  auto b = CdxFile::open(*Env::posix(), path, CdxFile::Access::Shared);
  auto c = CdxFile::open(*Env::posixUnmapped(), path, CdxFile::Access::Shared, true);
  std::mt19937 rng(7);
  std::uint32_t n = 0;
  auto insert = [&](CdxFile& f) {
    Key k(100, ' ');
    for (int i = 0; i < 12; ++i) k[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>('A' + rng() % 26);
    f.tag("NAME")->insert(k.data(), ++n);
  };
  auto raw = Env::posix()->open(path, OpenMode::ReadOnly);
  const std::uint64_t before = raw->size();
  while (raw->size() < before + (2u << 20)) insert(*a);
  EXPECT_EQ(c->tag("NAME")->verify(), n);
  for (int i = 0; i < 6000; ++i) insert(i % 3 ? *b : *a);
  EXPECT_EQ(c->tag("NAME")->verify(), n);
  EXPECT_EQ(a->tag("NAME")->verify(), n);
  EXPECT_EQ(b->tag("NAME")->verify(), n);
}

// Keys in rising order (numbers handed out, dates of entry) change the last
// leaf and every node above it on each insert. In shared mode that edge goes
// out in one write per tag, also for a tree built in bulk, and the tree stays
// sound for another reader through the splits that keep it so.
TEST(Cdx, RisingKeysRewriteTheRightEdgeInOneWrite) {
  auto mem = newMemoryEnv();
  FaultEnv env(*mem);
  auto a = CdxFile::create(env, "r.cdx", CdxFile::Access::Shared);
  CdxTag& no = a->addTag({"NO", "NO1", "", 6, false, true}, CdxKeyKind::Character);
  CdxTag& dn = a->addTag({"DATE_NO", "DTOS(D)+NO1", "", 14, false, false}, CdxKeyKind::Character);
  auto keys = [](std::uint32_t r) {
    char k[2][24];
    std::snprintf(k[0], sizeof k[0], "%06u", r);
    std::snprintf(k[1], sizeof k[1], "2019%04u%06u", r / 40, r);
    return std::pair{Key(k[0], k[0] + 6), Key(k[1], k[1] + 14)};
  };
  constexpr std::uint32_t kBuilt = 5000, kAll = 15000;
  {
    Key n, d;
    std::vector<std::uint32_t> r;
    for (std::uint32_t i = 1; i <= kBuilt; ++i) {
      const auto [kn, kd] = keys(i);
      n.insert(n.end(), kn.begin(), kn.end());
      d.insert(d.end(), kd.begin(), kd.end());
      r.push_back(i);
    }
    no.build(n.data(), r.data(), r.size());
    dn.build(d.data(), r.data(), r.size());
  }
  const int before = env.writes();
  for (std::uint32_t i = kBuilt + 1; i <= kAll; ++i) {
    const auto [kn, kd] = keys(i);
    CdxFile::Lock row(*a);
    no.insert(kn.data(), i);
    dn.insert(kd.data(), i);
  }
  // Per row: one write for the edges of both tags, the change count (odd
  // when the change begins, even when it is whole), and the journal and
  // its mark; splits add a few now and then.
  EXPECT_LE(static_cast<double>(env.writes() - before) / (kAll - kBuilt), 5.3);
  auto b = CdxFile::open(env, "r.cdx", CdxFile::Access::Shared);
  for (const char* name : {"NO", "DATE_NO"}) {
    CdxTag& t = *b->tag(name);
    EXPECT_EQ(t.verify(), kAll) << name;
    std::vector<std::uint32_t> order(kAll);
    std::iota(order.begin(), order.end(), 1u);
    if (t.info().descending) std::reverse(order.begin(), order.end());
    EXPECT_EQ(walk(t), order) << name;
    EXPECT_EQ(walk(t, true), order) << name;
  }
}

// A shared change that fails at any one of its writes (a full disk, a dropped
// share) leaves the index as it was before the change, for a fresh reader and
// for the writer that carries on. Rows of three tags, two growing at the
// right edge and one at random places: their changes split leaves, make new
// roots, move the right edges and reuse freed pages.
TEST(Cdx, SharedChangeFailingAtAnyWriteLeavesTheIndexAsItWas) {
  auto mem = newMemoryEnv();
  const QString path = "f.cdx";
  {
    auto c = CdxFile::create(*mem, path, CdxFile::Access::Shared);
    c->addTag({"NO", "NO1", "", 6, false, true}, CdxKeyKind::Character);
    c->addTag({"DATE_NO", "DTOS(D)+NO1", "", 14, false, false}, CdxKeyKind::Character);
    c->addTag({"NAME", "NAME", "", 12, false, false}, CdxKeyKind::Character);
  }
  auto keys = [](std::uint32_t r) {
    char k[3][24];
    std::snprintf(k[0], sizeof k[0], "%06u", r);
    std::snprintf(k[1], sizeof k[1], "2019%04u%06u", r / 40, r);
    std::snprintf(k[2], sizeof k[2], "%012u", (r * 2654435761u) % 1000003u);
    return std::array<Key, 3>{Key(k[0], k[0] + 6), Key(k[1], k[1] + 14), Key(k[2], k[2] + 12)};
  };
  const char* names[] = {"NO", "DATE_NO", "NAME"};
  auto addRow = [&](CdxFile& f, std::uint32_t r) {
    const auto k = keys(r);
    CdxFile::Lock row(f);
    for (int t = 0; t < 3; ++t) f.tag(names[t])->insert(k[t].data(), r);
  };
  auto bytes = [&] {
    auto f = mem->open(path, OpenMode::ReadOnly);
    std::vector<char> b(f->size());
    f->readExact(0, b.data(), b.size());
    return b;
  };
  // Each tag holds rows 1..rows, and nothing else.
  auto expectRows = [&](std::uint32_t rows, const std::string& when) {
    auto c = CdxFile::open(*mem, path, CdxFile::Access::Shared);
    for (int t = 0; t < 3; ++t) {
      CdxTag& tag = *c->tag(names[t]);
      ASSERT_EQ(tag.verify(), rows) << names[t] << " " << when;
      const auto next = keys(rows + 1);
      EXPECT_EQ(tag.findKey(next[static_cast<std::size_t>(t)].data()), 0u) << names[t] << " " << when;
      if (rows > 0) {
        EXPECT_EQ(tag.findKey(keys(rows)[static_cast<std::size_t>(t)].data()), rows) << when;
      }
    }
  };
  int faults = 0;
  for (std::uint32_t r = 1; r <= 1200; ++r) {
    const std::vector<char> before = bytes();
    for (int k = 1;; ++k) {
      mem->create(path)->writeAt(0, before.data(), before.size());
      FaultEnv env(*mem);
      auto a = CdxFile::open(env, path, CdxFile::Access::Shared);
      env.failWrite(env.writes() + k);
      bool failed = false;
      try {
        addRow(*a, r);
      } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::Io);
        failed = true;
      }
      const std::string when = "row " + std::to_string(r) + ", write " + std::to_string(k);
      expectRows(failed ? r - 1 : r, when);
      if (!failed) break;
      ++faults;
      env.failWrite(0);
      addRow(*a, r);
      expectRows(r, when + ", then again");
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GT(faults, 3000);  // every write of every row's change, splits included
}

}  // namespace
}  // namespace velm::xbase
