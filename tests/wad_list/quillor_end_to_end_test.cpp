// Runs the built quillor in a fresh directory and compares its console output, exit status and
// files byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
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
using listing_text::generatedLine;
using listing_text::listDat;
using listing_text::listDescription;
using listing_text::listedFirstLine;
using listing_text::spaces;
using listing_text::taggedLine;
using listing_text::versionLine;
using test_support::cp437;
using test_support::DescriptionLine;
using test_support::directoryNames;
using test_support::dosLines;
using test_support::permissionBitsOf;
using test_support::readFile;
using test_support::RunOptions;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::writeFile;

// All the console shows when LIST.DAT cannot be opened. The tests compare the whole output with
// it, so neither an echo nor an entry count may come before or after it.
const std::string kNotFound = "File Not Found.  [ABORTING]\r\n";

// The count line as the console echoes it. Zero and one both take the singular form, so 0 gives "0
// File" and 2 gives "2 File(s)".
std::string countEcho(int count) {
  return std::to_string(count) + (count >= 2 ? " File(s)" : " File");
}

// The closing line of a run that stops on an error. It goes after whatever was echoed up to then,
// in place of the entry count. The caller passes the number already padded, either as literal text
// or from numberAt.
std::string runtimeError(const std::string& numberAndLocation) {
  return "Runtime error " + numberAndLocation + ".\r\n";
}

// The number and location as the run-time error line shows them: at least three digits.
std::string numberAt(int number, const std::string& location) {
  std::string digits = std::to_string(number);
  // Pads with zeros on the left, so 5 becomes "005" while 101 stays as it is. The size test
  // matters because the subtraction is unsigned: four digits would wrap round to a huge pad
  // length.
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return digits + " at " + location;
}

// The scratch directory is the working directory of the run, so LIST.DAT, relative paths in it and
// file_id.diz all resolve inside `board`. A test sets up its files first, calls this once for each
// run, then inspects the result and the directory.
RunResult runQuillor(const ScratchDirectory& board, const RunOptions& options = {}) {
  return test_support::runProgram(test_support::quillorProgram(), {}, board.path, options);
}

// First lines of entries as a listing holds them, without a tag. Expected master lists pass them
// through taggedLine, or use them unchanged for an entry that gets no tag.
const std::string kKeepFirst = listedFirstLine("KEEP.ZIP", fileNameLine("KEEP.WAD"));
const std::string kOldFirst = listedFirstLine("OLD.ZIP", fileNameLine("OLD.WAD"));
const std::string kHerFirst = listedFirstLine("HER.ZIP", fileNameLine("HER.WAD"));

// Two listings with three generated entries among other files.
void writeTwoListings(const ScratchDirectory& board, const std::string& lineEnd = "\r\n") {
  // Four entries, of which two belong in the master list. UTIL.ZIP has no generated lines and must
  // be passed over. OLD.ZIP names "DOOM ][" in a later line of another kind, yet its tag has to
  // come from its version line, so the master list expects [DOOM 1] for it.
  writeFile(board.file("AREA1.LST"),
            boardListing({boardEntry("KEEP.ZIP",
                                     {fileNameLine("KEEP.WAD"), versionLine("DOOM ]["),
                                      generatedLine(DescriptionLine::music, "No")},
                                     lineEnd),
                          boardEntry("UTIL.ZIP", {"A disk utility", "for DOS"}, lineEnd),
                          boardEntry("OLD.ZIP",
                                     {fileNameLine("OLD.WAD"), versionLine("DOOM I"),
                                      generatedLine(DescriptionLine::versionBelow, "DOOM ][")},
                                     lineEnd)},
                         lineEnd));
  // One entry in a second file shows that the master list carries on from listing to listing in
  // the order of the paths. Tests that need a result of exactly one entry name this listing alone.
  writeFile(board.file("AREA2.LST"),
            boardListing(
                {boardEntry("HER.ZIP", {fileNameLine("HER.WAD"), versionLine("HERETIC")}, lineEnd)},
                lineEnd));
}

// The master list of the two listings, byte for byte: each first line padded to column 66,
// its tag in columns 67 to 76 and spaces to column 79.
const std::string kTwoListingsMaster =
    "KEEP.ZIP                         " + fileNameLine("KEEP.WAD") + "     [DOOM 2]     \r\n" +
    "OLD.ZIP                          " + fileNameLine("OLD.WAD") + "      [DOOM 1]     \r\n" +
    "HER.ZIP                          " + fileNameLine("HER.WAD") + "      [HERETIC]    \r\n";

