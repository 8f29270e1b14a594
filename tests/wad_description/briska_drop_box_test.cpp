// briska in a drop box: a directory that some of its runs may write and search but not list,
// by its mode or by an access list. The runs there take turns by the lock file BRISKA.LCK,
// which every run takes, and find the earlier description by its name alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/test_files.h"
#include "tests/wad_description/briska_run.h"

namespace {

using briska_tests::console;
using briska_tests::DropBox;
using briska_tests::EmptyWadBriska;
using briska_tests::kAuthorText;
using briska_tests::kBanner;
using briska_tests::kDropBoxesAreUnix;
using briska_tests::kEmptyWadGenerated;
using briska_tests::kSeparator;
using test_support::directoryNames;
using test_support::exists;
using test_support::finishProgram;
using test_support::readFile;
using test_support::RunOptions;
using test_support::RunResult;
using test_support::writeFile;

// In a drop box the runs that cannot list it find the earlier description by trying its
// spellings one by one, and take the lock file: it never costs the description, whatever
// stands under its name.
TEST(Briska, DescribesInADirectoryItMayWriteAndSearchButNotList) {
  SKIP_FOR_WINDOWS_PROGRAMS(kDropBoxesAreUnix);
  if (!test_support::unprivilegedRunsHere()) return;
  struct Case {
    const char* what;
    const char* earlier;  // the name of an earlier description with the author's text, or ""
    const char* planted;  // what stands under BRISKA.LCK: "", "file", "closed file" or "link"
  } cases[] = {
      {"with an earlier description", "FILE_ID.DIZ", ""},
      {"with an earlier description in lower case", "file_id.diz", ""},
      {"with an earlier description in mixed case", "File_Id.dIZ", ""},
      {"without one", "", ""},
      {"after a run that was killed outright", "FILE_ID.DIZ", "file"},
      // As a run left it whose umask took every bit from the others: closed to this run.
      {"after a run whose lock file this run may not open", "file_id.diz", "closed file"},
      {"with a link planted under the lock file's name", "FILE_ID.DIZ", "link"},
  };
  for (const Case& c : cases) {
    EmptyWadBriska briska;
    const std::string earlier = c.earlier;
    const std::string planted = c.planted;
    if (!earlier.empty()) writeFile(briska.file(earlier), kAuthorText);
    writeFile(briska.file("TARGET.TXT"), "the link's target\r\n");
    if (planted == "file") writeFile(briska.file("BRISKA.LCK"), "");
    if (planted == "closed file") {
      writeFile(briska.file("BRISKA.LCK"), "");
      ASSERT_EQ(chmod(briska.file("BRISKA.LCK").c_str(), 0), 0);
    }
    if (planted == "link") {
      ASSERT_EQ(symlink("TARGET.TXT", briska.file("BRISKA.LCK").c_str()), 0);
    }
    RunOptions options;
    options.asUnprivilegedUser = true;  // root may list any directory
    RunResult result;
    {
      DropBox box(briska.directory.path);
      result = briska.run(options);
    }
    std::string carried = earlier.empty() ? "" : kSeparator + kAuthorText;
    EXPECT_EQ(result.status, 0) << c.what;
    EXPECT_EQ(result.output, console(kEmptyWadGenerated, carried)) << c.what;
    EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), kEmptyWadGenerated + carried) << c.what;
    EXPECT_EQ(readFile(briska.file("TARGET.TXT")), "the link's target\r\n") << c.what;
    EXPECT_EQ(directoryNames(briska.directory.path),
              (std::vector<std::string>{"E.WAD", "FILE_ID.DIZ", "TARGET.TXT"}))
        << c.what;
  }
}

