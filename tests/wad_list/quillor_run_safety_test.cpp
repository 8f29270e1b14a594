// Runs the built quillor as a nightly event would meet it: entries directly after one another,
// a destination that is also a listing, LIST.DAT or file_id.diz, listings that are devices or
// /proc files, interrupts (one or many, also as process 1 of a PID namespace) while it waits on
// standard input, the temporary file of a run that was killed, FIFOs without their other end,
// standard input across a Ctrl-Z, and the line on standard error that names the failing file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/test_files.h"
#include "tests/wad_list/listing_text.h"

namespace {

using listing_text::boardEntry;
using listing_text::boardListing;
using listing_text::echoed;
using listing_text::entries;
using listing_text::fileNameLine;
using listing_text::listDat;
using listing_text::listDescription;
using listing_text::listedFirstLine;
using listing_text::versionLine;
using test_support::directoryNames;
using test_support::dosLines;
using test_support::ignoresCase;
using test_support::programPlatform;
using test_support::readFile;
using test_support::RunOptions;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::writeFile;

RunResult runQuillor(const ScratchDirectory& board, const RunOptions& options = {}) {
  return test_support::runProgram(test_support::quillorProgram(), {}, board.path, options);
}

// A case that can hang gets this long before the run is killed and the case fails.
constexpr int kHangSeconds = 10;

// The exit code of a Windows program that a Ctrl-C ended (STATUS_CONTROL_C_EXIT).
constexpr int kControlCExit = static_cast<int>(0xC000013A);

// The platform's words for an error, as the line on standard error gives them (Wine's for the
// Windows programs), and what differs with them.
struct Reasons {
  std::string fileMissing;
  std::string noReader;
  std::string accessDenied;
  std::string invalidName;
  int invalidNameNumber;  // the run-time error of a name with a control character in it
};

const Reasons& reasons() {
  static const Reasons kPosix = {"No such file or directory", "No such device or address",
                                 "Permission denied", "No such file or directory", 2};
  static const Reasons kWindows = {"File not found", "", "Access denied", "Invalid name", 123};
  return programPlatform().windows ? kWindows : kPosix;
}

// Waits until the process `processId` has ended, for at most kHangSeconds.
void waitForEnd(int processId) { test_support::waitForEnd(processId, kHangSeconds); }

// The master-list line of KEEP.ZIP's entry, tagged for Doom II, byte for byte.
const std::string kKeepTagged =
    "KEEP.ZIP                         " + fileNameLine("KEEP.WAD") + "     [DOOM 2]     ";
const std::string kKeepEntry =
    boardEntry("KEEP.ZIP", {fileNameLine("KEEP.WAD"), versionLine("DOOM ][")});
const std::string kKeepListing = boardListing({kKeepEntry});

// Runs quillor in `board`, killed (and the case failed) should it hang.
RunResult runWithinHangTime(const ScratchDirectory& board) {
  RunOptions options;
  options.timeoutSeconds = kHangSeconds;
  RunResult result = runQuillor(board, options);
  EXPECT_FALSE(result.timedOut);
  return result;
}

// A listing of KEEP.ZIP's entry, the only one that goes to the master list.
void writeKeepListing(const ScratchDirectory& board, const std::string& name) {
  writeFile(board.file(name), kKeepListing);
}

TEST(QuillorRuns, AnEntryRightAfterAOneLineEntryIsListedToo) {
  ScratchDirectory board;
  // "WAD" of "A WAD-free" stands in columns 36 to 38.
  writeFile(board.file("MUSIC.LST"),
            boardListing({boardEntry("MUSIC.ZIP", {"A WAD-free music pack"}), kKeepEntry,
                          boardEntry("UTIL.ZIP", {"A disk utility"})}));
  writeFile(board.file("LIST.DAT"), listDat("MASTER.LST", "NO", "1", {"MUSIC.LST"}));
  RunResult result = runQuillor(board);
  EXPECT_EQ(result.output, echoed("MASTER.LST", "NO", "1 File", {"MUSIC.LST"}) + entries(2));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(readFile(board.file("MASTER.LST")),
            "MUSIC.ZIP                        A WAD-free music pack\r\n" + kKeepTagged + "\r\n");
}

TEST(QuillorRuns, ADestinationThatIsAListingStopsTheRunBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    std::string destination;
  };
  const Case cases[] = {
      {"its own name", "AREA1.LST"},
      {"another path to it", "./AREA1.LST"},
      {"a hard link", "HARD.LST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory board;
    writeKeepListing(board, "AREA1.LST");
    writeKeepListing(board, "AREA2.LST");
    ASSERT_EQ(link(board.file("AREA1.LST").c_str(), board.file("HARD.LST").c_str()), 0);
    writeFile(board.file("LIST.DAT"),
              listDat(c.destination, "YES", "2", {"AREA2.LST", "AREA1.LST"}));
    std::vector<std::string> before = directoryNames(board.path);
    RunResult result = runQuillor(board);
    EXPECT_EQ(result.output, echoed(c.destination, "YES", "2 File(s)", {"AREA2.LST", "AREA1.LST"}) +
                                 "Runtime error 005 at 0001:0005.\r\n");
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(result.errors, "quillor: " + c.destination +
                                 ": it is also listing 2 of LIST.DAT; nothing was written\n");
    EXPECT_EQ(readFile(board.file("AREA1.LST")), kKeepListing);
    EXPECT_EQ(directoryNames(board.path), before);
  }
}

TEST(QuillorRuns, ADestinationThatIsAListingThroughASymbolicLinkStopsTheRun) {
  SKIP_FOR_WINDOWS_PROGRAMS(test_support::kWineShowsNoLinks);
  ScratchDirectory board;
  ASSERT_EQ(mkdir(board.file("lists").c_str(), 0755), 0);
  writeKeepListing(board, "lists/AREA1.LST");
  ASSERT_EQ(symlink("lists/AREA1.LST", board.file("AREA.LST").c_str()), 0);
  writeFile(board.file("LIST.DAT"), listDat("lists/AREA1.LST", "NO", "1", {"AREA.LST"}));
  RunResult result = runQuillor(board);
  EXPECT_EQ(result.status, 5);
  EXPECT_EQ(result.errors,
            "quillor: lists/AREA1.LST: it is also listing 1 of LIST.DAT; nothing was written\n");
  EXPECT_EQ(readFile(board.file("lists/AREA1.LST")), kKeepListing);
  EXPECT_EQ(directoryNames(board.file("lists")), std::vector<std::string>{"AREA1.LST"});
}

// A listing that is a device, under its own name or through a link, is refused before anything
// is read from it: /dev/zero and /dev/full never end, /dev/ptmx never gives a byte.
TEST(QuillorRuns, AListingThatIsADeviceIsRefusedBeforeAnythingIsRead) {
  struct Case {
    std::string listing;
    const char* linkTo;  // the listing is a symbolic link to this, or null
  };
  std::vector<Case> cases = {
      {"/dev/zero", nullptr}, {"/dev/full", nullptr}, {"ZERO.LST", "/dev/zero"}};
  // The Windows programs under Wine know the NUL device, and none of the others. /dev/ptmx
  // opens only where pseudo-terminals do (devpts mounted beside it, which a chroot or container
  // may lack).
  if (programPlatform().windows) {
    cases = {{"NUL", nullptr}};
  } else if (test_support::terminalsHere()) {
    cases.push_back({"/dev/ptmx", nullptr});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listing);
    ScratchDirectory board;
    writeKeepListing(board, "AREA1.LST");
    if (c.linkTo != nullptr) {
      ASSERT_EQ(symlink(c.linkTo, board.file(c.listing).c_str()), 0);
    }
    writeFile(board.file("LIST.DAT"), listDat("MASTER.LST", "NO", "2", {"AREA1.LST", c.listing}));
    writeFile(board.file("MASTER.LST"), "yesterday's list\r\n");
    std::vector<std::string> before = directoryNames(board.path);
    RunResult result = runWithinHangTime(board);
    EXPECT_EQ(result.output, echoed("MASTER.LST", "NO", "2 File(s)", {"AREA1.LST", c.listing}) +
                                 "Runtime error 005 at 0003:000B.\r\n");
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(result.errors, "quillor: " + c.listing + ": it is a device, not a file\n");
    EXPECT_EQ(readFile(board.file("MASTER.LST")), "yesterday's list\r\n");
    EXPECT_EQ(directoryNames(board.path), before);
  }
}