// The plain successful run, which the other tests vary one condition at a time. It checks each
// result a run leaves: console, exit status, standard error, both written files and the names in
// the directory.
TEST(Quillor, BuildsTheMasterListAndItsDescription) {
  ScratchDirectory board;
  writeTwoListings(board);
  writeFile(board.file("LIST.DAT"), listDat("MASTER.LST", "YES", "2", {"AREA1.LST", "AREA2.LST"}));
  RunResult result = runQuillor(board);
  EXPECT_EQ(result.output,
            echoed("MASTER.LST", "YES", "2 File(s)", {"AREA1.LST", "AREA2.LST"}) + entries(3));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(readFile(board.file("MASTER.LST")), kTwoListingsMaster);
  EXPECT_EQ(readFile(board.file("file_id.diz")), listDescription(3));
  // Comparing the complete set of names also catches a work file left behind, which checks on the
  // two expected files would miss.
  EXPECT_EQ(directoryNames(board.path),
            (std::vector<std::string>{"AREA1.LST", "AREA2.LST", "LIST.DAT", "MASTER.LST",
                                      "file_id.diz"}));
}

// Covers a bare LF and a bare CR. Each round uses the same line end for the settings and the
// listings, in a directory of its own, so that nothing from the first round can satisfy the
// second.
TEST(Quillor, ReadsListDatAndListingsWithAnyLineEnds) {
  for (std::string lineEnd : {"\n", "\r"}) {
    ScratchDirectory board;
    writeTwoListings(board, lineEnd);
    // Put together by hand so that the settings lines end with the line end under test.
    writeFile(board.file("LIST.DAT"), "MASTER.LST" + lineEnd + "NO" + lineEnd + "2" + lineEnd +
                                          "AREA1.LST" + lineEnd + "AREA2.LST" + lineEnd);
    RunResult result = runQuillor(board);
    EXPECT_EQ(result.output,
              echoed("MASTER.LST", "NO", "2 File(s)", {"AREA1.LST", "AREA2.LST"}) + entries(3));
    EXPECT_EQ(result.status, 0);
    // The expected text has CR LF throughout, so the line ends of the input must not carry over
    // into the master list.
    EXPECT_EQ(readFile(board.file("MASTER.LST")), kTwoListingsMaster);
  }
}

// Three ways for LIST.DAT to be of no use, all with the same result: one message, exit status 0
// and an untouched directory. No runtime error line appears, unlike for a listing or destination
// that fails.
TEST(Quillor, AMissingOrUnreadableListDatAbortsQuietly) {
  struct Case {
    const char* what;
    bool unprivileged;
  };
  for (const Case& c :
       {Case{"missing", false}, Case{"a directory", false}, Case{"unreadable", true}}) {
    // Root can read a file whatever its permission bits say, so the unreadable case means
    // something only in a run without root's rights. It is passed over where such a run is not
    // possible.
    if (c.unprivileged && !test_support::unprivilegedRunsHere()) continue;
    ScratchDirectory board;
    std::string what = c.what;
    if (what == "a directory") {
      ASSERT_EQ(mkdir(board.file("LIST.DAT").c_str(), 0755), 0);
    }
    if (what == "unreadable") {
      // The settings are valid and ask for both output files. If they were read after all, the
      // output and the directory names would show it.
      writeFile(board.file("LIST.DAT"), listDat("MASTER.LST", "YES", "0", {}));
      chmod(board.file("LIST.DAT").c_str(), 0);
    }
    // Taken after the case has made its own LIST.DAT, so the later comparison shows only what the
    // run itself changed.
    std::vector<std::string> before = directoryNames(board.path);
    RunOptions options;
    options.asUnprivilegedUser = c.unprivileged;
    RunResult result = runQuillor(board, options);
    EXPECT_EQ(result.output, kNotFound) << c.what;
    EXPECT_EQ(result.status, 0) << c.what;
    EXPECT_EQ(directoryNames(board.path), before) << c.what;
  }
}

// Only the first character of the line counts, and only if it is a digit. "7 listings follow"
// therefore means seven, while " 3" means none because it starts with a space. An empty line also
// gives zero and still takes up its place as the third line.
TEST(Quillor, TakesTheListingCountFromTheThirdLinesFirstCharacter) {
  struct Case {
    std::string line;
    int count;
  };
  for (const Case& c : {Case{"7 listings follow", 7}, Case{"", 0}, Case{" 3", 0}, Case{"x", 0},
                        Case{"1", 1}, Case{"2", 2}}) {
    ScratchDirectory board;
    writeFile(board.file("EMPTY.LST"), "");
    // The same empty listing is named `count` times, so each path can be opened and the entry
    // total stays 0 whatever the count.
    std::vector<std::string> paths(static_cast<size_t>(c.count), "EMPTY.LST");
    // A line after the paths that would be a path if the count line ate a line.
    std::vector<std::string> written = paths;
    // No file has this name. Reading one path too many would echo it and stop the run with an
    // error instead of ending with zero entries.
    written.push_back("NOT.READ");
    writeFile(board.file("LIST.DAT"), listDat("MASTER.LST", "NO", c.line, written));
    RunResult result = runQuillor(board);
    // The echo shows the number taken from the line, not the line itself: " 3" is echoed as "0
    // File".
    EXPECT_EQ(result.output, echoed("MASTER.LST", "NO", countEcho(c.count), paths) + entries(0))
        << c.line;
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(readFile(board.file("MASTER.LST")), "") << c.line;
  }
}

