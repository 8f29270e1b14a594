// Contract of platform/replace.h: creating, writing and replacing files, and the directory sync
// that makes a replacement last (seen through the tests' stand-in, tests/platform/sync_seam.h).
#include <cstring>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/replace.h"
#include "platform/test_seams.h"
#include "tests/platform/contract_fixture.h"
#include "tests/platform/sync_seam.h"

namespace contract {
namespace {

using ReplaceContract = PlatformContract;

// Creates `path` exclusively and writes `bytes` into it, synced and closed.
void createWithBytes(const char* path, const std::string& bytes) {
  // A failed ASSERT here returns only from this helper: the failure is recorded, but the calling
  // test runs on, so its later checks may fail as well.
  platform::FileHandle handle;
  ASSERT_EQ(platform::createExclusive(path, handle), 0) << path;
  ASSERT_EQ(platform::writeAll(handle.fd, bytes.data(), bytes.size()), 0) << path;
  ASSERT_EQ(platform::syncFile(handle.fd), 0) << path;
  ASSERT_EQ(platform::closeFile(handle), 0) << path;
}

TEST_F(ReplaceContract, CreateExclusiveMakesOnlyANewFileAndNeverWritesThroughALink) {
  // The CR LF in the bytes shows that writeAll changes no line ends.
  createWithBytes("new", "abc\r\n");
  EXPECT_EQ(readBytes("new"), "abc\r\n");
  platform::FileHandle handle;
  EXPECT_EQ(platform::createExclusive("new", handle), platform::kErrorAlreadyExists);
  // A refused creation leaves the handle closed, so the same handle serves again below and nothing
  // needs closing in between.
  EXPECT_FALSE(handle.isOpen());
  EXPECT_EQ(readBytes("new"), "abc\r\n");

  // "target" is never created, so the link dangles. The skip comes only here, after the checks
  // that need no link have run.
  if (!makeSymbolicLink("target", "dangling")) GTEST_SKIP() << "no symbolic links on this system";
  EXPECT_EQ(platform::createExclusive("dangling", handle), platform::kErrorAlreadyExists);
  // A creation that followed the link would have made this file.
  EXPECT_FALSE(exists("target"));
}

TEST_F(ReplaceContract, ReplaceFilePutsTheNewFileInPlaceAndSyncsTheDirectoryItChanged) {
  fs::create_directory("sub");
  struct Case {
    const char* temporary;
    const char* target;
    const char* directory;  // the directory synced where replaceFile syncs one
  };
  // The expected directory is the target's path up to and including its last slash, or "." without
  // one: "sub/LIST.DAT" gives "sub/" and "LIST.DAT" gives ".".
  const Case cases[] = {
      {"NEW.TMP", "LIST.DAT", "."},
      {"sub/NEW.TMP", "sub/LIST.DAT", "sub/"},
      {"sub/NEW.TMP", "sub/MISSING.DAT", "sub/"},  // nothing to replace: a plain rename
  };
  for (const Case& c : cases) {
    if (std::strcmp(c.target, "sub/MISSING.DAT") != 0) writeBytes(c.target, "old");
    createWithBytes(c.temporary, "new");
    // The seam is one global whose count is not reset here, so the check compares it with its
    // value before the call, not with a fixed number.
    unsigned long before = platform::syncSeam.durableReplacements;
    // Emptied in each round, because the last two cases both expect "sub/": the name left by the
    // second would otherwise satisfy the third even if no sync had happened.
    platform::syncSeam.lastSyncedDirectory[0] = '\0';
    ASSERT_EQ(platform::replaceFile(c.temporary, c.target), 0) << c.target;
    EXPECT_EQ(readBytes(c.target), "new") << c.target;
    EXPECT_FALSE(exists(c.temporary)) << c.target;
    if (platform::kReplaceSyncsDirectory) {
      EXPECT_EQ(platform::syncSeam.durableReplacements, before + 1) << c.target;
      EXPECT_STREQ(platform::syncSeam.lastSyncedDirectory, c.directory) << c.target;
    }
  }
}

TEST_F(ReplaceContract, AFailedDirectorySyncIsReportedAfterTheRename) {
  if (!platform::kReplaceSyncsDirectory) {
    GTEST_SKIP() << "the rename writes through here: there is no directory sync to fail";
  }
  writeBytes("FILE_ID.DIZ", "old");
  createWithBytes("BRISKA.TMP", "new");
  unsigned long before = platform::syncSeam.durableReplacements;
  platform::syncSeam.failNextDirectorySyncWith = platform::kErrorNoSpace;
  EXPECT_EQ(platform::replaceFile("BRISKA.TMP", "FILE_ID.DIZ"), platform::kErrorNoSpace);
  EXPECT_EQ(platform::syncSeam.failNextDirectorySyncWith, 0);  // only the next sync fails
  EXPECT_EQ(platform::syncSeam.durableReplacements, before);
  // The rename precedes the sync, so an error from replaceFile does not mean that the old file is
  // still there: here the new content is in place and the temporary name is gone.
  EXPECT_EQ(readBytes("FILE_ID.DIZ"), "new");
  EXPECT_FALSE(exists("BRISKA.TMP"));
}

TEST_F(ReplaceContract, AReadOnlyFileIsReplacedAsAnyOther) {
  platform::FileHandle handle;
  ASSERT_EQ(platform::createExclusive("FILE_ID.DIZ", handle), 0);
  ASSERT_EQ(platform::writeAll(handle.fd, "old", 3), 0);
  // Set through the open descriptor after the write; 0444 leaves no write bit for anyone.
  ASSERT_EQ(platform::setPermissionBits(handle.fd, 0444), 0);
  ASSERT_EQ(platform::closeFile(handle), 0);
  platform::EntryStatus status;
  ASSERT_EQ(platform::statusOf("FILE_ID.DIZ", platform::LinkRule::doNotFollow, status), 0);
  EXPECT_TRUE(platform::isReadOnly(status));

  createWithBytes("BRISKA.TMP", "new");
  EXPECT_EQ(platform::replaceFile("BRISKA.TMP", "FILE_ID.DIZ"), 0);
  EXPECT_EQ(readBytes("FILE_ID.DIZ"), "new");
  // Asked again by name, because after the replacement the name stands for another file with other
  // bits.
  ASSERT_EQ(platform::statusOf("FILE_ID.DIZ", platform::LinkRule::doNotFollow, status), 0);
  EXPECT_FALSE(platform::isReadOnly(status));  // the new file brings its own bits
}

TEST_F(ReplaceContract, WritingDirectlyTruncatesOrCreates) {
  // Longer than "short" on purpose: without truncation the file would read "shortger text".
  writeBytes("existing", "a longer text");
  for (const char* path : {"existing", "created"}) {
    platform::FileHandle handle;
    ASSERT_EQ(platform::openForWritingDirectly(path, handle), 0) << path;
    ASSERT_EQ(platform::writeAll(handle.fd, "short", 5), 0) << path;
    ASSERT_EQ(platform::closeFile(handle), 0) << path;
    EXPECT_EQ(readBytes(path), "short") << path;
  }
}

TEST_F(ReplaceContract, CheckWritableAndRemoveFileNameWhatStandsInTheWay) {
  writeBytes("file", "kept");
  fs::create_directory("dir");
  EXPECT_EQ(platform::checkWritable("file"), 0);
  // The check for writing must leave the content as it was, neither truncated nor changed.
  EXPECT_EQ(readBytes("file"), "kept");
  EXPECT_EQ(platform::checkWritable("missing"), platform::kErrorNotFound);
  EXPECT_EQ(platform::checkWritable("dir"), platform::kErrorIsDirectory);
  EXPECT_EQ(platform::removeFile("missing"), platform::kErrorNotFound);
  EXPECT_EQ(platform::removeFile("file"), 0);
  EXPECT_FALSE(exists("file"));
}

}  // namespace
}  // namespace contract