// A file is read no further than the size it had when it was opened: a /proc file, of size 0,
// reads as an empty listing; /proc/kmsg, which would wait for the kernel's next message, too.
TEST(QuillorRuns, AProcFileOfSizeZeroReadsAsAnEmptyListing) {
  SKIP_FOR_WINDOWS_PROGRAMS("Wine shows no /proc files of the kind");
  std::vector<std::string> listings = {"/proc/version"};
  // /proc/kmsg opens for root only, and a container may put a device in its place.
  struct stat kmsg;
  int fd = open("/proc/kmsg", O_RDONLY | O_NONBLOCK);
  if (fd >= 0 && fstat(fd, &kmsg) == 0 && S_ISREG(kmsg.st_mode)) listings.push_back("/proc/kmsg");
  if (fd >= 0) close(fd);
  if (listings.size() == 1) std::printf("[  NOTE    ] /proc/kmsg is no readable /proc file here\n");
  for (const std::string& listing : listings) {
    SCOPED_TRACE(listing);
    ScratchDirectory board;
    writeKeepListing(board, "AREA1.LST");
    writeFile(board.file("LIST.DAT"), listDat("MASTER.LST", "NO", "2", {listing, "AREA1.LST"}));
    RunResult result = runWithinHangTime(board);
    EXPECT_EQ(result.output,
              echoed("MASTER.LST", "NO", "2 File(s)", {listing, "AREA1.LST"}) + entries(1));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(readFile(board.file("MASTER.LST")), kKeepTagged + "\r\n");
  }
}