// The comparison is exact: case matters, and a trailing space is enough to turn the description
// off.
TEST(Quillor, OnlyYesExactlyWritesTheListDescription) {
  struct Case {
    std::string line;
    bool written;
  };
  for (const Case& c : {Case{"YES", true}, Case{"yes", false}, Case{"Yes", false},
                        Case{"YES ", false}, Case{"", false}}) {
    ScratchDirectory board;
    // An earlier description makes both outcomes visible. It must be replaced whole for "YES" and
    // keep its bytes for any of the other lines.
    writeFile(board.file("file_id.diz"), "the area's own description\r\n");
    writeFile(board.file("LIST.DAT"), listDat("MASTER.LST", c.line, "0", {}));
    RunResult result = runQuillor(board);
    // The setting is echoed as it was written, even when it is not accepted, so "yes" and "YES "
    // appear unchanged on the console.
    EXPECT_EQ(result.output, echoed("MASTER.LST", c.line, "0 File", {}) + entries(0));
    EXPECT_EQ(readFile(board.file("file_id.diz")),
              c.written ? listDescription(0) : "the area's own description\r\n")
        << '"' << c.line << '"';
  }
}

// The destination lies in a subdirectory, which separates two places that are the same in the
// other tests. The description belongs in the working directory, and `lists` may hold nothing but
// the master list.
TEST(Quillor, WritesTheListDescriptionInTheCurrentDirectory) {
  ScratchDirectory board;
  ASSERT_EQ(mkdir(board.file("lists").c_str(), 0755), 0);
  writeTwoListings(board);
  writeFile(board.file("LIST.DAT"), listDat("lists/MASTER.LST", "YES", "1", {"AREA2.LST"}));
  RunResult result = runQuillor(board);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readFile(board.file("file_id.diz")), listDescription(1));
  EXPECT_EQ(directoryNames(board.file("lists")), std::vector<std::string>{"MASTER.LST"});
}

// The list description comes last: when it cannot be written, the master list is already in
// place.
TEST(Quillor, AListDescriptionThatCannotBeWrittenStopsTheRunAfterTheList) {
  struct Case {
    const char* what;
    std::string error;
    int status;
  };
  // The two cases fail at different steps. A directory of that name cannot be opened for writing,
  // which gives 005. The link to /dev/full opens, but each write to it reports a full disk, which
  // gives 101 at a later location.
  for (const Case& c : {Case{"a directory", "005 at 0004:0001", 5},
                        Case{"a link to a full device", "101 at 0004:0004", 101}}) {
    ScratchDirectory board;
    writeTwoListings(board);
    if (std::string(c.what) == "a directory") {
      ASSERT_EQ(mkdir(board.file("file_id.diz").c_str(), 0755), 0);
    } else {
      ASSERT_EQ(symlink("/dev/full", board.file("file_id.diz").c_str()), 0);
    }
    writeFile(board.file("LIST.DAT"),
              listDat("MASTER.LST", "YES", "2", {"AREA1.LST", "AREA2.LST"}));
    RunResult result = runQuillor(board);
    // The entry count is already on the console when the description fails, so the error line
    // follows a complete normal output.
    EXPECT_EQ(result.output, echoed("MASTER.LST", "YES", "2 File(s)", {"AREA1.LST", "AREA2.LST"}) +
                                 entries(3) + runtimeError(c.error))
        << c.what;
    EXPECT_EQ(result.status, c.status) << c.what;
    // Standard error names the file, the platform's reason, and that the list is in place.
    const std::string written = " (the master list was written first)\n";
    // Only the start and the end of the message are compared. The reason between them is the
    // platform's own wording and differs between systems.
    EXPECT_EQ(result.errors.rfind("quillor: file_id.diz: ", 0), 0u) << result.errors;
    EXPECT_GE(result.errors.size(), written.size());
    EXPECT_EQ(result.errors.substr(result.errors.size() - written.size()), written)
        << result.errors;
    EXPECT_EQ(readFile(board.file("MASTER.LST")), kTwoListingsMaster) << c.what;
    EXPECT_EQ(directoryNames(board.path),
              (std::vector<std::string>{"AREA1.LST", "AREA2.LST", "LIST.DAT", "MASTER.LST",
                                        "file_id.diz"}))
        << c.what;
  }
}