// An access list of POSIX.1e, as the file system keeps it (the extended attribute
// "system.posix_acl_access", little-endian): the owner and the group may do everything, the
// others nothing, and user 65534 ("nobody") may write and search but not list.
std::string writeAndSearchAccessList() {
  constexpr uint32_t kVersion = 2;
  constexpr uint16_t kUserObject = 0x01, kUser = 0x02, kGroupObject = 0x04, kMask = 0x10,
                     kOther = 0x20;
  constexpr uint32_t kNoId = 0xFFFFFFFF, kNobody = 65534;
  struct Entry {
    uint16_t tag, permissions;
    uint32_t id;
  } entries[] = {{kUserObject, 7, kNoId},
                 {kUser, 3, kNobody},
                 {kGroupObject, 7, kNoId},
                 {kMask, 7, kNoId},
                 {kOther, 0, kNoId}};
  std::string bytes;
  auto add = [&bytes](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  add(kVersion, 4);
  for (const Entry& entry : entries) {
    add(entry.tag, 2);
    add(entry.permissions, 2);
    add(entry.id, 4);
  }
  return bytes;
}

// A run that holds the lock file holds up every other run: those that cannot list the
// directory, and those that can, whatever they can tell of the others from the directory's
// mode (an access list may let another user write and search it, but not list it, under a mode
// of 0770).
TEST(Briska, WaitsInADropBoxWhileAnotherRunHoldsItsLockFile) {
  SKIP_FOR_WINDOWS_PROGRAMS(kDropBoxesAreUnix);
  struct Case {
    const char* what;
    bool unprivileged;
    mode_t mode;
    bool accessList;  // "nobody" may write and search the directory through its access list
  } cases[] = {
      {"a run that cannot list the directory", true, 0333, false},
      {"a run as this user", false, 0333, false},
      {"a run that can list a directory that others may only write and search", false, 0770, true},
      {"a run in a directory that all may list", false, 0755, false},
  };
  for (const Case& c : cases) {
    if (c.unprivileged && !test_support::unprivilegedRunsHere()) continue;
    SCOPED_TRACE(c.what);
    EmptyWadBriska briska;
    writeFile(briska.file("FILE_ID.DIZ"), kAuthorText);
    if (c.accessList) {
      std::string list = writeAndSearchAccessList();
      if (setxattr(briska.directory.path.c_str(), "system.posix_acl_access", list.data(),
                   list.size(), 0) != 0) {
        std::string why = std::string("the scratch directory takes no access list: ") +
                          std::strerror(errno) + ", so the case \"" + c.what + "\" cannot run";
        [&why] { GTEST_SKIP() << why; }();
        continue;
      }
    }
    // The lock file of the run that holds the lock, as that run made it.
    int held = open(briska.file("BRISKA.LCK").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0444);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    DropBox box(briska.directory.path, c.mode);
    RunOptions options;
    options.asUnprivilegedUser = c.unprivileged;
    test_support::StartedProgram run = briska.start({"E.WAD"}, options);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Meanwhile nothing has changed.
    EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), kAuthorText);
    EXPECT_FALSE(exists(briska.file("BRISKA.TMP")));
    // The holder lets go as a run does: its lock file goes first.
    EXPECT_EQ(unlink(briska.file("BRISKA.LCK").c_str()), 0);
    close(held);
    RunResult result = finishProgram(run);
    box.open();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, console(kEmptyWadGenerated, kSeparator + kAuthorText));
    EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), kEmptyWadGenerated + kSeparator + kAuthorText);
    EXPECT_EQ(directoryNames(briska.directory.path),
              (std::vector<std::string>{"E.WAD", "FILE_ID.DIZ"}));
  }
}

// A run killed outright leaves its lock file, whatever its umask, open to every later run: here
// a run with the umask 077 (as root: root's, and the later run is "nobody's"), killed while it
// holds the lock.
TEST(Briska, ALockFileLeftByAKilledRunHoldsUpNoLaterRun) {
  SKIP_FOR_WINDOWS_PROGRAMS(kDropBoxesAreUnix);
  if (!test_support::unprivilegedRunsHere()) return;
  EmptyWadBriska briska;
  // An earlier description longer than a pipe holds: the run waits, holding the lock, while
  // its console is not read.
  std::string earlier;
  while (earlier.size() < 1000000) earlier += kAuthorText;
  writeFile(briska.file("FILE_ID.DIZ"), earlier);
  DropBox box(briska.directory.path);
  mode_t umask = ::umask(077);
  test_support::StartedProgram killed = briska.start({"E.WAD"});
  ::umask(umask);
  for (int wait = 0; wait < 3000 && !exists(briska.file("BRISKA.TMP")); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(exists(briska.file("BRISKA.LCK")));
  ASSERT_EQ(kill(killed.processId, SIGKILL), 0);
  RunResult ended = finishProgram(killed);
  EXPECT_EQ(ended.signal, SIGKILL);
  struct stat lockFile;
  ASSERT_EQ(lstat(briska.file("BRISKA.LCK").c_str(), &lockFile), 0);
  EXPECT_EQ(lockFile.st_mode & 07777, 0444u);

  RunOptions options;
  options.asUnprivilegedUser = true;
  RunResult result = briska.run(options);
  box.open();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, console(kEmptyWadGenerated, kSeparator + earlier));
  EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), kEmptyWadGenerated + kSeparator + earlier);
  EXPECT_EQ(directoryNames(briska.directory.path),
            (std::vector<std::string>{"E.WAD", "FILE_ID.DIZ"}));
}

// A directory under the lock file's name cannot be removed, as a planted file can: every run
// stops before it changes anything, and says what stands in its way.
TEST(Briska, ADirectoryUnderTheLockFilesNameStopsTheRunAndSaysSo) {
  SKIP_FOR_WINDOWS_PROGRAMS(kDropBoxesAreUnix);
  for (bool dropBox : {false, true}) {
    if (dropBox && !test_support::unprivilegedRunsHere()) break;
    SCOPED_TRACE(dropBox ? "a drop box" : "a directory");
    EmptyWadBriska briska;
    writeFile(briska.file("FILE_ID.DIZ"), kAuthorText);
    ASSERT_EQ(mkdir(briska.file("BRISKA.LCK").c_str(), 0777), 0);
    RunOptions options;
    options.asUnprivilegedUser = dropBox;
    RunResult result;
    {
      DropBox box(briska.directory.path, dropBox ? 0333 : 0755);
      result = briska.run(options);
    }
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output,
              kBanner + "Could not lock the directory: BRISKA.LCK is a directory!\r\n");
    EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), kAuthorText);
    EXPECT_EQ(directoryNames(briska.directory.path),
              (std::vector<std::string>{"BRISKA.LCK", "E.WAD", "FILE_ID.DIZ"}));
  }
}

}  // namespace
