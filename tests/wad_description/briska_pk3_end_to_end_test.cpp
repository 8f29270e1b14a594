// briska run on PK3 files and on several files at once, as a program in a scratch directory:
// console bytes, exit status and file bytes. Real PK3s come from the shared real-WAD folder and
// from Debian's Freedoom packed as a PK3 here; the tests that need them say so where they are
// missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/description_text.h"
#include "tests/support/run_program.h"
#include "tests/support/shared_data.h"
#include "tests/support/test_files.h"
#include "tests/support/wad_builder.h"
#include "tests/support/zip_builder.h"

namespace {

using test_support::buildWad;
using test_support::buildZip;
using test_support::cp437;
using test_support::Description;
using test_support::directoryNames;
using test_support::exists;
using test_support::freedoomDoom2Description;
using test_support::Lump;
using test_support::readFile;
using test_support::RunResult;
using test_support::thingsLump;
using test_support::writeFile;
using test_support::ZipMember;

const std::string kBanner = cp437("■ BRISKA v1.1b.  WAD description generator\r\n");
const std::string kAuthorText = "The author's own words.\r\n";
const std::string kSeparator = cp437("──Original DIZ:───────────────────\r\n");
constexpr char kFreedoom2[] = "/usr/share/games/doom/freedoom2.wad";

struct Briska {
  test_support::ScratchDirectory directory;

  RunResult run(const std::vector<std::string>& arguments) {
    return test_support::runProgram(test_support::briskaProgram(), arguments, directory.path);
  }
  std::string file(const std::string& name) const { return directory.file(name); }
};

// The console of a run that described: the banner, any notes, an empty line, the block, an
// empty line.
std::string console(const std::string& generated, const std::string& notes = "") {
  return kBanner + notes + "\r\n" + generated + "\r\n";
}

uint32_t littleEndian32At(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

// The lumps of a WAD file, in directory order.
std::vector<Lump> lumpsOf(const std::string& wad) {
  std::vector<Lump> lumps;
  uint32_t count = littleEndian32At(wad, 4);
  uint32_t directory = littleEndian32At(wad, 8);
  for (uint32_t i = 0; i < count; ++i) {
    size_t entry = directory + 16 * static_cast<size_t>(i);
    std::string name = wad.substr(entry + 8, 8);
    name = name.substr(0, name.find('\0'));
    lumps.push_back(
        {name, wad.substr(littleEndian32At(wad, entry), littleEndian32At(wad, entry + 4))});
  }
  return lumps;
}

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

const std::vector<std::string> kMapLumps = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES",
                                            "SEGS",   "SSECTORS", "NODES",    "SECTORS",
                                            "REJECT", "BLOCKMAP", "BEHAVIOR"};

bool isMapLump(const std::string& name) {
  for (const std::string& lump : kMapLumps) {
    if (name == lump) return true;
  }
  return false;
}

// A WAD's maps, music and sounds laid out as a mod author packs them into a PK3: each map in a
// WAD of its own under maps/ (its marker renamed, which the game ignores), each D_ lump under
// music/ and each DS lump under sounds/, everything under one folder named `folder` (none when
// empty) beside a MAPINFO. Stored members where `stored`.
std::string packAsPk3(const std::string& wad, const std::string& folder, bool stored) {
  std::vector<ZipMember> members = {{folder + "mapinfo.txt", "map MAP01 \"Entryway\" {}\n"}};
  std::vector<Lump> lumps = lumpsOf(wad);
  uint16_t method = stored ? 0 : 8;
  for (size_t i = 0; i < lumps.size(); ++i) {
    const std::string& name = lumps[i].name;
    if (name.compare(0, 3, "MAP") == 0 && name.size() == 5) {
      std::vector<Lump> map = {{"HEADER", ""}};
      while (i + 1 < lumps.size() && isMapLump(lumps[i + 1].name)) map.push_back(lumps[++i]);
      members.push_back({folder + "maps/" + lowerCase(name) + ".wad", buildWad(map), method});
    } else if (name.compare(0, 2, "D_") == 0) {
      members.push_back({folder + "music/" + lowerCase(name) + ".mus", lumps[i].data, method});
    } else if (name.compare(0, 2, "DS") == 0) {
      members.push_back({folder + "sounds/" + lowerCase(name) + ".lmp", lumps[i].data, method});
    }
  }
  return buildZip(members);
}

TEST(BriskaPk3, DescribesFreedoomPackedAsAPk3AsTheGameLoadsIt) {
  if (!exists(kFreedoom2))
    GTEST_SKIP() << kFreedoom2 << " is missing: bash tests/install-packages.sh installs freedoom";
  std::string wad = readFile(kFreedoom2);
  struct Case {
    const char* what;
    const char* file;
    const char* shown;
    std::string folder;
    bool stored;
  } cases[] = {
      {"Deflate, at the top", "freedoom2.pk3", "FREEDOOM2.PK3", "", false},
      {"stored, under a repository's folder", "FD2-MAIN.PK3", "FD2-MAIN.PK3", "fd2-main/", true},
      // Known by its bytes, whatever its name says.
      {"named like a WAD", "FD2.WAD", "FD2.WAD", "", false},
  };
  for (const Case& c : cases) {
    Briska briska;
    writeFile(briska.file(c.file), packAsPk3(wad, c.folder, c.stored));
    writeFile(briska.file("FILE_ID.DIZ"), kAuthorText);
    RunResult result = briska.run({c.file});
    std::string generated = freedoomDoom2Description(c.shown);
    EXPECT_EQ(result.status, 0) << c.what;
    EXPECT_EQ(result.output, console(generated) + kSeparator + kAuthorText) << c.what;
    EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), generated + kSeparator + kAuthorText) << c.what;
    std::vector<std::string> names = {"FILE_ID.DIZ", c.file};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(directoryNames(briska.directory.path), names) << c.what;
  }
}