// With no destination path the master list goes to standard output. The test fixes the order
// there: the echoed settings and paths, then the list, then the entry count.
TEST(Quillor, AnEmptyDestinationWritesTheListBetweenTheEchoAndTheCount) {
  ScratchDirectory board;
  writeTwoListings(board);
  writeFile(board.file("LIST.DAT"), listDat("", "NO", "2", {"AREA1.LST", "AREA2.LST"}));
  RunResult result = runQuillor(board);
  EXPECT_EQ(result.output, echoed("", "NO", "2 File(s)", {"AREA1.LST", "AREA2.LST"}) +
                               kTwoListingsMaster + entries(3));
  EXPECT_EQ(result.status, 0);
}

TEST(Quillor, AnEmptyListingPathReadsStandardInput) {
  ScratchDirectory board;
  writeTwoListings(board);
  // The count says three, but only two path lines follow: the third path is empty.
  writeFile(board.file("LIST.DAT"), listDat("MASTER.LST", "NO", "3", {"AREA1.LST", "AREA2.LST"}));
  RunOptions options;
  // A listing with one entry, given on standard input, so the total rises from three to four only
  // if the empty path is read from there.
  options.standardInput =
      boardListing({boardEntry("PIPE.ZIP", {fileNameLine("PIPE.WAD"), versionLine("DOOM I")})});
  RunResult result = runQuillor(board, options);
  // The absent third path is echoed as an empty one, after the two that LIST.DAT gives.
  EXPECT_EQ(result.output,
            echoed("MASTER.LST", "NO", "3 File(s)", {"AREA1.LST", "AREA2.LST", ""}) + entries(4));
  // The piped entry comes last because its path is the third one. Standard input gets no special
  // place in the order.
  EXPECT_EQ(readFile(board.file("MASTER.LST")),
            kTwoListingsMaster +
                dosLines({taggedLine(listedFirstLine("PIPE.ZIP", fileNameLine("PIPE.WAD")),
                                     listing_text::kDoomOneTag)}));
}

// A path of the longest length that the list builder takes, made below `directory` through
// directories of long names. The whole path is longer than the platform takes from the root,
// so everything goes relative to the directory.
struct DeepPath {
  // Descriptor of the base directory. It stays open for the life of the object, because every
  // later call resolves `path` against it.
  int directory = -1;
  // Relative to `directory`, and exactly `length` characters long once the constructor is done.
  std::string path;
  // Each directory made, as a path relative to `directory`, outermost first. The destructor
  // depends on this order.
  std::vector<std::string> directories;

  // Each round adds 201 characters, a name of 200 and a slash. For 4095 that makes 20 directories
  // and 4020 characters, and the file name takes the last 75: 71 times 'f' and ".LST". The 10 in
  // the loop condition leaves room for a proper file name after the last directory. `length` must
  // be at least 4, or the unsigned subtraction for the file name wraps.
  DeepPath(const std::string& base, size_t length) {
    directory = open(base.c_str(), O_RDONLY | O_DIRECTORY);
    const std::string component(200, 'd');
    while (path.size() + component.size() + 1 + 10 < length) {
      path += component + "/";
      directories.push_back(path);
      EXPECT_EQ(mkdirat(directory, path.c_str(), 0755), 0);
    }
    path += std::string(length - path.size() - 4, 'f') + ".LST";
  }