// A LIST.DAT that is a device is no LIST.DAT, as a directory of that name is none.
TEST(QuillorRuns, AListDatThatIsADeviceIsNotFound) {
  SKIP_FOR_WINDOWS_PROGRAMS(test_support::kWineShowsNoLinks);
  for (const char* device : {"/dev/zero", "/dev/ptmx"}) {
    SCOPED_TRACE(device);
    ScratchDirectory board;
    ASSERT_EQ(symlink(device, board.file("LIST.DAT").c_str()), 0);
    RunResult result = runWithinHangTime(board);
    EXPECT_EQ(result.output, "File Not Found.  [ABORTING]\r\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(directoryNames(board.path), std::vector<std::string>{"LIST.DAT"});
  }
}

// A master list or a file_id.diz that would be written over LIST.DAT, or a master list that
// file_id.diz would be written over, stops the run as a destination that is a listing does.
TEST(QuillorRuns, ADestinationOrDescriptionThatIsListDatOrEachOtherStopsTheRun) {
  struct Case {
    const char* what;
    std::string destination;
    std::string autoDiz;
    const char* hardLinkToSettings;  // a name made a hard link to LIST.DAT first, or null
    bool descriptionExists;
    // A symbolic link made first, to a name that does not exist: {link, target}, or nulls.
    std::pair<const char*, const char*> danglingLink;
    std::string location;
    std::string report;
  };
  const std::string alsoSettings = ": it is also LIST.DAT; nothing was written\n";
  const std::string alsoDescription =
      ": it is also file_id.diz, the list's description; nothing was written\n";
  const Case cases[] = {
      {"a destination named LIST.DAT",
       "LIST.DAT",
       "NO",
       nullptr,
       false,
       {},
       "0006",
       "quillor: LIST.DAT" + alsoSettings},
      {"another path to LIST.DAT",
       "./LIST.DAT",
       "YES",
       nullptr,
       true,
       {},
       "0006",
       "quillor: ./LIST.DAT" + alsoSettings},
      {"a hard link to LIST.DAT",
       "SETTINGS.LST",
       "NO",
       "SETTINGS.LST",
       false,
       {},
       "0006",
       "quillor: SETTINGS.LST" + alsoSettings},
      {"a destination named file_id.diz, before there is one",
       "file_id.diz",
       "YES",
       nullptr,
       false,
       {},
       "0007",
       "quillor: file_id.diz" + alsoDescription},
      {"another path to an existing file_id.diz",
       "./file_id.diz",
       "YES",
       nullptr,
       true,
       {},
       "0007",
       "quillor: ./file_id.diz" + alsoDescription},
      {"a file_id.diz that is a hard link to LIST.DAT",
       "MASTER.LST",
       "YES",
       "file_id.diz",
       false,
       {},
       "0008",
       "quillor: file_id.diz" + alsoSettings},
      // Where the link would create its file, not the link's own name, is the one compared.
      {"a destination that is a dangling link to file_id.diz",
       "M.TXT",
       "YES",
       nullptr,
       false,
       {"M.TXT", "file_id.diz"},
       "0007",
       "quillor: M.TXT" + alsoDescription},
      {"a file_id.diz that is a dangling link to the destination",
       "MASTER.LST",
       "YES",
       nullptr,
       false,
       {"file_id.diz", "MASTER.LST"},
       "0007",
       "quillor: MASTER.LST" + alsoDescription},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.danglingLink.first != nullptr && programPlatform().windows) {
      std::string why = std::string("the Windows programs under Wine: ") +
                        test_support::kWineShowsNoLinks + "; left out: " + c.what;
      [&why] { GTEST_SKIP() << why; }();
      continue;
    }
    ScratchDirectory board;
    writeKeepListing(board, "AREA1.LST");
    if (c.danglingLink.first != nullptr) {
      ASSERT_EQ(symlink(c.danglingLink.second, board.file(c.danglingLink.first).c_str()), 0);
    }
    const std::string settings = listDat(c.destination, c.autoDiz, "1", {"AREA1.LST"});
    writeFile(board.file("LIST.DAT"), settings);
    if (c.hardLinkToSettings != nullptr) {
      ASSERT_EQ(link(board.file("LIST.DAT").c_str(), board.file(c.hardLinkToSettings).c_str()), 0);
    }
    if (c.descriptionExists) writeFile(board.file("file_id.diz"), "the earlier description\r\n");
    std::vector<std::string> before = directoryNames(board.path);
    RunResult result = runQuillor(board);
    EXPECT_EQ(result.output, echoed(c.destination, c.autoDiz, "1 File", {"AREA1.LST"}) +
                                 "Runtime error 005 at 0001:" + c.location + ".\r\n");
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(result.errors, c.report);
    EXPECT_EQ(readFile(board.file("LIST.DAT")), settings);
    if (c.descriptionExists) {
      EXPECT_EQ(readFile(board.file("file_id.diz")), "the earlier description\r\n");
    }
    EXPECT_EQ(directoryNames(board.path), before);
  }
}

