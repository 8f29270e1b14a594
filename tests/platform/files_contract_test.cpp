// Contract of platform/files.h: opening, looking at and reading files and directories.
#include <set>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/replace.h"
#include "platform/test_seams.h"
#include "tests/platform/contract_fixture.h"

namespace contract {
namespace {

using platform::EntryKind;
using platform::LinkRule;

using FilesContract = PlatformContract;

// The file is opened once and read two ways through the same descriptor: readSome moves forward
// from where the last read stopped, while readAt takes its own offset. The offset reads come after
// the sequential ones have reached the end, so the first of them, at offset 0, shows that readAt
// does not depend on that position.
TEST_F(FilesContract, OpenForReadingReportsAFileAndReadsItInPiecesAndAtOffsets) {
  writeBytes("file", "0123456789");
  platform::FileHandle handle;
  platform::EntryStatus status;
  ASSERT_EQ(platform::openForReading("file", LinkRule::doNotFollow, handle, status), 0);
  EXPECT_TRUE(handle.isOpen());
  EXPECT_EQ(status.kind, EntryKind::regular);
  EXPECT_EQ(status.size, 10u);
  EXPECT_FALSE(platform::isReadOnly(status));

  std::string whole;
  unsigned char piece[4];
  size_t got = 0;
  // A successful read of zero bytes marks the end, and a short read does not. With full pieces the
  // ten bytes arrive as 4, 4 and 2, and a fourth read gives 0, which appends nothing and ends the
  // loop.
  do {
    ASSERT_EQ(platform::readSome(handle.fd, piece, sizeof piece, got), 0);
    whole.append(reinterpret_cast<char*>(piece), got);
  } while (got > 0);
  EXPECT_EQ(whole, "0123456789");

  struct Case {
    uint64_t offset;
    std::string bytes;  // a read of up to 4 bytes there
  };
  // At offset 7 only three of the ten bytes remain, so the read comes back short. Offset 10 is
  // exactly the end and 1u << 20 lies far past it; both must succeed with zero bytes rather than
  // fail.
  for (const Case& c : {Case{0, "0123"}, Case{7, "789"}, Case{10, ""}, Case{1u << 20, ""}}) {
    ASSERT_EQ(platform::readAt(handle.fd, c.offset, piece, sizeof piece, got), 0) << c.offset;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(piece), got), c.bytes) << c.offset;
  }
  EXPECT_EQ(platform::closeFile(handle), 0);
  EXPECT_FALSE(handle.isOpen());
  EXPECT_EQ(platform::closeFile(handle), 0);  // a closed handle closes again without harm
}

// An open descriptor reports what it is as its entry does: a file with its size, here.
TEST_F(FilesContract, AnOpenFileReportsItsStatus) {
  writeBytes("file", "0123456789");
  platform::FileHandle handle;
  platform::EntryStatus opened;
  ASSERT_EQ(platform::openForReading("file", LinkRule::follow, handle, opened), 0);
  // A second status object, so that the checks below see what statusOfOpenFile filled in and not
  // what the open left in `opened`.
  platform::EntryStatus status;
  ASSERT_EQ(platform::statusOfOpenFile(handle.fd, status), 0);
  EXPECT_EQ(status.kind, EntryKind::regular);
  EXPECT_EQ(status.size, 10u);
  EXPECT_FALSE(status.isFifo);
}