  // Kept apart from the constructor because the ASSERT macros return from the function they are
  // in, which a constructor does not allow. The constructor uses EXPECT for that reason.
  void write(const std::string& bytes) {
    int fd = openat(directory, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // The leading :: is needed, since this member function hides the system call of the same name.
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
  }

  // The scratch directory's removal works from the root, which this depth is beyond.
  ~DeepPath() {
    // The file has to go first, as a directory can be removed only when it is empty.
    unlinkat(directory, path.c_str(), 0);
    // Runs from the deepest directory outwards, so each one is empty by the time its turn comes.
    for (auto at = directories.rbegin(); at != directories.rend(); ++at) {
      unlinkat(directory, at->c_str(), AT_REMOVEDIR);
    }
    close(directory);
  }
};

TEST(Quillor, UsesLongPathsWhole) {
  SKIP_FOR_WINDOWS_PROGRAMS(
      "Windows takes a path this long only where long paths are enabled, and Wine turns it into "
      "an absolute Unix path longer than Linux takes");
  ScratchDirectory board;
  writeTwoListings(board);
  const std::string destination = "MASTER-LIST-OF-ALL-WADS-ON-THE-BOARD.LST";
  ASSERT_EQ(destination.size(), 40u);
  // The first 32 characters, "MASTER-LIST-OF-ALL-WADS-ON-THE-B", name a separate file that is
  // already there. A destination cut to that length would overwrite it, which the last check would
  // show.
  const std::string cut = destination.substr(0, 32);
  writeFile(board.file(cut), "another file\r\n");
  // Must be declared after `board`. Objects are destroyed in reverse order, so the deep
  // directories are gone before the scratch directory is removed.
  DeepPath listing(board.path, 4095);
  ASSERT_EQ(listing.path.size(), 4095u);
  // Holds the one Heretic entry of AREA2.LST, so the expected count of one proves that the listing
  // at the end of the long path was really read.
  listing.write(readFile(board.file("AREA2.LST")));
  writeFile(board.file("LIST.DAT"), listDat(destination, "NO", "1", {listing.path}));
  RunResult result = runQuillor(board);
  EXPECT_EQ(result.output, echoed(destination, "NO", "1 File", {listing.path}) + entries(1));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readFile(board.file(destination)),
            dosLines({taggedLine(kHerFirst, listing_text::kHereticTag)}));
  EXPECT_EQ(readFile(board.file(cut)), "another file\r\n");
}

TEST(Quillor, APathLineTooLongStopsTheRunBeforeAnythingIsCreated) {
  // One character more than the 4095 that the long path test shows to work.
  const std::string tooLong(4096, 'p');
  // The number depends on the platform, so the expected error line and exit status are both
  // derived from it.
  const int number = test_support::programPlatform().nameTooLongError;
  struct Case {
    std::string listDat;
    std::string output;
  };
  // What is echoed shows how far each run got. A destination that is too long stops the run before
  // its own echo. A second path that is too long stops it after the count but before the first
  // path, which was good, is echoed: the path lines are read before any of them is shown.
  const Case cases[] = {
      {listDat(tooLong, "YES", "1", {"AREA2.LST"}),
       ".Dat file located.  Reading...\r\n" + runtimeError(numberAt(number, "0002:0003"))},
      {listDat("MASTER.LST", "YES", "2", {"AREA2.LST", tooLong}),
       ".Dat file located.  Reading...\r\nDestination = MASTER.LST\r\nAutoDiz = YES\r\n"
       "2 File(s)\r\n" +
           runtimeError(numberAt(number, "0002:000C"))},
  };
  for (const Case& c : cases) {
    ScratchDirectory board;
    writeTwoListings(board);
    writeFile(board.file("LIST.DAT"), c.listDat);
    RunResult result = runQuillor(board);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.status, test_support::exitStatusOf(number));
    // Neither MASTER.LST nor file_id.diz may appear, even in the second case, whose destination
    // line is valid.
    EXPECT_EQ(directoryNames(board.path),
              (std::vector<std::string>{"AREA1.LST", "AREA2.LST", "LIST.DAT"}));
  }
}

// A run that stops on a listing it cannot open keeps the earlier master list and leaves
// nothing new in its directory.
TEST(Quillor, AListingThatCannotBeOpenedStopsTheRunWithItsErrorNumber) {
  struct Case {
    std::string path;
    bool unprivileged;
    std::string error;
    int status;
  };
  // A missing file in a directory that exists gives 002. A path whose leading part is missing, or
  // is a plain file, gives 003. A directory in place of a listing, or a file the user may not
  // read, gives 005.
  const Case cases[] = {
      {"MISSING.LST", false, "002 at 0003:0001", 2},
      {"nowhere/AREA.LST", false, "003 at 0003:0001", 3},
      {"AREA1.LST/AREA.LST", false, "003 at 0003:0001", 3},
      {"folder", false, "005 at 0003:0001", 5},
      {"LOCKED.LST", true, "005 at 0003:0001", 5},
  };
  for (const Case& c : cases) {
    if (c.unprivileged && !test_support::unprivilegedRunsHere()) continue;
    ScratchDirectory board;
    writeTwoListings(board);
    ASSERT_EQ(mkdir(board.file("folder").c_str(), 0755), 0);
    // Holds a valid listing, so its permission bits are the only thing that can stop the run.
    writeFile(board.file("LOCKED.LST"), readFile(board.file("AREA2.LST")));
    chmod(board.file("LOCKED.LST").c_str(), 0);
    writeFile(board.file("MASTER.LST"), "yesterday's list\r\n");
    writeFile(board.file("file_id.diz"), "yesterday's description\r\n");
    // Writable for the unprivileged run too, which then stops only on its listing.
    chmod(board.file("MASTER.LST").c_str(), 0666);
    chmod(board.file("file_id.diz").c_str(), 0666);
    // The bad path comes second, so the first listing has good entries to offer. They must not
    // reach the earlier master list when the second one fails.
    writeFile(board.file("LIST.DAT"), listDat("MASTER.LST", "YES", "2", {"AREA1.LST", c.path}));
    std::vector<std::string> before = directoryNames(board.path);
    RunOptions options;
    options.asUnprivilegedUser = c.unprivileged;
    RunResult result = runQuillor(board, options);
    // Both paths are echoed, including the one that fails, and the error line stands where the
    // entry count would be.
    EXPECT_EQ(result.output, echoed("MASTER.LST", "YES", "2 File(s)", {"AREA1.LST", c.path}) +
                                 runtimeError(c.error))
        << c.path;
    EXPECT_EQ(result.status, c.status) << c.path;
    EXPECT_EQ(readFile(board.file("MASTER.LST")), "yesterday's list\r\n") << c.path;
    EXPECT_EQ(readFile(board.file("file_id.diz")), "yesterday's description\r\n") << c.path;
    EXPECT_EQ(directoryNames(board.path), before) << c.path;
  }
}

