// A PK3 laid out as the game loads it, and several files taken as one add-on: what the survey
// makes of maps/, embedded WADs, music and sounds, the common folder, filter folders and
// GAMEINFO, and which entries it leaves out and why. The files are read from memory through
// surveyFile, where main enters.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "file_io/byte_source.h"
#include "tests/support/wad_builder.h"
#include "tests/support/zip_builder.h"
#include "wad_description/addon_survey.h"
#include "wad_description/gameinfo.h"

namespace {

using briska::AddonSurvey;
using briska::EntryProblem;
using briska::Outcome;
using briska::WadFacts;
using test_support::buildWad;
using test_support::buildZip;
using test_support::Lump;
using test_support::thingsLump;
using test_support::ZipMember;

// One file of an add-on as given to the program. The survey reads `bytes` in place through the
// memory source, so a File must stay alive until surveyAll returns. `path` matters too: its last
// part gives the display name and its extension is part of that name.
struct File {
  std::string path;
  std::string bytes;
};

// Both are shared by every test below and describe only the latest surveyAll call. Check `survey`
// before calling surveyAll again; the stream is attached anew for each file and must not be read
// once that file's bytes are gone.
briska::WadStream stream;
AddonSurvey survey;

// Surveys the files in order, as main does; the outcome of the first that fails, else done.
Outcome surveyAll(const std::vector<File>& files) {
  // Starts from an empty survey. Without this the maps, counts and notes of an earlier case would
  // add to those of the next, as surveyFile accumulates over the files of one add-on.
  survey = AddonSurvey();
  for (const File& file : files) {
    briska::attach(stream,
                   file_io::memorySource(reinterpret_cast<const unsigned char*>(file.bytes.data()),
                                         file.bytes.size()),
                   file.bytes.size());
    Outcome outcome = briska::surveyFile(stream, file.path.c_str(), survey);
    // Stops before finishSurvey, so after any outcome but done the survey is incomplete. Tests of
    // refused files therefore check the returned outcome alone.
    if (outcome != Outcome::done) return outcome;
  }
  // Once per add-on, after its last file: the facts checked below are those of the files taken
  // together.
  briska::finishSurvey(survey);
  return Outcome::done;
}

// A map WAD as maps/ holds it: a header lump of any name, then the map's lumps.
std::string mapWad(const std::vector<uint16_t>& things, const std::string& header = "MAP01") {
  // LINEDEFS holds four filler bytes; the tests rely on the marker and the things only. `header`
  // can differ from the entry's name, which lets a test show which of the two names the map.
  return buildWad({{header, ""}, {"THINGS", thingsLump(things)}, {"LINEDEFS", "...."}});
}

// Turns the map flags back into names. Nine maps make an episode, so index 12 is E2M4 (12 / 9 + 1
// and 12 % 9 + 1), while level index 0 is MAP01. Episode maps come first, then levels, each
// ascending: expected lists must follow this order, not load order, and a map found twice appears
// once.
std::vector<std::string> mapsOf(const WadFacts& facts) {
  std::vector<std::string> names;
  for (int i = 0; i < briska::kEpisodeMapCount; ++i) {
    if (facts.episodeMaps[i]) {
      names.push_back("E" + std::to_string(i / 9 + 1) + "M" + std::to_string(i % 9 + 1));
    }
  }
  for (int i = 0; i < briska::kLevelMapCount; ++i) {
    if (facts.levelMaps[i])
      names.push_back("MAP" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1));
  }
  return names;
}

// The two sets make the census traceable to its map: this one has four player starts and no
// deathmatch start, the next has one player start and five deathmatch starts (type 11). A count of
// 1 can then come only from a map built with kOneStart.
const std::vector<uint16_t> kFourStarts = {1, 2, 3, 4};
const std::vector<uint16_t> kOneStart = {1, 11, 11, 11, 11, 11};

