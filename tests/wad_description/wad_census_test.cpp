// The directory and THINGS census on WADs built in memory.
#include "wad_description/wad_census.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/wad_builder.h"
#include "wad_description/byte_source.h"
#include "wad_description/wad_survey.h"

namespace {

using test_support::buildWad;
using test_support::littleEndian32;
using test_support::Lump;
using test_support::markers;
using test_support::thingsLump;

// Surveys `bytes` as briska does after opening the file, reading at most `readLimit` bytes at
// a time (0: as many as the stream asks for).
struct Survey {
  std::string bytes;
  WadFacts facts;
  Outcome header = Outcome::done;
};

Survey survey(const std::string& bytes, size_t readLimit = 0) {
  static WadStream stream;
  Survey result;
  result.bytes = bytes;
  attach(stream,
         memorySource(reinterpret_cast<const unsigned char*>(result.bytes.data()),
                      result.bytes.size(), readLimit),
         result.bytes.size());
  result.header = surveyWad(stream, result.facts);
  return result;
}

std::string displayName(const char* path) {
  WadFacts facts;
  deriveDisplayName(path, facts);
  return facts.wadDisplayName;
}

TEST(DisplayName, TakesTheLastPathPartCutAndUpperCased) {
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
  std::string path = std::string(100, 'd') + "/keep.wad";
  EXPECT_EQ(displayName(path.c_str()), "KEEP.WAD");
}

TEST(StockMusic, KnowsEveryStockNameAndNothingElse) {
  const char* stock[] = {"D_RUNNIN", "D_DOOM",   "D_DOOM2",  "D_E1M1",   "D_E3M9",
                         "D_INTROA", "D_READ_M", "D_THE_DA", "D_DM2INT", "D_VICTOR"};
  for (const char* name : stock) {
    unsigned char bytes[8] = {};
    for (int i = 0; name[i] != '\0'; ++i) bytes[i] = static_cast<unsigned char>(name[i]);
    EXPECT_TRUE(isStockMusicName(bytes)) << name;
  }
  const char* other[] = {"D_DOOM3", "D_E4M1", "D_", "d_runnin", "D_RUNNI", "DS_DOOM", "D_INTROB"};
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
    Survey result = survey(buildWad({}, c.signature));
    EXPECT_EQ(result.header == Outcome::done, c.accepted) << c.signature;
  }
}

TEST(Directory, RecordsMarkersMusicSoundsAndTheLastThings) {
  std::vector<Lump> lumps =
      markers({"MAP03", "E1M1", "MAP01", "MAP01", "e1m2", "E4M1", "MAP33", "MAP00", "E3M9",
               "D_RUNNIN", "D_RUNNIN", "DS", "DSPISTOL", "dspistol", "D_UNKNOW"});
  lumps.push_back({"THINGS", thingsLump({1})});
  lumps.push_back({"THINGS", thingsLump({2, 3})});
  Survey result = survey(buildWad(lumps));
  const WadFacts& facts = result.facts;
  for (int i = 0; i < kEpisodeMapCount; ++i) {
    EXPECT_EQ(facts.episodeMaps[i], i == 0 || i == 26) << "episode map " << i;
  }
  for (int i = 0; i < kLevelMapCount; ++i) {
    EXPECT_EQ(facts.levelMaps[i], i == 0 || i == 2) << "level map " << i;
  }
  EXPECT_EQ(facts.musicCount, 2u);
  EXPECT_EQ(facts.soundCount, 2u);
  EXPECT_EQ(facts.thingsSize, 20u);  // the second THINGS entry
  EXPECT_FALSE(facts.playerStartSeen[0]);
  EXPECT_TRUE(facts.playerStartSeen[1]);
  EXPECT_TRUE(facts.playerStartSeen[2]);
  EXPECT_EQ(facts.playerStartCount, 2u);
}

