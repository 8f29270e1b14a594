// The wording of the generated description for a few sets of WAD facts: every line, its line
// break, and the empty lines that frame the block on the console only.
#include "wad_description/description_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/description_text.h"
#include "tests/support/test_files.h"

using namespace briska;

namespace {

using test_support::Description;

// The outcome is that of writeDescription alone; describe checks the finishing of the file itself.
struct Written {
  Outcome outcome;
  std::string console;
  std::string file;
};

// Writes the description of `facts` to a captured console and to a file in a scratch directory.
Written describe(const WadFacts& facts) {
  // The sink outlives the call, so its stream and file are both replaced each time.
  static DescriptionSink sink;
  test_support::ScratchDirectory scratch;
  std::string path = scratch.file("BRISKA.TMP");
  char* captured = nullptr;
  size_t capturedSize = 0;
  sink.console.stream = open_memstream(&captured, &capturedSize);
  // O_EXCL makes the open fail if the file already exists, so the bytes read back can only come
  // from this call.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  EXPECT_GE(fd, 0);
  file_io::adoptDescriptor(sink.file.text, fd);
  Written written;
  written.outcome = writeDescription(facts, sink);
  // The file has to be finished before it is read back below, or text still buffered would be
  // missing from the comparison.
  EXPECT_EQ(finishTemporary(sink.file), Outcome::done);
  // Closing the memory stream brings the captured pointer and size up to date, so it comes before
  // the assign.
  std::fclose(sink.console.stream);
  sink.console.stream = nullptr;
  written.console.assign(captured, capturedSize);
  std::free(captured);
  written.file = test_support::readFile(path);
  return written;
}

WadFacts factsNamed(const char* name) {
  WadFacts facts;
  // snprintf cuts a name that does not fit and still ends it with a NUL. The other facts keep
  // their defaults, and each case sets just what it needs.
  std::snprintf(facts.wadDisplayName, sizeof facts.wadDisplayName, "%s", name);
  return facts;
}

TEST(DescriptionWriter, WritesEachLineAsTheFactsCallForIt) {
  WadFacts empty = factsNamed("E.WAD");

  // Level maps are indexed from zero, so index 0 is MAP01. With all four players seen, the players
  // line reads "1234".
  WadFacts keep = factsNamed("KEEP.WAD");
  keep.levelMaps[0] = true;
  keep.musicCount = 2;
  keep.deathmatchStartCount = 6;
  keep.playerStartCount = 4;
  for (bool& seen : keep.playerStartSeen) seen = true;

  // Episode maps lie nine to an episode, at (episode - 1) * 9 + map - 1: indexes 0 to 8 are E1M1
  // to E1M9, and 26 = 2 * 9 + 8 is E3M9. The first line of maps takes three names and the next
  // six, so the tenth map starts a third line.
  WadFacts episode = factsNamed("AVERYVERYLONG");
  for (int map = 0; map < 9; ++map) episode.episodeMaps[map] = true;
  episode.episodeMaps[26] = true;  // E3M9
  // Three deathmatch starts are too few to be announced; the next set of facts has four and gets
  // "Yes, 4 starts".
  episode.deathmatchStartCount = 3;
  // Cooperative play follows the number of starts, not the number of different players, so this
  // gives "Yes" although the players line shows only "1".
  episode.playerStartCount = 4;  // four starts, all of player 1
  episode.playerStartSeen[0] = true;
  episode.soundCount = 1;

  // Maps of both kinds call for both version lines, as no maps at all do; episode maps alone give
  // only "DOOM I".
  WadFacts both = factsNamed("BOTH.WAD");
  both.episodeMaps[0] = true;
  both.levelMaps[0] = true;
  // Kept in eight bits, 300 would come out as 44 and the 256 sounds as 0.
  both.musicCount = 300;
  both.soundCount = 256;
  both.deathmatchStartCount = 4;
  // Players 2 and 4 are seen while the start count is left unset: the players line gives "24", but
  // cooperative play is not announced.
  both.playerStartSeen[1] = true;
  both.playerStartSeen[3] = true;

  // Level map names are wider, so the lines take two and then five of them; the eighth and ninth
  // go to a third line.
  WadFacts levels = factsNamed("EIGHT.WAD");
  for (int map = 0; map < 8; ++map) levels.levelMaps[map] = true;
  levels.levelMaps[31] = true;  // MAP32

  // For this game the counts come from Heretic's own music and sound fields, and episodes above
  // the third are listed too: index 28 = 3 * 9 + 1 is E4M2.
  WadFacts heretic = factsNamed("HTIC.WAD");
  heretic.game = Game::heretic;
  heretic.episodeMaps[0] = true;          // E1M1
  heretic.episodeMaps[3 * 9 + 1] = true;  // E4M2
  heretic.episodeMaps[5 * 9 + 2] = true;  // E6M3
  heretic.hereticMusicCount = 2;
  heretic.hereticSoundCount = 3;
  heretic.deathmatchStartCount = 8;
  heretic.playerStartCount = 1;
  heretic.playerStartSeen[0] = true;

  // The version follows the game even without maps, where the empty Doom facts above give both
  // Doom lines.
  WadFacts hereticWithoutMaps = factsNamed("HSND.WAD");
  hereticWithoutMaps.game = Game::heretic;
  hereticWithoutMaps.hereticSoundCount = 1;

  // The last index of each array must still be printed: 80 = 8 * 9 + 8 is E9M9, and 98 is MAP99.
  WadFacts lastMarkers = factsNamed("LAST.WAD");
  lastMarkers.episodeMaps[kEpisodeMapCount - 1] = true;  // E9M9
  lastMarkers.levelMaps[kLevelMapCount - 1] = true;      // MAP99

  struct Case {
    const char* what;
    // A reference, so the facts above have to stay alive while the table is in use.
    const WadFacts& facts;
    std::string file;  // code page 437
  } cases[] = {
      {"no maps: both games, no map lines", empty,
       Description("E.WAD").version("DOOM I", "DOOM ][").text()},
      {"one level map, every start", keep,
       Description("KEEP.WAD")
           .deathmatch("Yes, 6 starts")
           .cooperative("Yes")
           .music("Yes, 2 new")
           .levels({"MAP01 "})
           .players("1234")
           .text()},
      {"ten episode maps, three deathmatch starts, four starts of player 1", episode,
       Description("AVERYVERYLONG")
           .version("DOOM I")
           .cooperative("Yes")
           .sounds("Yes, 1 new")
           .episodes({"E1M1 E1M2 E1M3 ", "E1M4 E1M5 E1M6 E1M7 E1M8 E1M9 ", "E3M9 "})
           .players("1")
           .text()},
      {"both kinds of map, counts past 255", both,
       Description("BOTH.WAD")
           .version("DOOM I", "DOOM ][")
           .deathmatch("Yes, 4 starts")
           .music("Yes, 300 new")
           .sounds("Yes, 256 new")
           .episodes({"E1M1 "})
           .levels({"MAP01 "})
           .players("24")
           .text()},
      {"nine level maps: a third replaces line", levels,
       Description("EIGHT.WAD")
           .levels({"MAP01 MAP02 ", "MAP03 MAP04 MAP05 MAP06 MAP07 ", "MAP08 MAP32 "})
           .text()},
      {"Heretic: one version line, Heretic's music and sounds", heretic,
       Description("HTIC.WAD")
           .version("HERETIC")
           .deathmatch("Yes, 8 starts")
           .music("Yes, 2 new")
           .sounds("Yes, 3 new")
           .episodes({"E1M1 E4M2 E6M3 "})
           .players("1")
           .text()},
      {"Heretic without maps", hereticWithoutMaps,
       Description("HSND.WAD").version("HERETIC").sounds("Yes, 1 new").text()},
      {"the last markers of both kinds", lastMarkers,
       Description("LAST.WAD")
           .version("DOOM I", "DOOM ][")
           .episodes({"E9M9 "})
           .levels({"MAP99 "})
           .text()},
  };
  for (const Case& c : cases) {
    Written written = describe(c.facts);
    EXPECT_EQ(written.outcome, Outcome::done) << c.what;
    EXPECT_EQ(written.file, c.file) << c.what;
    // The console shows the same lines between two empty ones.
    EXPECT_EQ(written.console, "\r\n" + c.file + "\r\n") << c.what;
  }
}

}  // namespace