TEST(Pk3Layout, NamesEachMapByItsFileAndTakesTheCensusOfTheLastInLoadOrder) {
  // Listed out of order: the game sorts the names, and MAP03 is loaded last.
  std::string pk3 = buildZip({
      {"maps/map03.wad", mapWad(kOneStart, "E1M1")},
      {"maps/MAP01.wad", mapWad(kFourStarts, "ANYNAME")},
      {"maps/e2m4.wad", mapWad(kFourStarts), 0},
      {"maps/intro.wad", mapWad(kFourStarts)},      // a map, but no name a Replaces line shows
      {"maps/sub/map09.wad", mapWad(kFourStarts)},  // not in maps/ itself: not a map
  });
  // The header lumps would give E1M1, or MAP01 for e2m4.wad, so the expected names can come only
  // from the entries' names. In sorted order map03 follows e2m4, intro and map01, hence its 1 and
  // 5 starts. The display name loses its folder and is put in capitals, and entries that name no
  // map leave no note.
  ASSERT_EQ(surveyAll({{"uploads/Mod.Pk3", pk3}}), Outcome::done);
  EXPECT_EQ(mapsOf(survey.facts), (std::vector<std::string>{"E2M4", "MAP01", "MAP03"}));
  EXPECT_EQ(survey.facts.playerStartCount, 1u);
  EXPECT_EQ(survey.facts.deathmatchStartCount, 5u);
  EXPECT_STREQ(survey.facts.wadDisplayName, "MOD.PK3");
  EXPECT_EQ(survey.noteCount, 0);
}

TEST(Pk3Layout, CountsEveryMusicAndSoundEntryAndRootLumpsAsInAWad) {
  std::string pk3 = buildZip({
      {"music/d_runnin.ogg", "x"},
      {"music/mytheme.mp3", "x"},
      {"music/album/track2.flac", "x"},
      {"sounds/dspistol.wav", "x"},
      {"sounds/weapons/boom.ogg", "x"},
      {"D_STALKS.mus", "x"},  // a root lump named like stock music
      {"DSSHOTGN.lmp", "x"},  // and one like a Doom sound
      {"maps/map01.wad", mapWad(kFourStarts)},
      {"graphics/titlepic.png", "x"},  // another namespace: nothing to count
  });
  ASSERT_EQ(surveyAll({{"mod.pk3", pk3}}), Outcome::done);
  // Folder entries count whatever their name or depth, so album/track2.flac is the third. The lump
  // counts are separate: dspistol.wav in sounds/ is not in soundCount, whose 1 is DSSHOTGN.lmp at
  // the top, matched without its extension.
  EXPECT_EQ(survey.facts.folderMusicCount, 3u);
  EXPECT_EQ(survey.facts.folderSoundCount, 2u);
  EXPECT_EQ(survey.facts.musicCount, 1u);
  EXPECT_EQ(survey.facts.soundCount, 1u);
  EXPECT_EQ(survey.facts.game, briska::Game::none);
}

// Two folders are tried: the one holding the first name in sorted order, if every name lies in it,
// else the top folder. Either is stripped only if a definition lump or maps/ then stands at the
// top. In x/y/, decorate.txt sorts before maps/, so x/y/ is the first name's folder and MAP04 is
// found; zscript.txt sorts after maps/, so only x/ is tried, and y/maps/ is not at the top.
TEST(Pk3Layout, StripsOneCommonFolderOnlyAsTheGameDoes) {
  std::string map = mapWad(kFourStarts);
  struct Case {
    const char* what;
    std::vector<ZipMember> members;
    std::vector<std::string> maps;
  } cases[] = {
      {"a repository's download, with a definition lump",
       {{"mod-main/mapinfo.txt", "x"}, {"mod-main/maps/map02.wad", map}},
       {"MAP02"}},
      {"maps/ is enough",
       {{"mod-main/maps/map02.wad", map}, {"mod-main/textures/a.png", "x"}},
       {"MAP02"}},
      {"maps/ alone is the first name's folder, which holds no definition",
       {{"mod-main/maps/map02.wad", map}},
       {}},
      {"no definition lump: the folder stays, maps/ is not at the top",
       {{"mod-main/readme.txt", "x"}, {"mod-main/graphics/a.png", map}},
       {}},
      {"a file at the top keeps every folder",
       {{"FILE_ID.DIZ", "x"}, {"mod-main/mapinfo.txt", "x"}, {"mod-main/maps/map02.wad", map}},
       {}},
      {"a second top folder keeps them too",
       {{"a/mapinfo.txt", "x"}, {"b/maps/map02.wad", map}},
       {}},
      {"the first name's own folder when every name lies in it",
       {{"x/y/maps/map04.wad", map}, {"x/y/decorate.txt", "x"}},
       {"MAP04"}},
      {"else only the top folder", {{"x/y/maps/map04.wad", map}, {"x/y/zscript.txt", "x"}}, {}},
  };
  for (const Case& c : cases) {
    // ASSERT ends the whole test at a failed survey, as the facts of an unfinished one would only
    // mislead in the check below.
    ASSERT_EQ(surveyAll({{"mod.pk3", buildZip(c.members)}}), Outcome::done) << c.what;
    EXPECT_EQ(mapsOf(survey.facts), c.maps) << c.what;
  }
}

