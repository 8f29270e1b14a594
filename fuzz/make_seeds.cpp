// Writes the seed corpora of the fuzz targets: WADs made by the test helpers, TEXTMAP texts, the
// descriptions that briska writes for the WADs, with and without an author's text below, and
// LIST.DAT files with listings whose entries carry those descriptions.
//
//   make_seeds DIRECTORY [BOARD-EXPORTS]
//                          fills DIRECTORY/wad_survey, DIRECTORY/pk3_survey (PK3s of those
//                          WADs, laid out as mods are), DIRECTORY/udmf, DIRECTORY/carry_over,
//                          DIRECTORY/list and DIRECTORY/board_listing (each board export of
//                          those descriptions, and the real exports in BOARD-EXPORTS)
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board_listing/export_format.h"
#include "console/console_output.h"
#include "fuzz/fuzz_support.h"
#include "tests/board_listing/board_exports.h"
#include "tests/support/test_files.h"
#include "tests/support/wad_builder.h"
#include "tests/support/zip_builder.h"
#include "tests/wad_list/listing_text.h"
#include "wad_description/description_carry_over.h"
#include "wad_description/description_writer.h"
#include "wad_description/wad_census.h"
#include "wad_description/wad_stream.h"
#include "wad_description/wad_survey.h"

using namespace briska;

