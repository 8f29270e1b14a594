#include "wad_list/listing_scanner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/wad_list/listing_text.h"
#include "wad_list/list_settings.h"

namespace {

using namespace quillor;
using listing_text::boardEntry;
using listing_text::boardListing;
using listing_text::fileNameLine;
using listing_text::generatedLine;
using listing_text::listedFirstLine;
using listing_text::spaces;
using listing_text::taggedLine;
using listing_text::versionLine;
using test_support::DescriptionLine;

constexpr CodeLocation kHere = {0x00AB, 0x0CDE};

void assignText(ListingLine& line, const std::string& text) {
  assign(line, text.data(), text.size());
}

std::string valueOf(const ListingLine& line) { return std::string(line.cells, line.length); }

TEST(ListingScanner, ACellTestSeesOnlyTheCharactersWithinTheLength) {
  ListingLine line;
  // Sixty 'C' cells lie under the two characters assigned next, so a cell test that forgot the
  // length would find a 'C' in columns 3 and 60.
  assignText(line, std::string(60, 'C'));
  assignText(line, "WA");
  struct Case {
    size_t column;
    char character;
    bool holds;
  };
  // Columns count from 1. Column 0 lies before the first cell and must simply not hold;
  // subtracting one from it unchecked would wrap round to a huge index.
  const Case cases[] = {
      {1, 'W', true},  {2, 'A', true},   {2, 'W', false},   {3, 'C', false},
      {3, ' ', false}, {60, 'C', false}, {79, '\0', false}, {0, 'W', false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cellHolds(line, c.column, c.character), c.holds)
        << "column " << c.column << " '" << c.character << "'";
  }
}

TEST(ListingScanner, JudgesFirstLinesByColumnsOneAndThirtySixToThirtyEight) {
  const std::string wadLine = listedFirstLine("KEEP.ZIP", fileNameLine("KEEP.WAD"));
  const std::string continuation = spaces(33) + fileNameLine("SECOND.WAD");
  struct Case {
    const char* what;
    bool before;
    std::string line;
    bool after;
  };
  // In these cases the flag from the line before counts only where column 1 is blank: the same
  // continuation gives true after true and false after false, while a line with a file name is
  // judged by its own columns.
  const Case cases[] = {
      {"a generated entry", false, wadLine, true},
      {"another file", true, listedFirstLine("OTHER.ZIP", "A fine utility"), false},
      {"a continuation after an accepted entry", true, continuation, true},
      {"a continuation after a rejected entry", false, continuation, false},
      {"an empty line", true, "", false},
      {"a line that ends before column 38", true, wadLine.substr(0, 37), false},
      {"lower-case wad", false, listedFirstLine("KEEP.ZIP", "\xFE wad Filename"), false},
  };
  for (const Case& c : cases) {
    ListingScan scan;
    assignText(scan.firstLine, wadLine);  // leaves "WAD" in the cells behind shorter lines
    assignText(scan.firstLine, c.line);
    scan.isWadEntry = c.before;
    judgeLine(scan.isWadEntry, scan.firstLine.cells, scan.firstLine.length);
    EXPECT_EQ(scan.isWadEntry, c.after) << c.what;
  }
}

TEST(ListingScanner, ATagPadsTheLineAndFillsColumnsSixtySevenToSeventySix) {
  struct Case {
    size_t length;         // of a line of 'x'
    std::string expected;  // the tagged value
  };
  // Tagging adds 25 to the length, up to 79: 54 becomes 79, 61 stops at 79 instead of 86, and 50
  // becomes 75, one space after the tag's bracket. From 42 the line just reaches column 67, the
  // first of the tag, and from 30 it ends at 55 with only spaces added. A line of 79 keeps its old
  // characters in columns 77 to 79.
  const Case cases[] = {
      {54, std::string(54, 'x') + "            [DOOM 2]     "},
      {61, std::string(61, 'x') + "     [DOOM 2]     "},
      {79, std::string(66, 'x') + "[DOOM 2]  xxx"},
      {50, std::string(50, 'x') + "                [DOOM 2] "},
      {42, std::string(42, 'x') + "                        ["},
      {30, std::string(30, 'x') + "                         "},
  };
  for (const Case& c : cases) {
    ListingLine line;
    assignText(line, std::string(c.length, 'x'));
    applyGameTag(line, kDoomTwoTag);
    EXPECT_EQ(valueOf(line), c.expected) << c.length;
    // The tag's cells are written even where they lie beyond the length.
    EXPECT_EQ(std::string(line.cells + 66, 10), "[DOOM 2]  ") << c.length;
  }
}

TEST(ListingScanner, WhenTwoTagTestsHoldTheLaterTagWinsAndTheLineIsPaddedTwice) {
  ListingScan scan;
  assignText(scan.firstLine, std::string(20, 'f'));
  // The value starts in column 54, so "DOOM ][" has ']' in column 59 and '[' in column 60. The cut
  // to 59 characters drops the '[', and the 'C' takes its place, where the last letter of HERETIC
  // would be.
  std::string next = spaces(33) + versionLine("DOOM ][");
  next.resize(59, ' ');
  next += 'C';  // also a 'C' in column 60
  assignText(scan.secondLine, next);
  tagFirstLine(scan);
  // Two rounds of 25 make the 20 characters 70 long, so the value ends four cells into the tag.
  // "[DOO" instead of "[HER" shows that the DOOM tag is the one written last.
  EXPECT_EQ(valueOf(scan.firstLine), std::string(20, 'f') + spaces(46) + "[DOO");
}

// Scans `listings` in turn into memory and gives the master list.
std::string scanned(const std::vector<std::string>& listings, ListingScan& scan) {
  // Static because a megabyte is much for the stack. The calls share it, but each one attaches it
  // anew and returns a copy, so an earlier result is not touched.
  static char area[1 << 20];
  auto writer = std::make_unique<TextWriter>();
  attachMemory(*writer, area, sizeof area);
  auto reader = std::make_unique<TextReader>();
  for (const std::string& listing : listings) {
    attachSource(*reader,
                 file_io::memorySource(reinterpret_cast<const unsigned char*>(listing.data()),
                                       listing.size()));
    EXPECT_FALSE(failed(scanOpenListing(*reader, *writer, scan)));
  }
  EXPECT_FALSE(failed(flush(*writer, kHere)));
  return std::string(area, writer->file.output.memoryLength);
}

std::string scanned(const std::vector<std::string>& listings) {
  ListingScan scan;
  return scanned(listings, scan);
}

std::string lines(const std::vector<std::string>& masterLines) {
  return test_support::dosLines(masterLines);
}

const std::string kKeepFirst = listedFirstLine("KEEP.ZIP", fileNameLine("KEEP.WAD"));

TEST(ListingScanner, TagsEachGeneratedEntryByItsVersionLine) {
  struct Case {
    std::string version;
    std::string master;
  };
  // The first line padded to column 66, the tag in columns 67 to 76, spaces to column 79.
  const std::string tagged =
      "KEEP.ZIP                         " + fileNameLine("KEEP.WAD") + "     ";
  const Case cases[] = {
      {versionLine("DOOM ]["), tagged + "[DOOM 2]     "},
      {versionLine("DOOM I"), tagged + "[DOOM 1]     "},
      {versionLine("HERETIC"), tagged + "[HERETIC]    "},
      {versionLine("HEXEN"), tagged + "[HEXEN]      "},
      {versionLine("STRIFE"), tagged + "[STRIFE]     "},
      {versionLine("Strife"), kKeepFirst},
      {versionLine("Hexen"), kKeepFirst},
      {"A version line of some other kind", kKeepFirst},
  };
  for (const Case& c : cases) {
    std::string listing =
        boardListing({boardEntry("KEEP.ZIP", {fileNameLine("KEEP.WAD"), c.version})});
    EXPECT_EQ(scanned({listing}), lines({c.master})) << c.version;
  }
}

TEST(ListingScanner, ADescriptionForBothGamesIsTaggedByItsFirstVersionLine) {
  std::string listing =
      boardListing({boardEntry("BOTH.ZIP", {fileNameLine("BOTH.WAD"), versionLine("DOOM I"),
                                            generatedLine(DescriptionLine::versionBelow, "DOOM ]["),
                                            "\xFE New Music : No"})});
  EXPECT_EQ(scanned({listing}),
            lines({taggedLine(listedFirstLine("BOTH.ZIP", fileNameLine("BOTH.WAD")),
                              listing_text::kDoomOneTag)}));
}

TEST(ListingScanner, AHereticLineDoesNotTagTheEntriesAfterIt) {
  // The second line of PLAIN.ZIP ends at column 38. A tag test that ignored the length could still
  // find the 'C' of HERETIC in column 60 and tag the entry.
  std::string listing = boardListing({
      boardEntry("HER.ZIP", {fileNameLine("HER.WAD"), versionLine("HERETIC")}),
      boardEntry("PLAIN.ZIP", {fileNameLine("PLAIN.WAD"), "short"}),
      boardEntry("TWO.ZIP", {fileNameLine("TWO.WAD"), versionLine("DOOM ][")}),
  });
  EXPECT_EQ(scanned({listing}),
            lines({taggedLine(listedFirstLine("HER.ZIP", fileNameLine("HER.WAD")),
                              listing_text::kHereticTag),
                   listedFirstLine("PLAIN.ZIP", fileNameLine("PLAIN.WAD")),
                   taggedLine(listedFirstLine("TWO.ZIP", fileNameLine("TWO.WAD")),
                              listing_text::kDoomTwoTag)}));
}

TEST(ListingScanner, AcceptsAContinuationOnlyRightAfterAnAcceptedEntry) {
  const std::string continuation = spaces(33) + fileNameLine("MORE.WAD");
  // The first continuation takes the line under it as its second line, which names no game, so it
  // is written as it stands. The later copy follows OTHER.ZIP, which is rejected, and is rejected
  // with it.
  std::string listing = boardListing({
      boardEntry("KEEP.ZIP", {fileNameLine("KEEP.WAD"), versionLine("DOOM ][")}),
      continuation + "\r\n" + spaces(33) + "its next line\r\n",
      boardEntry("OTHER.ZIP", {"An archive of sounds"}),
      continuation + "\r\n",
  });
  EXPECT_EQ(scanned({listing}),
            lines({taggedLine(kKeepFirst, listing_text::kDoomTwoTag), continuation}));
}

TEST(ListingScanner, ALineReadForTheTagsThatBeginsAnEntryIsExaminedAsAFirstLine) {
  // "A WAD-free" happens to have "WAD" in columns 36 to 38, so this line is accepted although no
  // second line belongs to it.
  const std::string oneLine = listedFirstLine("MUSIC.ZIP", "A WAD-free music pack");
  const std::string continuation = spaces(33) + fileNameLine("MORE.WAD");
  struct Case {
    const char* what;
    std::vector<std::string> entries;
    std::vector<std::string> master;
  };
  // A line read for the tags that has a file name in column 1 is judged next. Skipping it would
  // lose KEEP.ZIP in the first case and the middle line in the second. In the third it would leave
  // the one-line entry as the last one judged, and the continuation would be accepted.
  const Case cases[] = {
      {"a described entry right after a one-line entry",
       {oneLine + "\r\n",
        boardEntry("KEEP.ZIP", {fileNameLine("KEEP.WAD"), versionLine("DOOM ][")})},
       {oneLine, taggedLine(kKeepFirst, listing_text::kDoomTwoTag)}},
      {"two one-line entries in a row",
       {oneLine + "\r\n", oneLine + "\r\n", oneLine + "\r\n"},
       {oneLine, oneLine, oneLine}},
      {"another file after a one-line entry, then a continuation",
       {oneLine + "\r\n", boardEntry("UTIL.ZIP", {"A disk utility"}), continuation + "\r\n"},
       {oneLine}},
      {"a continuation read for the tags is not examined again",
       {boardEntry("KEEP.ZIP", {fileNameLine("KEEP.WAD"), versionLine("DOOM I")}),
        continuation + "\r\n"},
       {taggedLine(kKeepFirst, listing_text::kDoomOneTag), continuation}},
  };
  for (const Case& c : cases) {
    ListingScan scan;
    EXPECT_EQ(scanned({boardListing(c.entries)}, scan), lines(c.master)) << c.what;
    EXPECT_EQ(scan.entryCount, static_cast<int64_t>(c.master.size())) << c.what;
  }
}

TEST(ListingScanner, RejectsAShortLineRightAfterAnAcceptedEntry) {
  std::string listing = boardListing({
      boardEntry("KEEP.ZIP", {fileNameLine("KEEP.WAD"), versionLine("DOOM I")}),
      "SHORT.ZIP\r\n",
      " \r\n",
  });
  EXPECT_EQ(scanned({listing}), lines({taggedLine(kKeepFirst, listing_text::kDoomOneTag)}));
}

TEST(ListingScanner, AShortLineNeverMatchesTheCellsOfAnEarlierLine) {
  // The rejected continuation leaves "WAD" in cells 36 to 38 behind the short line after it.
  std::string listing = boardListing({
      boardEntry("OTHER.ZIP", {"An archive of sounds"}),
      spaces(33) + fileNameLine("MORE.WAD") + "\r\n",
      "SHORT.ZIP\r\n",
      spaces(33) + versionLine("DOOM ][") + "\r\n",
  });
  EXPECT_EQ(scanned({listing}), "");
}

TEST(ListingScanner, NeverExaminesTheFirstLine) {
  // No heading goes in front, so the entry itself is the line that is skipped. The version line
  // after it is 26 characters long and cannot reach column 38.
  std::string listing = kKeepFirst + "\r\n" + versionLine("DOOM I") + "\r\n";
  EXPECT_EQ(scanned({listing}), "");
}

TEST(ListingScanner, AnEntryOnTheLastLineIsWrittenUntagged) {
  std::string listing = boardListing({
      boardEntry("TWO.ZIP", {fileNameLine("TWO.WAD"), versionLine("DOOM ][")}),
      kKeepFirst,  // no line end, nothing after it
  });
  EXPECT_EQ(scanned({listing}),
            lines({taggedLine(listedFirstLine("TWO.ZIP", fileNameLine("TWO.WAD")),
                              listing_text::kDoomTwoTag),
                   kKeepFirst}));
}

TEST(ListingScanner, NoEntryCarriesOverIntoTheNextListing) {
  const std::string continuation = spaces(33) + fileNameLine("MORE.WAD");
  std::string first =
      boardListing({boardEntry("KEEP.ZIP", {fileNameLine("KEEP.WAD"), versionLine("DOOM I")})});
  // The same scan goes on from the first listing, where the last line judged was accepted. If that
  // flag were kept, this continuation would be written.
  std::string second = boardListing({continuation + "\r\n"});
  EXPECT_EQ(scanned({first, second}), lines({taggedLine(kKeepFirst, listing_text::kDoomOneTag)}));
}

TEST(ListingScanner, TakesAnyBytesInADescription) {
  std::string binary;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte != '\r' && byte != '\n' && byte != 0x1A) binary += static_cast<char>(byte);
  }
  std::string first = kKeepFirst.substr(0, 40) + std::string("\0\xFF", 2);
  std::string listing = boardListing({
      first + "\r\n" + versionLine("DOOM ][") + "\r\n",
      binary + "\r\n",
      std::string(2 * 1024 * 1024, 'W') + "\n",
      boardEntry("KEEP.ZIP", {fileNameLine("KEEP.WAD"), binary}),
      "TAIL.ZIP" + spaces(25) + fileNameLine("TAIL.WAD") + "\x1A" + kKeepFirst + "\r\n",
  });
  // Ctrl-Z ends the text in the middle of a line: TAIL.ZIP is written up to it, and the entry
  // behind it is dropped.
  EXPECT_EQ(scanned({listing}),
            lines({first, kKeepFirst, "TAIL.ZIP" + spaces(25) + fileNameLine("TAIL.WAD")}));
}

