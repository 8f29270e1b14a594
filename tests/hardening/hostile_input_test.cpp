// Inputs that an upload or a board's listings may bring and that no honest tool writes: a WAD
// header that claims four billion directory entries, a THINGS entry that claims four gigabytes,
// thousands of maps that share one THINGS lump, and text files of a hundred megabytes in one line.
// Both programs run end to end; their work follows the size of the file, not what its contents
// claim (a directory that the file cannot hold is refused before it is read).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/description_text.h"
#include "tests/support/run_program.h"
#include "tests/support/test_files.h"
#include "tests/support/wad_builder.h"
#include "tests/wad_list/listing_text.h"

namespace {

using listing_text::echoed;
using listing_text::listDat;
using listing_text::listDescription;

using test_support::cp437;
using test_support::Description;
using test_support::directoryNames;
using test_support::dosLines;
using test_support::exists;
using test_support::littleEndian32;
using test_support::readFile;
using test_support::RunOptions;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::thingsLump;
using test_support::writeFile;

constexpr uint64_t kGibibyte = 1024ull * 1024 * 1024;
constexpr uint64_t kMebibyte = 1024ull * 1024;
constexpr uint32_t kClaimedEntries = 0xFFFFFFFF;
constexpr size_t kHundredMegabytes = 100 * 1000 * 1000;

// A hang guard only: every run here ends in seconds.
constexpr int kGenerousTimeoutSeconds = 120;

// briska on the WAD named, in `directory`, with the hang guard.
RunResult runBriska(const std::string& wad, const std::string& directory) {
  RunOptions options;
  options.timeoutSeconds = kGenerousTimeoutSeconds;
  return test_support::runProgram(test_support::briskaProgram(), {wad}, directory, options);
}

const std::string kBanner = cp437("■ BRISKA v1.1b.  WAD description generator\r\n");
const std::string kSeparator = test_support::separatorText();

// The console of a successful briska run.
std::string briskaConsole(const std::string& generated, const std::string& carried = "") {
  return kBanner + "\r\n" + generated + "\r\n" + carried;
}

// The description of a WAD whose directory names no map, music or sound.
std::string nothingFoundDescription(const std::string& shownName) {
  return Description(shownName).version("DOOM I", "DOOM ][").text();
}

// `count` bytes cycling through the printable ASCII characters: no line end, no Ctrl-Z and
// nothing that the programs would take for a line of their own.
std::string printableRun(size_t count) {
  std::string text(count, ' ');
  for (size_t i = 0; i < count; ++i) text[i] = static_cast<char>(' ' + i % 95);
  return text;
}

// Compares `actual` with `prefix` followed by `body` without printing megabytes on a mismatch:
// only the sizes and the first differing offset are shown.
::testing::AssertionResult consistsOf(const std::string& actual, const std::string& prefix,
                                      const std::string& body) {
  size_t expectedSize = prefix.size() + body.size();
  size_t common = actual.size() < expectedSize ? actual.size() : expectedSize;
  for (size_t i = 0; i < common; ++i) {
    char expected = i < prefix.size() ? prefix[i] : body[i - prefix.size()];
    if (actual[i] != expected) {
      return ::testing::AssertionFailure()
             << "first difference at byte " << i << " of " << actual.size() << " (expected "
             << expectedSize << " bytes): got 0x" << std::hex
             << (static_cast<unsigned>(actual[i]) & 0xFF) << ", expected 0x"
             << (static_cast<unsigned>(expected) & 0xFF);
    }
  }
  if (actual.size() != expectedSize) {
    return ::testing::AssertionFailure() << actual.size() << " bytes, expected " << expectedSize
                                         << " (the first " << common << " agree)";
  }
  return ::testing::AssertionSuccess();
}

// A file of `size` bytes that starts with `head` and holds zero bytes after it, made with
// ftruncate so that the zeros take no room on the disk.
void writeSparseFile(const std::string& path, const std::string& head, uint64_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0) << path;
  ASSERT_EQ(close(fd), 0);
}

// A WAD header: the signature, the entry count and the directory offset.
std::string wadHeader(uint32_t entryCount, uint32_t directoryOffset) {
  return "PWAD" + littleEndian32(entryCount) + littleEndian32(directoryOffset);
}