// A master list named FILE_ID.DIZ beside a file_id.diz that does not exist yet: one file where
// the directory ignores case (as the Windows programs' directories do), and the run stops as
// for file_id.diz itself; two files where it does not. This suite runs also with its scratch
// directories on a file system that ignores case (case_folding_test.sh).
TEST(QuillorRuns, AMasterListThatIsFileIdDizInAnotherCaseIsOneFileWhereTheDirectoryIgnoresCase) {
  ScratchDirectory board;
  writeKeepListing(board, "AREA1.LST");
  const std::string settings = listDat("FILE_ID.DIZ", "YES", "1", {"AREA1.LST"});
  writeFile(board.file("LIST.DAT"), settings);
  const bool oneFile = programPlatform().windows || ignoresCase(board);
  SCOPED_TRACE(oneFile ? "a directory that ignores case" : "a directory that tells case apart");
  std::vector<std::string> before = directoryNames(board.path);
  RunResult result = runQuillor(board);
  const std::string echo = echoed("FILE_ID.DIZ", "YES", "1 File", {"AREA1.LST"});
  EXPECT_EQ(readFile(board.file("LIST.DAT")), settings);
  if (oneFile) {
    EXPECT_EQ(result.output, echo + "Runtime error 005 at 0001:0007.\r\n");
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(result.errors,
              "quillor: FILE_ID.DIZ: it is also file_id.diz, the list's description; nothing "
              "was written\n");
    EXPECT_EQ(directoryNames(board.path), before);
  } else {
    EXPECT_EQ(result.output, echo + entries(1));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(readFile(board.file("FILE_ID.DIZ")), kKeepTagged + "\r\n");
    EXPECT_EQ(readFile(board.file("file_id.diz")), listDescription(1));
    EXPECT_EQ(directoryNames(board.path),
              (std::vector<std::string>{"AREA1.LST", "FILE_ID.DIZ", "LIST.DAT", "file_id.diz"}));
  }
}

// Master lists named in another case as a file the run needs, each of which exists: that file
// where the directory ignores case, also on a file system that gives each spelling an inode
// number of its own (exFAT through FUSE does), and the run stops before anything is written;
// a file of its own where the directory tells case apart.
TEST(QuillorRuns,
     AMasterListThatIsAnExistingFileInAnotherCaseIsThatFileWhereTheDirectoryIgnoresCase) {
  struct Case {
    const char* destination;
    std::string location;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"area1.lst", "0005",
       "quillor: area1.lst: it is also listing 1 of LIST.DAT; nothing was written\n"},
      {"list.dat", "0006", "quillor: list.dat: it is also LIST.DAT; nothing was written\n"},
      {"FILE_ID.DIZ", "0007",
       "quillor: FILE_ID.DIZ: it is also file_id.diz, the list's description; nothing was "
       "written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    ScratchDirectory board;
    writeKeepListing(board, "AREA1.LST");
    const std::string listing = readFile(board.file("AREA1.LST"));
    const std::string settings = listDat(c.destination, "YES", "1", {"AREA1.LST"});
    writeFile(board.file("LIST.DAT"), settings);
    writeFile(board.file("file_id.diz"), "the earlier description\r\n");
    const bool oneFile = programPlatform().windows || ignoresCase(board);
    SCOPED_TRACE(oneFile ? "a directory that ignores case" : "a directory that tells case apart");
    std::vector<std::string> before = directoryNames(board.path);
    RunResult result = runQuillor(board);
    const std::string echo = echoed(c.destination, "YES", "1 File", {"AREA1.LST"});
    EXPECT_EQ(readFile(board.file("AREA1.LST")), listing);
    EXPECT_EQ(readFile(board.file("LIST.DAT")), settings);
    if (oneFile) {
      EXPECT_EQ(result.output, echo + "Runtime error 005 at 0001:" + c.location + ".\r\n");
      EXPECT_EQ(result.status, 5);
      EXPECT_EQ(result.errors, c.report);
      EXPECT_EQ(readFile(board.file("file_id.diz")), "the earlier description\r\n");
      EXPECT_EQ(directoryNames(board.path), before);
    } else {
      EXPECT_EQ(result.output, echo + entries(1));
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.errors, "");
      EXPECT_EQ(readFile(board.file(c.destination)), kKeepTagged + "\r\n");
      EXPECT_EQ(readFile(board.file("file_id.diz")), listDescription(1));
    }
  }
}

// Without the list description, a master list named file_id.diz is a master list like any
// other.
TEST(QuillorRuns, ADestinationNamedFileIdDizIsAMasterListWithoutTheListDescription) {
  ScratchDirectory board;
  writeKeepListing(board, "AREA1.LST");
  writeFile(board.file("LIST.DAT"), listDat("file_id.diz", "NO", "1", {"AREA1.LST"}));
  RunResult result = runQuillor(board);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(readFile(board.file("file_id.diz")), kKeepTagged + "\r\n");
}

// LIST.DAT for MASTER.LST from one listing on standard input, with yesterday's list in place.
void prepareStandardInputRun(const ScratchDirectory& board) {
  writeFile(board.file("LIST.DAT"), listDat("MASTER.LST", "NO", "1", {""}));
  writeFile(board.file("MASTER.LST"), "yesterday's list\r\n");
}

