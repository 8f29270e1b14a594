// The game verdict: the table of each game's thing types against what the games' own sources
// give, the rules that weigh the evidence of Doom, Heretic, Hexen and Strife on WADs built here,
// the DEHACKED patches that are no Doom evidence, and the game an add-on states, which outranks
// every piece of evidence.
#include "wad_description/game_verdict.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "file_io/byte_source.h"
#include "tests/support/wad_builder.h"
#include "wad_description/dehacked_patch.h"
#include "wad_description/wad_survey.h"

using namespace briska;

namespace {

using test_support::buildWad;
using test_support::hexenThingsLump;
using test_support::Lump;
using test_support::thingsLump;

// Attaches `stream` to `bytes`, which must outlive its reads.
void attachTo(WadStream& stream, const std::string& bytes) {
  attach(
      stream,
      file_io::memorySource(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0),
      bytes.size());
}

// The verdict of surveying the WAD of `lumps` when the add-on states `stated`.
Game surveyedGame(const std::vector<Lump>& lumps, Game stated = Game::none) {
  static WadStream stream;
  std::string bytes = buildWad(lumps);
  attachTo(stream, bytes);
  WadFacts facts;
  facts.statedGame = stated;
  EXPECT_EQ(surveyWad(stream, facts), Outcome::done);
  return facts.game;
}

// The types of `ranges` (and `extra`, unless 0) as the derived table writes them: "1-4 11 14".
template <size_t N>
std::string rangesText(const TypeRange (&ranges)[N], uint32_t extra = 0) {
  std::vector<bool> types(65536);
  for (const TypeRange& range : ranges) {
    for (uint32_t type = range.first; type <= range.last; ++type) types[type] = true;
  }
  if (extra != 0) types[extra] = true;
  std::string text;
  for (uint32_t type = 0; type < types.size(); ++type) {
    if (!types[type] || (type > 0 && types[type - 1])) continue;
    uint32_t last = type;
    while (last + 1 < types.size() && types[last + 1]) ++last;
    if (!text.empty()) text += ' ';
    text += std::to_string(type);
    if (last != type) text += '-' + std::to_string(last);
  }
  return text;
}

// A map in Doom's records, one in Hexen's (with its BEHAVIOR lump), and a UDMF map whose text
// names `space`.
std::vector<Lump> doomMap(const std::string& marker, const std::vector<uint16_t>& types) {
  return {{marker, ""}, {"THINGS", thingsLump(types)}, {"LINEDEFS", "l"}};
}

std::vector<Lump> hexenMap(const std::string& marker, const std::vector<uint16_t>& types) {
  return {{marker, ""}, {"THINGS", hexenThingsLump(types)}, {"LINEDEFS", "l"}, {"BEHAVIOR", "a"}};
}

std::vector<Lump> udmfMap(const std::string& marker, const std::string& space,
                          const std::vector<uint16_t>& types) {
  std::string text = "namespace = \"" + space + "\";\n";
  for (uint16_t type : types) text += "thing { type = " + std::to_string(type) + "; }\n";
  return {{marker, ""}, {"TEXTMAP", text}, {"ENDMAP", ""}};
}

std::vector<Lump> joined(std::vector<std::vector<Lump>> parts) {
  std::vector<Lump> all;
  for (const std::vector<Lump>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(GameVerdict, TheTypeTableIsTheOneDerivedFromTheGamesSources) {
  std::ifstream derived(GAME_THING_TYPES);
  ASSERT_TRUE(derived.good()) << GAME_THING_TYPES;
  std::string line;
  int games = 0;
  while (std::getline(derived, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::string game = line.substr(0, line.find(' '));
    std::string types = line.substr(game.size() + 1);
    ++games;
    if (game == "doom") {
      EXPECT_EQ(rangesText(kDoomTypes), types);
    } else if (game == "heretic") {
      EXPECT_EQ(rangesText(kHereticTypes), types);
    } else if (game == "hexen") {
      EXPECT_EQ(rangesText(kHexenTypes), types);
    } else if (game == "strife") {
      EXPECT_EQ(rangesText(kStrifeTypes), types);
    } else if (game == "engine") {
      EXPECT_EQ(rangesText(kEngineWideTypes, kEditorCameraType), types);
    } else {
      ADD_FAILURE() << "a game the table does not know: " << game;
    }
  }
  EXPECT_EQ(games, 5);
}

TEST(GameVerdict, EachTypeTellsWhatItsGamesMakeOfIt) {
  constexpr uint16_t kOther = kThingOther;
  constexpr uint16_t kNotHeretic = kThingOther | kThingNotHeretic;
  struct Case {
    uint32_t type;
    uint16_t kind;
    const char* what;
  } cases[] = {
      {1, kThingStart, "player 1's start, in every game"},
      {11, kThingStart, "the deathmatch start"},
      {5, kOther, "Doom's blue keycard, Heretic's and Hexen's own things, Strife's fifth start"},
      {2035, kOther, "Doom's barrel, Heretic's pod"},
      {3001, kNotHeretic | kThingDoomOnly, "Doom's imp, Strife's Reaver, Hexen's polyobject spot"},
      {2013, kNotHeretic | kThingDoomOnly | kThingDoomOwn, "the soul sphere, Doom's alone"},
      {95, kOther | kThingHereticOnly, "Heretic's key statue, a number of Hexen and Strife too"},
      {1200, kOther | kThingHereticOnly | kThingHereticOwn, "Heretic's ambient sound"},
      {3000, kNotHeretic | kThingHexenOwn, "Hexen's polyobject anchor"},
      {10030, kNotHeretic | kThingHexenOwn, "Hexen's Ettin"},
      {9100, kNotHeretic | kThingHexenOwn, "Hexen's start of player 5"},
      {91, kNotHeretic, "a number of Hexen and Strife alone"},
      {130, kNotHeretic | kThingStrifeOwn, "Strife's own"},
      {14, 0, "the teleport destination, every game's"},
      {118, 0, "Hexen's bridge, engine-wide in ZDoom"},
      {1400, 0, "Hexen's sound sequence, engine-wide in ZDoom"},
      {9001, 0, "a map spot"},
      {9080, 0, "a skybox viewpoint"},
      {14165, 0, "a music changer"},
      {32000, 0, "an editor's camera"},
      {8123, kNotHeretic, "a type that no game defines"},
      {20000, kNotHeretic, "a type beyond the table"},
  };
  for (const Case& c : cases) EXPECT_EQ(thingKind(c.type), c.kind) << c.type << ": " << c.what;
}

TEST(GameVerdict, NamesHexenAndStrifeByTheirOwnThings) {
  // Hexen's own: the Ettin, the flechette; Strife's own: an acolyte; numbers they share with
  // Doom: the imp and demon (Hexen's polyobject spots, Strife's Reaver and guard), a stimpack
  // (Strife's med patch).
  struct Case {
    const char* what;
    std::vector<Lump> lumps;
    Game game;
  } cases[] = {
      {"Hexen's own things in Hexen format", hexenMap("MAP01", {1, 10030, 8000}), Game::hexen},
      {"Hexen's polyobject spots outrank the imp and demon numbers",
       hexenMap("MAP01", {1, 3000, 3001, 3002}), Game::hexen},
      {"the imp and demon numbers alone in Hexen format", hexenMap("MAP01", {1, 3001, 3002}),
       Game::none},
      {"a Hexen-format map of starts", hexenMap("MAP01", {1, 2, 3, 4}), Game::none},
      {"Hexen's numbers in Doom's records", doomMap("MAP01", {1, 10030, 8000}), Game::none},
      {"Hexen's namespace", udmfMap("MAP01", "Hexen", {1, 3001}), Game::hexen},
      {"Hexen's own things in a UDMF map", udmfMap("MAP01", "zdoom", {1, 10030}), Game::hexen},
      {"Hexen's things in the first map, shared numbers in the last",
       joined({hexenMap("MAP01", {1, 10030}), hexenMap("MAP02", {1, 3001, 2011})}), Game::hexen},
      {"Doom's own thing with Hexen's", hexenMap("MAP01", {1, 10030, 2013}), Game::none},
      {"Doom's own thing in the first map",
       joined({doomMap("MAP01", {1, 2013}), hexenMap("MAP02", {1, 10030})}), Game::none},
      {"Doom's music with Hexen's things",
       joined({hexenMap("MAP01", {1, 10030}), {{"D_RUNNIN", "mus"}}}), Game::none},
      {"Strife's own things", doomMap("MAP01", {1, 130, 3001, 2011}), Game::strife},
      {"Strife's own things in Hexen format", hexenMap("MAP01", {1, 130}), Game::strife},
      {"Strife's namespace", udmfMap("MAP01", "STRIFE", {1, 3001}), Game::strife},
      {"Strife's sounds and intro music are named as Doom's",
       joined({doomMap("MAP01", {1, 130}), {{"DSAGRSEE", "snd"}, {"D_INTRO", "mus"}}}),
       Game::strife},
      {"Strife's things with Doom's own", doomMap("MAP01", {1, 130, 2013}), Game::none},
      {"Strife's things and Hexen's", hexenMap("MAP01", {1, 130, 10030}), Game::none},
      {"Hexen's namespace and Strife's",
       joined({udmfMap("MAP01", "hexen", {1}), udmfMap("MAP02", "strife", {1})}), Game::none},
      {"Hexen's things and Heretic's ambient sound", hexenMap("MAP01", {1, 10030, 1200}),
       Game::heretic},
      {"Doom's namespace with Hexen's things", udmfMap("MAP01", "doom", {1, 10030}), Game::none},
      {"numbers of Hexen and Strife alone", doomMap("MAP01", {1, 91, 100}), Game::none},
  };
  for (const Case& c : cases) EXPECT_EQ(surveyedGame(c.lumps), c.game) << c.what;
}

TEST(GameVerdict, EngineWideThingsCountForNoGame) {
  // A Heretic map of torches beside a skybox viewpoint, ZDoom's polyobject things, ambient
  // sounds, map spots, sound sequences or bridge, an editor's camera: every thing of a game in
  // it is still Heretic's.
  for (uint16_t engineWide : {9080, 9300, 9301, 14001, 14165, 9001, 1400, 118, 32000}) {
    EXPECT_EQ(surveyedGame(doomMap("E1M1", {1, 50, 50, engineWide})), Game::heretic) << engineWide;
  }
  // Nothing but such things tells no game.
  EXPECT_EQ(surveyedGame(doomMap("E1M1", {1, 9080})), Game::none);
  EXPECT_EQ(surveyedGame(doomMap("E1M1", {1, 14})), Game::none);
  // A type that no game defines still breaks "every thing is Heretic's".
  EXPECT_EQ(surveyedGame(doomMap("E1M1", {1, 50, 8123})), Game::none);
}

TEST(GameVerdict, HereticOnlyThingsLiftTheLevelMarkersVeto) {
  struct Case {
    const char* what;
    std::vector<Lump> lumps;
    Game game;
  } cases[] = {
      {"a key statue on MAP01", doomMap("MAP01", {1, 95}), Game::heretic},
      {"a Sabreclaw on MAP01 beside a type of no game", doomMap("MAP01", {1, 90, 8123}),
       Game::heretic},
      {"Heretic-only things in the map before MAP02",
       joined({doomMap("MAP01", {1, 96}), doomMap("MAP02", {1, 27})}), Game::heretic},
      {"a map of Heretic's things that Doom has too", doomMap("MAP01", {1, 27, 50}), Game::none},
      {"a key statue and Doom's imp", doomMap("MAP01", {1, 95, 3001}), Game::none},
      {"a key statue and a DS sound", joined({doomMap("MAP01", {1, 95}), {{"DSPISTOL", "s"}}}),
       Game::none},
  };
  for (const Case& c : cases) EXPECT_EQ(surveyedGame(c.lumps), c.game) << c.what;
}

TEST(GameVerdict, APatchOfHereticsLevelNamesIsNoDoomEvidence) {
  struct Case {
    const char* what;
    std::string patch;
    bool names;
  } cases[] = {
      {"Heretic's level names",
       "#\n# BEX LUMP created by a generator\n#\n\n[STRINGS]\n"
       "HHUSTR_E1M1 = E1M1: Flight from the Church\nHHUSTR_E1M9 = E1M9: The Road\n",
       true},
      {"CR LF, blanks, any case", "  [strings] \r\n\thhustr_e6m3\t=x\r\n\r\n", true},
      {"a value continued", "[STRINGS]\nHHUSTR_E2M1 = a long \\\n  name = more\nHHUSTR_E2M2 = b",
       true},
      {"nothing but comments", "# BEX LUMP created by a generator\n\n", true},
      {"empty", "", true},
      {"a DeHackEd patch", "Patch File for DeHackEd v3.0\n", false},
      {"Doom's level names", "[STRINGS]\nHUSTR_1 = MAP01: Entryway\n", false},
      {"a music section", "[STRINGS]\nHHUSTR_E1M1 = x\n[MUSIC]\nRUNNIN = DEAD\n", false},
      {"a name before the header", "HHUSTR_E1M1 = x\n", false},
      {"an episode Heretic lacks", "[STRINGS]\nHHUSTR_E7M1 = x\n", false},
      {"a map 10", "[STRINGS]\nHHUSTR_E1M10 = x\n", false},
      {"no equals sign", "[STRINGS]\nHHUSTR_E1M1 x\n", false},
      {"a zero byte", std::string("[STRINGS]\nHHUSTR_E1M1 = x\0\n", 27), false},
      {"a section header with text after it", "[STRINGS] x\n", false},
      {"a comment too long to read", "#" + std::string(kLargestNamesPatch, ' '), false},
  };
  static WadStream stream;
  for (const Case& c : cases) {
    attachTo(stream, c.patch);
    EXPECT_EQ(isHereticNamesPatch(stream, 0, static_cast<uint32_t>(c.patch.size())), c.names)
        << c.what;
    // Beside Heretic's things on E1M1, a patch of Doom's makes it a Doom WAD.
    std::vector<Lump> wad = joined({doomMap("E1M1", {1, 50}), {{"DEHACKED", c.patch}}});
    EXPECT_EQ(surveyedGame(wad), c.names ? Game::heretic : Game::none) << c.what;
  }
  // A patch that the file's end cuts short.
  std::string names = "[STRINGS]\nHHUSTR_E1M1 = x\n";
  attachTo(stream, names);
  EXPECT_TRUE(isHereticNamesPatch(stream, 0, static_cast<uint32_t>(names.size())));
  EXPECT_FALSE(isHereticNamesPatch(stream, 0, static_cast<uint32_t>(names.size() + 1)));
  EXPECT_FALSE(isHereticNamesPatch(stream, 1, static_cast<uint32_t>(names.size())));
  // Of two patches a port applies both; only a patch that stands alone is read for its names.
  EXPECT_EQ(
      surveyedGame(joined({doomMap("E1M1", {1, 50}), {{"DEHACKED", names}, {"DEHACKED", names}}})),
      Game::none);
}

TEST(GameVerdict, KnowsTheIwadNamesInAnyCase) {
  struct Case {
    const char* name;
    Game game;
  } cases[] = {
      {"doom.wad", Game::doom},
      {"DOOM1.WAD", Game::doom},
      {"doomu.wad", Game::doom},
      {"Freedoom1.wad", Game::doom},
      {"doom2.wad", Game::doomTwo},
      {"plutonia.wad", Game::doomTwo},
      {"TNT.WAD", Game::doomTwo},
      {"freedoom2.wad", Game::doomTwo},
      {"heretic.wad", Game::heretic},
      {"HeReTiC.WaD", Game::heretic},
      {"hexen.wad", Game::hexen},
      {"strife1.wad", Game::strife},
      // Names that are none of them.
      {"heretic", Game::none},
      {"heretic.wa", Game::none},
      {"heretic.wad2", Game::none},
      {"xheretic.wad", Game::none},
      {"iwads/heretic.wad", Game::none},
      {"doom3.wad", Game::none},
      {"", Game::none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gameOfIwadName(c.name, std::strlen(c.name)), c.game) << c.name;
  }
}

TEST(GameVerdict, ReadsOnlyTheGivenLengthOfAName) {
  const char text[] = "hexen.wad\"\nStartupTitle";
  EXPECT_EQ(gameOfIwadName(text, 9), Game::hexen);
  EXPECT_EQ(gameOfIwadName(text, 10), Game::none);
  EXPECT_EQ(gameOfIwadName(text, 8), Game::none);
  EXPECT_EQ(gameOfIwadName(text, 0), Game::none);
}

TEST(GameVerdict, TheStatedGameOutranksAllEvidence) {
  GameEvidence doomEvidence;
  doomEvidence.doomMusicSeen = true;
  doomEvidence.doomThingSeen = true;
  doomEvidence.dehackedSeen = true;
  GameEvidence hereticEvidence;
  hereticEvidence.hereticNameSeen = true;
  hereticEvidence.hereticThingSeen = true;
  EXPECT_EQ(decideGame(doomEvidence, true, Game::heretic), Game::heretic);
  EXPECT_EQ(decideGame(doomEvidence, false, Game::hexen), Game::hexen);
  EXPECT_EQ(decideGame(hereticEvidence, false, Game::doom), Game::doom);
  EXPECT_EQ(decideGame(hereticEvidence, false, Game::doomTwo), Game::doomTwo);
  EXPECT_EQ(decideGame(hereticEvidence, false, Game::none), Game::heretic);
  GameEvidence hereticNames;
  hereticNames.hereticNameSeen = true;
  EXPECT_EQ(decideGame(hereticNames, true, Game::none), Game::none);
  // A stated game settles the verdict before any map is read.
  EXPECT_TRUE(gameSettled(GameEvidence{}, Game::strife));
  EXPECT_FALSE(gameSettled(hereticEvidence, Game::none));
  EXPECT_TRUE(gameSettled(doomEvidence, Game::none));
}

TEST(GameVerdict, TheSurveyKeepsTheStatedGame) {
  // A map of Doom's imps and a Doom music lump; the add-on says it is for Heretic.
  std::vector<Lump> doomWad = joined({doomMap("MAP01", {1, 3001}), {{"D_RUNNIN", "m"}}});
  EXPECT_EQ(surveyedGame(doomWad, Game::none), Game::none);
  EXPECT_EQ(surveyedGame(doomWad, Game::heretic), Game::heretic);
  EXPECT_EQ(surveyedGame(doomWad, Game::strife), Game::strife);
  // A map of Heretic's Sabreclaws; the add-on says it is for Doom.
  std::vector<Lump> hereticWad = doomMap("E1M1", {1, 90});
  EXPECT_EQ(surveyedGame(hereticWad, Game::none), Game::heretic);
  EXPECT_EQ(surveyedGame(hereticWad, Game::doom), Game::doom);
}

}  // namespace