TEST(Pk3Layout, LoadsWadsAtTheTopOrInAFolderNamedLikeThePk3AsWadsOfTheirOwn) {
  std::string first = buildWad({{"MAP01", ""}, {"THINGS", thingsLump(kFourStarts)}});
  std::string second = buildWad({{"MAP07", ""}, {"THINGS", thingsLump(kFourStarts)}});
  std::string resources = buildWad({{"D_RUNNIN", "x"}});
  std::string pk3 = buildZip({
      {"b.wad", second},
      {"a.wad", first},
      {"res.wad", resources},
      {"Pack/c.wad", buildWad({{"MAP09", ""}, {"THINGS", thingsLump(kOneStart)}})},
      {"other/d.wad", buildWad({{"MAP10", ""}})},  // not the PK3's own folder
      {"e.wad.txt", buildWad({{"MAP11", ""}})},    // no .wad at the end
      {"maps/map20.wad", mapWad(kFourStarts)},     // loaded with the PK3, before its WADs
  });
  // Pack/ matches pack.zip without regard to case or extension, so c.wad is loaded while
  // other/d.wad is not. Load order is map20, then a.wad, b.wad, pack/c.wad and res.wad; a D_ lump
  // inside an embedded WAD counts as it would in a WAD given by itself.
  ASSERT_EQ(surveyAll({{"pack.zip", pk3}}), Outcome::done);
  EXPECT_EQ(mapsOf(survey.facts), (std::vector<std::string>{"MAP01", "MAP07", "MAP09", "MAP20"}));
  EXPECT_EQ(survey.facts.musicCount, 1u);
  // The census is that of pack/c.wad's MAP09: the embedded WADs come after maps/, in the order
  // of their names; res.wad, last, holds no map.
  EXPECT_EQ(survey.facts.playerStartCount, 1u);
}

