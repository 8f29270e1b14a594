// The two programs together: briska describes generated WADs, the descriptions are placed in a
// board listing as the board software shows them, and quillor finds and tags them there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/test_files.h"
#include "tests/support/wad_builder.h"
#include "tests/wad_list/listing_text.h"

namespace {

using listing_text::boardEntry;
using listing_text::boardListing;
using listing_text::fileNameLine;
using listing_text::listedFirstLine;
using listing_text::taggedLine;
using test_support::buildWad;
using test_support::dosTextLines;
using test_support::Lump;
using test_support::markers;
using test_support::readFile;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::thingsLump;
using test_support::writeFile;

struct Upload {
  std::string archiveName;
  std::string wadName;
  std::vector<std::string> mapMarkers;
  std::string tag;
  std::vector<std::string> otherLumps = {};
  std::vector<uint16_t> otherThings = {};
  bool hexenFormat = false;
};

// Runs briska on a WAD with `mapMarkers`, then `otherLumps` and a THINGS lump of four player
// starts, four deathmatch starts and `otherThings` (in Hexen's records, with a BEHAVIOR lump,
// for `hexenFormat`), and returns the lines of the FILE_ID.DIZ it wrote.
std::vector<std::string> describe(const Upload& upload) {
  ScratchDirectory work;
  std::vector<Lump> lumps = markers(upload.mapMarkers);
  for (const std::string& name : upload.otherLumps) lumps.push_back({name, "data"});
  std::vector<uint16_t> things = {1, 2, 3, 4, 11, 11, 11, 11};
  things.insert(things.end(), upload.otherThings.begin(), upload.otherThings.end());
  if (upload.hexenFormat) {
    lumps.push_back({"THINGS", test_support::hexenThingsLump(things)});
    lumps.push_back({"BEHAVIOR", "ACS"});
  } else {
    lumps.push_back({"THINGS", thingsLump(things)});
  }
  writeFile(work.file(upload.wadName), buildWad(lumps));
  RunResult result =
      test_support::runProgram(test_support::briskaProgram(), {upload.wadName}, work.path);
  EXPECT_EQ(result.status, 0) << upload.wadName;
  std::vector<std::string> lines = dosTextLines(readFile(work.file("FILE_ID.DIZ")));
  EXPECT_GE(lines.size(), 3u) << upload.wadName;
  EXPECT_EQ(lines.back(), listing_text::generatedLine(test_support::DescriptionLine::trailer, ""))
      << upload.wadName;
  return lines;
}

TEST(BriskaAndQuillor, TheListBuilderFindsAndTagsEveryGeneratedDescription) {
  const std::vector<Upload> uploads = {
      {"DOOMONE.ZIP", "DOOMONE.WAD", {"E1M1"}, listing_text::kDoomOneTag},
      {"DOOMTWO.ZIP", "DOOMTWO.WAD", {"MAP01"}, listing_text::kDoomTwoTag},
      // A WAD for both games, and one without map markers, show "DOOM I" first.
      {"BOTHGAME.ZIP", "BOTHGAME.WAD", {"E1M1", "MAP01"}, listing_text::kDoomOneTag},
      {"NOMAPS.ZIP", "NOMAPS.WAD", {}, listing_text::kDoomOneTag},
      // Heretic's episodes, its title lump and two of its own sounds.
      {"HTICMAPS.ZIP",
       "HTICMAPS.WAD",
       {"E1M1", "E4M2", "E6M3"},
       listing_text::kHereticTag,
       {"M_HTIC", "GLDHIT", "AMB11"}},
      // Hexen's Ettins in its own map format; Strife's acolytes beside its Reavers.
      {"HEXMAPS.ZIP", "HEXMAPS.WAD", {"MAP01"}, listing_text::kHexenTag, {}, {10030}, true},
      {"STRMAPS.ZIP", "STRMAPS.WAD", {"MAP01"}, listing_text::kStrifeTag, {}, {142, 3001}},
  };
  std::vector<std::string> entries;
  std::vector<std::string> master;
  for (const Upload& upload : uploads) {
    std::vector<std::string> description = describe(upload);
    ASSERT_FALSE(description.empty());
    EXPECT_EQ(description[0], fileNameLine(upload.wadName));
    entries.push_back(boardEntry(upload.archiveName, description));
    // Files of other kinds between the uploads are passed over.
    entries.push_back(boardEntry("TOOLS.ZIP", {"A map editor", "for DOS"}));
    master.push_back(
        taggedLine(listedFirstLine(upload.archiveName, fileNameLine(upload.wadName)), upload.tag));
  }
  ScratchDirectory board;
  writeFile(board.file("DOOM.LST"), boardListing(entries));
  writeFile(board.file("LIST.DAT"), test_support::dosLines({"WADS.LST", "NO", "1", "DOOM.LST"}));
  RunResult result = test_support::runProgram(test_support::quillorProgram(), {}, board.path);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output,
            test_support::dosLines({".Dat file located.  Reading...", "Destination = WADS.LST",
                                    "AutoDiz = NO", "1 File", "DOOM.LST", std::string(31, '*'), "",
                                    "Entries = 7"}));
  std::vector<std::string> written = dosTextLines(readFile(board.file("WADS.LST")));
  ASSERT_EQ(written.size(), master.size());
  for (size_t i = 0; i < master.size(); ++i) {
    EXPECT_EQ(written[i], master[i]) << uploads[i].wadName;
  }
}

}  // namespace