TEST(Quillor, ADestinationThatCannotBeWrittenStopsTheRunWithItsErrorNumber) {
  struct Case {
    std::string destination;
    bool unprivileged;
    std::string error;
    int status;
  };
  // All cases but the last fail when the destination is opened or created, at the same location.
  // /dev/full opens normally and fails only when the list is written, so it has another location
  // and the write error 101.
  const Case cases[] = {
      {"nowhere/MASTER.LST", false, "003 at 0002:000F", 3},
      {"folder", false, "005 at 0002:000F", 5},
      {"LOCKED.LST", true, "005 at 0002:000F", 5},
      {"locked-folder/MASTER.LST", true, "005 at 0002:000F", 5},
      {"LOOP.LST", false, numberAt(test_support::programPlatform().tooManyLinksError, "0002:000F"),
       test_support::exitStatusOf(test_support::programPlatform().tooManyLinksError)},
      {"/dev/full", false, "101 at 0001:0001", 101},
  };
  for (const Case& c : cases) {
    if (c.unprivileged && !test_support::unprivilegedRunsHere()) continue;
    ScratchDirectory board;
    writeTwoListings(board);
    ASSERT_EQ(mkdir(board.file("folder").c_str(), 0755), 0);
    // No one but root may write in it, whoever runs the test; the case's run is not root.
    ASSERT_EQ(mkdir(board.file("locked-folder").c_str(), 0555), 0);
    writeFile(board.file("LOCKED.LST"), "yesterday's list\r\n");
    chmod(board.file("LOCKED.LST").c_str(), 0444);
    // A link that leads to itself, so following it never reaches a file and the system gives up
    // with its error for too many links.
    ASSERT_EQ(symlink("LOOP.LST", board.file("LOOP.LST").c_str()), 0);
    writeFile(board.file("LIST.DAT"), listDat(c.destination, "NO", "1", {"AREA1.LST"}));
    std::vector<std::string> before = directoryNames(board.path);
    RunOptions options;
    options.asUnprivilegedUser = c.unprivileged;
    RunResult result = runQuillor(board, options);
    std::string echo = echoed(c.destination, "NO", "1 File", {"AREA1.LST"});
    // The destination is created before the paths are echoed.
    if (c.status != 101) echo = echo.substr(0, echo.find("1 File\r\n") + 8);
    EXPECT_EQ(result.output, echo + runtimeError(c.error)) << c.destination;
    EXPECT_EQ(result.status, c.status) << c.destination;
    EXPECT_EQ(readFile(board.file("LOCKED.LST")), "yesterday's list\r\n");
    EXPECT_EQ(directoryNames(board.path), before) << c.destination;
    // A run refused by this directory must not leave a partly written list or a work file in it.
    EXPECT_EQ(directoryNames(board.file("locked-folder")), std::vector<std::string>{});
  }
}

TEST(Quillor, AWriteThatDoesNotFitKeepsTheEarlierList) {
  SKIP_FOR_WINDOWS_PROGRAMS(
      "Wine reports a write past the file-size limit as error 31, a general failure; the "
      "full-disk test shows Windows' own disk-full code becoming 101");
  ScratchDirectory board;
  writeTwoListings(board);
  writeFile(board.file("MASTER.LST"), "yesterday's list\r\n");
  writeFile(board.file("LIST.DAT"), listDat("MASTER.LST", "NO", "2", {"AREA1.LST", "AREA2.LST"}));
  RunOptions options;
  // The new list is three lines of 79 columns and CR LF, 243 bytes, so the limit is reached in the
  // middle of it.
  options.fileSizeLimit = 100;  // less than the new list needs
  RunResult result = runQuillor(board, options);
  EXPECT_EQ(result.output, echoed("MASTER.LST", "NO", "2 File(s)", {"AREA1.LST", "AREA2.LST"}) +
                               runtimeError("101 at 0001:0001"));
  EXPECT_EQ(result.status, 101);
  EXPECT_EQ(readFile(board.file("MASTER.LST")), "yesterday's list\r\n");
  // The part that did fit must not remain under any name.
  EXPECT_EQ(directoryNames(board.path),
            (std::vector<std::string>{"AREA1.LST", "AREA2.LST", "LIST.DAT", "MASTER.LST"}));
}