TEST(Pk3Layout, TakesTheGameFromGameinfoAndItsFilterFolders) {
  using briska::Game;
  // Only player starts, which every game shares, so this map is no evidence for Heretic. Where a
  // case expects Heretic, the verdict comes from the IWAD statement or the music name.
  std::string hereticMap = mapWad({1, 2, 3, 4});
  std::string doomMap = mapWad({1, 2, 3, 4, 3004});  // a Doom-only former human
  // `maps` shows which filter folders were taken: a map in an accepted one is found as if its
  // maps/ were at the top, one in a rejected folder is missing. This needs GAMEINFO read before
  // the filters are chosen.
  struct Case {
    const char* what;
    std::vector<ZipMember> members;
    Game game;
    std::vector<std::string> maps;
  } cases[] = {
      {"IWAD heretic.wad outranks Doom evidence",
       {{"GAMEINFO.txt", "// a mod\nIWAD = \"heretic.wad\"\nLOAD = \"x.wad\", \"y.wad\"\n"},
        {"maps/e1m1.wad", doomMap}},
       Game::heretic,
       {"E1M1"}},
      {"IWAD doom2.wad outranks Heretic evidence",
       {{"gameinfo", "iwad=\"DOOM2.WAD\""}, {"music/mus_e1m1.ogg", "x"}},
       Game::doomTwo,
       {}},
      {"no IWAD: the evidence decides",
       {{"gameinfo.txt", "startuptitle = \"x\""}, {"music/mus_e1m1.ogg", "x"}},
       Game::heretic,
       {}},
      {"a GAMEINFO in a filter folder is not read: the game reads it before it knows the game",
       {{"gameinfo.txt", "iwad = \"heretic.wad\""},
        {"filter/game-doom/gameinfo.txt", "iwad = \"doom.wad\""}},
       Game::heretic,
       {}},
      {"Heretic's filter folder, Doom's and Hexen's left out",
       {{"gameinfo.txt", "IWAD = \"heretic.wad\""},
        {"filter/game-heretic/maps/e1m2.wad", hereticMap},
        {"filter/doom.id/maps/e1m3.wad", doomMap},
        {"filter/hexen/maps/map01.wad", doomMap}},
       Game::heretic,
       {"E1M2"}},
      {"a Hexen mod takes neither family's filters",
       {{"gameinfo.txt", "IWAD = \"hexen.wad\""},
        {"filter/game-heretic/maps/e1m2.wad", hereticMap},
        {"filter/doom.id/maps/e1m3.wad", doomMap}},
       Game::hexen,
       {}},
      {"without a statement both families' filters count",
       {{"filter/heretic/maps/e1m2.wad", hereticMap}, {"filter/game-doom/maps/e1m3.wad", doomMap}},
       Game::none,
       {"E1M2", "E1M3"}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(surveyAll({{"mod.pk3", buildZip(c.members)}}), Outcome::done) << c.what;
    EXPECT_EQ(survey.facts.game, c.game) << c.what;
    EXPECT_EQ(mapsOf(survey.facts), c.maps) << c.what;
  }
}

// Each GAMEINFO loaded replaces the statement as a whole instead of adding to it. That is why a
// later one without an IWAD leads to no stated game, and why load order, across files and from a
// PK3 to the WADs inside it, decides the result.
TEST(Pk3Layout, TheLastGameinfoLoadedStatesTheGameWadLumpsToo) {
  using briska::Game;
  std::string hereticWad = buildWad({{"E1M1", ""}, {"GAMEINFO", "IWAD = \"heretic.wad\""}});
  std::string plainInfo = buildWad({{"GAMEINFO", "STARTUPTITLE = \"no game named\""}});
  std::string doomPk3 = buildZip({{"gameinfo.txt", "iwad = \"doom2.wad\""}});
  std::string cutInfo = hereticWad;
  // Rewrites the size of GAMEINFO in the WAD's directory. The builder puts the directory at the
  // end and GAMEINFO is the last lump, so its 16-byte entry is the file's last 16 bytes: position
  // in bytes 0 to 3, size in bytes 4 to 7. A lump added after GAMEINFO would make this change the
  // wrong entry.
  cutInfo.replace(cutInfo.size() - 16 + 4, 4, test_support::littleEndian32(0x7FFFFFFF));
  struct Case {
    const char* what;
    std::vector<File> files;
    Game game;
  } cases[] = {
      {"a WAD's own GAMEINFO lump", {{"h.wad", hereticWad}}, Game::heretic},
      {"a later PK3's outranks it", {{"h.wad", hereticWad}, {"d.pk3", doomPk3}}, Game::doomTwo},
      {"a later one without an IWAD takes it back",
       {{"d.pk3", doomPk3}, {"p.wad", plainInfo}},
       Game::none},
      {"a WAD inside the PK3 loads after the PK3's own",
       {{"mod.pk3", buildZip({{"gameinfo.txt", "iwad = \"doom2.wad\""}, {"a.wad", hereticWad}})}},
       Game::heretic},
      // A lump that claims 2 GB, past the file's end, is read as far as the file goes.
      {"a GAMEINFO lump cut short", {{"cut.wad", cutInfo}}, Game::heretic},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(surveyAll(c.files), Outcome::done) << c.what;
    EXPECT_EQ(survey.facts.game, c.game) << c.what;
  }
}

TEST(Pk3Layout, LeavesOutWhatItCannotReadAndSaysWhy) {
  std::string map = mapWad(kFourStarts);
  std::string damagedWad = buildWad({{"MAP01", ""}, {"THINGS", thingsLump(kFourStarts)}});
  // Byte 4 is the low byte of the header's lump count, which goes from 2 to 127. The directory
  // would then need 127 * 16 = 2032 bytes, while the signature stays valid: this gives badWad,
  // where a file without a WAD signature, such as the ZIP in map05.wad, gives notWad.
  damagedWad[4] = 0x7F;  // a directory far beyond its end
  std::string pk3 = buildZip({
      {"maps/map01.wad", map, 12},
      {"maps/map02.wad", map, 8, 1},
      {"maps/map03.wad", map, 8, 0, 0x7FFFFFFF},
      {"maps/map04.wad", map, 8, 0, -1, 7},
      {"maps/map05.wad", buildZip({{"maps/map05.wad", map}})},
      {"maps/map06.wad", damagedWad},
      {std::string("maps/\x01\x1b[2J..\xff.wad"), "junk"},
      {"maps/map08.wad", map},
  });
  // A bad entry costs only itself: the survey still ends as done and MAP08 is found after seven
  // failures. Damage to the PK3's own directory is different and refuses the file.
  ASSERT_EQ(surveyAll({{"mod.pk3", pk3}}), Outcome::done);
  EXPECT_EQ(mapsOf(survey.facts), (std::vector<std::string>{"MAP08"}));
  // In the order the entries are listed above, compared by index. The last name shows how notes
  // print names: lower case, with the bytes 01, 1B and FF each replaced by a question mark, so
  // that an escape sequence in an entry's name does not reach the terminal.
  struct Expected {
    EntryProblem problem;
    const char* entry;
  } expected[] = {
      {EntryProblem::unknownMethod, "maps/map01.wad"}, {EntryProblem::encrypted, "maps/map02.wad"},
      {EntryProblem::tooLarge, "maps/map03.wad"},      {EntryProblem::damaged, "maps/map04.wad"},
      {EntryProblem::notWad, "maps/map05.wad"},        {EntryProblem::badWad, "maps/map06.wad"},
      {EntryProblem::notWad, "maps/??[2j..?.wad"},
  };
  // Must be an ASSERT: the loop indexes seven notes, and fewer would leave it comparing unfilled
  // ones.
  ASSERT_EQ(survey.noteCount, 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(survey.notes[i].problem, expected[i].problem) << i;
    EXPECT_STREQ(survey.notes[i].entry, expected[i].entry) << i;
    EXPECT_STREQ(survey.notes[i].file, "MOD.PK3") << i;
  }
}

TEST(Pk3Layout, AZipBombIsReadWithinTheBudgetAndItsNotesStayBounded) {
  // 200 map WADs that each claim to be larger than all a run may read.
  std::vector<ZipMember> members;
  for (int i = 0; i < 200; ++i) {
    // One byte of data with a claimed size of 2,147,483,647 bytes, so the limit has to act on the
    // claim as well as on what is unpacked.
    members.push_back({"maps/m" + std::to_string(i) + ".wad", "x", 8, 0, 0x7FFFFFFF});
  }
  ASSERT_EQ(surveyAll({{"bomb.pk3", buildZip(members)}}), Outcome::done);
  // Notes are kept up to kMostNotes and the others are only counted, so kept and left out add up
  // to the 200 entries. The subtraction is unsigned and needs kMostNotes to be at most 200.
  EXPECT_EQ(survey.noteCount, briska::kMostNotes);
  EXPECT_EQ(survey.notesLeftOut, 200u - briska::kMostNotes);
  EXPECT_LE(survey.bytesRead, briska::kReadBudget);
}

TEST(Pk3Layout, RefusesAPk3WhoseDirectoryIsDamaged) {
  std::string pk3 = buildZip({{"maps/map01.wad", mapWad(kFourStarts)}});
  // PK 01 02 opens a record of the ZIP's central directory; changing its third byte makes the
  // record unrecognisable, though the entry's own data is untouched.
  pk3[pk3.find("PK\x01\x02") + 2] = 9;
  EXPECT_EQ(surveyAll({{"mod.pk3", pk3}}), Outcome::invalidZipDirectory);
  EXPECT_EQ(surveyAll({{"mod.pk3", pk3.substr(0, pk3.size() - 10)}}), Outcome::invalidZipDirectory);
  EXPECT_EQ(surveyAll({{"mod.pk3", "PK\x03\x04 nothing more"}}), Outcome::invalidZipDirectory);
}

TEST(Pk3Layout, SeveralFilesAreOneAddOnNamedByTheLargestThatHoldsMaps) {
  std::string small = buildWad({{"MAP01", ""}, {"THINGS", thingsLump(kFourStarts)}});
  std::string large =
      buildWad({{"MAP02", ""}, {"THINGS", thingsLump(kOneStart)}, {"PAD", std::string(500, 'x')}});
  // Over 5000 bytes but without a map, so it is larger than large.wad, which its PAD lump makes
  // larger than small.wad. Naming by size alone would choose this one.
  std::string resources = buildWad({{"DSPISTOL", std::string(5000, 'x')}, {"D_RUNNIN", "x"}});
  std::string pk3 = buildZip({{"maps/map03.wad", mapWad(kFourStarts)}, {"music/d_e1m1.ogg", "x"}});
  struct Case {
    const char* what;
    std::vector<File> files;
    const char* name;
    uint32_t starts;  // of the last map in load order
    std::vector<std::string> maps;
  } cases[] = {
      {"the largest with maps, not the larger resource WAD",
       {{"res.wad", resources}, {"small.wad", small}, {"large.wad", large}},
       "LARGE.WAD",
       1,
       {"MAP01", "MAP02"}},
      {"the last map's census, whichever file is named",
       {{"large.wad", large}, {"small.wad", small}},
       "LARGE.WAD",
       4,
       {"MAP01", "MAP02"}},
      {"the first of two alike", {{"one.wad", small}, {"two.wad", small}}, "ONE.WAD", 4, {"MAP01"}},
      {"the first when none has maps",
       {{"res1.wad", resources}, {"res2.wad", resources + "x"}},
       "RES1.WAD",
       0,
       {}},
      {"a PK3 among WADs",
       {{"small.wad", small}, {"mod.pk3", pk3}},
       "MOD.PK3",
       4,
       {"MAP01", "MAP03"}},
  };
  // Name and census are chosen independently: with large.wad before small.wad the name is
  // LARGE.WAD, yet the starts are the 4 of small.wad's MAP01, loaded last. Equal sizes keep the
  // earlier file. Without maps size does not matter: res2.wad is one byte longer, but RES1.WAD is
  // named.
  for (const Case& c : cases) {
    ASSERT_EQ(surveyAll(c.files), Outcome::done) << c.what;
    EXPECT_STREQ(survey.facts.wadDisplayName, c.name) << c.what;
    EXPECT_EQ(survey.facts.playerStartCount, c.starts) << c.what;
    EXPECT_EQ(mapsOf(survey.facts), c.maps) << c.what;
  }
  // Music and sounds of every file are summed.
  ASSERT_EQ(surveyAll({{"res.wad", resources}, {"mod.pk3", pk3}}), Outcome::done);
  // D_RUNNIN and DSPISTOL come from res.wad as lumps, d_e1m1.ogg from the PK3's music/ folder; the
  // two kinds of count stay apart across files too.
  EXPECT_EQ(survey.facts.musicCount, 1u);
  EXPECT_EQ(survey.facts.folderMusicCount, 1u);
  EXPECT_EQ(survey.facts.soundCount, 1u);
  // A file that cannot be described ends the survey with its outcome.
  EXPECT_EQ(surveyAll({{"small.wad", small}, {"bad.wad", "JUNK"}}), Outcome::invalidSignature);
}

// The name counts only as a key outside comments and strings, followed by a quoted value. In the
// third case doom.wad is skipped with its comment, and the escaped quote in b\"c.wad does not end
// that string, so the scan still reaches tnt.wad. A string without a closing quote runs to the end
// of the text.
TEST(Gameinfo, FindsTheLastIwadAssignmentInAnyCase) {
  struct Case {
    const char* text;
    bool found;
    const char* name;
  } cases[] = {
      {"IWAD = \"heretic.wad\"", true, "heretic.wad"},
      {"  iWaD=\"doom2.wad\" // the game\n", true, "doom2.wad"},
      {"/* IWAD = \"doom.wad\" */ LOAD = \"a.wad\", \"b\\\"c.wad\"\nIWAD = \"tnt.wad\"", true,
       "tnt.wad"},
      {"IWAD = \"doom.wad\"\nIWAD = \"heretic.wad\"", true, "heretic.wad"},
      {"LOAD = \"iwad\"\nSTARTUPTITLE = \"IWAD = x\"", false, ""},
      {"IWAD = heretic.wad", false, ""},  // a bare word is no string
      {"IWAD = \"unterminated", true, "unterminated"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    // Left uninitialised on purpose of the check below: findIwadName must write an empty string
    // when it finds nothing. The extra byte holds the terminating zero of a name of full capacity.
    char name[briska::kIwadNameCapacity + 1];
    std::string text = c.text;
    EXPECT_EQ(briska::findIwadName(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                   name),
              c.found)
        << c.text;
    EXPECT_STREQ(name, c.name) << c.text;
  }
}

}  // namespace
