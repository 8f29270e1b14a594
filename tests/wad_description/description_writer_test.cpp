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

#include "tests/support/test_files.h"

using namespace briska;

namespace {

using test_support::cp437;

struct Written {
  Outcome outcome;
  std::string console;
  std::string file;
};

// Writes the description of `facts` to a captured console and to a file in a scratch directory.
Written describe(const WadFacts& facts) {
  static DescriptionSink sink;
  test_support::ScratchDirectory scratch;
  std::string path = scratch.file("BRISKA.TMP");
  char* captured = nullptr;
  size_t capturedSize = 0;
  sink.console.stream = open_memstream(&captured, &capturedSize);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  EXPECT_GE(fd, 0);
  file_io::adoptDescriptor(sink.file.text, fd);
  Written written;
  written.outcome = writeDescription(facts, sink);
  EXPECT_EQ(finishTemporary(sink.file), Outcome::done);
  std::fclose(sink.console.stream);
  sink.console.stream = nullptr;
  written.console.assign(captured, capturedSize);
  std::free(captured);
  written.file = test_support::readFile(path);
  return written;
}

WadFacts factsNamed(const char* name) {
  WadFacts facts;
  std::snprintf(facts.wadDisplayName, sizeof facts.wadDisplayName, "%s", name);
  return facts;
}

TEST(DescriptionWriter, WritesEachLineAsTheFactsCallForIt) {
  WadFacts empty = factsNamed("E.WAD");

  WadFacts keep = factsNamed("KEEP.WAD");
  keep.levelMaps[0] = true;
  keep.musicCount = 2;
  keep.deathmatchStartCount = 6;
  keep.playerStartCount = 4;
  for (bool& seen : keep.playerStartSeen) seen = true;

  WadFacts episode = factsNamed("AVERYVERYLONG");
  for (int map = 0; map < 9; ++map) episode.episodeMaps[map] = true;
  episode.episodeMaps[26] = true;  // E3M9
  episode.deathmatchStartCount = 3;
  episode.playerStartCount = 4;  // four starts, all of player 1
  episode.playerStartSeen[0] = true;
  episode.soundCount = 1;

  WadFacts both = factsNamed("BOTH.WAD");
  both.episodeMaps[0] = true;
  both.levelMaps[0] = true;
  both.musicCount = 300;
  both.soundCount = 256;
  both.deathmatchStartCount = 4;
  both.playerStartSeen[1] = true;
  both.playerStartSeen[3] = true;

  WadFacts levels = factsNamed("EIGHT.WAD");
  for (int map = 0; map < 8; ++map) levels.levelMaps[map] = true;
  levels.levelMaps[31] = true;  // MAP32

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

  WadFacts hereticWithoutMaps = factsNamed("HSND.WAD");
  hereticWithoutMaps.game = Game::heretic;
  hereticWithoutMaps.hereticSoundCount = 1;

  WadFacts lastMarkers = factsNamed("LAST.WAD");
  lastMarkers.episodeMaps[kEpisodeMapCount - 1] = true;  // E9M9
  lastMarkers.levelMaps[kLevelMapCount - 1] = true;      // MAP99

  struct Case {
    const char* what;
    const WadFacts& facts;
    std::string file;
  } cases[] = {
      {"no maps: both games, no map lines", empty,
       "■ WAD Filename    : E.WAD\r\n"
       "■ Version         : DOOM I\r\n"
       "■                   DOOM ][\r\n"
       "■ New Music       : No\r\n"
       "■ New Sounds      : No\r\n"
       "■ Described by BRISKA v1.1b\r\n"},
      {"one level map, every start", keep,
       "■ WAD Filename    : KEEP.WAD\r\n"
       "■ Version         : DOOM ][\r\n"
       "■ Deathmatch Play : Yes, 6 starts\r\n"
       "■ Cooperative     : Yes\r\n"
       "■ New Music       : Yes, 2 new\r\n"
       "■ New Sounds      : No\r\n"
       "■ Replaces        : > MAP01 \r\n"
       "■ Player: 1∙[√] 2∙[√] 3∙[√] 4∙[√]\r\n"
       "■ Described by BRISKA v1.1b\r\n"},
      {"ten episode maps, three deathmatch starts, four starts of player 1", episode,
       "■ WAD Filename    : AVERYVERYLONG\r\n"
       "■ Version         : DOOM I\r\n"
       "■ Deathmatch Play : No\r\n"
       "■ Cooperative     : Yes\r\n"
       "■ New Music       : No\r\n"
       "■ New Sounds      : Yes, 1 new\r\n"
       "■ Replaces        : E1M1 E1M2 E1M3 \r\n"
       "■ >> E1M4 E1M5 E1M6 E1M7 E1M8 E1M9 \r\n"
       "■ >> E3M9 \r\n"
       "■ Player: 1∙[√] 2∙[ ] 3∙[ ] 4∙[ ]\r\n"
       "■ Described by BRISKA v1.1b\r\n"},
      {"both kinds of map, counts past 255", both,
       "■ WAD Filename    : BOTH.WAD\r\n"
       "■ Version         : DOOM I\r\n"
       "■                   DOOM ][\r\n"
       "■ Deathmatch Play : Yes, 4 starts\r\n"
       "■ Cooperative     : No\r\n"
       "■ New Music       : Yes, 300 new\r\n"
       "■ New Sounds      : Yes, 256 new\r\n"
       "■ Replaces        : E1M1 \r\n"
       "■ Replaces        : > MAP01 \r\n"
       "■ Player: 1∙[ ] 2∙[√] 3∙[ ] 4∙[√]\r\n"
       "■ Described by BRISKA v1.1b\r\n"},
      {"nine level maps: a third replaces line", levels,
       "■ WAD Filename    : EIGHT.WAD\r\n"
       "■ Version         : DOOM ][\r\n"
       "■ Deathmatch Play : No\r\n"
       "■ Cooperative     : No\r\n"
       "■ New Music       : No\r\n"
       "■ New Sounds      : No\r\n"
       "■ Replaces        : > MAP01 MAP02 \r\n"
       "■ > MAP03 MAP04 MAP05 MAP06 MAP07 \r\n"
       "■ > MAP08 MAP32 \r\n"
       "■ Player: 1∙[ ] 2∙[ ] 3∙[ ] 4∙[ ]\r\n"
       "■ Described by BRISKA v1.1b\r\n"},
      {"Heretic: one version line, Heretic's music and sounds", heretic,
       "■ WAD Filename    : HTIC.WAD\r\n"
       "■ Version         : HERETIC\r\n"
       "■ Deathmatch Play : Yes, 8 starts\r\n"
       "■ Cooperative     : No\r\n"
       "■ New Music       : Yes, 2 new\r\n"
       "■ New Sounds      : Yes, 3 new\r\n"
       "■ Replaces        : E1M1 E4M2 E6M3 \r\n"
       "■ Player: 1∙[√] 2∙[ ] 3∙[ ] 4∙[ ]\r\n"
       "■ Described by BRISKA v1.1b\r\n"},
      {"Heretic without maps", hereticWithoutMaps,
       "■ WAD Filename    : HSND.WAD\r\n"
       "■ Version         : HERETIC\r\n"
       "■ New Music       : No\r\n"
       "■ New Sounds      : Yes, 1 new\r\n"
       "■ Described by BRISKA v1.1b\r\n"},
      {"the last markers of both kinds", lastMarkers,
       "■ WAD Filename    : LAST.WAD\r\n"
       "■ Version         : DOOM I\r\n"
       "■                   DOOM ][\r\n"
       "■ Deathmatch Play : No\r\n"
       "■ Cooperative     : No\r\n"
       "■ New Music       : No\r\n"
       "■ New Sounds      : No\r\n"
       "■ Replaces        : E9M9 \r\n"
       "■ Replaces        : > MAP99 \r\n"
       "■ Player: 1∙[ ] 2∙[ ] 3∙[ ] 4∙[ ]\r\n"
       "■ Described by BRISKA v1.1b\r\n"},
  };
  for (const Case& c : cases) {
    Written written = describe(c.facts);
    EXPECT_EQ(written.outcome, Outcome::done) << c.what;
    EXPECT_EQ(written.file, cp437(c.file)) << c.what;
    // The console shows the same lines between two empty ones.
    EXPECT_EQ(written.console, "\r\n" + cp437(c.file) + "\r\n") << c.what;
  }
}

}  // namespace