// Sends `signalNumber` to a run that waits on standard input with its temporary file open: the
// run ends as the signal ends a program, and leaves yesterday's list and nothing else.
void expectInterruptLeavesTheEarlierList(int signalNumber) {
  SCOPED_TRACE(strsignal(signalNumber));
  ScratchDirectory board;
  prepareStandardInputRun(board);
  RunOptions options;
  options.waitingNamePrefix = "QUILLOR-";
  // The echo is shown before the run reads its listing, so the run then waits on its input.
  options.waitingOutput = echoed("MASTER.LST", "NO", "1 File", {""});
  // Standard input stays open until the run has ended: on Windows the interrupt is handled in
  // a thread of its own, while the run would go on reading.
  options.whenWaiting = [signalNumber](int processId) {
    kill(processId, signalNumber);
    waitForEnd(processId);
  };
  options.timeoutSeconds = kHangSeconds;
  RunResult result = runQuillor(board, options);
  EXPECT_TRUE(result.sawWaitingName);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.output, echoed("MASTER.LST", "NO", "1 File", {""}));
  if (programPlatform().windows) {
    EXPECT_EQ(result.status, test_support::exitStatusOf(kControlCExit));
  } else {
    EXPECT_EQ(result.signal, signalNumber);
  }
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(readFile(board.file("MASTER.LST")), "yesterday's list\r\n");
  EXPECT_EQ(directoryNames(board.path), (std::vector<std::string>{"LIST.DAT", "MASTER.LST"}));
}

TEST(QuillorRuns, CtrlCWhileWaitingOnStandardInputLeavesOnlyTheEarlierList) {
  expectInterruptLeavesTheEarlierList(SIGINT);
}

TEST(QuillorRuns, TerminationOrHangUpWhileWaitingOnStandardInputLeavesOnlyTheEarlierList) {
  SKIP_FOR_WINDOWS_PROGRAMS(
      "Wine ends a program on SIGTERM or SIGHUP without a console event that the program could "
      "answer; on Windows the console's Ctrl-Break and close events stand in their place");
  expectInterruptLeavesTheEarlierList(SIGTERM);
  expectInterruptLeavesTheEarlierList(SIGHUP);
}

// Signals in quick succession, of one kind or several: the first one handled ends the run once
// the temporary file is gone; those after it never meet the default action before that.
TEST(QuillorRuns, AnyNumberOfInterruptsInAnyOrderLeaveOnlyTheEarlierList) {
  SKIP_FOR_WINDOWS_PROGRAMS("Wine ends a program on SIGTERM or SIGHUP without a console event");
  const std::vector<int> sequences[] = {
      {SIGTERM, SIGTERM},
      {SIGINT, SIGINT, SIGINT},
      {SIGTERM, SIGHUP, SIGINT},
      {SIGHUP, SIGTERM, SIGTERM},
      {SIGINT, SIGTERM, SIGHUP, SIGINT, SIGTERM, SIGHUP},
  };
  for (const std::vector<int>& signals : sequences) {
    // A few rounds of each, the signals further apart each round, since the fault this guards
    // against lies in a short moment.
    for (useconds_t apart : {0u, 200u, 2000u}) {
      SCOPED_TRACE(testing::PrintToString(signals));
      ScratchDirectory board;
      prepareStandardInputRun(board);
      RunOptions options;
      options.waitingNamePrefix = "QUILLOR-";
      options.waitingOutput = echoed("MASTER.LST", "NO", "1 File", {""});
      options.whenWaiting = [&signals, apart](int processId) {
        for (int signalNumber : signals) {
          kill(processId, signalNumber);
          if (apart > 0) usleep(apart);
        }
        waitForEnd(processId);
      };
      options.timeoutSeconds = kHangSeconds;
      RunResult result = runQuillor(board, options);
      ASSERT_TRUE(result.sawWaitingName);
      EXPECT_FALSE(result.timedOut);
      // Signals that are waiting at once are taken lowest number first, so any of them may be
      // the one that ends the run.
      EXPECT_NE(std::find(signals.begin(), signals.end(), result.signal), signals.end())
          << "ended by signal " << result.signal << ", status " << result.status;
      EXPECT_EQ(result.errors, "");
      EXPECT_EQ(readFile(board.file("MASTER.LST")), "yesterday's list\r\n");
      EXPECT_EQ(directoryNames(board.path), (std::vector<std::string>{"LIST.DAT", "MASTER.LST"}));
    }
  }
}

// The children of the process `processId`, from /proc.
std::vector<int> childrenOf(int processId) {
  std::string path =
      "/proc/" + std::to_string(processId) + "/task/" + std::to_string(processId) + "/children";
  std::vector<int> children;
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return children;
  int child = 0;
  while (std::fscanf(file, "%d", &child) == 1) children.push_back(child);
  std::fclose(file);
  return children;
}

constexpr char kUnshare[] = "/usr/bin/unshare";

// Why quillor cannot be run as process 1 of a PID namespace here, or "" when it can.
std::string whyNoPidNamespace() {
  if (programPlatform().windows) return "the Windows programs have no PID namespaces";
  if (!test_support::programRunner().empty()) return "the programs run through an emulator";
  if (geteuid() != 0) return "a PID namespace takes root";
  if (access(kUnshare, X_OK) != 0) return std::string(kUnshare) + " (util-linux) is missing";
  ScratchDirectory scratch;
  RunResult probe =
      test_support::runProgram(kUnshare, {"--pid", "--fork", "--mount-proc", "true"}, scratch.path);
  if (probe.status != 0) return "unshare cannot make a PID namespace here: " + probe.errors;
  return "";
}

