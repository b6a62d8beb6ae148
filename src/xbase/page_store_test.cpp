#include "xbase/page_store.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>

#include "xbase/cdx.h"
#include "xbase/share_env.h"

namespace velm::xbase {
namespace {

std::vector<std::uint8_t> pageOf(std::uint8_t fill) { return std::vector<std::uint8_t>(cdx::kPageSize, fill); }

TEST(PageStore, KeepsPagesOfOneCountWithinItsBudget) {
  auto mem = newMemoryEnv();
  const QString a = "a.cdx", b = "b.cdx";
  PageStore store(8 * (cdx::kPageSize + 64));
  std::uint8_t out[cdx::kPageSize];
  store.put(*mem, a, 4, 1024, pageOf(1).data());
  ASSERT_TRUE(store.get(*mem, a, 4, 1024, out));
  EXPECT_EQ(out[0], 1);
  EXPECT_FALSE(store.get(*mem, a, 6, 1024, out)) << "another count";
  EXPECT_FALSE(store.get(*mem, b, 4, 1024, out)) << "another file";
  auto other = newMemoryEnv();
  EXPECT_FALSE(store.get(*other, a, 4, 1024, out)) << "the same name in another Env";

  // A page read under a new count: what was kept under the old one goes.
  store.put(*mem, a, 6, 1536, pageOf(2).data());
  EXPECT_FALSE(store.get(*mem, a, 4, 1024, out));
  EXPECT_FALSE(store.get(*mem, a, 6, 1024, out));

  // Past its budget, the least recently used go first.
  for (std::uint32_t p = 0; p < 20; ++p) {
    store.put(*mem, b, 2, 1024 + p * cdx::kPageSize, pageOf(static_cast<std::uint8_t>(p)).data());
    ASSERT_TRUE(store.get(*mem, a, 6, 1536, out)) << "used at every step, so kept";
    EXPECT_LE(store.bytes(), store.budget());
  }
  EXPECT_TRUE(store.get(*mem, b, 2, 1024 + 19 * cdx::kPageSize, out));
  EXPECT_EQ(out[0], 19);
  EXPECT_FALSE(store.get(*mem, b, 2, 1024, out));

  store.forget(*mem, a);
  EXPECT_FALSE(store.get(*mem, a, 6, 1536, out));
}

TEST(PageStore, AChangeOfTheProcessCarriesOverWhatItDidNotWrite) {
  auto mem = newMemoryEnv();
  const QString f = "f.cdx";
  PageStore store(1 << 20);
  std::uint8_t out[cdx::kPageSize];
  for (std::uint32_t p = 0; p < 4; ++p) store.put(*mem, f, 10, 1024 + p * 512, pageOf(1).data());
  const auto written = pageOf(9);
  // Page 1024 rewritten, 1536 freed (its link overwritten), a new page at
  // the end.
  store.advance(*mem, f, 10, 12, {{1024, written.data()}, {3072, written.data()}}, {{1536, 512}, {8, 4}});
  ASSERT_TRUE(store.get(*mem, f, 12, 1024, out));
  EXPECT_EQ(out[0], 9);
  EXPECT_FALSE(store.get(*mem, f, 12, 1536, out));
  ASSERT_TRUE(store.get(*mem, f, 12, 2048, out));
  EXPECT_EQ(out[0], 1);
  ASSERT_TRUE(store.get(*mem, f, 12, 3072, out));
  EXPECT_FALSE(store.get(*mem, f, 10, 2048, out));

  // A change from a count the store did not have: nothing carries over.
  store.advance(*mem, f, 20, 22, {{1024, written.data()}}, {});
  EXPECT_FALSE(store.get(*mem, f, 22, 2048, out));
  EXPECT_FALSE(store.get(*mem, f, 22, 1024, out));
}

// Keys "K0000001" ... rising: deep enough for three levels.
constexpr std::uint32_t kKeys = 30000;
std::vector<std::uint8_t> keyOf(std::uint32_t n) {
  char k[16];
  std::snprintf(k, sizeof k, "K%07u", n);
  return std::vector<std::uint8_t>(k, k + 8);
}

void buildIndex(Env& env, const QString& path, std::uint32_t shift) {
  auto f = CdxFile::create(env, path, CdxFile::Access::Exclusive);
  CdxTag& tag = f->addTag({"K", "K", "", 8, false, false}, CdxKeyKind::Character);
  std::vector<std::uint8_t> keys;
  std::vector<std::uint32_t> recnos;
  for (std::uint32_t n = 1; n <= kKeys; ++n) {
    const auto k = keyOf(n * 2);
    keys.insert(keys.end(), k.begin(), k.end());
    recnos.push_back(n + shift);
  }
  tag.build(keys.data(), recnos.data(), recnos.size());
  f->flush();
}

// The record found under `key` by a fresh opening of `path` through `env`
// (0 when none), and the calls its seek made after the opening.
std::pair<std::uint32_t, long> seekFresh(ShareEnv& env, const QString& path, std::uint32_t key) {
  auto f = CdxFile::open(env, path, CdxFile::Access::Shared);
  CdxCursor c(*f->tag("K"));
  env.reset();
  const auto k = keyOf(key);
  const bool found = c.seek(k.data(), 8);
  return {found ? c.recno() : 0, env.calls()};
}

// On a share, a window that opens an index the process read before reads
// none of its pages again while nobody changed it; after a change of the
// process it reads none either; after changes of other users, rebuilds and
// exclusive writes it reads the file as it is now.
TEST(PageStore, AnIndexOpenedAgainOnAShareReadsOnlyWhatChanged) {
  QTemporaryDir dir;
  const QString path = dir.filePath("deep.cdx");
  buildIndex(*Env::posix(), path, 0);
  ShareEnv share;
  const auto first = seekFresh(share, path, 2000);
  EXPECT_EQ(first.first, 1000u);
  EXPECT_GE(first.second, 3 + 3) << "the lock, the count, the unlock and a page per level";
  const auto again = seekFresh(share, path, 2000);
  EXPECT_EQ(again.first, 1000u);
  EXPECT_EQ(again.second, 3) << "the lock, the count and the unlock";

  {
    // A writer of the process: its pages carry over.
    auto w = CdxFile::open(share, path, CdxFile::Access::Shared);
    const auto k = keyOf(2001);
    w->tag("K")->insert(k.data(), 99999);
  }
  share.reset();
  auto reader = CdxFile::open(share, path, CdxFile::Access::Shared);
  const long opening = share.counts().bytesRead;
  CdxCursor c(*reader->tag("K"));
  const auto k2001 = keyOf(2001);
  ASSERT_TRUE(c.seek(k2001.data(), 8));
  EXPECT_EQ(c.recno(), 99999u);
  EXPECT_EQ(share.counts().bytesRead - opening, 16) << "the count alone: no page";

  // Another user (another Env: nothing of this store) changes a leaf in
  // place; the reader sees it.
  {
    auto other = CdxFile::open(*Env::posixUnmapped(), path, CdxFile::Access::Shared);
    const auto k = keyOf(2000);
    ASSERT_TRUE(other->tag("K")->remove(k.data(), 1000));
    other->tag("K")->insert(k.data(), 1001);
  }
  EXPECT_EQ(seekFresh(share, path, 2000).first, 1001u);
  EXPECT_EQ(seekFresh(share, path, 2000).second, 3);

  // An exclusive user between two openings: the same size, one entry moved.
  {
    auto ex = CdxFile::open(*Env::posixUnmapped(), path, CdxFile::Access::Exclusive);
    const auto k = keyOf(2000);
    ASSERT_TRUE(ex->tag("K")->remove(k.data(), 1001));
    ex->tag("K")->insert(k.data(), 1002);
  }
  EXPECT_EQ(seekFresh(share, path, 2000).first, 1002u);

  // The index rebuilt under the same name, the same shape, other records.
  reader.reset();
  buildIndex(*Env::posixUnmapped(), path, 50000);
  EXPECT_EQ(seekFresh(share, path, 2000).first, 51000u);
  EXPECT_EQ(seekFresh(share, path, 60000).first, 80000u);
}

// A file renamed over another takes nothing of it from the store, even
// with the same count and shape.
TEST(PageStore, AFileThatTakesTheNameOfAnotherReadsItsOwnPages) {
  auto mem = newMemoryEnv();
  buildIndex(*mem, "n.cdx", 0);
  buildIndex(*mem, "m.cdx", 7);
  std::uint8_t count[4];
  mem->open("n.cdx", OpenMode::ReadOnly)->readExact(8, count, 4);
  mem->open("m.cdx", OpenMode::ReadWrite)->writeAt(8, count, 4);
  const auto k = keyOf(2000);
  {
    auto f = CdxFile::open(*mem, "n.cdx", CdxFile::Access::Shared);
    CdxCursor c(*f->tag("K"));
    ASSERT_TRUE(c.seek(k.data(), 8));
    ASSERT_EQ(c.recno(), 1000u);
  }
  mem->rename("m.cdx", "n.cdx");
  auto f = CdxFile::open(*mem, "n.cdx", CdxFile::Access::Shared);
  CdxCursor c(*f->tag("K"));
  ASSERT_TRUE(c.seek(k.data(), 8));
  EXPECT_EQ(c.recno(), 1007u);
}

}  // namespace
}  // namespace velm::xbase
