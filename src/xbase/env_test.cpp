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

// A File that cannot look at a lock: the base's look, a try given back.
class LooksByTrying final : public FileWrapper {
 public:
  using FileWrapper::FileWrapper;
  bool othersHold(std::uint64_t off, std::uint64_t len, LockKind kind) override {
    return File::othersHold(off, len, kind);
  }
};

// A station that gives up waiting names the work another holds the file
// for, its own kind of work too, and its own work stays said through the
// look, whether the File looks or tries.
TEST(Env, TheWorkHoldingAFileIsNamedWhateverTheWaitersOwn) {
  QTemporaryDir dir;
  const auto memory = newMemoryEnv();
  const std::uint64_t transfer = kWorkLockOffset + static_cast<std::uint64_t>(Work::Transfer);
  for (Env* env : {Env::posix(), memory.get()}) {
    for (const bool trying : {false, true}) {
      SCOPED_TRACE(std::string(env == memory.get() ? "memory" : "posix") +
                   (trying ? ", looking by trying" : ""));
      const QString path = dir.filePath(QStringLiteral("w%1.dbf").arg(trying));
      env->create(path)->writeAt(0, "abc", 3);
      std::unique_ptr<File> waiter = env->open(path, OpenMode::ReadWrite);
      if (trying) waiter = std::make_unique<LooksByTrying>(std::move(waiter));
      const auto holder = env->open(path, OpenMode::ReadWrite), other = env->open(path, OpenMode::ReadWrite);
      ASSERT_TRUE(waiter->tryLock(transfer, 1, LockKind::Shared));
      EXPECT_EQ(workHolding(*waiter, Work::Transfer), Work::Unknown) << "its own work alone";
      ASSERT_TRUE(holder->tryLock(transfer, 1, LockKind::Shared));
      EXPECT_EQ(workHolding(*waiter, Work::Transfer), Work::Transfer);
      EXPECT_EQ(workHolding(*waiter), Work::Transfer);
      holder->unlock(transfer, 1);
      EXPECT_EQ(workHolding(*other), Work::Transfer) << "the waiter's own work, said still";
    }
  }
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