// A directory entry: data offset, data size and the name padded to 8 bytes with zeros.
std::string directoryEntry(uint32_t offset, uint32_t size, std::string name) {
  name.resize(8, '\0');
  return littleEndian32(offset) + littleEndian32(size) + name;
}

struct HugeClaimCase {
  const char* what;
  const char* name;  // the WAD's file name, which the description shows
  uint64_t fileSize;
};

// The header claims 4,294,967,295 directory entries from offset 0, a directory of 64 GiB that
// no file here holds: the WAD is refused at once, before any entry is read, and nothing is
// written.
TEST(HostileInput, ADirectoryClaimingFourBillionEntriesIsRefusedAtOnce) {
  for (const HugeClaimCase& c :
       {HugeClaimCase{"a 1 MiB file", "SMALL.WAD", kMebibyte},
        HugeClaimCase{"a 4 GiB sparse file", "SPARSE.WAD", 4 * kGibibyte}}) {
    ScratchDirectory board;
    writeSparseFile(board.file(c.name), wadHeader(kClaimedEntries, 0), c.fileSize);
    writeFile(board.file("FILE_ID.DIZ"), "The author's text.\r\n");
    RunResult run = runBriska(c.name, board.path);
    EXPECT_FALSE(run.timedOut) << c.what;
    EXPECT_EQ(run.status, 0) << c.what;
    EXPECT_EQ(run.errors, "") << c.what;
    EXPECT_EQ(run.output, kBanner + cp437("■ Invalid WAD directory!\r\n")) << c.what;
    EXPECT_EQ(readFile(board.file("FILE_ID.DIZ")), "The author's text.\r\n") << c.what;
    EXPECT_EQ(directoryNames(board.path), (std::vector<std::string>{"FILE_ID.DIZ", c.name}))
        << c.what;
    if (run.bytesRead >= 0) {
      // What the loader and the libraries read (Wine's take a megabyte or more), not the WAD.
      EXPECT_LT(static_cast<uint64_t>(run.bytesRead), 16 * kMebibyte) << c.what;
    }
  }
}

// A THINGS entry whose size claims 4 GB: only the records that the file holds are counted.
TEST(HostileInput, AThingsEntryClaimingFourGigabytesCountsTheRecordsInTheFile) {
  // Header, a directory of MAP01 and THINGS, then the THINGS data up to the end of the file.
  const uint32_t thingsOffset = 12 + 2 * 16;
  const std::string things = thingsLump({1, 2, 3, 4, 11, 11, 11, 11, 11});
  struct Case {
    const char* what;
    uint32_t offset;
    std::string generated;
  } cases[] = {
      {"starting inside the file", thingsOffset,
       Description("T.WAD")
           .deathmatch("Yes, 5 starts")
           .cooperative("Yes")
           .levels({"MAP01 "})
           .players("1234")
           .text()},
      {"starting past the end of the file", 0xFFFFFFF0,
       Description("T.WAD").levels({"MAP01 "}).text()},
  };
  for (const Case& c : cases) {
    ScratchDirectory board;
    writeFile(board.file("T.WAD"), wadHeader(2, 12) + directoryEntry(0, 0, "MAP01") +
                                       directoryEntry(c.offset, 0xFFFFFFFF, "THINGS") + things);
    RunResult result = runBriska("T.WAD", board.path);
    EXPECT_FALSE(result.timedOut) << c.what;
    EXPECT_EQ(result.status, 0) << c.what;
    EXPECT_EQ(readFile(board.file("FILE_ID.DIZ")), c.generated) << c.what;
    EXPECT_EQ(result.output, briskaConsole(c.generated)) << c.what;
  }
}