TEST(BriskaPk3, DescribesTheRealWadInAPk3AsTheWadItself) {
  const std::string shared = test_support::sharedData("real-wads", "real PK3s made by Obsidian");
  if (shared.empty()) return;
  const char* names[] = {"obsidiangen--chex3", "obsidiangen--hacx", "obsidiangen--harmony",
                         "obsidiangen--heretic_single_zd", "obsidiangen--heretic_van"};
  for (const char* name : names) {
    std::string pk3 = shared + "/" + name + ".pk3";
    ASSERT_TRUE(exists(pk3)) << pk3;
    // The WAD inside, unpacked by Debian's unzip, is described under its own name.
    Briska unpacked;
    test_support::RunOptions tool;
    tool.buildMachineTool = true;
    RunResult unzip =
        test_support::runProgram("/usr/bin/unzip", {"-q", pk3}, unpacked.directory.path, tool);
    ASSERT_EQ(unzip.status, 0) << unzip.output << unzip.errors;
    std::string wadName = std::string(name).substr(std::string("obsidiangen--").size()) + ".wad";
    RunResult wadRun = unpacked.run({wadName});
    Briska briska;
    RunResult pk3Run = briska.run({pk3});
    EXPECT_EQ(pk3Run.status, 0) << name;
    std::string wadText = readFile(unpacked.file("FILE_ID.DIZ"));
    std::string pk3Text = readFile(briska.file("FILE_ID.DIZ"));
    // Alike but for the name line: the PK3's own name, cut to 13 characters.
    size_t wadLineEnd = wadText.find("\r\n");
    size_t pk3LineEnd = pk3Text.find("\r\n");
    ASSERT_NE(pk3LineEnd, std::string::npos) << name;
    EXPECT_EQ(
        pk3Text.substr(0, pk3LineEnd),
        cp437(test_support::descriptionLine(test_support::DescriptionLine::name, "OBSIDIANGEN--")))
        << name;
    EXPECT_EQ(pk3Text.substr(pk3LineEnd), wadText.substr(wadLineEnd)) << name;
  }
}

// Debian's doomsday-data ships the Doomsday engine's own PK3s, written by its build with
// another ZIP writer than this project's tests: resources without maps, music or sounds that
// briska reads whole, leaving nothing out.
TEST(BriskaPk3, ReadsTheRealWadPacksOfDebiansDoomsdayWhole) {
  const char* names[] = {"doomsday.pk3", "libdoom.pk3", "libdoom64.pk3", "libheretic.pk3",
                         "libhexen.pk3"};
  for (const char* name : names) {
    std::string path = std::string("/usr/share/doomsday/") + name;
    ASSERT_TRUE(exists(path)) << path << ": bash tests/install-packages.sh installs doomsday-data";
    Briska briska;
    RunResult result = briska.run({path});
    std::string shown = std::string(name).substr(0, 13);
    for (char& c : shown) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    std::string generated = Description(shown).version("DOOM I", "DOOM ][").text();
    EXPECT_EQ(result.status, 0) << name;
    EXPECT_EQ(result.output, console(generated)) << name;
  }
}