// A container's entry point: quillor as process 1 of a PID namespace, where the kernel drops a
// signal whose action is the default. SIGTERM (as docker stop sends it), then another, still
// removes the temporary file and ends the run with the status a shell shows for SIGTERM.
TEST(QuillorRuns, AsProcessOneOfAPidNamespaceATerminationEndsTheRun) {
  std::string why = whyNoPidNamespace();
  if (!why.empty()) GTEST_SKIP() << why;
  ScratchDirectory board;
  prepareStandardInputRun(board);
  RunOptions options;
  options.waitingNamePrefix = "QUILLOR-";
  options.waitingOutput = echoed("MASTER.LST", "NO", "1 File", {""});
  bool signalled = false;
  options.whenWaiting = [&signalled](int processId) {
    // unshare forks quillor into the namespace and waits for it.
    for (int tries = 0; tries < kHangSeconds * 100 && childrenOf(processId).empty(); ++tries) {
      usleep(10000);
    }
    std::vector<int> children = childrenOf(processId);
    if (children.size() != 1) return;
    signalled = kill(children[0], SIGTERM) == 0 && kill(children[0], SIGTERM) == 0;
    waitForEnd(processId);
  };
  options.timeoutSeconds = kHangSeconds;
  RunResult result = test_support::runProgram(
      kUnshare, {"--pid", "--fork", "--mount-proc", test_support::quillorProgram()}, board.path,
      options);
  ASSERT_TRUE(result.sawWaitingName);
  ASSERT_TRUE(signalled);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.output, echoed("MASTER.LST", "NO", "1 File", {""}));
  EXPECT_EQ(result.status, 128 + SIGTERM);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(readFile(board.file("MASTER.LST")), "yesterday's list\r\n");
  EXPECT_EQ(directoryNames(board.path), (std::vector<std::string>{"LIST.DAT", "MASTER.LST"}));
}

TEST(QuillorRuns, TheNextRunRemovesWhatAKilledRunLeft) {
  ScratchDirectory board;
  prepareStandardInputRun(board);
  RunOptions killing;
  killing.waitingNamePrefix = "QUILLOR-";
  killing.whenWaiting = [](int processId) { kill(processId, SIGKILL); };
  killing.timeoutSeconds = kHangSeconds;
  RunResult killed = runQuillor(board, killing);
  ASSERT_TRUE(killed.sawWaitingName);
  std::vector<std::string> left = directoryNames(board.path);
  ASSERT_EQ(left.size(), 3u);  // LIST.DAT, MASTER.LST and the killed run's temporary file
  writeKeepListing(board, "AREA1.LST");
  writeFile(board.file("LIST.DAT"), listDat("MASTER.LST", "NO", "1", {"AREA1.LST"}));
  // Names of another form stay, whatever their writer.
  for (const char* name : {"QUILLOR-1-0.TMP.OLD", "QUILLOR-X-0.TMP", "quillor-1-0.tmp"}) {
    writeFile(board.file(name), "kept\r\n");
  }
  RunResult next = runQuillor(board);
  EXPECT_EQ(next.status, 0);
  EXPECT_EQ(readFile(board.file("MASTER.LST")), kKeepTagged + "\r\n");
  EXPECT_EQ(directoryNames(board.path),
            (std::vector<std::string>{"AREA1.LST", "LIST.DAT", "MASTER.LST", "QUILLOR-1-0.TMP.OLD",
                                      "QUILLOR-X-0.TMP", "quillor-1-0.tmp"}));
}

TEST(QuillorRuns, TwoRunsAtOnceKeepEachOthersTemporaryFile) {
  ScratchDirectory board;
  prepareStandardInputRun(board);
  writeFile(board.file("LIST.DAT"), listDat("MASTER.LST", "NO", "2", {"", "AREA1.LST"}));
  writeKeepListing(board, "AREA1.LST");
  // While the first run waits on standard input, a second one in the same directory builds
  // the same list; the first one's temporary file stays, and it finishes its own list.
  RunResult second;
  std::string secondList;
  std::vector<std::string> whileWaiting;
  RunOptions options;
  options.waitingNamePrefix = "QUILLOR-";
  options.whenWaiting = [&](int) {
    second = runQuillor(board, RunOptions{});
    secondList = readFile(board.file("MASTER.LST"));
    whileWaiting = directoryNames(board.path);
  };
  options.laterInput = kKeepListing;
  options.timeoutSeconds = kHangSeconds;
  RunResult first = runQuillor(board, options);
  ASSERT_TRUE(first.sawWaitingName);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(secondList, kKeepTagged + "\r\n");
  EXPECT_EQ(whileWaiting.size(), 4u);  // AREA1.LST, LIST.DAT, MASTER.LST and the first's file
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.output, echoed("MASTER.LST", "NO", "2 File(s)", {"", "AREA1.LST"}) + entries(2));
  EXPECT_EQ(readFile(board.file("MASTER.LST")), dosLines({kKeepTagged, kKeepTagged}));
  EXPECT_EQ(directoryNames(board.path),
            (std::vector<std::string>{"AREA1.LST", "LIST.DAT", "MASTER.LST"}));
}