// Twenty thousand maps whose THINGS entries all name one lump of two megabytes: every map's
// things tell the game, but the maps before the last one are read only until about twice the
// file has been read, so that the work follows the file's size, not the number of entries that
// share its bytes (each map read whole would read 40 GB).
TEST(HostileInput, MapsThatShareTheirThingsAreReadWithinTheFilesSize) {
  constexpr uint32_t kMaps = 20000;
  const std::vector<uint16_t> heretics(200000, 66);  // gargoyles, which only Heretic defines so
  const std::string things = thingsLump(heretics);
  const uint32_t directoryOffset = 12 + static_cast<uint32_t>(things.size());
  std::string wad = wadHeader(kMaps * 2, directoryOffset) + things;
  for (uint32_t map = 0; map < kMaps; ++map) {
    wad += directoryEntry(0, 0, "E1M1");
    wad += directoryEntry(12, static_cast<uint32_t>(things.size()), "THINGS");
  }
  ScratchDirectory board;
  writeFile(board.file("SHARED.WAD"), wad);
  RunResult run = runBriska("SHARED.WAD", board.path);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFile(board.file("FILE_ID.DIZ")),
            Description("SHARED.WAD").version("HERETIC").episodes({"E1M1 "}).text());
  if (run.bytesRead >= 0) {
    // The directory, the census map, twice the file for the maps before it, and what the
    // loader and the libraries read (Wine's take a megabyte or more).
    EXPECT_LT(static_cast<uint64_t>(run.bytesRead), 4 * wad.size() + 16 * kMebibyte);
  }
}

// An earlier FILE_ID.DIZ of 100 MB without a line break is the author's text: it is carried
// over whole below the separator, in the file and on the console.
TEST(HostileInput, AHundredMegabyteEarlierDescriptionInOneLineIsCarriedOverWhole) {
  ScratchDirectory board;
  writeFile(board.file("E.WAD"), test_support::buildWad({}));
  {
    const std::string earlier = printableRun(kHundredMegabytes);
    writeFile(board.file("FILE_ID.DIZ"), earlier);
  }
  RunResult result = runBriska("E.WAD", board.path);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "");
  const std::string earlier = printableRun(kHundredMegabytes);
  const std::string generated = nothingFoundDescription("E.WAD");
  EXPECT_TRUE(consistsOf(readFile(board.file("FILE_ID.DIZ")), generated + kSeparator, earlier));
  EXPECT_TRUE(consistsOf(result.output, briskaConsole(generated, kSeparator), earlier));
  EXPECT_FALSE(exists(board.file("BRISKA.TMP")));
  EXPECT_EQ(directoryNames(board.path), (std::vector<std::string>{"E.WAD", "FILE_ID.DIZ"}));
}

// A listing of 100 MB without a line end: the run ends normally and lists what the listing's
// lines hold. A line is examined in its first 79 characters; an entry that the end of the data
// cuts off before its version line keeps its first line untagged.
TEST(HostileInput, AHundredMegabyteListingWithoutALineEndIsScannedToItsEnd) {
  const std::string entryStart =
      listing_text::listedFirstLine("KEEP.ZIP", listing_text::fileNameLine("KEEP.WAD"));
  struct Case {
    const char* what;
    std::string head;  // before the 100 MB run of printable characters
    std::string master;
  };
  const Case cases[] = {
      {"no line end at all", "", ""},
      {"a header line, then one line to the end", "Files in this area\r\n", ""},
      {"a header line, then an entry's first line to the end",
       "Files in this area\r\n" + entryStart,
       dosLines({entryStart + printableRun(listing_text::kMasterLineLength - entryStart.size())})},
  };
  for (const Case& c : cases) {
    ScratchDirectory board;
    writeFile(board.file("HUGE.LST"), c.head + printableRun(kHundredMegabytes));
    writeFile(board.file("LIST.DAT"), listDat("MASTER.LST", "YES", "1", {"HUGE.LST"}));
    RunOptions options;
    options.timeoutSeconds = kGenerousTimeoutSeconds;
    RunResult result =
        test_support::runProgram(test_support::quillorProgram(), {}, board.path, options);
    long long found = c.master.empty() ? 0 : 1;
    EXPECT_FALSE(result.timedOut) << c.what;
    EXPECT_EQ(result.status, 0) << c.what;
    EXPECT_EQ(result.errors, "") << c.what;
    EXPECT_EQ(result.output, echoed("MASTER.LST", "YES", "1 File", {"HUGE.LST"}) +
                                 "Entries = " + std::to_string(found) + "\r\n")
        << c.what;
    EXPECT_EQ(readFile(board.file("MASTER.LST")), c.master) << c.what;
    EXPECT_EQ(readFile(board.file("file_id.diz")), listDescription(found)) << c.what;
    EXPECT_EQ(directoryNames(board.path),
              (std::vector<std::string>{"HUGE.LST", "LIST.DAT", "MASTER.LST", "file_id.diz"}))
        << c.what;
  }
}

}  // namespace