TEST(BriskaPk3, DescribesSeveralFilesAsOneAddOn) {
  Briska briska;
  writeFile(briska.file("MAPS1.WAD"),
            buildWad({{"MAP01", ""},
                      {"THINGS", thingsLump({1, 2, 3, 4, 11, 11, 11, 11})},
                      {"D_RUNNIN", "x"}}));
  writeFile(briska.file("RESOURCE.WAD"),
            buildWad({{"DSPISTOL", std::string(4000, 's')}, {"DSSHOTGN", "s"}}));
  writeFile(
      briska.file("maps2.pk3"),
      buildZip({{"maps/map02.wad", buildWad({{"MAP02", ""}, {"THINGS", thingsLump({1, 11})}})},
                {"music/d_stalks.ogg", "x"},
                {"music/mytheme.ogg", "x"}}));
  RunResult result = briska.run({"MAPS1.WAD", "RESOURCE.WAD", "maps2.pk3"});
  // The largest file that holds maps is named (the PK3, Deflate makes it no smaller than the
  // WAD here); the census is MAP02's, the last map loaded.
  std::string generated = Description("MAPS2.PK3")
                              .music("Yes, 3 new")
                              .sounds("Yes, 2 new")
                              .levels({"MAP01 MAP02 "})
                              .players("1")
                              .text();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, console(generated));
  EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), generated);

  // One that cannot be read ends the run with its message, as one file's does, and the earlier
  // description stays.
  writeFile(briska.file("FILE_ID.DIZ"), kAuthorText);
  struct Case {
    std::vector<std::string> files;
    std::string message;
  } cases[] = {
      {{"MAPS1.WAD", "GONE.WAD", "maps2.pk3"}, "■ Could not open GONE.WAD!\r\n"},
      {{"MAPS1.WAD", "FILE_ID.DIZ"}, "■ Invalid WAD signature!\r\n"},
  };
  for (const Case& c : cases) {
    RunResult failed = briska.run(c.files);
    EXPECT_EQ(failed.status, 0);
    EXPECT_EQ(failed.output, kBanner + cp437(c.message));
    EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), kAuthorText);
  }
}

TEST(BriskaPk3, NamesTheEntriesItCannotReadAndDescribesTheRest) {
  std::string map = buildWad({{"MAP01", ""}, {"THINGS", thingsLump({1, 2, 3, 4})}});
  Briska briska;
  writeFile(briska.file("MOD.PK3"), buildZip({{"maps/map01.wad", map, 12},
                                              {"maps/map02.wad", buildZip({{"inner.wad", map}})},
                                              {std::string("maps/../../\x1b[31mevil.wad"), map},
                                              {"maps/map03.wad", map}}));
  RunResult result = briska.run({"MOD.PK3"});
  std::string notes = cp437(
      "■ Not read: maps/map01.wad in MOD.PK3 (compressed by a method briska cannot read)\r\n"
      "■ Not read: maps/map02.wad in MOD.PK3 (not a WAD)\r\n");
  std::string generated =
      Description("MOD.PK3").cooperative("Yes").levels({"MAP03 "}).players("1234").text();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, console(generated, notes));
  EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), generated);
  // Nothing is written under any name an entry gives.
  EXPECT_EQ(directoryNames(briska.directory.path),
            (std::vector<std::string>{"FILE_ID.DIZ", "MOD.PK3"}));
}

TEST(BriskaPk3, RefusesAPk3ThatCannotBeReadAndKeepsTheEarlierDescription) {
  std::string pk3 = buildZip({{"maps/map01.wad", buildWad({{"MAP01", ""}})}});
  std::string badDirectory = pk3;
  badDirectory[badDirectory.find("PK\x01\x02") + 3] = 0;
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a damaged central directory", badDirectory},
      {"cut short", pk3.substr(0, pk3.size() - 8)},
      {"a local header alone", "PK\x03\x04"},
  };
  for (const Case& c : cases) {
    Briska briska;
    writeFile(briska.file("MOD.PK3"), c.bytes);
    writeFile(briska.file("FILE_ID.DIZ"), kAuthorText);
    RunResult result = briska.run({"MOD.PK3"});
    EXPECT_EQ(result.status, 0) << c.what;
    EXPECT_EQ(result.output, kBanner + cp437("■ Invalid ZIP directory!\r\n")) << c.what;
    EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), kAuthorText) << c.what;
    EXPECT_EQ(directoryNames(briska.directory.path),
              (std::vector<std::string>{"FILE_ID.DIZ", "MOD.PK3"}))
        << c.what;
  }
}

}  // namespace