TEST_F(FilesContract, StatusAndOpenTellMissingEntriesAndDirectoriesApart) {
  writeBytes("file", "x");
  fs::create_directory("dir");
  struct Case {
    const char* path;
    EntryKind kind;  // what statusOf reports; `other` where the platforms differ
    int openError;   // what openForReading returns; kOpens, or kDiffers where platforms differ
  };
  // Markers rather than error codes: the loop tests for both before it compares openError with a
  // returned value.
  constexpr int kOpens = -1;
  constexpr int kDiffers = -2;
  const Case cases[] = {
      {"file", EntryKind::regular, kOpens},
      {"dir", EntryKind::directory, kOpens},
      {"missing", EntryKind::missing, platform::kErrorNotFound},
      // openForReading: kErrorNotFound on POSIX, kErrorNotDirectory on Windows.
      {"missing/child", EntryKind::missing, kDiffers},
      // statusOf: kErrorNotDirectory on POSIX, a missing entry on Windows.
      {"file/child", EntryKind::other, platform::kErrorNotDirectory},
  };
  for (const Case& c : cases) {
    platform::EntryStatus status;
    if (c.kind != EntryKind::other) {
      // Preset to a kind that no row checked here expects, so a statusOf that returned 0 without
      // setting the kind would fail. A missing entry is a result for statusOf, which returns 0,
      // but an error for openForReading.
      status.kind = EntryKind::other;
      EXPECT_EQ(platform::statusOf(c.path, LinkRule::follow, status), 0) << c.path;
      EXPECT_EQ(status.kind, c.kind) << c.path;
    }
    platform::FileHandle handle;
    int error = platform::openForReading(c.path, LinkRule::follow, handle, status);
    if (c.openError == kDiffers) {
      EXPECT_NE(error, 0) << c.path;
    } else if (c.openError == kOpens) {
      EXPECT_EQ(error, 0) << c.path;
      EXPECT_EQ(status.kind, c.kind) << c.path;
    } else {
      EXPECT_EQ(error, c.openError) << c.path;
      EXPECT_FALSE(handle.isOpen()) << c.path;
    }
  }
}

TEST_F(FilesContract, ALinkIsFollowedOrReportedAndRefusedByItsRule) {
  writeBytes("file", "data");
  if (!makeSymbolicLink("file", "link")) GTEST_SKIP() << "no symbolic links on this system";
  platform::EntryStatus status;
  ASSERT_EQ(platform::statusOf("link", LinkRule::doNotFollow, status), 0);
  EXPECT_EQ(status.kind, EntryKind::symbolicLink);
  ASSERT_EQ(platform::statusOf("link", LinkRule::follow, status), 0);
  EXPECT_EQ(status.kind, EntryKind::regular);
  EXPECT_EQ(status.size, 4u);

  platform::FileHandle handle;
  // The refused open must leave the handle closed, which lets the next open use the same one.
  EXPECT_EQ(platform::openForReading("link", LinkRule::doNotFollow, handle, status),
            platform::kErrorTooManyLinks);
  EXPECT_FALSE(handle.isOpen());
  ASSERT_EQ(platform::openForReading("link", LinkRule::follow, handle, status), 0);
  EXPECT_EQ(status.kind, EntryKind::regular);
  platform::closeFile(handle);

  char target[64];
  ASSERT_EQ(platform::readLinkTarget("link", target, sizeof target), 0);
  EXPECT_STREQ(target, "file");
  // The target has four characters, so a size of 3 must bring an error, not a shortened "fil".
  EXPECT_NE(platform::readLinkTarget("link", target, 3), 0);  // no room for the whole target

  // Removing the link leaves the file it leads to.
  EXPECT_EQ(platform::removeFile("link"), 0);
  // `exists` looks at the link itself and not at what it leads to, so a link left behind would be
  // noticed.
  EXPECT_FALSE(exists("link"));
  EXPECT_EQ(readBytes("file"), "data");
}

TEST_F(FilesContract, ADirectoryListingNamesEveryEntryOnce) {
  writeBytes("A.WAD", "");
  writeBytes("b.txt", "");
  fs::create_directory("sub");
  platform::DirectoryListing listing;
  ASSERT_EQ(platform::openDirectory(".", listing), 0);
  // A multiset keeps duplicates, so an entry reported twice makes the comparison below fail, and
  // its sorting makes the listing's order irrelevant.
  std::multiset<std::string> names;
  // A null name ends the loop both at the end of the listing and on a failure; only `error` tells
  // the two apart.
  int error = 0;
  while (const char* name = platform::nextEntryName(listing, error)) names.insert(name);
  EXPECT_EQ(error, 0);
  // Erasing a name that is absent does nothing, so the listing may report "." and ".." or leave
  // them out.
  names.erase(".");
  names.erase("..");
  EXPECT_EQ(names, (std::multiset<std::string>{"A.WAD", "b.txt", "sub"}));
  EXPECT_EQ(platform::nextEntryName(listing, error), nullptr);  // the end stays the end
  EXPECT_EQ(error, 0);

  platform::DirectoryListing missing;
  EXPECT_NE(platform::openDirectory("missing", missing), 0);
  EXPECT_EQ(platform::nextEntryName(missing, error), nullptr);
}

}  // namespace
}  // namespace contract
