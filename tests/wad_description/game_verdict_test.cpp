// The game verdict: the game an add-on states outranks every piece of evidence, and the names of
// the IWADs by which it states one.
#include "wad_description/game_verdict.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "file_io/byte_source.h"
#include "tests/support/wad_builder.h"
#include "wad_description/wad_survey.h"

using namespace briska;

namespace {

using test_support::buildWad;
using test_support::Lump;
using test_support::thingsLump;

// The verdict of surveying the WAD of `lumps` when the add-on states `stated`.
Game surveyedGame(const std::vector<Lump>& lumps, Game stated) {
  static WadStream stream;
  std::string bytes = buildWad(lumps);
  attach(
      stream,
      file_io::memorySource(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0),
      bytes.size());
  WadFacts facts;
  facts.statedGame = stated;
  EXPECT_EQ(surveyWad(stream, facts), Outcome::done);
  return facts.game;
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
  EXPECT_EQ(decideGame(hereticEvidence, true, Game::none), Game::none);
  // A stated game settles the verdict before any map is read.
  EXPECT_TRUE(gameSettled(GameEvidence{}, Game::strife));
  EXPECT_FALSE(gameSettled(hereticEvidence, Game::none));
  EXPECT_TRUE(gameSettled(doomEvidence, Game::none));
}

TEST(GameVerdict, TheSurveyKeepsTheStatedGame) {
  // A map of Doom's imps and a Doom music lump; the add-on says it is for Heretic.
  std::vector<Lump> doomMap = {
      {"MAP01", ""}, {"THINGS", thingsLump({1, 3001})}, {"LINEDEFS", "l"}, {"D_RUNNIN", "m"}};
  EXPECT_EQ(surveyedGame(doomMap, Game::none), Game::none);
  EXPECT_EQ(surveyedGame(doomMap, Game::heretic), Game::heretic);
  EXPECT_EQ(surveyedGame(doomMap, Game::strife), Game::strife);
  // A map of Heretic's Sabreclaws; the add-on says it is for Doom.
  std::vector<Lump> hereticMap = {{"E1M1", ""}, {"THINGS", thingsLump({1, 90})}};
  EXPECT_EQ(surveyedGame(hereticMap, Game::none), Game::heretic);
  EXPECT_EQ(surveyedGame(hereticMap, Game::doom), Game::doom);
}

}  // namespace