// With its output closed there is no console text to compare, so the test relies on the exit
// status and on what is left in the directory.
TEST(Quillor, AConsoleThatCannotBeWrittenEndsTheRunWithTheWriteError) {
  ScratchDirectory board;
  writeTwoListings(board);
  writeFile(board.file("LIST.DAT"), listDat("MASTER.LST", "YES", "1", {"AREA1.LST"}));
  RunOptions options;
  options.closedStandardOutput = true;
  RunResult result = runQuillor(board, options);
  std::vector<int> statuses;
  // A closed pipe can show up as one of several error numbers on a platform. Each is turned into
  // its exit status, and the run has to end with one of these.
  for (int number : test_support::programPlatform().closedPipeErrors) {
    statuses.push_back(test_support::exitStatusOf(number));
  }
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), result.status), statuses.end())
      << result.status;
  // The settings ask for a master list and a description, but a run that cannot show its progress
  // must leave neither.
  EXPECT_EQ(directoryNames(board.path),
            (std::vector<std::string>{"AREA1.LST", "AREA2.LST", "LIST.DAT"}));
}

TEST(Quillor, ReplacesAnExistingListKeepingItsPermissionBits) {
  // A Windows file has only a read-only attribute, which Wine shows as a file that no one may
  // write: there a read-only list is the case that shows what is kept. A read-only list is
  // replaced only by a run that may still write it, as root may; an ordinary user's run stops
  // on it with 005, as the read-only destination case shows.
  std::vector<unsigned> modes;
  if (geteuid() == 0) modes.push_back(0444);
  // With the common umask 022, a file created with 0666 ends up as 0644. Finding 0640 afterwards
  // therefore shows that the bits of the earlier list were carried over.
  if (!test_support::programPlatform().windows) modes.push_back(0640);
  if (modes.empty()) GTEST_SKIP() << "a read-only list is replaced only by root's run";
  for (unsigned mode : modes) {
    ScratchDirectory board;
    writeTwoListings(board);
    writeFile(board.file("MASTER.LST"), "yesterday's list\r\n");
    // Set after the content is written, since 0444 would keep an ordinary user from filling the
    // file.
    chmod(board.file("MASTER.LST").c_str(), mode);
    writeFile(board.file("LIST.DAT"), listDat("MASTER.LST", "NO", "2", {"AREA1.LST", "AREA2.LST"}));
    RunResult result = runQuillor(board);
    EXPECT_EQ(result.status, 0) << std::oct << mode;
    EXPECT_EQ(readFile(board.file("MASTER.LST")), kTwoListingsMaster) << std::oct << mode;
    EXPECT_EQ(permissionBitsOf(board.file("MASTER.LST")), mode) << std::oct << mode;
  }
}