TEST(ListingScanner, CountsPastTheLargestSignedThirtyTwoBitNumber) {
  ListingScan scan;
  // One below 2147483647, the largest signed 32-bit number, so the second of the two entries goes
  // past it. The scan adds to the count it is given.
  scan.entryCount = 2147483646;
  std::string listing = boardListing({
      boardEntry("ONE.ZIP", {fileNameLine("ONE.WAD"), "x"}),
      boardEntry("TWO.ZIP", {fileNameLine("TWO.WAD"), "y"}),
  });
  scanned({listing}, scan);
  EXPECT_EQ(scan.entryCount, 2147483648LL);
}

TEST(ListSettings, TakesTheListingCountFromTheFirstCharacter) {
  struct Case {
    bool present;
    char first;
    int count;
  };
  // '/' and ':' stand right before '0' and right after '9' in ASCII, so they catch a range that is
  // one too wide. A line that is not present counts as 0 whatever the character.
  for (const Case& c : {Case{true, '0', 0}, Case{true, '1', 1}, Case{true, '7', 7},
                        Case{true, '9', 9}, Case{true, ' ', 0}, Case{true, 'x', 0},
                        Case{true, '/', 0}, Case{true, ':', 0}, Case{false, '5', 0}}) {
    EXPECT_EQ(listingCountOf(c.present, c.first), c.count) << c.first;
  }
}

}  // namespace
