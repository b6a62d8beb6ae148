#include "xbase/env.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velm::xbase {

// The lock semantics the engine relies on: locks belong to an open file, so
// two opens of one file in one process exclude each other.
void checkLocks(Env& env, const QString& path) {
  auto a = env.create(path);
  a->writeAt(0, "abc", 3);
  auto b = env.open(path, OpenMode::ReadWrite);
  EXPECT_TRUE(a->tryLock(0x7FFFFFFE, 1, LockKind::Exclusive));
  EXPECT_FALSE(b->tryLock(0x7FFFFFFE, 1, LockKind::Exclusive));
  EXPECT_FALSE(b->tryLock(0x7FFFFFFE, 1, LockKind::Shared));
  EXPECT_TRUE(b->tryLock(0x7FFFFFFD, 1, LockKind::Exclusive));
  a->unlock(0x7FFFFFFE, 1);
  EXPECT_TRUE(b->tryLock(0x7FFFFFFE, 1, LockKind::Shared));
  EXPECT_TRUE(a->tryLock(0x7FFFFFFE, 1, LockKind::Shared));
  char buf[8] = {};
  EXPECT_EQ(b->readAt(0, buf, 8), 3u);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_THROW(b->readExact(1, buf, 3), Error);
  // A look at a lock (bulk work's look at the wait byte) sees the other
  // open's locks only, and places none: it neither refuses a lock taken
  // meanwhile nor turns one of its own into a write lock and drops it.
  EXPECT_TRUE(a->othersHold(0x7FFFFFFE, 1, LockKind::Exclusive));
  EXPECT_FALSE(a->othersHold(0x7FFFFFFE, 1, LockKind::Shared));
  EXPECT_TRUE(a->othersHold(0x7FFFFFFD, 1, LockKind::Shared));
  EXPECT_FALSE(b->othersHold(0x7FFFFFFD, 1, LockKind::Exclusive));
  EXPECT_FALSE(a->tryLock(0x7FFFFFFD, 1, LockKind::Shared));
  b->unlock(0x7FFFFFFE, 1);
  EXPECT_FALSE(a->othersHold(0x7FFFFFFE, 1, LockKind::Exclusive));
  EXPECT_FALSE(b->tryLock(0x7FFFFFFE, 1, LockKind::Exclusive)) << "the look dropped a's own read lock";
  a.reset();  // closing one open releases only its own locks
  EXPECT_FALSE(env.open(path, OpenMode::ReadOnly)->tryLock(0x7FFFFFFD, 1, LockKind::Shared));
}

TEST(Env, PosixLocksAreOwnedByTheOpenFile) {
  QTemporaryDir dir;
  checkLocks(*Env::posix(), dir.filePath("t.dbf"));
}

TEST(Env, MemoryLocksBehaveTheSame) {
  auto env = newMemoryEnv();
  checkLocks(*env, "t.dbf");
}

TEST(Env, MissingFileIsNotFound) {
  QTemporaryDir dir;
  try {
    Env::posix()->open(dir.filePath("none.dbf"), OpenMode::ReadOnly);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), ErrorCode::NotFound);
  }
}

}  // namespace velm::xbase