TEST(Quillor, ReplacesTheFileALinkLeadsTo) {
  SKIP_FOR_WINDOWS_PROGRAMS(test_support::kWineShowsNoLinks);
  ScratchDirectory board;
  writeTwoListings(board);
  ASSERT_EQ(mkdir(board.file("lists").c_str(), 0755), 0);
  writeFile(board.file("lists/2026.LST"), "yesterday's list\r\n");
  ASSERT_EQ(symlink("lists/2026.LST", board.file("MASTER.LST").c_str()), 0);
  // A link's relative target is resolved from the directory that holds the link. This one
  // therefore leads to lists/NEW.LST, which does not exist until the second case creates it.
  ASSERT_EQ(symlink("NEW.LST", board.file("lists/DANGLING.LST").c_str()), 0);
  struct Case {
    std::string destination;
    std::string written;
  };
  // Both cases run in the same directory, so the checks after the loop see the combined result:
  // one link to an existing list and one to a list still to be made.
  for (const Case& c :
       {Case{"MASTER.LST", "lists/2026.LST"}, Case{"lists/DANGLING.LST", "lists/NEW.LST"}}) {
    writeFile(board.file("LIST.DAT"), listDat(c.destination, "NO", "1", {"AREA2.LST"}));
    RunResult result = runQuillor(board);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(readFile(board.file(c.written)),
              dosLines({taggedLine(kHerFirst, listing_text::kHereticTag)}))
        << c.destination;
  }
  // lstat describes the link itself, where stat would follow it. Putting a new file in place of
  // the link would pass the content check above but fail here.
  struct stat info;
  ASSERT_EQ(lstat(board.file("MASTER.LST").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(directoryNames(board.file("lists")),
            (std::vector<std::string>{"2026.LST", "DANGLING.LST", "NEW.LST"}));
}

// The list itself is discarded, so the console is the evidence: the run has to go through both
// listings, count three entries and end without an error.
TEST(Quillor, WritesADeviceDestinationDirectly) {
  ScratchDirectory board;
  writeTwoListings(board);
  writeFile(board.file("LIST.DAT"), listDat("/dev/null", "NO", "2", {"AREA1.LST", "AREA2.LST"}));
  RunResult result = runQuillor(board);
  EXPECT_EQ(result.output,
            echoed("/dev/null", "NO", "2 File(s)", {"AREA1.LST", "AREA2.LST"}) + entries(3));
  EXPECT_EQ(result.status, 0);
}

TEST(Quillor, CountsMoreEntriesThanASignedSixteenBitNumberHolds) {
  ScratchDirectory board;
  // Above 32767, the largest signed 16-bit value. A counter of that size would show 40000 as
  // -25536.
  const int count = 40000;
  std::string listing = "Files in this area\r\n";
  std::string master;
  for (int i = 0; i < count; ++i) {
    std::string name = "W" + std::to_string(i) + ".ZIP";
    std::string first = listedFirstLine(name, fileNameLine("W" + std::to_string(i) + ".WAD"));
    // The second line starts after 33 spaces, the column where the description begins on the first
    // line, which makes it part of the same entry. The expected master list grows in the same
    // loop, so both stay in step.
    listing += first + "\r\n" + spaces(33) + versionLine("DOOM ][") + "\r\n";
    master += taggedLine(first, listing_text::kDoomTwoTag) + "\r\n";
  }
  writeFile(board.file("BIG.LST"), listing);
  writeFile(board.file("LIST.DAT"), listDat("MASTER.LST", "YES", "1", {"BIG.LST"}));
  RunResult result = runQuillor(board);
  EXPECT_EQ(result.output, echoed("MASTER.LST", "YES", "1 File", {"BIG.LST"}) + entries(count));
  EXPECT_EQ(readFile(board.file("MASTER.LST")), master);
  // The description carries the count as well, so it is checked for the same overflow as the
  // console.
  EXPECT_EQ(readFile(board.file("file_id.diz")), listDescription(count));
}

TEST(Quillor, TakesListingsOfAnyBytes) {
  std::string noise;
  // 37 is odd, so the values run through all 256 bytes before they repeat, 16 times in 4096. The
  // noise thus includes NUL, CR, LF and Ctrl-Z, and is the same in every run.
  for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 37 + 11) % 256);
  struct Case {
    const char* what;
    std::string listing;
    std::string master;
  };
  // Long lines must neither fail nor hide an entry that follows them. A Ctrl-Z ends the listing:
  // the entry after it is not listed, and the one before it, which has no version line, goes into
  // the master list without a tag.
  const Case cases[] = {
      {"no line end at all", "header\r\n" + std::string(5 * 1024 * 1024, 'W'), ""},
      {"one megabyte line, then an entry",
       "header\r\n" + std::string(1024 * 1024, '\0') + "\r\n" + kKeepFirst + "\r\n" + spaces(33) +
           versionLine("DOOM I") + "\r\n",
       dosLines({taggedLine(kKeepFirst, listing_text::kDoomOneTag)})},
      {"an entry, then a Ctrl-Z", "header\r\n" + kKeepFirst + "\r\n\x1A" + kOldFirst + "\r\n",
       dosLines({kKeepFirst})},
      {"noise", "header\r\n" + noise, ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    ScratchDirectory board;
    writeFile(board.file("NOISE.LST"), c.listing);
    writeFile(board.file("LIST.DAT"), listDat("MASTER.LST", "NO", "1", {"NOISE.LST"}));
    RunResult result = runQuillor(board);
    // Each entry takes one line in the master list, so the line ends in the expected text give the
    // expected count: 1 for the Ctrl-Z case and 0 for the noise.
    long long found = static_cast<long long>(std::count(c.master.begin(), c.master.end(), '\n'));
    EXPECT_EQ(result.output, echoed("MASTER.LST", "NO", "1 File", {"NOISE.LST"}) + entries(found))
        << c.what;
    EXPECT_EQ(result.status, 0) << c.what;
    EXPECT_EQ(readFile(board.file("MASTER.LST")), c.master) << c.what;
  }
}

}  // namespace