TEST(QuillorRuns, AStaleTemporaryFileOfADeadProcessIsRemoved) {
  ScratchDirectory board;
  ASSERT_EQ(mkdir(board.file("lists").c_str(), 0755), 0);
  // The number of a process that has ended.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  std::string stale = "QUILLOR-" + std::to_string(gone) + "-0.TMP";
  writeFile(board.file("lists/" + stale), std::string(100000, 'x'));
  writeKeepListing(board, "AREA1.LST");
  writeFile(board.file("LIST.DAT"), listDat("lists/MASTER.LST", "NO", "1", {"AREA1.LST"}));
  RunResult result = runQuillor(board);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(directoryNames(board.file("lists")), std::vector<std::string>{"MASTER.LST"});
}

// Why the FIFO cases cannot hold for the Windows programs under Wine.
constexpr char kWineFifos[] =
    "Windows has no FIFOs in its file system, and Wine shows a Unix FIFO to a Windows program "
    "as a disk file (a FIFO destination is replaced by a rename like any file), so there is no "
    "FIFO for these cases to open";

TEST(QuillorRuns, AFifoDestinationWithoutAReaderStopsTheRunAtOnce) {
  SKIP_FOR_WINDOWS_PROGRAMS(kWineFifos);
  ScratchDirectory board;
  ASSERT_EQ(mkfifo(board.file("MASTER.LST").c_str(), 0644), 0);
  writeKeepListing(board, "AREA1.LST");
  writeFile(board.file("LIST.DAT"), listDat("MASTER.LST", "NO", "1", {"AREA1.LST"}));
  RunResult result = runWithinHangTime(board);
  EXPECT_EQ(result.output,
            ".Dat file located.  Reading...\r\n"
            "Destination = MASTER.LST\r\nAutoDiz = NO\r\n1 File\r\n"
            "Runtime error 006 at 0002:000F.\r\n");
  EXPECT_EQ(result.status, 6);
  EXPECT_EQ(result.errors, "quillor: MASTER.LST: " + reasons().noReader + "\n");
}

TEST(QuillorRuns, AFifoListDescriptionWithoutAReaderStopsTheRunAfterTheList) {
  SKIP_FOR_WINDOWS_PROGRAMS(kWineFifos);
  ScratchDirectory board;
  ASSERT_EQ(mkfifo(board.file("file_id.diz").c_str(), 0644), 0);
  writeKeepListing(board, "AREA1.LST");
  writeFile(board.file("LIST.DAT"), listDat("MASTER.LST", "YES", "1", {"AREA1.LST"}));
  RunResult result = runWithinHangTime(board);
  EXPECT_EQ(result.output, echoed("MASTER.LST", "YES", "1 File", {"AREA1.LST"}) + entries(1) +
                               "Runtime error 006 at 0004:0001.\r\n");
  EXPECT_EQ(result.status, 6);
  EXPECT_EQ(result.errors, "quillor: file_id.diz: " + reasons().noReader +
                               " (the master list was written first)\n");
  EXPECT_EQ(readFile(board.file("MASTER.LST")), kKeepTagged + "\r\n");
}

// Starts a process that holds the FIFO at `path` open for writing with `bytes` in it, and
// closes its end once a reader has taken them all, so that the reader then sees the end. It
// has written when this returns; a reader that never comes ends it after kHangSeconds.
pid_t startFifoWriter(const std::string& path, const std::string& bytes) {
  // A reader of this process's own, so that the writer's open does not wait, held until the
  // bytes are in the FIFO.
  int holder = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (holder < 0) return -1;
  pid_t writer = fork();
  if (writer == 0) {
    alarm(kHangSeconds);
    close(holder);
    int fifo = open(path.c_str(), O_WRONLY);
    if (fifo < 0 || write(fifo, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      _exit(1);
    }
    for (int waiting = 0;; usleep(10000)) {
      if (ioctl(fifo, FIONREAD, &waiting) != 0 || waiting == 0) break;
    }
    _exit(0);
  }
  for (int held = 0; writer > 0 && held < static_cast<int>(bytes.size()); usleep(10000)) {
    if (ioctl(holder, FIONREAD, &held) != 0) break;
  }
  close(holder);
  return writer;
}

TEST(QuillorRuns, AFifoListingWithoutAWriterReadsAsEmptyAndOneWithAWriterAsAStream) {
  SKIP_FOR_WINDOWS_PROGRAMS(kWineFifos);
  ScratchDirectory board;
  ASSERT_EQ(mkfifo(board.file("AREA1.LST").c_str(), 0644), 0);
  writeFile(board.file("LIST.DAT"), listDat("MASTER.LST", "NO", "1", {"AREA1.LST"}));
  RunOptions options;
  options.timeoutSeconds = kHangSeconds;
  RunResult alone = runQuillor(board, options);
  EXPECT_FALSE(alone.timedOut);
  EXPECT_EQ(alone.output, echoed("MASTER.LST", "NO", "1 File", {"AREA1.LST"}) + entries(0));
  EXPECT_EQ(alone.status, 0);
  EXPECT_EQ(readFile(board.file("MASTER.LST")), "");

  pid_t writer = startFifoWriter(board.file("AREA1.LST"), kKeepListing);
  ASSERT_GT(writer, 0);
  RunResult streamed = runQuillor(board, options);
  int writerStatus = -1;
  waitpid(writer, &writerStatus, 0);
  EXPECT_EQ(writerStatus, 0);
  EXPECT_FALSE(streamed.timedOut);
  EXPECT_EQ(streamed.status, 0);
  EXPECT_EQ(readFile(board.file("MASTER.LST")), kKeepTagged + "\r\n");
}

TEST(QuillorRuns, StandardInputIsReadOnceAcrossACtrlZFromAPipeAndFromAFile) {
  // The first listing ends at the Ctrl-Z; the second one, also on standard input, then reads
  // nothing, however much of the rest an earlier read took in.
  std::string second = boardListing({boardEntry("TWO.ZIP", {fileNameLine("TWO.WAD")})});
  std::string bytes = kKeepListing + "\x1A" + second + std::string(200000, 'x') + second;
  for (bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "from a file" : "from a pipe");
    ScratchDirectory board;
    writeFile(board.file("LIST.DAT"), listDat("MASTER.LST", "NO", "2", {"", ""}));
    RunOptions options;
    if (fromFile) {
      writeFile(board.file("INPUT"), bytes);
      options.standardInputFile = board.file("INPUT");
    } else {
      options.standardInput = bytes;
    }
    RunResult result = runQuillor(board, options);
    EXPECT_EQ(result.output, echoed("MASTER.LST", "NO", "2 File(s)", {"", ""}) + entries(1));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(readFile(board.file("MASTER.LST")), kKeepTagged + "\r\n");
  }
}