TEST(Directory, HowTheReadsAreCutChangesNothing) {
  // Each read fills one window of the stream. The THINGS entry is read again from its start, a
  // step back that crosses a window end when the window is smaller than an entry.
  std::vector<Lump> lumps = markers({"E1M1", "MAP07", "D_E1M1", "DSPISTOL", "MAP32"});
  lumps.insert(lumps.begin() + 1, {"THINGS", thingsLump({1, 2, 11, 11, 3001, 4})});
  lumps.push_back({"PLAYPAL", std::string(1000, '\x7F')});
  lumps.push_back({"THINGS", thingsLump({3, 11, 1, 1})});
  std::string wad = buildWad(lumps);
  WadFacts whole = survey(wad).facts;
  for (size_t readLimit : {1, 2, 7, 15, 16, 17, 100, 4096}) {
    SCOPED_TRACE(readLimit);
    WadFacts facts = survey(wad, readLimit).facts;
    EXPECT_EQ(facts.thingsOffset, whole.thingsOffset);
    EXPECT_EQ(facts.thingsSize, whole.thingsSize);
    EXPECT_EQ(std::vector<bool>(facts.episodeMaps, facts.episodeMaps + kEpisodeMapCount),
              std::vector<bool>(whole.episodeMaps, whole.episodeMaps + kEpisodeMapCount));
    EXPECT_EQ(std::vector<bool>(facts.levelMaps, facts.levelMaps + kLevelMapCount),
              std::vector<bool>(whole.levelMaps, whole.levelMaps + kLevelMapCount));
    EXPECT_EQ(facts.musicCount, 1u);
    EXPECT_EQ(facts.soundCount, 1u);
    EXPECT_EQ(facts.playerStartCount, 3u);
    EXPECT_EQ(facts.deathmatchStartCount, 1u);
  }
}

TEST(Directory, ComparesOnlyTheTextBeforeTheFirstZeroByte) {
  Survey result = survey(buildWad({{std::string("MAP01\0xy", 8), ""},
                                   {std::string("D_DOOM\0Q", 8), ""},
                                   {std::string("THINGS\0X", 8), thingsLump({11})}}));
  EXPECT_TRUE(result.facts.levelMaps[0]);
  EXPECT_EQ(result.facts.musicCount, 1u);
  EXPECT_EQ(result.facts.deathmatchStartCount, 1u);
}

TEST(Directory, CountsDoNotWrapAt256) {
  std::vector<Lump> lumps;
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
  lumps.push_back({"MAP07", ""});
  lumps.push_back({"THINGS", thingsLump({4})});
  Survey result = survey(buildWad(lumps));
  EXPECT_TRUE(result.facts.levelMaps[6]);
  EXPECT_TRUE(result.facts.playerStartSeen[3]);
}

TEST(Directory, AClaimOfMoreEntriesThanTheFileHoldsEndsAtTheEndOfFile) {
  // Only the signature: the count and offset read as 0xFFFFFFFF, every entry past the end.
  Survey onlySignature = survey("PWAD");
  EXPECT_EQ(onlySignature.facts.lumpCount, 0xFFFFFFFFu);
  EXPECT_EQ(onlySignature.facts.directoryOffset, 0xFFFFFFFFu);
  EXPECT_EQ(onlySignature.facts.musicCount + onlySignature.facts.soundCount, 0u);

  // A directory at offset 0 that claims 4,294,967,295 entries: the header bytes form the
  // first entry, whose name "\xFF\xFF\xFF\xFF\0\0\0\0" is nothing.
  Survey claimed =
      survey("PWAD" + littleEndian32(0xFFFFFFFFu) + littleEndian32(0) + std::string(4, '\0'));
  EXPECT_EQ(claimed.facts.thingsOffset, 0u);

  // An entry that starts inside the file but runs past its end reads the missing bytes as 0xFF.
  std::string truncated = buildWad(markers({"MAP02"}));
  truncated.resize(truncated.size() - 4);  // "MAP0" and four 0xFF bytes
  Survey cut = survey(truncated);
  EXPECT_FALSE(cut.facts.levelMaps[1]);
}

TEST(Directory, LumpCountZeroRecordsNothing) {
  std::string wad = buildWad(markers({"MAP01"}));
  wad.replace(4, 4, littleEndian32(0));
  Survey result = survey(wad);
  EXPECT_FALSE(result.facts.levelMaps[0]);
  EXPECT_EQ(result.facts.thingsSize, 0u);
}

TEST(Things, CountsWholeRecordsOfTheStartTypes) {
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
    for (int p = 0; p < 4; ++p) EXPECT_EQ(result.facts.playerStartSeen[p], c.seen[p]);
  }
}

TEST(Things, ReadsEveryRecordOfALargeLump) {
  std::vector<uint16_t> types(40000, 0);
  types.back() = 3;
  Survey result = survey(buildWad({{"THINGS", thingsLump(types)}}));
  EXPECT_TRUE(result.facts.playerStartSeen[2]);
  EXPECT_EQ(result.facts.playerStartCount, 1u);
}

TEST(Things, ALumpBeyondTheEndCountsNothing) {
  std::string wad = "PWAD" + littleEndian32(1) + littleEndian32(12) + littleEndian32(0x7FFFFFF0) +
                    littleEndian32(0xFFFFFFF0u) + std::string("THINGS\0\0", 8);
  Survey result = survey(wad);
  EXPECT_EQ(result.facts.thingsOffset, 0x7FFFFFF0u);
  EXPECT_EQ(result.facts.playerStartCount + result.facts.deathmatchStartCount, 0u);
}

}  // namespace
