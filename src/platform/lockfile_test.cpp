#include "platform/lockfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <memory>

namespace velm::platform {
namespace {

// Two holders exclude each other even inside one process (two messengers of
// a test, or two windows), and a holder that goes releases its lock.
TEST(LockFile, OneHolderAtATimeReleasedWithItsHolder) {
  QTemporaryDir dir;
  const QString path = dir.filePath("request.lock");
  auto first = std::make_unique<LockFile>(path);
  LockFile second(path);
  ASSERT_TRUE(first->opened() && second.opened());
  EXPECT_TRUE(first->acquire());
  EXPECT_FALSE(second.acquire());
  EXPECT_FALSE(second.acquire(std::chrono::milliseconds(50)));
  first->release();
  EXPECT_TRUE(second.acquire());
  EXPECT_FALSE(first->acquire());
  second.release();
  EXPECT_TRUE(first->acquire());
  first.reset();
  EXPECT_TRUE(second.acquire());
}

TEST(LockFile, NewModesFollowTheUmask) {
  for (const mode_t mask : {mode_t(022), mode_t(002), mode_t(077)}) {
    const mode_t old = ::umask(mask);
    const unsigned file = newFileMode(), folder = newFolderMode();
    ::umask(old);
    EXPECT_EQ(file, 0666u & ~unsigned(mask));
    EXPECT_EQ(folder, 0777u & ~unsigned(mask));
  }
}

}  // namespace
}  // namespace velm::platform