namespace {

using test_support::buildWad;
using test_support::hexenThingsLump;
using test_support::Lump;
using test_support::markers;
using test_support::thingsLump;

// Builds one set of WADs in memory and derives most other seeds from it: main has describe survey
// each WAD, and the resulting texts become carry-over inputs, list entries and the file
// descriptions inside board exports. A WAD's index in seedWads therefore runs through the output,
// numbering both its survey seed and the MAPn.ZIP entry that carries its description. The
// directories are made from the top down, and the real exports are written last because they go
// into a directory that writeExportSeeds creates.
constexpr uint16_t kPlayerOne = 1, kPlayerTwo = 2, kPlayerThree = 3, kPlayerFour = 4;
constexpr uint16_t kDeathmatchStart = 11;
constexpr uint16_t kImp = 3001;
constexpr uint16_t kSabreclaw = 90;
constexpr uint16_t kAmbientSound = 1200;

// Both objects are reused by every describe call, which attaches the stream to the next WAD and
// gives the sink a new memory file. Two calls must therefore not overlap.
WadStream stream;
DescriptionSink sink;

// Takes the lumps by value, so the caller's list stays as it was and calls can be nested, as
// seedWads does to put two THINGS lumps behind one map marker. The lump goes at the very end, so
// in a list of several markers it follows the last one, after any sound or music lumps already
// added.
std::vector<Lump> withThings(std::vector<Lump> lumps, const std::vector<uint16_t>& types) {
  lumps.push_back({"THINGS", thingsLump(types)});
  return lumps;
}

// TEXTMAP texts: plain blocks, and every kind of token the scanner knows.
std::vector<std::string> udmfTexts() {
  // The order matters: seedWads embeds these texts as elements 0 and 1. The second one gathers the
  // awkward cases. In C notation 0x0B and 013 are both 11, the deathmatch start; 4294967297 is
  // 2^32 + 1, which would turn into player start 1 if cut to 32 bits; the quoted comment holds
  // escaped quotes and braces that must not open or close a block; and the text stops inside a
  // string, with its block still open.
  return {
      "namespace = \"zdoom\";\n"
      "thing // 0\n{\nx = 64.000;\ny = -32.000;\nangle = 90;\ntype = 1;\nskill1 = true;\n}\n"
      "thing { type = 2; } thing { type = 3; } thing { type = 4; }\n"
      "thing { type = 11; } thing { type = 11; } thing { type = 11; } thing { type = 11; }\n"
      "linedef { v1 = 0; v2 = 1; sidefront = 0; blocking = true; }\n"
      "vertex { x = 0.0; y = 0.0; }\n",
      "/* a comment */ THING { TYPE = 0x0B; Comment = \"say \\\"}\\\" {\"; }\n"
      "Thing { Type = 013; } thing { type = +1; } thing { type = 1200; }\n"
      "thing { type = 1.0; } thing { type = \"1\"; } thing { x = 1; }\n"
      "thing { type = 4294967297; } thing { type = 9100; } // the end\n"
      "thing { type = 2; s = \"runaway",
  };
}

// PK3s: map WADs under maps/, WADs of their own, music and sounds, a common folder, filter
// folders, GAMEINFO, an entry in a method the survey cannot read, and ZIP64 records.
std::vector<std::string> seedPk3s(const std::vector<std::string>& wads) {
  using test_support::buildZip;
  using test_support::ZipMember;
  std::string map = buildWad(withThings({{"MAP01", ""}}, {kPlayerOne, kPlayerTwo, kImp}));
  std::string hereticMap = buildWad(withThings({{"E1M1", ""}}, {kPlayerOne, kSabreclaw}));
  std::vector<ZipMember> mod = {{"gameinfo.txt", "IWAD = \"heretic.wad\"\n"},
                                {"maps/e1m1.wad", hereticMap},
                                {"maps/map07.wad", map, 0},
                                {"music/mus_e1m1.ogg", "OggS"},
                                {"sounds/dspistol.wav", "RIFF"},
                                {"filter/game-doom/maps/map02.wad", map},
                                {"DEHACKED.txt", "Patch File for DeHackEd"},
                                {"maps/map03.wad", map, 12}};
  std::vector<ZipMember> folder;
  for (const ZipMember& member : mod) {
    folder.push_back({"mod-main/" + member.name, member.data, member.method});
  }
  std::vector<ZipMember> embedded;
  for (size_t i = 0; i < wads.size() && i < 6; ++i) {
    embedded.push_back(
        {"level" + std::to_string(i) + ".wad", wads[i], static_cast<uint16_t>(i % 2 == 0 ? 8 : 0)});
  }
  return {
      buildZip({}),
      buildZip(mod),
      buildZip(folder),
      buildZip(embedded),
      buildZip(mod, {true, "", ""}),
      buildZip({{"maps/map01.wad", buildZip({{"inner.wad", map}})}}, {false, "a comment", "MZ"}),
  };
}

std::vector<std::string> seedWads() {
  std::vector<uint16_t> coop = {kPlayerOne, kPlayerTwo, kPlayerThree, kPlayerFour, kImp};
  std::vector<uint16_t> deathmatch = coop;
  for (int i = 0; i < 4; ++i) deathmatch.push_back(kDeathmatchStart);
  std::vector<Lump> both = markers({"E1M1", "E2M5", "MAP01", "MAP32"});
  both.push_back({"D_E1M1", "MUS"});
  both.push_back({"DSPISTOL", "snd"});
  std::vector<Lump> levels = markers({"MAP01", "MAP02", "MAP03", "MAP07", "MAP15", "MAP31"});
  levels.push_back({"D_RUNNIN", "MUS"});
  levels.push_back({"D_NOTSTK", "MUS"});
  levels.push_back({"DSSHOTGN", "snd"});
  levels.push_back({"DPSHOTGN", "snd"});
  return {
      buildWad({}),
      buildWad({}, "IWAD"),
      buildWad(withThings(markers({"E1M1"}), coop)),
      buildWad(withThings(markers({"E1M1", "E1M2", "E1M3", "E3M9"}), deathmatch)),
      buildWad(withThings(levels, deathmatch)),
      buildWad(withThings(both, {kPlayerOne, kDeathmatchStart})),
      buildWad({{"D_E1M1", "MUS"}, {"DSPISTOL", "snd"}, {"PLAYPAL", "pal"}}, "IWAD"),
      buildWad(withThings(withThings(markers({"MAP01"}), coop), {kPlayerTwo})),
      buildWad(withThings(markers({"E1M1", "E2M1", "E4M9", "E9M9"}), deathmatch)),
      buildWad(withThings(markers({"MAP33", "MAP99", "D_BUNNY"}), coop)),
      // Heretic: its names, or only its things.
      buildWad({{"E1M1", ""},
                {"THINGS", thingsLump({kPlayerOne, kDeathmatchStart, kSabreclaw})},
                {"E4M2", ""},
                {"M_HTIC", "pic"},
                {"MUS_E1M1", "MUS"},
                {"GLDHIT", "snd"},
                {"AMB11", "snd"}}),
      buildWad(withThings(markers({"E2M1"}), {kPlayerOne, kAmbientSound})),
      // A Hexen map, and a Doom map after it.
      buildWad({{"MAP01", ""},
                {"THINGS", hexenThingsLump({kPlayerOne, kPlayerTwo, kDeathmatchStart, 9100})},
                {"LINEDEFS", "...."},
                {"BEHAVIOR", "ACS"}}),
      buildWad({{"MAP01", ""},
                {"THINGS", hexenThingsLump({kPlayerOne})},
                {"BEHAVIOR", "ACS"},
                {"MAP02", ""},
                {"THINGS", thingsLump(coop)}}),
      // Heretic's things in the first of two maps, beside a port's DS sounds; Doom's things in
      // the first, with Heretic's names.
      buildWad({{"E1M1", ""},
                {"THINGS", thingsLump({kPlayerOne, 66, 2001, kSabreclaw})},
                {"LINEDEFS", "...."},
                {"E1M2", ""},
                {"THINGS", thingsLump({kPlayerOne, kDeathmatchStart})},
                {"DSSECRET", "snd"},
                {"DSEMPTY", "snd"}}),
      buildWad({{"E1M1", ""},
                {"THINGS", thingsLump({kPlayerOne, 3001, 2011})},
                {"E1M2", ""},
                {"THINGS", thingsLump({kPlayerOne, 66})},
                {"WIND", "snd"},
                {"M_HTIC", "pic"},
                {"DEHACKED", "Patch File"}}),
      // Hexen's own things beside its polyobject spots; Strife's beside Doom's numbers; a
      // Heretic map on MAP01 with a patch of Heretic's level names.
      buildWad({{"MAP01", ""},
                {"THINGS", hexenThingsLump({kPlayerOne, 3000, 3001, 10030, 8000})},
                {"LINEDEFS", "...."},
                {"BEHAVIOR", "ACS"}}),
      buildWad(withThings(markers({"MAP01", "DSAGRSEE"}), {kPlayerOne, 130, 3001, 2011})),
      buildWad({{"MAP01", ""},
                {"THINGS", thingsLump({kPlayerOne, 95, 9080})},
                {"DEHACKED", "# BEX\n[STRINGS]\nHHUSTR_E1M1 = E1M1: The Docks \\\n  of it\n"}}),
      // UDMF maps, one of them in Heretic's namespace before another.
      buildWad({{"MAP01", ""},
                {"TEXTMAP", "namespace = \"Heretic\"; thing { type = 1; } thing { type = 66; }"},
                {"ENDMAP", ""},
                {"MAP02", ""},
                {"TEXTMAP", "namespace = \"doom\"; thing { type = 2; }"},
                {"ENDMAP", ""}}),
      buildWad({{"MAP01", ""}, {"TEXTMAP", udmfTexts()[0]}, {"ENDMAP", ""}}),
      buildWad({{"MAP01", ""},
                {"TEXTMAP", "namespace = \"hexen\"; thing { type = 1; }"},
                {"ENDMAP", ""},
                {"MAP02", ""},
                {"TEXTMAP", "namespace = \"Strife\"; thing { type = 2; }"},
                {"ENDMAP", ""}}),
      buildWad({{"MAP01", ""},
                {"THINGS", thingsLump(coop)},
                {"MAP02", ""},
                {"TEXTMAP", udmfTexts()[1]},
                {"BEHAVIOR", "ACS"},
                {"ENDMAP", ""}}),
  };
}

// The description that briska writes for `wad`, as DOS text.
std::string describe(const std::string& wad) {
  WadFacts facts;
  attach(stream,
         file_io::memorySource(reinterpret_cast<const unsigned char*>(wad.data()), wad.size()),
         wad.size());
  deriveDisplayName("SEED.WAD", facts);
  // A WAD that cannot be surveyed gives an empty description instead of stopping the run. The
  // caller still stores it, so descriptions and WADs keep the same indexes.
  if (surveyWad(stream, facts) != Outcome::done) return "";
  int memoryFile = fuzzing::openMemoryFile(sink.file.text);
  (void)writeDescription(facts, sink);
  // The duplicate has to be made before finishTemporary ends the sink's use of the file: a
  // duplicated descriptor stays valid when the original is closed, so the finished text can still
  // be read through it. It belongs to this function, which closes it after reading.
  int copy = dup(memoryFile);
  (void)finishTemporary(sink.file);
  std::string text = fuzzing::contentsOf(copy);
  close(copy);
  return text;
}

// Splits only at CR LF pairs, so a lone CR or LF stays inside its line. For "A\r\n\r\nB" the pairs
// are found at 1 and 3, which gives "A", an empty line and "B".
std::vector<std::string> dosLinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  // Keeps a last line that has no line end. Text that ends in CR LF leaves nothing here, so no
  // extra empty line is added, and empty text gives no lines at all.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

void writeSeeds(const std::string& directory, const std::vector<std::string>& seeds) {
  // Makes one level only, so the parent must exist already. The result is not looked at, which
  // lets a directory from an earlier run be filled again.
  mkdir(directory.c_str(), 0755);
  for (size_t i = 0; i < seeds.size(); ++i) {
    test_support::writeFile(directory + "/seed-" + std::to_string(i), seeds[i]);
  }
}

// A list fuzzer input: the length of LIST.DAT, the refill size less one, LIST.DAT, the listing.
std::string listInput(const std::string& settings, unsigned char refill,
                      const std::string& listing) {
  // The length is stored low byte first in two bytes, so the settings may hold at most 65535
  // bytes. The 35 bytes of the CR-only settings in main give the prefix 23 00 00 in hex. The
  // braces build the string from a list of characters, so zero bytes count as content and the
  // prefix is three bytes long in every case.
  std::string prefix = {static_cast<char>(settings.size() & 0xFF),
                        static_cast<char>(settings.size() >> 8), static_cast<char>(refill)};
  return prefix + settings + listing;
}

// The UTF-8 form of code page 437 text.
std::string utf8Of(const std::string& text) {
  std::string utf8;
  for (char c : text) {
    // Three bytes are enough because every character of code page 437 lies below U+10000. Byte
    // 0xFE, the square that starts a description line, becomes E2 96 A0.
    char bytes[3];
    // The cast keeps bytes from 0x80 up from turning negative where char is signed. The call
    // returns how many bytes it wrote, and only those are appended.
    utf8.append(bytes, codePage437ToUtf8(static_cast<unsigned char>(c), bytes));
  }
  return utf8;
}

// Writes each board export as a board-listing fuzzer input: the seed key of the format it is
// written in (by the format's row), then the export, in a file named after that key.
void writeExportSeeds(const std::string& directory,
                      const std::vector<std::pair<std::string, std::string>>& exports) {
  mkdir(directory.c_str(), 0755);
  for (const auto& [name, exportBytes] : exports) {
    const board_listing::ExportFormat* format = board_listing::formatByName(name);
    // A name unknown to the format table ends the whole run with status 1, so a renamed format is
    // noticed at once. Seeds written before that point stay on the disk.
    if (format == nullptr) {
      std::fprintf(stderr, "make_seeds: no export format %s\n", name.c_str());
      std::exit(1);
    }
    // The key alone makes the file name, so two exports of one format in the same call would
    // overwrite each other; boardExports gives each format once.
    test_support::writeFile(directory + "/seed-" + format->seedKey,
                            std::string(1, format->seedKey) + exportBytes);
  }
}

// Every board export of a file area that holds the descriptions, by the format's name.
std::vector<std::pair<std::string, std::string>> boardExports(
    const std::vector<std::string>& descriptions) {
  using board_exports::BoardFile;
  std::vector<BoardFile> files;
  for (size_t i = 0; i < descriptions.size(); ++i) {
    // The size differs from file to file, which makes entries easy to tell apart in an export:
    // MAP0.ZIP has 7, MAP1.ZIP 1007 and MAP2.ZIP 2007.
    files.push_back({"MAP" + std::to_string(i) + ".ZIP", std::to_string(1000 * i + 7), "12/24/26",
                     dosLinesOf(descriptions[i])});
  }
  files.push_back({"README.TXT", "300", "12/23/26", {"Just a text file", "", "about WADs"}});
  // Each form of the descriptions is made on a copy of its own, because files must stay unchanged
  // for the exports that take the plain lines.
  std::vector<BoardFile> stored = files;
  for (BoardFile& file : stored) file.description = board_exports::mysticStored(file.description);
  std::vector<BoardFile> listed = files;
  for (BoardFile& file : listed) file.description = board_exports::wwivListed(file.description);
  std::vector<BoardFile> utf8 = files;
  for (BoardFile& file : utf8) {
    for (std::string& line : file.description) line = utf8Of(line);
  }
  return {
      {"synchronet", board_exports::synchronetList(files, "57K")},
      {"synchronet-json", board_exports::synchronetJson(files, {"README.TXT"})},
      {"mystic", board_exports::mysticList("Doom WADs", stored)},
      {"wwiv", board_exports::wwivList("Doom WADs", listed)},
      {"enigma-descript", board_exports::enigmaDescriptIon(files)},
      {"enigma-template", board_exports::enigmaTemplateList(utf8)},
  };
}

}  // namespace

