// briska's game line on whole runs: the descriptions of a Hexen and a Strife WAD byte for byte,
// and the version that real WADs of every game get, read from the shared folder of real data
// beside the project (its README.md names each file's source, licence and game).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/description_text.h"
#include "tests/support/run_program.h"
#include "tests/support/shared_data.h"
#include "tests/support/test_files.h"
#include "tests/support/wad_builder.h"

namespace {

using test_support::cp437;
using test_support::Description;
using test_support::hexenThingsLump;
using test_support::readFile;
using test_support::RunResult;
using test_support::thingsLump;
using test_support::writeFile;

// Runs briska on `wad` as W.WAD in a scratch directory; the run and the FILE_ID.DIZ it wrote.
struct Described {
  RunResult result;
  std::string file;
};

Described describe(const std::string& wad) {
  test_support::ScratchDirectory directory;
  writeFile(directory.file("W.WAD"), wad);
  Described described;
  described.result =
      test_support::runProgram(test_support::briskaProgram(), {"W.WAD"}, directory.path);
  described.file = readFile(directory.file("FILE_ID.DIZ"));
  return described;
}

// The version line (and the line below it, for both Doom games) of a description.
std::string versionOf(const std::string& description) {
  std::vector<std::string> lines = test_support::dosTextLines(description);
  const std::string label = cp437("■ Version         : ");
  const std::string below = cp437("■                   ");
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].compare(0, label.size(), label) != 0) continue;
    std::string version = lines[i].substr(label.size());
    if (i + 1 < lines.size() && lines[i + 1].compare(0, below.size(), below) == 0) {
      version += " / " + lines[i + 1].substr(below.size());
    }
    return version;
  }
  return "";
}

TEST(GameVerdictRuns, DescribeHexenAndStrifeWads) {
  struct Case {
    const char* what;
    std::string wad;
    Description description;
  } cases[] = {
      {"Hexen's Ettins and a polyobject in Hexen's format",
       test_support::buildWad(
           {{"MAP01", ""},
            {"THINGS", hexenThingsLump({1, 2, 11, 11, 11, 11, 10030, 3000, 3001, 9100})},
            {"LINEDEFS", "...."},
            {"BEHAVIOR", "ACS"}}),
       Description("W.WAD")
           .version("HEXEN")
           .deathmatch("Yes, 4 starts")
           .levels({"MAP01 "})
           .players("12")},
      {"Strife's acolytes beside its Reavers, and its sounds",
       test_support::buildWad({{"MAP02", ""},
                               {"THINGS", thingsLump({1, 2, 3, 4, 142, 3001, 2011})},
                               {"LINEDEFS", "...."},
                               {"DSAGRSEE", "snd"},
                               {"DSAGRDPN", "snd"}}),
       Description("W.WAD")
           .version("STRIFE")
           .cooperative("Yes")
           .sounds("Yes, 2 new")
           .levels({"MAP02 "})
           .players("1234")},
  };
  for (const Case& c : cases) {
    Described described = describe(c.wad);
    EXPECT_EQ(described.result.status, 0) << c.what;
    EXPECT_EQ(described.file, c.description.text()) << c.what;
    EXPECT_EQ(described.result.output, cp437("■ BRISKA v1.1b.  WAD description generator\r\n\r\n") +
                                           c.description.text() + "\r\n")
        << c.what;
  }
}

TEST(GameVerdictRuns, NameTheGameOfRealWads) {
  // From ../shared/real-wads (README.md there names each file's source and licence): WadC's
  // examples (GPL-2.0), Obsidian's prefabs (GPL-2.0-or-later), DoomStruct's test maps
  // (LGPL-2.1), ViZDoom's scenarios (MIT).
  const std::string folder = test_support::sharedData("real-wads", "real WADs of every game");
  if (folder.empty()) return;
  struct Case {
    const char* file;
    const char* version;
    const char* why;
  } cases[] = {
      {"wadc--hexen_ex.wad", "HEXEN", "Hexen's own things in Hexen's format"},
      {"wadc--polyobj.wad", "HEXEN", "polyobject spots 3000 and 3001, the second the imp's"},
      {"doomstruct--viscerus.pk3--maps_map01.wad", "HEXEN",
       "Hexen's mana, Ettins, puzzle items and starts 5 to 8 (the README says Doom II)"},
      {"vizdoom--scenarios_deadly_corridor.wad", "DOOM ][",
       "a Doom II map for ZDoom in Hexen format, its numbers all shared with Strife"},
      {"vizdoom--scenarios_cig.wad", "DOOM ][", "a Doom II map with Doom's own box of shells"},
      {"wadc--hexagon.wad", "DOOM ][", "Doom II's monsters"},
      {"obsidian--heretic_joiner_key_large.wad", "HERETIC", "key statues, Heretic-only, on MAP01"},
      {"obsidian--heretic_hall_deuce_k.wad", "HERETIC",
       "a key statue on MAP01 beside a Hexen number in Doom's records"},
      {"obsidian--heretic_skybox_maw_skybox.wad", "HERETIC",
       "Heretic's decorations beside a skybox viewpoint of every game"},
      {"obsidian--heretic_decor_coffin.wad", "DOOM ][",
       "MAP01 with only numbers that Doom has too"},
      {"obsidian--chex_skybox_villa_skybox.wad", "DOOM ][",
       "Chex Quest's prefab on MAP01, a skybox viewpoint alone"},
      {"obsidian--hacx_fence_secret_16.wad", "DOOM ][", "HacX's MAP01"},
      {"obsidian--hexen_start_basic.wad", "DOOM ][",
       "a Hexen prefab of starts alone: nothing tells Hexen"},
  };
  for (const Case& c : cases) {
    std::string wad = readFile(folder + "/" + c.file);
    ASSERT_FALSE(wad.empty()) << c.file;
    Described described = describe(wad);
    EXPECT_EQ(described.result.status, 0) << c.file;
    EXPECT_EQ(versionOf(described.file), c.version) << c.file << ": " << c.why;
  }
}

TEST(GameVerdictRuns, NameEveryBlasphemerLevelHeretic) {
  // Blasphemer, the free Heretic game (github.com/GeorgePieVG/blasphemer, BSD-3-Clause): the
  // 60 levels of its levels/ folder in ../shared/heretic-maps/blasphemer.
  const std::string folder =
      test_support::sharedData("heretic-maps/blasphemer", "Blasphemer's levels");
  if (folder.empty()) return;
  std::vector<std::string> levels;
  for (const std::string& name : test_support::directoryNames(folder)) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wad") == 0) levels.push_back(name);
  }
  EXPECT_EQ(levels.size(), 60u);
  for (const std::string& level : levels) {
    Described described = describe(readFile(folder + "/" + level));
    EXPECT_EQ(described.result.status, 0) << level;
    EXPECT_EQ(versionOf(described.file), "HERETIC") << level;
  }
}

}  // namespace
