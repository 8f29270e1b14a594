// The directory and THINGS census on WADs built in memory.
#include "wad_description/wad_census.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_io/byte_source.h"
#include "tests/support/wad_builder.h"
#include "wad_description/wad_survey.h"

using namespace briska;

namespace {

using test_support::buildWad;
using test_support::hexenThingsLump;
using test_support::littleEndian32;
using test_support::Lump;
using test_support::markers;
using test_support::thingsLump;

// Surveys `bytes` as briska does after opening the file, reading at most `readLimit` bytes at
// a time (0: as many as the stream asks for).
struct Survey {
  // Kept in the result because the stream's source points into it; the caller's string may be a
  // temporary.
  std::string bytes;
  WadFacts facts;
  // Holds what surveyWad returned, which tells a refused file from one that merely has no facts to
  // record.
  Outcome header = Outcome::done;
};

Survey survey(const std::string& bytes, size_t readLimit = 0) {
  static WadStream stream;
  Survey result;
  result.bytes = bytes;
  // Attached to the copy in `result`, not to the argument. The stream is shared by all calls, so
  // it must be attached anew before each survey.
  attach(stream,
         file_io::memorySource(reinterpret_cast<const unsigned char*>(result.bytes.data()),
                               result.bytes.size(), readLimit),
         result.bytes.size());
  result.header = surveyWad(stream, result.facts);
  return result;
}

std::string displayName(const char* path) {
  WadFacts facts;
  deriveDisplayName(path, facts);
  // Returned as a std::string, made before the local facts go away.
  return facts.wadDisplayName;
}

TEST(DisplayName, TakesTheLastPathPartCutAndUpperCased) {
  // A name is cut to 13 characters, whatever they are: "averyverylongname.wad" keeps
  // "AVERYVERYLONG" and loses its extension. Both kinds of slash separate, also when mixed in one
  // path, and a path that ends in one gives an empty name.
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"keep.wad", "KEEP.WAD"},
      {"levels\\keep.wad", "KEEP.WAD"},
      {"levels/keep.wad", "KEEP.WAD"},
      {"/srv/bbs/temp/keep.wad", "KEEP.WAD"},
      {"a\\b/c\\d/keep.wad", "KEEP.WAD"},
      {"C:KEEP.WAD", "C:KEEP.WAD"},  // a drive colon does not separate
      {"averyverylongname.wad", "AVERYVERYLONG"},
      {"mixed-Case_09.wad", "MIXED-CASE_09"},
      {"\xE9t\xE9.wad", "\xE9T\xE9.WAD"},  // only a to z change
      {"levels/", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(displayName(c.path), c.name) << c.path;
}

TEST(DisplayName, SeesSeparatorsBeyondTheFirst80Characters) {
  // The separator stands at index 100. A search limited to the start of the path would miss it and
  // give a name made of the letter d.
  std::string path = std::string(100, 'd') + "/keep.wad";
  EXPECT_EQ(displayName(path.c_str()), "KEEP.WAD");
}

TEST(StockMusic, KnowsEveryStockNameAndNothingElse) {
  const char* stock[] = {"D_RUNNIN", "D_DOOM",   "D_DOOM2",  "D_E1M1",   "D_E3M9", "D_INTROA",
                         "D_READ_M", "D_THE_DA", "D_DM2INT", "D_VICTOR", "D_BUNNY"};
  for (const char* name : stock) {
    // A lump name is a field of 8 bytes filled up with zeros. D_RUNNIN takes all 8 and has no
    // ending zero, so the function must not read on in search of one.
    unsigned char bytes[8] = {};
    for (int i = 0; name[i] != '\0'; ++i) bytes[i] = static_cast<unsigned char>(name[i]);
    EXPECT_TRUE(isStockMusicName(bytes)) << name;
  }
  // Near misses: a bare prefix, a name one letter short or long, one with a wrong last letter, and
  // lower case, which does not match.
  const char* other[] = {"D_DOOM3", "D_E4M1",   "D_",       "d_runnin", "D_RUNNI",
                         "DS_DOOM", "D_INTROB", "MUS_E1M1", "D_BUNNY2", "d_bunny"};
  for (const char* name : other) {
    unsigned char bytes[8] = {};
    for (int i = 0; name[i] != '\0'; ++i) bytes[i] = static_cast<unsigned char>(name[i]);
    EXPECT_FALSE(isStockMusicName(bytes)) << name;
  }
}

TEST(Header, AcceptsOnlyIwadAndPwad) {
  struct Case {
    std::string signature;
    bool accepted;
  } cases[] = {{"PWAD", true},  {"IWAD", true},  {"pwad", false},
               {"JWAD", false}, {"PWAX", false}, {"IWAd", false}};
  for (const Case& c : cases) {
    // The directory is empty, so nothing but the signature can decide the outcome.
    Survey result = survey(buildWad({}, c.signature));
    EXPECT_EQ(result.header == Outcome::done, c.accepted) << c.signature;
  }
}

TEST(Header, RefusesADirectoryThatEndsBeyondTheFile) {
  // The directory ends exactly with the file, which is the last position that is still accepted.
  // Each entry takes 16 bytes: offset, size and 8 bytes of name.
  std::string fits = buildWad(markers({"MAP01", "MAP02"}));
  std::string cut = fits.substr(0, fits.size() - 4);  // the last entry lacks 4 name bytes
  // The end of the directory is its offset plus 16 bytes per entry, and it may not pass the end of
  // the file. 4,294,967,295 entries need 68,719,476,720 bytes, which 32 bits cannot hold. With no
  // entries the offset does not matter, so even 0xFFFFFFFF is accepted.
  struct Case {
    const char* what;
    std::string bytes;
    Outcome outcome;
  } cases[] = {
      {"a directory that ends with the file", fits, Outcome::done},
      {"the last entry cut short", cut, Outcome::invalidDirectory},
      // The count and offset read as 0xFFFFFFFF past the end of the file.
      {"only the signature", "PWAD", Outcome::invalidDirectory},
      {"4,294,967,295 entries from offset 0",
       "PWAD" + littleEndian32(0xFFFFFFFFu) + littleEndian32(0) + std::string(64, '\0'),
       Outcome::invalidDirectory},
      // In 32 bits the end would wrap round to 8, inside the file.
      {"one entry just below 4 GiB", "PWAD" + littleEndian32(1) + littleEndian32(0xFFFFFFF8u),
       Outcome::invalidDirectory},
      {"no entries, wherever they would be",
       "PWAD" + littleEndian32(0) + littleEndian32(0xFFFFFFFFu), Outcome::done},
  };
  for (const Case& c : cases) EXPECT_EQ(survey(c.bytes).header, c.outcome) << c.what;
}

TEST(Directory, KnowsTheMarkersE1M1ToE9M9AndMap01ToMap99) {
  // The index of ExMy is (x - 1) * 9 + (y - 1): E3M9 gives 2 * 9 + 8 = 26 and E9M9 gives 80. MAPnn
  // gives nn - 1. The digits run from 1, so E0M1, E1M0 and MAP00 are no markers, and neither are
  // longer or lower-case names.
  struct Case {
    const char* name;
    int episodeIndex;  // -1: no episode marker
    int levelIndex;    // -1: no level marker
  } cases[] = {
      {"E1M1", 0, -1},   {"E3M9", 26, -1},   {"E4M1", 27, -1},  {"E4M9", 35, -1},
      {"E6M3", 47, -1},  {"E9M9", 80, -1},   {"MAP01", -1, 0},  {"MAP32", -1, 31},
      {"MAP33", -1, 32}, {"MAP99", -1, 98},  {"E0M1", -1, -1},  {"E1M0", -1, -1},
      {"EAM1", -1, -1},  {"E1MA", -1, -1},   {"E10M1", -1, -1}, {"E1M10", -1, -1},
      {"MAP00", -1, -1}, {"MAP100", -1, -1}, {"MAP1", -1, -1},  {"MAPA1", -1, -1},
      {"e4m1", -1, -1},  {"map50", -1, -1},
  };
  for (const Case& c : cases) {
    WadFacts facts = survey(buildWad(markers({c.name}))).facts;
    // Every flag is compared, not only the expected one, so a marker that also set a neighbour
    // would fail. An expected index of -1 equals no i and thus requires all flags to be false.
    for (int i = 0; i < kEpisodeMapCount; ++i) {
      EXPECT_EQ(facts.episodeMaps[i], i == c.episodeIndex) << c.name << " episode map " << i;
    }
    for (int i = 0; i < kLevelMapCount; ++i) {
      EXPECT_EQ(facts.levelMaps[i], i == c.levelIndex) << c.name << " level map " << i;
    }
  }
}

TEST(Directory, RecordsMarkersMusicSoundsAndTheLastThings) {
  // Repeated names behave in two ways: a second MAP01 only sets its flag again, while a second
  // D_RUNNIN counts again. The lower-case names must leave no trace.
  std::vector<Lump> lumps =
      markers({"MAP03", "E1M1", "MAP01", "MAP01", "e1m2", "E4M1", "MAP33", "MAP00", "E3M9",
               "D_RUNNIN", "D_RUNNIN", "D_BUNNY", "DS", "DSPISTOL", "dspistol", "D_UNKNOW"});
  lumps.push_back({"THINGS", thingsLump({1})});
  lumps.push_back({"THINGS", thingsLump({2, 3})});
  Survey result = survey(buildWad(lumps));
  const WadFacts& facts = result.facts;
  for (int i = 0; i < kEpisodeMapCount; ++i) {
    EXPECT_EQ(facts.episodeMaps[i], i == 0 || i == 26 || i == 27) << "episode map " << i;
  }
  for (int i = 0; i < kLevelMapCount; ++i) {
    EXPECT_EQ(facts.levelMaps[i], i == 0 || i == 2 || i == 32) << "level map " << i;
  }
  // D_RUNNIN twice and D_BUNNY once; D_UNKNOW has the prefix but is no stock name.
  EXPECT_EQ(facts.musicCount, 3u);
  // DS and DSPISTOL: the bare prefix is enough to count as a sound.
  EXPECT_EQ(facts.soundCount, 2u);
  EXPECT_EQ(facts.thingsSize, 20u);  // the second THINGS entry
  // Type 1 stands only in the first THINGS entry. Its start must not remain in the facts once the
  // second entry takes its place.
  EXPECT_FALSE(facts.playerStartSeen[0]);
  EXPECT_TRUE(facts.playerStartSeen[1]);
  EXPECT_TRUE(facts.playerStartSeen[2]);
  EXPECT_EQ(facts.playerStartCount, 2u);
}

TEST(Directory, HowTheReadsAreCutChangesNothing) {
  // Each read fills one window of the stream. The THINGS entry is read again from its start, a
  // step back that crosses a window end when the window is smaller than an entry.
  std::vector<Lump> lumps = markers({"E1M1", "MAP07", "D_E1M1", "DSPISTOL", "MAP32"});
  // Put right behind E1M1, so the census first meets a lump with other counts, which the last
  // THINGS entry has to replace.
  lumps.insert(lumps.begin() + 1, {"THINGS", thingsLump({1, 2, 11, 11, 3001, 4})});
  lumps.push_back({"PLAYPAL", std::string(1000, '\x7F')});
  lumps.push_back({"THINGS", thingsLump({3, 11, 1, 1})});
  std::string wad = buildWad(lumps);
  WadFacts whole = survey(wad).facts;
  // 15, 16 and 17 lie around the 16 bytes of a directory entry, so entries are split at shifting
  // places; 1, 2 and 7 split single fields as well.
  for (size_t readLimit : {1, 2, 7, 15, 16, 17, 100, 4096}) {
    SCOPED_TRACE(readLimit);
    WadFacts facts = survey(wad, readLimit).facts;
    EXPECT_EQ(facts.thingsOffset, whole.thingsOffset);
    EXPECT_EQ(facts.thingsSize, whole.thingsSize);
    // Turned into vectors, because comparing the bare arrays would compare their addresses.
    EXPECT_EQ(std::vector<bool>(facts.episodeMaps, facts.episodeMaps + kEpisodeMapCount),
              std::vector<bool>(whole.episodeMaps, whole.episodeMaps + kEpisodeMapCount));
    EXPECT_EQ(std::vector<bool>(facts.levelMaps, facts.levelMaps + kLevelMapCount),
              std::vector<bool>(whole.levelMaps, whole.levelMaps + kLevelMapCount));
    // From here on the numbers are fixed, not taken from `whole`, so a fault that both surveys
    // share shows too. The last lump holds 3, 11, 1, 1: three player starts and one deathmatch
    // start.
    EXPECT_EQ(facts.musicCount, 1u);
    EXPECT_EQ(facts.soundCount, 1u);
    EXPECT_EQ(facts.playerStartCount, 3u);
    EXPECT_EQ(facts.deathmatchStartCount, 1u);
  }
}

TEST(Directory, ComparesOnlyTheTextBeforeTheFirstZeroByte) {
  // The length 8 is given because the names hold a zero byte, where a std::string made from the
  // bare literal would end. The bytes behind the zero are leftovers that must not spoil the match.
  Survey result = survey(buildWad({{std::string("MAP01\0xy", 8), ""},
                                   {std::string("D_DOOM\0Q", 8), ""},
                                   {std::string("THINGS\0X", 8), thingsLump({11})}}));
  EXPECT_TRUE(result.facts.levelMaps[0]);
  EXPECT_EQ(result.facts.musicCount, 1u);
  EXPECT_EQ(result.facts.deathmatchStartCount, 1u);
}

TEST(Directory, CountsDoNotWrapAt256) {
  std::vector<Lump> lumps;
  // The same name 256 times, as each entry counts. A counter of 8 bits would return to 0 here, and
  // the same holds for the starts below.
  for (int i = 0; i < 256; ++i) lumps.push_back({"DSX", ""});
  std::vector<uint16_t> starts(256, 11);
  lumps.push_back({"THINGS", thingsLump(starts)});
  Survey result = survey(buildWad(lumps));
  EXPECT_EQ(result.facts.soundCount, 256u);
  EXPECT_EQ(result.facts.deathmatchStartCount, 256u);
}

TEST(Directory, WalksEveryEntryOfALargeDirectory) {
  // 40,000 entries with the map marker and the THINGS entry at the very end.
  std::vector<Lump> lumps(39998, Lump{"FILLER", ""});
  // Placed last, so that both facts are lost if the walk stops early. The directory takes 40,000 *
  // 16 = 640,000 bytes, and its count is more than a signed 16-bit number can hold.
  lumps.push_back({"MAP07", ""});
  lumps.push_back({"THINGS", thingsLump({4})});
  Survey result = survey(buildWad(lumps));
  EXPECT_TRUE(result.facts.levelMaps[6]);
  EXPECT_TRUE(result.facts.playerStartSeen[3]);
}

TEST(Directory, LumpCountZeroRecordsNothing) {
  std::string wad = buildWad(markers({"MAP01"}));
  // Overwrites bytes 4 to 7 of the header, the number of entries. The directory itself still holds
  // MAP01, so finding the marker would mean that the count was ignored.
  wad.replace(4, 4, littleEndian32(0));
  Survey result = survey(wad);
  EXPECT_FALSE(result.facts.levelMaps[0]);
  EXPECT_EQ(result.facts.thingsSize, 0u);
}

TEST(Things, CountsWholeRecordsOfTheStartTypes) {
  // A type is a 16-bit number and must be compared whole: 0x0101 has a low byte of 1 and 0x0B00 a
  // high byte of 11, yet neither is a start. A Doom record takes 10 bytes, so 25 bytes hold two.
  struct Case {
    std::string lump;
    uint32_t players;
    uint32_t deathmatch;
    bool seen[4];
  } cases[] = {
      {thingsLump({1, 1, 1, 1}), 4, 0, {true, false, false, false}},
      {thingsLump({1, 2, 3, 4, 11, 11, 5, 0}), 4, 2, {true, true, true, true}},
      {thingsLump({0x0101, 0x0B00, 0xFFFF, 12}), 0, 0, {false, false, false, false}},
      // 25 bytes: two whole records; the third, cut short, is not read.
      {thingsLump({11, 11, 11}).substr(0, 25), 0, 2, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    Survey result = survey(buildWad({{"MAP01", ""}, {"THINGS", c.lump}}));
    EXPECT_EQ(result.facts.playerStartCount, c.players);
    EXPECT_EQ(result.facts.deathmatchStartCount, c.deathmatch);
    // A flag tells only that a player has a start: four records of type 1 give a count of 4 and a
    // single flag.
    for (int p = 0; p < 4; ++p) EXPECT_EQ(result.facts.playerStartSeen[p], c.seen[p]);
  }
}

TEST(Things, ReadsEveryRecordOfALargeLump) {
  std::vector<uint16_t> types(40000, 0);
  // The one start is the last of 40,000 records, 400,000 bytes into the lump, so it is found only
  // if the reads go on to the end.
  types.back() = 3;
  Survey result = survey(buildWad({{"THINGS", thingsLump(types)}}));
  EXPECT_TRUE(result.facts.playerStartSeen[2]);
  EXPECT_EQ(result.facts.playerStartCount, 1u);
}

TEST(Things, ALumpBeyondTheEndCountsNothing) {
  // The header and one entry, 28 bytes in all. The directory starts at 12 and ends with the file,
  // so the header is accepted; it is the lump's offset and size that point far outside.
  std::string wad = "PWAD" + littleEndian32(1) + littleEndian32(12) + littleEndian32(0x7FFFFFF0) +
                    littleEndian32(0xFFFFFFF0u) + std::string("THINGS\0\0", 8);
  Survey result = survey(wad);
  // The entry's values are recorded as they stand, although no thing can be read there. A recorded
  // offset is therefore no sign that the lump lies within the file.
  EXPECT_EQ(result.facts.thingsOffset, 0x7FFFFFF0u);
  EXPECT_EQ(result.facts.playerStartCount + result.facts.deathmatchStartCount, 0u);
}

TEST(Things, ReadsHexenRecordsOfTwentyBytes) {
  // Hexen's records take 20 bytes, so 45 bytes hold two: types 11 and 2, one start of each kind.
  // The type again counts as a whole 16-bit number, so 0x0100 is not player 1.
  struct Case {
    const char* what;
    std::string lump;
    uint32_t players;
    uint32_t deathmatch;
    bool seen[4];
  } cases[] = {
      {"every start; players 5 to 8 count as nothing",
       hexenThingsLump({1, 2, 3, 4, 11, 9100, 9101, 9102, 9103}),
       4,
       1,
       {true, true, true, true}},
      {"types in the high byte alone and past the counted ones",
       hexenThingsLump({0x0100, 0x0B00, 12}),
       0,
       0,
       {false, false, false, false}},
      // 45 bytes: two whole records; the third, cut short, is not read.
      {"a remainder",
       hexenThingsLump({11, 2, 11}).substr(0, 45),
       1,
       1,
       {false, true, false, false}},
  };
  for (const Case& c : cases) {
    // The THINGS lump does not tell its own format. The BEHAVIOR lump behind it in the same map
    // does, although it comes later in the directory.
    Survey result = survey(
        buildWad({{"MAP01", ""}, {"THINGS", c.lump}, {"LINEDEFS", "...."}, {"BEHAVIOR", "b"}}));
    EXPECT_EQ(result.facts.thingsFormat, ThingsFormat::hexenRecords) << c.what;
    EXPECT_EQ(result.facts.playerStartCount, c.players) << c.what;
    EXPECT_EQ(result.facts.deathmatchStartCount, c.deathmatch) << c.what;
    for (int p = 0; p < 4; ++p) EXPECT_EQ(result.facts.playerStartSeen[p], c.seen[p]) << c.what;
  }
}

TEST(Things, TheCensusMapIsTheLastOneWithThingsInAnyFormat) {
  // Each map's things tell it apart: Doom records give one deathmatch start, Hexen records two
  // (read as Doom records they would give none), the TEXTMAP three.
  const Lump doomThings = {"THINGS", thingsLump({11})};
  // 40 bytes, which would also divide evenly into four Doom records, so the size alone cannot
  // settle the format.
  const Lump hexenThings = {"THINGS", hexenThingsLump({11, 11})};
  const Lump textmap = {"TEXTMAP",
                        "thing { type = 11; } thing { type = 11; } thing { type = 11; }"};
  const Lump behavior = {"BEHAVIOR", "ACS"};
  // BEHAVIOR turns a map's records into Hexen's only if nothing but map lumps, in their usual
  // order, stands between it and THINGS. A new marker, a foreign lump such as PLAYPAL or a lump
  // out of order ends the map, and a later BEHAVIOR no longer belongs to it. After a TEXTMAP it
  // changes nothing, and a second one does not undo the first.
  struct Case {
    const char* what;
    std::vector<Lump> lumps;
    ThingsFormat format;
    uint32_t deathmatch;
  } cases[] = {
      {"a Doom map", {{"MAP01", ""}, doomThings, {"LINEDEFS", "l"}}, ThingsFormat::doomRecords, 1},
      {"a Hexen map",
       {{"MAP01", ""}, hexenThings, {"LINEDEFS", "l"}, behavior},
       ThingsFormat::hexenRecords,
       2},
      {"a UDMF map", {{"MAP01", ""}, textmap, {"ENDMAP", ""}}, ThingsFormat::udmfText, 3},
      {"a UDMF map after a Doom map",
       {{"MAP01", ""}, doomThings, {"MAP02", ""}, textmap},
       ThingsFormat::udmfText,
       3},
      {"a Doom map after a UDMF map",
       {{"MAP01", ""}, textmap, {"MAP02", ""}, doomThings},
       ThingsFormat::doomRecords,
       1},
      {"a Doom map after a Hexen map",
       {{"MAP01", ""}, hexenThings, behavior, {"MAP02", ""}, doomThings, {"SECTORS", "s"}},
       ThingsFormat::doomRecords,
       1},
      {"the next map's BEHAVIOR",
       {{"MAP01", ""}, doomThings, {"MAP02", ""}, behavior},
       ThingsFormat::doomRecords,
       1},
      {"the next episode map's BEHAVIOR",
       {{"E1M1", ""}, doomThings, {"E1M2", ""}, behavior},
       ThingsFormat::doomRecords,
       1},
      {"a BEHAVIOR after a TEXTMAP",
       {{"MAP01", ""}, textmap, behavior, {"ENDMAP", ""}},
       ThingsFormat::udmfText,
       3},
      {"every map lump in order",
       {{"MAP01", ""},
        hexenThings,
        {"LINEDEFS", "l"},
        {"SIDEDEFS", "s"},
        {"VERTEXES", "v"},
        {"SEGS", "s"},
        {"SSECTORS", "s"},
        {"NODES", "n"},
        {"SECTORS", "s"},
        {"REJECT", "r"},
        {"BLOCKMAP", "b"},
        behavior,
        {"SCRIPTS", "s"}},
       ThingsFormat::hexenRecords,
       2},
      {"a BEHAVIOR after a lump that is no map lump",
       {{"MAP01", ""}, doomThings, {"LINEDEFS", "l"}, {"PLAYPAL", "p"}, behavior},
       ThingsFormat::doomRecords,
       1},
      {"a BEHAVIOR after map lumps out of order",
       {{"MAP01", ""}, doomThings, {"SECTORS", "s"}, {"LINEDEFS", "l"}, behavior},
       ThingsFormat::doomRecords,
       1},
      {"a second BEHAVIOR",
       {{"MAP01", ""}, hexenThings, behavior, behavior},
       ThingsFormat::hexenRecords,
       2},
  };
  for (const Case& c : cases) {
    Survey result = survey(buildWad(c.lumps));
    EXPECT_EQ(result.facts.thingsFormat, c.format) << c.what;
    // The count shows which lump was read and in what record size; the format alone could be right
    // while the things came from another map.
    EXPECT_EQ(result.facts.deathmatchStartCount, c.deathmatch) << c.what;
  }
}

// A TEXTMAP lump: `namespace` (none when empty), then one thing block per type.
Lump textmapLump(const std::string& space, const std::vector<uint16_t>& types) {
  // With an empty name the assignment is left out altogether, which differs from naming an unknown
  // game: the text then has no namespace.
  std::string text = space.empty() ? "" : "namespace = \"" + space + "\";\n";
  for (uint16_t type : types)
    text += "thing { x = 0.0; y = 0.0; type = " + std::to_string(type) + "; }\n";
  return {"TEXTMAP", text};
}

// A map in Doom's records: its marker and THINGS lump.
std::vector<Lump> doomMap(const std::string& marker, const std::vector<uint16_t>& types) {
  // LINEDEFS makes the map more than a bare THINGS lump, and no BEHAVIOR follows, so the records
  // stay Doom's.
  return {{marker, ""}, {"THINGS", thingsLump(types)}, {"LINEDEFS", "l"}};
}

// Strings maps together in the order given. The order matters, because the last map with things is
// the one whose starts are counted.
std::vector<Lump> joined(std::vector<std::vector<Lump>> parts) {
  std::vector<Lump> all;
  for (const std::vector<Lump>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(Survey, TellsHereticFromDoomByTheEvidence) {
  // Doom's own things: the imp, a trooper, a stimpack, a clip.
  const std::vector<uint16_t> doomThings = {1, 2, 11, 3001, 3004, 2011, 2007};
  // Heretic's: the gargoyle (numbered as Doom's shotgun guy), the crossbow (as Doom's
  // shotgun), a pod (as Doom's barrel), a torch, D'Sparil's spot; an editor's camera is no
  // thing of any game.
  const std::vector<uint16_t> hereticThings = {1, 2, 11, 66, 2001, 2035, 50, 56, 32000};
  // The cases show what outranks what. Things that only Doom has and Doom's music win even over
  // Heretic's namespace, which in turn wins over a level marker. Without a namespace that names a
  // game, a Heretic name such as M_HTIC is enough unless a level marker, Doom music, a DS sound or
  // DEHACKED speaks against it. Failing names, a type that only Heretic has decides, or a map
  // whose things Heretic all defines, provided that it holds more than starts and editor things.
  struct Case {
    const char* what;
    std::vector<Lump> lumps;
    bool heretic;
    uint32_t hereticMusic;
    uint32_t hereticSounds;
  } cases[] = {
      // Names.
      {"the menu title", markers({"E1M1", "M_HTIC"}), true, 0, 0},
      {"Heretic music", markers({"E1M1", "MUS_E1M1", "MUS_CPTD", "MUS_E2M6"}), true, 3, 0},
      {"Heretic sounds", markers({"E2M1", "GLDHIT", "AMB11", "RAMPHIT", "AMB12"}), true, 0, 3},
      {"no maps at all", markers({"MUS_TITL"}), true, 1, 0},
      {"names that ordinary Doom WADs carry too",
       markers({"E1M1", "TITLE", "SWITCH", "BURN", "SPLASH", "WIND", "CHAT", "BOUNCE", "RESPAWN",
                "AMB1", "AMB10"}),
       false, 0, 9},
      {"those names count among a Heretic WAD's sounds",
       markers({"E1M1", "M_HTIC", "WIND", "SPLASH", "TITLE"}), true, 0, 2},
      {"names that are not Heretic's",
       markers({"E1M1", "MUS_E2M5", "MUS_E3M1", "m_htic", "gldhit"}), false, 0, 0},
      {"a level marker is Doom evidence", markers({"MAP01", "M_HTIC", "GLDHIT"}), false, 0, 1},
      {"Doom music is Doom evidence", markers({"E1M1", "D_E1M1", "MUS_E1M1"}), false, 1, 0},
      {"a DS sound is Doom evidence", markers({"E1M1", "DSPISTOL", "M_HTIC"}), false, 0, 0},
      {"DSSECRET and DSEMPTY are no Doom evidence",
       markers({"E1M1", "DSSECRET", "DSEMPTY", "M_HTIC", "GLDHIT"}), true, 0, 1},
      {"DEHACKED is Doom evidence",
       {{"E1M1", ""}, {"M_HTIC", ""}, {"DEHACKED", "Patch File for DeHackEd v3.0\n"}},
       false,
       0,
       0},
      {"no evidence at all", markers({"E1M1"}), false, 0, 0},
      // Things that only Heretic has, in any map.
      {"a Sabreclaw", doomMap("E1M1", {1, 90}), true, 0, 0},
      {"a key statue", doomMap("E1M1", {96}), true, 0, 0},
      {"an ambient sound", doomMap("E1M1", {1299}), true, 0, 0},
      {"a Heretic type in UDMF text", {{"E1M1", ""}, textmapLump("", {1200})}, true, 0, 0},
      {"types next to Heretic's own", doomMap("E1M1", {91, 93, 97, 1199, 1300}), false, 0, 0},
      {"a Heretic type in the first of two maps",
       joined({doomMap("E1M1", {1, 90}), doomMap("E1M2", {1})}), true, 0, 0},
      // Maps whose things are all Heretic's.
      {"a map of Heretic's things", doomMap("E1M1", hereticThings), true, 0, 0},
      {"a deathmatch map of Heretic's things in Hexen format",
       {{"E1M1", ""}, {"THINGS", hexenThingsLump({11, 11, 11, 11, 2001, 2005})}, {"BEHAVIOR", ""}},
       true,
       0,
       0},
      {"a map of Heretic's things before a map of starts",
       joined({doomMap("E1M1", hereticThings), doomMap("E1M2", {1, 2, 32000})}), true, 0, 0},
      {"a map of starts only", doomMap("E1M1", {1, 2, 3, 4, 11, 11}), false, 0, 0},
      {"a map of starts and an editor's camera", doomMap("E1M1", {1, 32000}), false, 0, 0},
      {"a type that Heretic does not define", doomMap("E1M1", {1, 66, 91}), false, 0, 0},
      // Things that only Doom has, in any map.
      {"Doom's things and a thing numbered 90", doomMap("E1M1", {1, 2, 3001, 2011, 90}), false, 0,
       0},
      {"Doom's things with Heretic's names",
       joined({markers({"M_HTIC", "GLDHIT"}), doomMap("E1M1", doomThings)}), false, 0, 1},
      {"Doom's things in the first of two maps",
       joined({doomMap("E1M1", doomThings), doomMap("E1M2", hereticThings)}), false, 0, 0},
      {"Doom's things in the census map",
       joined({doomMap("E1M1", hereticThings), doomMap("E1M2", doomThings)}), false, 0, 0},
      // UDMF's namespace.
      {"Heretic's namespace outranks the level marker",
       {{"MAP01", ""}, textmapLump("Heretic", {1, 2}), {"ENDMAP", ""}, {"MAPINFO", "map MAP01"}},
       true,
       0,
       0},
      {"Heretic's namespace in a map before the census map",
       {{"MAP01", ""},
        textmapLump("HERETIC", {1}),
        {"ENDMAP", ""},
        {"MAP02", ""},
        textmapLump("zdoom", {1}),
        {"ENDMAP", ""}},
       true,
       0,
       0},
      {"Heretic's namespace and Doom's things",
       {{"MAP01", ""}, textmapLump("heretic", doomThings), {"ENDMAP", ""}},
       false,
       0,
       0},
      {"Heretic's namespace and Doom's music",
       {{"MAP01", ""}, textmapLump("heretic", {1}), {"ENDMAP", ""}, {"D_RUNNIN", "mus"}},
       false,
       0,
       0},
      {"Doom's namespace",
       {{"E1M1", ""}, textmapLump("Doom", {1, 90}), {"ENDMAP", ""}},
       false,
       0,
       0},
      {"Doom's namespace in a map before the census map",
       joined({{{"E1M1", ""}, textmapLump("doom", {1}), {"ENDMAP", ""}},
               doomMap("E1M2", hereticThings)}),
       false, 0, 0},
      {"a namespace that tells no game",
       {{"E1M1", ""}, textmapLump("zdoom", hereticThings), {"ENDMAP", ""}},
       true,
       0,
       0},
  };
  for (const Case& c : cases) {
    // Each case is a whole WAD surveyed from its bytes, so names, things and namespaces are
    // weighed together as they are for a real file.
    WadFacts facts = survey(buildWad(c.lumps)).facts;
    EXPECT_EQ(facts.game == Game::heretic, c.heretic) << c.what;
    // The two counts do not depend on the verdict. MUS_E1M1 next to D_E1M1 is still one piece of
    // Heretic music in a Doom WAD, and the sound names shared with Doom WADs give 9 without making
    // the game Heretic.
    EXPECT_EQ(facts.hereticMusicCount, c.hereticMusic) << c.what;
    EXPECT_EQ(facts.hereticSoundCount, c.hereticSounds) << c.what;
  }
}

TEST(Survey, TheStartsAreThoseOfTheCensusMapAlone) {
  // The first map has four player starts and four deathmatch starts, the second one of each.
  // Counts of 5 would mean that the maps were added up, and counts of 4 that the wrong one was
  // kept.
  Survey result = survey(buildWad(
      joined({doomMap("E1M1", {1, 2, 3, 4, 11, 11, 11, 11, 66}), doomMap("E1M2", {2, 11, 90})})));
  // The type 90 in the last map is enough for this. Evidence of the game may come from any map,
  // while the starts below come from the last one.
  EXPECT_EQ(result.facts.game, Game::heretic);
  EXPECT_EQ(result.facts.playerStartCount, 1u);
  EXPECT_EQ(result.facts.deathmatchStartCount, 1u);
  // Player 1 starts only in the first map. Reading that map for evidence must leave no mark in the
  // flags.
  EXPECT_FALSE(result.facts.playerStartSeen[0]);
  EXPECT_TRUE(result.facts.playerStartSeen[1]);
}

}  // namespace