// The exports that the board packages' own code wrote (board-exports/ of the shared data, which
// tests/board_listing/master-lists/README.md describes), by the format that reads each.
const std::vector<std::pair<std::string, std::string>> kRealExports = {
    {"wwiv", "wwiv/WWIV1.TXT"},
    {"wwiv", "wwiv/WWIV3-clean.TXT"},
    {"mystic", "mystic/MYSTIC.TXT"},
    {"synchronet", "synchronet/DOOM.TXT"},
    {"synchronet-json", "synchronet/DOOM.JSON"},
    {"enigma-descript", "enigma-current/DESCRIPT.ION"},
    {"enigma-template", "enigma-current/LIST-DEFAULT-TEMPLATE.TXT"},
    {"enigma-template", "enigma-current/LIST-ONE-LINE-TEMPLATE.TXT"},
    {"enigma-template", "enigma-before-2026-04-23/LIST-DEFAULT-TEMPLATE.TXT"},
    {"enigma-template", "enigma-before-2026-04-23/LIST-ONE-LINE-TEMPLATE.TXT"},
};

// Writes each real export under `exports` as a board-listing fuzzer input, named after its
// format's seed key and its place in kRealExports.
void writeRealExportSeeds(const std::string& directory, const std::string& exports) {
  // Several entries share a format, so the index joins the key in the file name: the four
  // enigma-template exports end in -6 to -9. Reordering kRealExports renames these seeds.
  for (size_t i = 0; i < kRealExports.size(); ++i) {
    const board_listing::ExportFormat* format = board_listing::formatByName(kRealExports[i].first);
    if (format == nullptr) {
      std::fprintf(stderr, "make_seeds: no export format %s\n", kRealExports[i].first.c_str());
      std::exit(1);
    }
    test_support::writeFile(directory + "/real-" + format->seedKey + "-" + std::to_string(i),
                            std::string(1, format->seedKey) +
                                test_support::readFile(exports + "/" + kRealExports[i].second));
  }
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: make_seeds DIRECTORY [BOARD-EXPORTS]\n");
    return 2;
  }
  std::string top = argv[1];
  mkdir(top.c_str(), 0755);
  std::vector<std::string> wads = seedWads();
  writeSeeds(top + "/wad_survey", wads);
  writeSeeds(top + "/pk3_survey", seedPk3s(wads));
  writeSeeds(top + "/udmf", udmfTexts());

  const std::string author = test_support::dosLines({"My first map!", "", "  -- an author"});
  const std::string separator = fuzzing::withDosLineEnds(separatorLine);
  std::vector<std::string> descriptions;
  std::vector<std::string> earlier = {author, "text without a line end", "\x1A",
                                      "A\rB\nC\r\n\x1A!"};
  for (const std::string& wad : wads) {
    std::string description = describe(wad);
    descriptions.push_back(description);
    earlier.push_back(description);
    earlier.push_back(description + separator + author);
  }
  earlier.push_back(std::string(200, 'x') + "\r\n" + std::string(79, 'y') + "\n");
  writeSeeds(top + "/carry_over", earlier);

  std::vector<std::string> entries;
  for (size_t i = 0; i < descriptions.size(); ++i) {
    entries.push_back(
        listing_text::boardEntry("MAP" + std::to_string(i) + ".ZIP", dosLinesOf(descriptions[i])));
  }
  entries.push_back(listing_text::boardEntry("README.TXT", {"Just a text file", "about WADs"}));
  std::vector<std::string> lists = {
      listInput(test_support::dosLines({"MASTER.LST", "YES", "2", "A.LST", "B.LST"}), 0xFF,
                listing_text::boardListing(entries)),
      listInput(test_support::dosLines({"", "NO", "1", ""}), 40,
                listing_text::boardListing(entries, "\n")),
      listInput("MASTER.LST\rYES\r9\r1\r2\r3\r4\r5\r6\r7\r8\r9\r", 0,
                listing_text::boardListing(entries, "\r")),
  };
  writeSeeds(top + "/list", lists);
  writeExportSeeds(top + "/board_listing", boardExports(descriptions));
  if (argc == 3) writeRealExportSeeds(top + "/board_listing", argv[2]);
  return 0;
}