TEST(QuillorRuns, StandardErrorNamesTheFileThatFailedAsListDatWritesIt) {
  struct Case {
    const char* what;
    std::string listing;  // the second listing's path
    std::string shown;    // as standard error shows it
    int number;
    std::string reason;
  };
  const Case cases[] = {
      {"a plain name", "MISSING.LST", "MISSING.LST", 2, reasons().fileMissing},
      {"a trailing space", "MISSING.LST ", "\"MISSING.LST \"", 2, reasons().fileMissing},
      {"a tab and a quote", "A\tB\"C.LST", "\"A\\x09B\\\"C.LST\"", reasons().invalidNameNumber,
       reasons().invalidName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory board;
    writeKeepListing(board, "AREA1.LST");
    writeFile(board.file("LIST.DAT"), listDat("MASTER.LST", "NO", "2", {"AREA1.LST", c.listing}));
    RunResult result = runQuillor(board);
    char number[4];
    std::snprintf(number, sizeof number, "%03d", c.number);
    EXPECT_EQ(result.output, echoed("MASTER.LST", "NO", "2 File(s)", {"AREA1.LST", c.listing}) +
                                 "Runtime error " + number + " at 0003:0001.\r\n");
    EXPECT_EQ(result.status, c.number);
    EXPECT_EQ(result.errors, "quillor: " + c.shown + ": " + c.reason + "\n");
  }
}

TEST(QuillorRuns, StandardErrorNamesStandardInputAndOutput) {
  ScratchDirectory board;
  writeFile(board.file("LIST.DAT"), listDat("", "NO", "1", {""}));
  RunOptions options;
  options.closedStandardOutput = true;
  RunResult result = runQuillor(board, options);
  EXPECT_NE(result.status, 0);
  EXPECT_EQ(result.errors.rfind("quillor: standard output: ", 0), 0u) << result.errors;
}

TEST(QuillorRuns, AMissingListDatIsNamedWithTheDirectoryOnStandardError) {
  ScratchDirectory board;
  RunResult result = runQuillor(board);
  EXPECT_EQ(result.output, "File Not Found.  [ABORTING]\r\n");
  EXPECT_EQ(result.status, 0);
  std::string directory = board.path;
  if (programPlatform().windows) {
    // Wine shows the Unix root as drive Z.
    for (char& c : directory) c = c == '/' ? '\\' : c;
    directory = "Z:" + directory;
  }
  EXPECT_EQ(result.errors, "quillor: LIST.DAT not found in " + directory + "\n");
}

TEST(QuillorRuns, AReadOnlyDestinationDirectoryIsNamedWithItsReason) {
  if (!test_support::unprivilegedRunsHere()) return;
  ScratchDirectory board;
  ASSERT_EQ(mkdir(board.file("lists").c_str(), 0555), 0);
  writeKeepListing(board, "AREA1.LST");
  writeFile(board.file("LIST.DAT"), listDat("lists/MASTER.LST", "NO", "1", {"AREA1.LST"}));
  RunOptions options;
  options.asUnprivilegedUser = true;
  chmod(board.path.c_str(), 0755);
  RunResult result = runQuillor(board, options);
  EXPECT_EQ(result.status, 5);
  EXPECT_EQ(result.errors, "quillor: lists/MASTER.LST: " + reasons().accessDenied + "\n");
}

}  // namespace
