// Contract of platform/locks.h: the directory's lock, and the writer's lock that keeps a live
// writer's temporary file from removal.
#include <thread>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/locks.h"
#include "platform/replace.h"
#include "tests/platform/contract_fixture.h"

namespace contract {
namespace {

using LocksContract = PlatformContract;

// A process number that no running process has: beyond any that POSIX systems give out
// (pid_max is at most 2^22) and not one Windows gives.
constexpr unsigned long kGoneProcessNumber = 4194303;

// Tries the current directory's lock from another thread, as another run would, waiting at most
// `waitMilliseconds`; releases it again when it was taken.
int lockFromElsewhere(unsigned waitMilliseconds) {
  int result = -1;
  std::thread other([&result, waitMilliseconds] {
    platform::DirectoryLock lock;
    result = platform::lockCurrentDirectory(lock, waitMilliseconds);
    platform::unlockDirectory(lock);
  });
  other.join();
  return result;
}

TEST_F(LocksContract, TheDirectoryLockIsExclusiveAndItsWaitIsBounded) {
  platform::DirectoryLock lock;
  ASSERT_EQ(platform::lockCurrentDirectory(lock, 0), 0);
  EXPECT_EQ(lockFromElsewhere(50), platform::kErrorTimedOut);
  platform::unlockDirectory(lock);
  EXPECT_EQ(lockFromElsewhere(1000), 0);
  platform::unlockDirectory(lock);  // releasing a lock not held does nothing
  ASSERT_EQ(platform::lockCurrentDirectory(lock, 0), 0);
  platform::unlockDirectory(lock);
}

TEST_F(LocksContract, ATemporaryFileGoesOnlyWhenItsWriterIsGone) {
  const char kPath[] = "QUILLOR-1-0.TMP";
  platform::FileHandle writer;
  ASSERT_EQ(platform::createExclusive(kPath, writer), 0);
  ASSERT_EQ(platform::holdWriterLock(writer.fd), 0);
  bool removed = true;
  EXPECT_EQ(platform::removeIfWriterGone(kPath, kGoneProcessNumber, removed), 0);
  EXPECT_FALSE(removed);  // its lock says the writer is alive
  platform::closeFile(writer);

  EXPECT_EQ(platform::removeIfWriterGone(kPath, platform::processNumber(), removed), 0);
  EXPECT_FALSE(removed);  // a process of that number runs
  EXPECT_TRUE(exists(kPath));

  EXPECT_EQ(platform::removeIfWriterGone(kPath, kGoneProcessNumber, removed), 0);
  EXPECT_TRUE(removed);
  EXPECT_FALSE(exists(kPath));
  EXPECT_EQ(platform::removeIfWriterGone(kPath, kGoneProcessNumber, removed), 0);
  EXPECT_FALSE(removed);

  // Only a regular file is ever removed. Windows cannot open a directory as a file to look at
  // it, and says so; POSIX opens it and passes it over.
  fs::create_directory("QUILLOR-2-0.TMP");
  (void)platform::removeIfWriterGone("QUILLOR-2-0.TMP", kGoneProcessNumber, removed);
  EXPECT_FALSE(removed);
  EXPECT_TRUE(exists("QUILLOR-2-0.TMP"));
}

}  // namespace
}  // namespace contract
