// Runs the built board-listing as a nightly event meets it, on the files around the export and
// the listing: an --output that is a device, a FIFO, a symbolic link or the export itself, an
// export that is a device, and an interrupt while the listing's temporary file is written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/board_listing/board_exports.h"
#include "tests/support/run_program.h"
#include "tests/support/test_files.h"

namespace {

using board_exports::BoardFile;
using test_support::directoryNames;
using test_support::ignoresCase;
using test_support::programPlatform;
using test_support::readFile;
using test_support::RunOptions;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::writeFile;

// A case that can hang gets this long before the run is killed and the case fails.
constexpr int kHangSeconds = 10;

const std::string kYesterday = "Yesterday's listing\r\n";

// A small Synchronet list of one file, and the listing board-listing makes of it.
const std::string kExport = board_exports::synchronetList(
    {{"KEEP.ZIP", "10", "12/12/26", {"A level", "for Doom II"}}}, "1K");
const std::string kListing =
    "Synchronet file list, converted by board-listing\r\n"
    "KEEP.ZIP             10 12/12/26 A level\r\n" +
    std::string(33, ' ') + "for Doom II\r\n";

RunResult runBoardListing(const ScratchDirectory& board, const std::vector<std::string>& arguments,
                          const RunOptions& options = {}) {
  std::vector<std::string> all = {"--format", "synchronet"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return test_support::runProgram(test_support::boardListingProgram(), all, board.path, options);
}

// Runs board-listing with `arguments` on the export AREA.EXP, named after them or, with
// `fromStandardInput`, as its standard input.
RunResult runOnAreaExport(const ScratchDirectory& board, bool fromStandardInput,
                          std::vector<std::string> arguments = {}) {
  RunOptions options;
  if (fromStandardInput) {
    options.standardInputFile = board.file("AREA.EXP");
  } else {
    arguments.push_back("AREA.EXP");
  }
  return runBoardListing(board, arguments, options);
}

// A device or FIFO named by --output takes the listing as it comes: it is no file to replace,
// and renaming a file over it would take the system's device (or the reader's FIFO) away.
TEST(BoardListingDestination, ADeviceOrFifoTakesTheListingAsItIs) {
  SKIP_FOR_WINDOWS_PROGRAMS(test_support::kWineShowsNoLinks);
  struct Case {
    const char* what;
    const char* linkTo;  // AREA.LST is a symbolic link to this device, or null for a FIFO
    int status;
    std::string errors;
  };
  const std::string fullReason = strerror(ENOSPC);
  const std::vector<Case> cases = {
      {"a link to /dev/null", "/dev/null", 0, ""},
      {"a link to /dev/full", "/dev/full", 1,
       "board-listing: /dev/full: " + fullReason + "; AREA.LST is left as it was\n"},
      {"a FIFO with its reader", nullptr, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory board;
    writeFile(board.file("AREA.EXP"), kExport);
    int reader = -1;
    if (c.linkTo != nullptr) {
      ASSERT_EQ(symlink(c.linkTo, board.file("AREA.LST").c_str()), 0);
    } else {
      ASSERT_EQ(mkfifo(board.file("AREA.LST").c_str(), 0600), 0);
      reader = open(board.file("AREA.LST").c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(reader, 0);
    }
    RunOptions options;
    options.timeoutSeconds = kHangSeconds;
    RunResult result = runBoardListing(board, {"--output", "AREA.LST", "AREA.EXP"}, options);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.errors, c.errors);
    struct stat entry;
    ASSERT_EQ(lstat(board.file("AREA.LST").c_str(), &entry), 0);
    if (c.linkTo != nullptr) {
      EXPECT_TRUE(S_ISLNK(entry.st_mode)) << "the link stays";
    } else {
      EXPECT_TRUE(S_ISFIFO(entry.st_mode)) << "the FIFO stays";
      std::string received(kListing.size() + 1, '\0');
      ssize_t got = read(reader, &received[0], received.size());
      close(reader);
      EXPECT_EQ(received.substr(0, got > 0 ? static_cast<size_t>(got) : 0), kListing);
    }
    EXPECT_EQ(directoryNames(board.path), (std::vector<std::string>{"AREA.EXP", "AREA.LST"}));
  }
}

// A symbolic link named by --output keeps leading where it led: the listing is put in place of
// the file it leads to (created when it is missing), with the temporary file beside that.
TEST(BoardListingDestination, ASymbolicLinkIsWrittenThroughToItsTarget) {
  SKIP_FOR_WINDOWS_PROGRAMS(test_support::kWineShowsNoLinks);
  for (bool targetExists : {true, false}) {
    SCOPED_TRACE(targetExists ? "to yesterday's listing" : "to no file yet");
    ScratchDirectory board;
    ASSERT_EQ(mkdir(board.file("lists").c_str(), 0755), 0);
    writeFile(board.file("AREA.EXP"), kExport);
    if (targetExists) writeFile(board.file("lists/AREA1.LST"), kYesterday);
    ASSERT_EQ(symlink("lists/AREA1.LST", board.file("AREA.LST").c_str()), 0);
    RunResult result = runBoardListing(board, {"--output", "AREA.LST", "AREA.EXP"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    struct stat entry;
    ASSERT_EQ(lstat(board.file("AREA.LST").c_str(), &entry), 0);
    EXPECT_TRUE(S_ISLNK(entry.st_mode)) << "the link stays";
    EXPECT_EQ(readFile(board.file("lists/AREA1.LST")), kListing);
    EXPECT_EQ(directoryNames(board.file("lists")), std::vector<std::string>{"AREA1.LST"});
    EXPECT_EQ(directoryNames(board.path),
              (std::vector<std::string>{"AREA.EXP", "AREA.LST", "lists"}));
  }
}

// An --output that is the export, under any name, is refused before anything is written: the
// export stays as it was.
TEST(BoardListingDestination, TheExportItselfIsRefused) {
  struct Case {
    const char* what;
    std::string output;
    const char* linkName;    // a name made a link to AREA.EXP first, or null
    bool symbolic;           // that link is a symbolic one (else a hard link)
    bool fromStandardInput;  // the export is read from standard input, from AREA.EXP
  };
  std::vector<Case> cases = {
      {"the export's own name", "AREA.EXP", nullptr, false, false},
      {"another path to the export", "./AREA.EXP", nullptr, false, false},
      {"a hard link to the export", "AREA.LST", "AREA.LST", false, false},
  };
  // Under Wine, standard input that the test opened on a file shows no file identity, and a
  // Unix symbolic link shows as the file it leads to.
  if (!programPlatform().windows) {
    cases.push_back({"the file standard input reads", "AREA.EXP", nullptr, false, true});
    cases.push_back({"a symbolic link to the export", "AREA.LST", "AREA.LST", true, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory board;
    writeFile(board.file("AREA.EXP"), kExport);
    if (c.linkName != nullptr) {
      int made = c.symbolic ? symlink("AREA.EXP", board.file(c.linkName).c_str())
                            : link(board.file("AREA.EXP").c_str(), board.file(c.linkName).c_str());
      ASSERT_EQ(made, 0);
    }
    std::vector<std::string> before = directoryNames(board.path);
    RunResult result = runOnAreaExport(board, c.fromStandardInput, {"--output", c.output});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors,
              "board-listing: " + c.output + ": it is also the export; no listing written\n");
    EXPECT_EQ(readFile(board.file("AREA.EXP")), kExport);
    EXPECT_EQ(directoryNames(board.path), before);
  }
}

// An --output that names the export in another spelling: the export itself where the directory
// ignores case, also on a file system that gives each spelling an inode number of its own
// (exFAT through FUSE does), and refused; a listing of its own where the directory tells case
// apart. This case runs also with its scratch directory on a file system that ignores case
// (case_folding_test.sh).
TEST(BoardListingDestination, TheExportInAnotherSpellingIsRefusedWhereTheDirectoryIgnoresCase) {
  ScratchDirectory board;
  writeFile(board.file("AREA.EXP"), kExport);
  const bool oneFile = programPlatform().windows || ignoresCase(board);
  SCOPED_TRACE(oneFile ? "a directory that ignores case" : "a directory that tells case apart");
  std::vector<std::string> before = directoryNames(board.path);
  RunResult result = runBoardListing(board, {"--output", "area.exp", "AREA.EXP"});
  EXPECT_EQ(readFile(board.file("AREA.EXP")), kExport);
  if (oneFile) {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors,
              "board-listing: area.exp: it is also the export; no listing written\n");
    EXPECT_EQ(directoryNames(board.path), before);
  } else {
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(readFile(board.file("area.exp")), kListing);
  }
}

// An export that is a device, under its own name or through a link, is refused before anything
// is read from it: /dev/zero never ends, /dev/ptmx never gives a byte.
TEST(BoardListingDestination, AnExportThatIsADeviceIsRefused) {
  struct Case {
    std::string exportPath;
    const char* linkTo;  // the export is a symbolic link to this, or null
  };
  std::vector<Case> cases = {{"/dev/zero", nullptr}, {"ZERO.EXP", "/dev/zero"}};
  // The Windows programs under Wine know the NUL device, and none of the others. /dev/ptmx
  // opens only where pseudo-terminals do.
  if (programPlatform().windows) {
    cases = {{"NUL", nullptr}};
  } else if (test_support::terminalsHere()) {
    cases.push_back({"/dev/ptmx", nullptr});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exportPath);
    ScratchDirectory board;
    if (c.linkTo != nullptr) {
      ASSERT_EQ(symlink(c.linkTo, board.file(c.exportPath).c_str()), 0);
    }
    writeFile(board.file("AREA.LST"), kYesterday);
    std::vector<std::string> before = directoryNames(board.path);
    RunOptions options;
    options.timeoutSeconds = kHangSeconds;
    RunResult result = runBoardListing(board, {"--output", "AREA.LST", c.exportPath}, options);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "board-listing: " + c.exportPath +
                                 ": it is a device, not a file; no listing written\n");
    EXPECT_EQ(readFile(board.file("AREA.LST")), kYesterday);
    EXPECT_EQ(directoryNames(board.path), before);
  }
}

// An export whose size is known to be over the limit, named or on standard input, is refused
// before it is read. The file is sparse: it takes no room on the disk.
TEST(BoardListingDestination, AnExportOverTheLimitIsRefusedBeforeItIsRead) {
  constexpr long long kOverTheLimit = 300ll * 1024 * 1024;
  constexpr long long kMebibyte = 1024 * 1024;
  for (bool fromStandardInput : {false, true}) {
    SCOPED_TRACE(fromStandardInput ? "on standard input" : "named");
    ScratchDirectory board;
    writeFile(board.file("AREA.EXP"), kExport);
    ASSERT_EQ(truncate(board.file("AREA.EXP").c_str(), kOverTheLimit), 0);
    RunResult result = runOnAreaExport(board, fromStandardInput);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors,
              "board-listing: " + std::string(fromStandardInput ? "standard input" : "AREA.EXP") +
                  " is larger than 268435456 bytes, more than any board's export "
                  "of a file area\n");
    EXPECT_EQ(result.output, "");
    // Under Wine, standard input that the test opened on a file shows no file status, so the
    // Windows program reads it as a pipe, to the limit.
    bool sizeKnown = !(fromStandardInput && programPlatform().windows);
    if (result.bytesRead >= 0 && sizeKnown) {
      // What the loader and the libraries read (Wine's take a megabyte or more), not the export.
      EXPECT_LT(result.bytesRead, 16 * kMebibyte);
    }
  }
}

// An export large enough that its listing takes a while to write and sync.
std::string largeExport() {
  std::vector<BoardFile> files;
  const std::vector<std::string> description = {
      "A level for Doom II, with new music and sounds", "by an author of the board",
      "twelve maps, deathmatch starts", "tested with the usual source ports"};
  for (int i = 0; i < 200000; ++i) {
    files.push_back({"F" + std::to_string(i) + ".ZIP", "12345", "12/12/26", description});
  }
  return board_exports::synchronetList(files, "2G");
}

// Sends `signalNumber` once the listing's temporary file exists: the run removes it, ends as
// the signal ends a program, and leaves yesterday's listing and nothing else. A run that
// finished before the signal reached it is tried again.
void expectInterruptLeavesYesterdaysListing(int signalNumber, const std::string& exportBytes) {
  SCOPED_TRACE(strsignal(signalNumber));
  constexpr int kTries = 5;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    ScratchDirectory board;
    writeFile(board.file("AREA.EXP"), exportBytes);
    writeFile(board.file("AREA.LST"), kYesterday);
    RunOptions options;
    options.waitingNamePrefix = "BOARD-LISTING-";
    options.whenWaiting = [signalNumber](int processId) {
      kill(processId, signalNumber);
      test_support::waitForEnd(processId, kHangSeconds);
    };
    options.timeoutSeconds = 60;
    RunResult result = runBoardListing(board, {"--output", "AREA.LST", "AREA.EXP"}, options);
    ASSERT_TRUE(result.sawWaitingName);
    ASSERT_FALSE(result.timedOut);
    if (result.status == 0) continue;  // the listing was in place before the signal came
    EXPECT_EQ(result.signal, signalNumber);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(readFile(board.file("AREA.LST")), kYesterday);
    EXPECT_EQ(directoryNames(board.path), (std::vector<std::string>{"AREA.EXP", "AREA.LST"}));
    return;
  }
  ADD_FAILURE() << "every run finished before the signal reached it";
}

TEST(BoardListingDestination, AnInterruptRemovesTheTemporaryFile) {
  SKIP_FOR_WINDOWS_PROGRAMS(
      "Wine ends a program on SIGTERM or SIGHUP without a console event that the program could "
      "handle");
  const std::string exportBytes = largeExport();
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    expectInterruptLeavesYesterdaysListing(signalNumber, exportBytes);
  }
}

}  // namespace
