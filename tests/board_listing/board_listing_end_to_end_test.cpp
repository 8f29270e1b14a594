// The nightly road of each board package: descriptions that briska wrote, stored as the board
// stores them, in the board's own export; board-listing turns the export into a listing, and
// quillor builds the master list from it. Console bytes, exit status and files are compared
// byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/board_listing/board_exports.h"
#include "tests/support/run_program.h"
#include "tests/support/shared_data.h"
#include "tests/support/test_files.h"
#include "tests/support/wad_builder.h"
#include "tests/wad_list/listing_text.h"

namespace {

// The header line's name of each format's listing.
std::string headerOf(const std::string& format) {
  static const std::vector<std::pair<std::string, std::string>> kHeaders = {
      {"synchronet", "Synchronet file list"},
      {"synchronet-json", "Synchronet JSON file list"},
      {"mystic", "Mystic all-files list"},
      {"wwiv", "WWIV file list"},
      {"enigma-descript", "ENiGMA DESCRIPT.ION"},
      {"enigma-template", "ENiGMA list export"},
      {"auto", "Empty export"},
  };
  for (const auto& [name, header] : kHeaders) {
    if (name == format) return header;
  }
  return "";
}

// Every run of the converter gives the date where the board is: here, UTC.
const std::vector<std::string> kBoardTime = {"TZ=UTC"};

using board_exports::BoardFile;
using board_exports::leftAligned;
using board_exports::rightAligned;
using board_exports::spaces;
using listing_text::fileNameLine;
using listing_text::taggedLine;
using test_support::cp437;
using test_support::dosLines;
using test_support::dosTextLines;
using test_support::readFile;
using test_support::RunOptions;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::writeFile;

// Writes `exportBytes` to AREA.EXP in `board` and runs board-listing --format FORMAT on it,
// the listing on standard output.
RunResult convertExport(const ScratchDirectory& board, const std::string& format,
                        const std::string& exportBytes) {
  writeFile(board.file("AREA.EXP"), exportBytes);
  return test_support::runProgram(test_support::boardListingProgram(),
                                  {"--format", format, "AREA.EXP"}, board.path);
}

// Runs briska in `work` on `wadName` (already there) and returns the lines of its FILE_ID.DIZ.
std::vector<std::string> runBriska(const ScratchDirectory& work, const std::string& wadName) {
  RunResult result = test_support::runProgram(test_support::briskaProgram(), {wadName}, work.path);
  EXPECT_EQ(result.status, 0) << wadName;
  std::vector<std::string> lines = dosTextLines(readFile(work.file("FILE_ID.DIZ")));
  EXPECT_FALSE(lines.empty()) << wadName;
  return lines;
}

// briska's FILE_ID.DIZ for a WAD with `mapMarkers`, four player and four deathmatch starts and
// then `otherLumps`, below which the uploader's `authorLines` are kept.
std::vector<std::string> describedWad(const std::string& wadName,
                                      const std::vector<std::string>& mapMarkers,
                                      const std::vector<std::string>& authorLines = {},
                                      const std::vector<test_support::Lump>& otherLumps = {}) {
  ScratchDirectory work;
  std::vector<test_support::Lump> lumps = test_support::markers(mapMarkers);
  lumps.push_back({"THINGS", test_support::thingsLump({1, 2, 3, 4, 11, 11, 11, 11})});
  lumps.insert(lumps.end(), otherLumps.begin(), otherLumps.end());
  writeFile(work.file(wadName), test_support::buildWad(lumps));
  if (!authorLines.empty()) writeFile(work.file("FILE_ID.DIZ"), dosLines(authorLines));
  return runBriska(work, wadName);
}

// briska's FILE_ID.DIZ for one of Debian's Freedoom WADs.
std::vector<std::string> describedRealWad(const std::string& path, const std::string& wadName) {
  ScratchDirectory work;
  writeFile(work.file(wadName), readFile(path));
  return runBriska(work, wadName);
}

// briska's FILE_ID.DIZ for a small Heretic WAD: E1M1 with Heretic's menu title, one of its
// music lumps and two of its sounds. Its version line is the one that earns the Heretic tag.
std::vector<std::string> describedHereticWad(const std::string& wadName) {
  std::vector<std::string> lines = describedWad(
      wadName, {"E1M1"}, {},
      {{"M_HTIC", "title"}, {"MUS_E1M1", "music"}, {"GLDHIT", "sound"}, {"AMB11", "sound"}});
  EXPECT_EQ(lines.size() >= 2 ? lines[1] : "", listing_text::versionLine("HERETIC")) << wadName;
  return lines;
}

// A file of the area; `tag` is the master list's tag for a WAD that briska described, empty for
// any other file.
struct AreaFile {
  BoardFile file;
  std::string tag;
};

// The file area used for every package: every kind of description briska writes, Debian's
// Freedoom WADs, and files of other kinds (one without a description) between them.
std::vector<AreaFile> fileArea() {
  const std::string doomOne = listing_text::kDoomOneTag;
  return {
      {{"DOOMONE.ZIP", "48213", "12/01/26",
        describedWad("DOOMONE.WAD", {"E1M1"}, {"Hell's Gate, three levels", "by J. Random"})},
       doomOne},
      {{"TOOLS.ZIP", "1024", "12/02/26", {"A map editor", "", "for DOS"}}, ""},
      {{"DOOMTWO.ZIP", "9134", "12/03/26", describedWad("DOOMTWO.WAD", {"MAP01"})},
       listing_text::kDoomTwoTag},
      {{"BOTHGAME.ZIP", "20480", "12/04/26", describedWad("BOTHGAME.WAD", {"E1M1", "MAP01"})},
       doomOne},
      {{"NOMAPS.ZIP", "512", "12/05/26", describedWad("NOMAPS.WAD", {})}, doomOne},
      {{"EMPTY.ZIP", "10", "12/06/26", {}}, ""},
      {{"HTIC.ZIP", "7000", "12/07/26", describedHereticWad("HTIC.WAD")},
       listing_text::kHereticTag},
      {{"FREEDM1.ZIP", "1234567", "12/08/26",
        describedRealWad("/usr/share/games/doom/freedoom1.wad", "FREEDOOM1.WAD")},
       doomOne},
      {{"FREEDM2.ZIP", "23456789", "12/09/26",
        describedRealWad("/usr/share/games/doom/freedoom2.wad", "FREEDOOM2.WAD")},
       listing_text::kDoomTwoTag},
      {{"README.TXT", "300", "12/10/26", {"What this file area holds"}}, ""},
  };
}

// The first line of a converted file up to its description: the name, and the size and date
// where Synchronet's list has them when the export gives them.
std::string listedPrefix(const BoardFile& file) {
  if (file.name.size() > 12) return leftAligned(file.name, 33);
  return leftAligned(leftAligned(file.name, 12) + " " + rightAligned(file.size, 10) + " " +
                         leftAligned(file.date, 8),
                     33);
}

// The listing board-listing writes for `files` (as the export gives them) under the header
// line that names `board`.
std::string expectedListing(const std::string& board, const std::vector<BoardFile>& files) {
  std::vector<std::string> lines = {board + ", converted by board-listing"};
  for (const BoardFile& file : files) {
    lines.push_back(listedPrefix(file) + (file.description.empty() ? "" : file.description[0]));
    for (size_t i = 1; i < file.description.size(); ++i) {
      lines.push_back(spaces(33) + file.description[i]);
    }
  }
  return dosLines(lines);
}

// The master list quillor builds from that listing: one tagged line per described WAD.
std::string expectedMasterList(const std::vector<BoardFile>& files,
                               const std::vector<AreaFile>& area) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < files.size(); ++i) {
    if (area[i].tag.empty()) continue;
    lines.push_back(taggedLine(listedPrefix(files[i]) + files[i].description.at(0), area[i].tag));
  }
  return dosLines(lines);
}

struct Recipe {
  std::string format;  // board-listing's --format
  std::string board;   // as the listing's header line names the export
  std::string exportBytes;
  std::vector<BoardFile> listed;  // the files as the export gives them, in its order
  std::vector<AreaFile> area;     // the same files with their tags
  std::string errors;             // what board-listing says on standard error
  bool fromStandardInput = false;
};

// A recipe over the file area of every package for `format`, whose listing's header line
// names `board`.
Recipe newRecipe(const std::string& format, const std::string& board) {
  Recipe recipe;
  recipe.format = format;
  recipe.board = board;
  recipe.area = fileArea();
  return recipe;
}

// The whole nightly road: the export through board-listing into a listing, the listing
// through quillor into the master list.
void checkRecipe(const Recipe& recipe) {
  ScratchDirectory board;
  writeFile(board.file("AREA.EXP"), recipe.exportBytes);
  RunOptions options;
  options.environment = kBoardTime;
  std::vector<std::string> arguments = {"--format", recipe.format};
  if (recipe.fromStandardInput) {
    options.standardInput = recipe.exportBytes;
  } else {
    arguments.push_back("AREA.EXP");
  }
  RunResult converted =
      test_support::runProgram(test_support::boardListingProgram(), arguments, board.path, options);
  EXPECT_EQ(converted.errors, recipe.errors);
  EXPECT_EQ(converted.status, 0);
  const std::string listing = expectedListing(recipe.board, recipe.listed);
  EXPECT_EQ(converted.output, listing);
  writeFile(board.file("AREA.LST"), converted.output);

  writeFile(board.file("LIST.DAT"), dosLines({"WADS.LST", "NO", "1", "AREA.LST"}));
  RunResult listed = test_support::runProgram(test_support::quillorProgram(), {}, board.path);
  EXPECT_EQ(listed.status, 0);
  const std::string master = expectedMasterList(recipe.listed, recipe.area);
  EXPECT_EQ(readFile(board.file("WADS.LST")), master);
  EXPECT_EQ(listed.output, dosLines({".Dat file located.  Reading...", "Destination = WADS.LST",
                                     "AutoDiz = NO", "1 File", "AREA.LST", std::string(31, '*'), "",
                                     "Entries = " + std::to_string(dosTextLines(master).size())}));
}

// The area's files with the description lines that `stored` makes of each FILE_ID.DIZ.
template <typename Storage>
std::vector<BoardFile> storedFiles(const std::vector<AreaFile>& area, Storage stored) {
  std::vector<BoardFile> files;
  for (const AreaFile& entry : area) {
    BoardFile file = entry.file;
    file.description = stored(file.description);
    files.push_back(file);
  }
  return files;
}

std::vector<std::string> keptWhole(const std::vector<std::string>& diz) { return diz; }

TEST(BoardListingRecipe, SynchronetTextList) {
  Recipe recipe = newRecipe("synchronet", "Synchronet file list");
  std::vector<BoardFile> files = storedFiles(recipe.area, keptWhole);
  recipe.exportBytes = board_exports::synchronetList(files, "57K");
  recipe.listed = files;
  checkRecipe(recipe);
}

TEST(BoardListingRecipe, SynchronetListWithAHeaderLineIsReadByQuillorAsItIs) {
  // The board guide's command line writes the layout itself: with a header line put before it,
  // quillor reads the export directly and builds the same master list as through the converter.
  std::vector<AreaFile> area = fileArea();
  std::vector<BoardFile> files = storedFiles(area, keptWhole);
  ScratchDirectory board;
  writeFile(board.file("AREA.LST"), "Doom WADs\n" + board_exports::synchronetList(files, "25M"));
  writeFile(board.file("LIST.DAT"), dosLines({"WADS.LST", "NO", "1", "AREA.LST"}));
  RunResult listed = test_support::runProgram(test_support::quillorProgram(), {}, board.path);
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(readFile(board.file("WADS.LST")), expectedMasterList(files, area));
}

TEST(BoardListingRecipe, SynchronetJsonList) {
  Recipe recipe = newRecipe("synchronet-json", "Synchronet JSON file list");
  std::vector<BoardFile> files = storedFiles(recipe.area, keptWhole);
  // README.TXT has no stored DIZ: its one-line description stands for it, as in the text list.
  recipe.exportBytes = board_exports::synchronetJson(files, {"README.TXT"});
  // Each file's "time" (1766534400) gives its date where the board is.
  for (BoardFile& file : files) file.date = "12/24/25";
  recipe.listed = files;
  recipe.fromStandardInput = true;
  checkRecipe(recipe);
}

TEST(BoardListingRecipe, MysticAllFilesList) {
  Recipe recipe = newRecipe("mystic", "Mystic all-files list");
  // An uploader's line longer than Mystic keeps, and a control byte Mystic deletes.
  recipe.area[1].file.description = {"A map editor for DOS, with its own manual and sample maps",
                                     "by \x01Someone"};
  AreaFile longName = {{"DOOM_LEVELS_OF_THE_LONG_NIGHT_PART_2.ZIP", "4096", "12/11/26",
                        describedWad("LONGNITE.WAD", {"MAP01"})},
                       ""};
  recipe.area.push_back(longName);
  std::vector<BoardFile> files = storedFiles(recipe.area, board_exports::mysticStored);
  ASSERT_EQ(files[1].description,
            (std::vector<std::string>{"A map editor for DOS, with its own manual and samp",
                                      "by Someone"}));
  recipe.exportBytes = board_exports::mysticList("Doom WADs", files, "\r\n");
  // The long name cannot stand before column 34: that file is left out, and said so.
  size_t longNameLine = 0;
  std::vector<std::string> lines = dosTextLines(recipe.exportBytes);
  while (longNameLine < lines.size() && lines[longNameLine] != longName.file.name) ++longNameLine;
  recipe.errors = "board-listing: line " + std::to_string(longNameLine + 1) + ": skipped " +
                  longName.file.name +
                  ": its name is longer than 33 characters, so its description cannot start in "
                  "column 34\n";
  files.pop_back();
  recipe.area.pop_back();
  recipe.listed = files;
  checkRecipe(recipe);
}

TEST(BoardListingRecipe, WwivFileList) {
  Recipe recipe = newRecipe("wwiv", "WWIV file list");
  std::vector<BoardFile> files = storedFiles(recipe.area, board_exports::wwivListed);
  recipe.exportBytes = board_exports::wwivList("Doom WADs", files);
  for (BoardFile& file : files) {
    file.name = board_exports::lowerCase(file.name);
    file.size.clear();
    file.date.clear();
  }
  recipe.listed = files;
  checkRecipe(recipe);
}

TEST(BoardListingRecipe, EnigmaDescriptIon) {
  Recipe recipe = newRecipe("enigma-descript", "ENiGMA DESCRIPT.ION");
  std::vector<BoardFile> files = storedFiles(recipe.area, keptWhole);
  // Each description taken from a FILE_ID.DIZ ends with the written line break twice: it opens
  // no line.
  recipe.exportBytes = board_exports::enigmaDescriptIon(files, {"README.TXT"});
  for (BoardFile& file : files) {
    file.size.clear();
    file.date.clear();
  }
  recipe.listed = files;
  checkRecipe(recipe);
}

// The code page 437 bytes of the test texts in UTF-8: the glyphs of briska's descriptions and
// the letter of an uploader's line.
std::string utf8Text(const std::string& bytes) {
  static const std::vector<std::pair<char, std::string>> kGlyphs = {
      {'\xFE', "■"}, {'\xF9', "∙"}, {'\xFB', "√"}, {'\xC4', "─"}, {'\x82', "é"}};
  std::string text;
  for (char c : bytes) {
    std::string character(1, c);
    for (const auto& glyph : kGlyphs) {
      if (glyph.first == c) character = glyph.second;
    }
    EXPECT_FALSE(static_cast<unsigned char>(c) >= 0x80 && character.size() == 1)
        << "no UTF-8 form for the byte " << static_cast<int>(static_cast<unsigned char>(c));
    text += character;
  }
  return text;
}

TEST(BoardListingRecipe, EnigmaTemplateListInUtf8) {
  Recipe recipe = newRecipe("enigma-template", "ENiGMA list export");
  recipe.area[1].file.description = {"A map editor", "", "for DOS, r\x82sum\x82"};
  std::vector<BoardFile> files = storedFiles(recipe.area, keptWhole);
  std::vector<BoardFile> utf8Files = files;
  for (BoardFile& file : utf8Files) {
    for (std::string& line : file.description) line = utf8Text(line);
  }
  // A character that code page 437 lacks: the file is left out, and said so.
  BoardFile euro = {"PRICES.TXT", "80", "", {"Prices in \xE2\x82\xAC"}};
  utf8Files.push_back(euro);
  recipe.exportBytes = board_exports::enigmaTemplateList(utf8Files);
  size_t euroLine = dosTextLines(recipe.exportBytes).size() - 1;
  recipe.errors = "board-listing: line " + std::to_string(euroLine) +
                  ": skipped PRICES.TXT: its text holds U+20AC, which code page 437 has no "
                  "byte for\n";
  for (BoardFile& file : files) file.date.clear();
  recipe.listed = files;
  checkRecipe(recipe);
}

// --- Exports that cannot give a true listing -------------------------------------------------

struct BadExport {
  const char* what;
  std::string format;
  std::string exportBytes;
  std::string message;  // after "board-listing: AREA.EXP: "
};

// The line that the end of `text` (with LF line ends) stands on.
size_t lineOfEnd(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

// Exports that are not of their format, or whose own totals or footer show them cut short.
std::vector<BadExport> badExports() {
  std::vector<AreaFile> area = fileArea();
  std::vector<BoardFile> files = storedFiles(area, keptWhole);
  std::string json = board_exports::synchronetJson(files);
  std::string text = board_exports::synchronetList(files, "25M");
  std::string mystic =
      board_exports::mysticList("Doom WADs", storedFiles(area, board_exports::mysticStored));
  std::string wwiv =
      board_exports::wwivList("Doom WADs", storedFiles(area, board_exports::wwivListed));
  std::string twoFiles = board_exports::synchronetList({files[1], files[9]}, "1K");
  std::string listTemplate = board_exports::enigmaTemplateList({files[1], files[9]});
  return {
      {"a JSON list cut short", "synchronet-json", json.substr(0, json.size() / 2),
       "line " + std::to_string(lineOfEnd(json.substr(0, json.size() / 2))) +
           ": the export ends in the middle of the list: it is cut short"},
      {"a text list without its footer", "synchronet", text.substr(0, text.rfind("25M")),
       "the list does not end with its footer line \"SIZE bytes in N files\": the export is cut "
       "short, or it is not a Synchronet file list"},
      {"a text list whose footer counts more files", "synchronet",
       twoFiles.replace(twoFiles.find("in 2 files"), 10, "in 3 files"),
       "the footer line counts 3 files, the export holds 2: the export is cut short or "
       "damaged"},
      {"a Mystic list without its total lines", "mystic", mystic.substr(0, mystic.rfind("\n*")),
       "the list ends before its total lines: the export is cut short, or it is not a Mystic "
       "all-files list"},
      {"a Mystic list whose totals count one more file base", "mystic",
       std::string(mystic).replace(mystic.find("Total bases: 1"), 14, "Total bases: 2"),
       "the total lines count 2 file bases, the export holds 1: the export is cut short or "
       "damaged"},
      {"a WWIV list cut before its last file", "wwiv", wwiv.substr(0, wwiv.rfind("\n#") + 1),
       "the header line counts 10 files, the export holds 9: the export is cut short or "
       "damaged"},
      {"a template list cut before its last file", "enigma-template",
       listTemplate.substr(0, listTemplate.find("README.TXT")),
       "the header line \"Total Files\" counts 2 files, the export holds 1: the export is cut "
       "short or damaged"},
      {"a DESCRIPT.ION without one line of its own", "enigma-descript", "KEEP.ZIP A WAD\x04?\r\n",
       "no line is a DESCRIPT.ION line of ENiGMA (\"NAME\", a space, the description, 0x04 and "
       "one more byte): not a DESCRIPT.ION"},
      {"an export of no format, with the format left to guess", "auto", "Doom WADs\n",
       "the export fits none of the formats; give --format NAME to see why"},
      {"a ZIP archive given as a Mystic list", "mystic", std::string("PK\x03\x04\x14\0\0\0", 8),
       "line 1: expected an empty line before a file base or the total lines"},
  };
}

TEST(BoardListingBadExport, GivesAMessageAndStatusOneAndNoListing) {
  for (const BadExport& bad : badExports()) {
    ScratchDirectory board;
    RunResult result = convertExport(board, bad.format, bad.exportBytes);
    EXPECT_EQ(result.status, 1) << bad.what;
    EXPECT_EQ(result.output, "") << bad.what;
    EXPECT_EQ(result.errors, "board-listing: AREA.EXP: " + bad.message + "; no listing written\n")
        << bad.what;
  }
}

// --- One odd file: left out and named, the rest converted -----------------------------------

struct OddFile {
  const char* what;
  std::string format;
  std::string exportBytes;
  std::string notice;             // after "board-listing: "
  std::vector<BoardFile> listed;  // the files converted, as the export gives them
};

std::vector<OddFile> oddFiles() {
  std::vector<BoardFile> files = storedFiles(fileArea(), keptWhole);
  const BoardFile& tools = files[1];
  const BoardFile& readme = files[9];
  const std::string overlong(51, 'x');
  const std::string orphan = "a description line without its file";
  BoardFile longLine = {"LONG.ZIP", "10", "12/12/26", {"short", overlong}};
  BoardFile longFirstLine = {"LONG.ZIP", "10", "12/12/26", {overlong + "xxxxx"}};
  BoardFile longestFirstLine = {"LONG.ZIP", "10", "12/12/26", {std::string(5001, 'x')}};
  BoardFile nul = {
      "NUL.ZIP", "10", "12/12/26", {"Tool with a NUL", std::string("in the\0 line", 13)}};
  auto wwivFiles = [](const std::vector<BoardFile>& area) {
    std::vector<BoardFile> listed = area;
    for (BoardFile& file : listed) {
      file.name = board_exports::lowerCase(file.name);
      file.size.clear();
      file.date.clear();
    }
    return listed;
  };
  auto undated = [](std::vector<BoardFile> area) {
    for (BoardFile& file : area) file.date.clear();
    return area;
  };
  std::string noName = " " + board_exports::synchronetList({tools, readme}, "1K");
  std::string templateList = board_exports::enigmaTemplateList({tools, readme});
  templateList.replace(templateList.find("for DOS"), 3, "f\xC3(");
  return {
      {"a file line without a name",
       "synchronet",
       noName,
       "line 1: skipped TOOLS.ZIP: not a file line of a Synchronet list (name, size, date, "
       "description)",
       {readme}},
      {"a JSON file without a name",
       "synchronet-json",
       "[\n    {\n        \"size\": 10\n    },\n    {\"name\": \"README.TXT\", \"desc\": "
       "\"What this file area holds\", \"size\": 300}\n]\n",
       "line 2: skipped a file: a file without a name",
       {{"README.TXT", "300", "", {"What this file area holds"}}}},
      {"a line break inside a JSON name",
       "synchronet-json",
       "[{\"name\": \"A\\nB.ZIP\"}]",
       "line 1: skipped A?B.ZIP: it holds the byte 0x0A, which cannot stand in a listing line",
       {}},
      {"a description line longer than Mystic stores",
       "mystic",
       board_exports::mysticList("Doom WADs", {longLine, readme}),
       "line 7: skipped LONG.ZIP: a description line of 51 characters; Mystic writes at most 50",
       {readme}},
      {"a first description line longer than Synchronet stores",
       "synchronet",
       board_exports::synchronetList({longestFirstLine, readme}, "10"),
       "line 1: skipped LONG.ZIP: a description line of 5001 characters; Synchronet writes at "
       "most 5000",
       {readme}},
      {"a further line before the first file of a text list",
       "synchronet",
       board_exports::spaces(33) + orphan + "\n" + board_exports::synchronetList({tools}, "1K"),
       "line 1: a description line before the first file name, left out",
       {tools}},
      {"a first description line longer than WWIV keeps", "wwiv",
       board_exports::wwivList("Doom WADs", {longFirstLine, readme}),
       "line 5: skipped long.zip: a description line of 56 characters; WWIV writes at most 55",
       wwivFiles({readme})},
      {"a further line before the first file of a WWIV list",
       "wwiv",
       board_exports::wwivList("Doom WADs", {}) + board_exports::spaces(18) + orphan + "\n",
       "line 5: a description line before the first file name, left out",
       {}},
      {"a NUL byte in a WWIV list", "wwiv", board_exports::wwivList("Doom WADs", {nul, readme}),
       "line 5: skipped nul.zip: it holds the byte 0x00, which cannot stand in a listing line",
       wwivFiles({readme})},
      {"bytes that are not UTF-8 in the template list", "enigma-template", templateList,
       "line 12: skipped TOOLS.ZIP: bytes that are not UTF-8 at byte 35", undated({readme})},
  };
}

TEST(BoardListingOddFile, IsLeftOutAndNamedAndTheRestConverted) {
  for (const OddFile& odd : oddFiles()) {
    ScratchDirectory board;
    RunResult result = convertExport(board, odd.format, odd.exportBytes);
    EXPECT_EQ(result.status, 0) << odd.what;
    EXPECT_EQ(result.errors, "board-listing: " + odd.notice + "\n") << odd.what;
    EXPECT_EQ(result.output, expectedListing(headerOf(odd.format), odd.listed)) << odd.what;
  }
}

// --- The real exports -------------------------------------------------------------------------

// The exports that the board packages' own code wrote (WWIV, Mystic, Synchronet and ENiGMA½,
// each built from its public sources: master-lists/README.md names the versions and commands),
// read from board-exports/ of the shared data. The descriptions in them are this project's own
// test texts (MIT). The master list each must give was made here, in master-lists/.
struct RealExport {
  std::string path;  // below board-exports/ of the shared data, and below master-lists/
  std::string format;
  std::vector<std::string> notices;  // what board-listing says on standard error
  size_t described;                  // the briska-described WADs the export holds
};

const char kCutNotice[] =
    ": ENiGMA cut the end of its description (its versions from 2026-04-23 on cut 2n - 1 "
    "characters off a description of n line breaks); listed as far as it survives";

std::vector<RealExport> realExports() {
  std::vector<std::string> cut;
  for (const char* entry :
       {"line 12: twomaps_long_name.zip", "line 34: MAP07.ZIP", "line 52: FREEDM2.ZIP",
        "line 73: FREEDM1.ZIP", "line 94: E1M1LEVL.ZIP"}) {
    cut.push_back(entry + std::string(kCutNotice));
  }
  return {
      {"wwiv/WWIV1.TXT", "wwiv", {}, 6},
      {"wwiv/WWIV2.TXT", "wwiv", {}, 2},
      {"wwiv/WWIV3-clean.TXT", "wwiv", {}, 1},
      {"wwiv/WWIV4.TXT", "wwiv", {}, 1},
      {"mystic/MYSTIC.TXT", "mystic", {}, 7},
      {"mystic/MYSTIC-11.TXT", "mystic", {}, 7},
      {"mystic/MYSTIC-999.TXT", "mystic", {}, 1},
      {"synchronet/DOOM.TXT", "synchronet", {}, 5},
      {"synchronet/DOOM.JSON", "synchronet-json", {}, 5},
      {"enigma-current/DESCRIPT.ION", "enigma-descript", {}, 5},
      {"enigma-current/LIST-DEFAULT-TEMPLATE.TXT", "enigma-template", cut, 5},
      {"enigma-current/LIST-ONE-LINE-TEMPLATE.TXT", "enigma-template", {}, 5},
      {"enigma-before-2026-04-23/LIST-DEFAULT-TEMPLATE.TXT", "enigma-template", {}, 10},
      {"enigma-before-2026-04-23/LIST-ONE-LINE-TEMPLATE.TXT", "enigma-template", {}, 10},
  };
}

TEST(BoardListingRealExport, EachConvertsAndQuillorTagsEachDescribedWadOnce) {
  const std::string exports = test_support::sharedData(
      "board-exports", "exports written by WWIV, Mystic, Synchronet and ENiGMA½");
  if (exports.empty()) return;
  for (const RealExport& real : realExports()) {
    ScratchDirectory board;
    writeFile(board.file("AREA.EXP"), readFile(exports + "/" + real.path));
    RunOptions options;
    options.environment = kBoardTime;
    RunResult converted = test_support::runProgram(
        test_support::boardListingProgram(),
        {"--format", real.format, "--output", "AREA.LST", "AREA.EXP"}, board.path, options);
    EXPECT_EQ(converted.status, 0) << real.path;
    std::string errors;
    for (const std::string& notice : real.notices) errors += "board-listing: " + notice + "\n";
    EXPECT_EQ(converted.errors, errors) << real.path;
    RunResult guessed = test_support::runProgram(
        test_support::boardListingProgram(), {"--format", "auto", "AREA.EXP"}, board.path, options);
    EXPECT_EQ(guessed.errors,
              "board-listing: the export is read as " + real.format + " (--format auto)\n" + errors)
        << real.path;
    EXPECT_EQ(guessed.output, readFile(board.file("AREA.LST"))) << real.path;

    writeFile(board.file("LIST.DAT"), dosLines({"WADS.LST", "NO", "1", "AREA.LST"}));
    RunResult listed = test_support::runProgram(test_support::quillorProgram(), {}, board.path);
    EXPECT_EQ(listed.status, 0) << real.path;
    const std::string master = readFile(board.file("WADS.LST"));
    EXPECT_EQ(master, readFile(std::string(MASTER_LISTS_DIRECTORY) + "/" + real.path + ".LST"))
        << real.path;
    // Every described WAD once: one tagged line per entry whose description briska wrote.
    std::vector<std::string> lines = dosTextLines(master);
    EXPECT_EQ(lines.size(), real.described) << real.path;
    for (const std::string& line : lines) {
      EXPECT_EQ(line.substr(33, 20), listing_text::fileNameLine("")) << real.path << ": " << line;
    }
  }
}

// --- What the real exports showed, each built from those facts ------------------------------

TEST(BoardListingNightly, AnEmptyAreaIsAnEmptyListing) {
  const std::string rule(79, '-');
  const std::vector<std::pair<std::string, std::string>> empties = {
      {"synchronet", ""},  // filelist.js writes nothing at all
      {"synchronet-json", ""},
      {"mystic", ""},  // mutil writes a list of 0 bytes
      {"wwiv",
       "File Area: Doom (0 files)\n\n#Num File Name   Description\n" + std::string(78, '=') + "\n"},
      {"enigma-descript", ""},
      {"enigma-template", board_exports::enigmaTemplateList({})},
      {"auto", ""},
  };
  for (const auto& [format, exportBytes] : empties) {
    ScratchDirectory board;
    RunResult result = convertExport(board, format, exportBytes);
    EXPECT_EQ(result.status, 0) << format;
    EXPECT_EQ(result.output, headerOf(format) + ", converted by board-listing\r\n") << format;
    EXPECT_EQ(result.errors, format == "auto" ? "board-listing: the export is empty: an empty "
                                                "listing (--format auto)\n"
                                              : "")
        << format;
  }
}

TEST(BoardListingNightly, WhatEachPackageWritesOfAnOddUpload) {
  const std::vector<BoardFile> files = storedFiles(fileArea(), keptWhole);
  const BoardFile& keep = files[2];
  auto lower = [](BoardFile file) {
    file.name = board_exports::lowerCase(file.name);
    file.size.clear();
    file.date.clear();
    return file;
  };
  struct Case {
    const char* what;
    std::string format;
    std::string exportBytes;
    std::vector<BoardFile> listed;
  };
  // WWIV keeps an uploader's bare CR inside a line and the Ctrl-Z that ends a one-line DIZ.
  std::string wwiv = board_exports::wwivList(
      "Doom", {{"BARECR.ZIP", "", "", {"Tool with a bare CR\rinside one line", "second"}},
               {"EOFNOCR.ZIP", "", "", {"One-line tool, DIZ ends in Ctrl-Z\x1A"}},
               keep});
  // Mystic: a file whose DIZ holds only empty lines has no description lines, and the line
  // after its size line stands on it: the next file's name, or the base's closing dashes.
  std::string mystic = board_exports::mysticList(
      "Doom", {{"EMPTY1.ZIP", "345", "12/24/26", {}}, keep, {"EMPTY2.ZIP", "10", "12/24/26", {}}});
  for (const std::string name : {"EMPTY1.ZIP", "EMPTY2.ZIP"}) {
    size_t sizeLine = mystic.find("\n", mystic.find(name + "\n") + name.size() + 1);
    mystic.erase(sizeLine, 1);
  }
  // Mystic counts with thousands separators from 1,000 files on.
  std::vector<BoardFile> thousand;
  for (int i = 0; i < 999; ++i) {
    thousand.push_back({"F" + std::to_string(i) + ".TXT", "4", "12/24/26", {"No Description"}});
  }
  thousand.push_back(keep);
  std::string big = board_exports::mysticList("Big", thousand);
  EXPECT_NE(big.find("Total files: 1,000 (1mb)"), std::string::npos);
  // Synchronet's footer when the files' sizes add up to 0.
  BoardFile zero = {"ZERO.TXT", "0", "12/24/26", {"nothing in it"}};
  std::string footer = board_exports::synchronetList({zero}, "0");
  footer.replace(footer.find("0 bytes in 1 files"), 18, "1 files");
  // WWIV warns of an area whose own header disagrees with its count of files, and lists them.
  std::string warned = board_exports::wwivList("Doom", {keep});
  warned.insert(warned.find("#Num"), "WARNING: Header doesn't match header:2 vs. size:1\n");
  const std::vector<Case> cases = {
      {"a WWIV area whose header disagrees with its files", "wwiv", warned, {lower(keep)}},
      {"a WWIV area with a bare CR and a Ctrl-Z DIZ",
       "wwiv",
       wwiv,
       {lower({"BARECR.ZIP", "", "", {"Tool with a bare CR", "inside one line", "second"}}),
        lower({"EOFNOCR.ZIP", "", "", {"One-line tool, DIZ ends in Ctrl-Z"}}), lower(keep)}},
      {"a Mystic base with empty-DIZ files",
       "mystic",
       mystic,
       {{"EMPTY1.ZIP", "345", "12/24/26", {}}, keep, {"EMPTY2.ZIP", "10", "12/24/26", {}}}},
      {"a Mystic base of 1,000 files", "mystic", big, thousand},
      {"Synchronet's footer without a size", "synchronet", footer, {zero}},
  };
  for (const Case& testCase : cases) {
    ScratchDirectory board;
    RunResult result = convertExport(board, testCase.format, testCase.exportBytes);
    EXPECT_EQ(result.status, 0) << testCase.what;
    EXPECT_EQ(result.errors, "") << testCase.what;
    EXPECT_EQ(result.output, expectedListing(headerOf(testCase.format), testCase.listed))
        << testCase.what;
  }
}

// --- --output: yesterday's listing stays until today's is whole -----------------------------

TEST(BoardListingOutput, ReplacesTheListingOnlyAfterAGoodRead) {
  const std::vector<BoardFile> files = storedFiles(fileArea(), keptWhole);
  const std::string good = board_exports::synchronetList({files[1], files[9]}, "1K");
  const std::string yesterday = dosLines({"Yesterday's listing"});
  struct Case {
    const char* what;
    std::string exportBytes;
    bool replaced;
  };
  const std::vector<Case> cases = {
      {"a good export", good, true},
      {"an export cut short", good.substr(0, good.rfind("1K")), false},
      {"a missing export", "", false},
  };
  for (const Case& testCase : cases) {
    ScratchDirectory board;
    writeFile(board.file("AREA.LST"), yesterday);
    if (testCase.exportBytes.size() > 0) writeFile(board.file("AREA.EXP"), testCase.exportBytes);
    RunResult result = test_support::runProgram(
        test_support::boardListingProgram(),
        {"--format", "synchronet", "--output", "AREA.LST", "AREA.EXP"}, board.path);
    EXPECT_EQ(result.status, testCase.replaced ? 0 : 1) << testCase.what;
    EXPECT_EQ(result.output, "") << testCase.what;
    EXPECT_EQ(readFile(board.file("AREA.LST")),
              testCase.replaced ? expectedListing("Synchronet file list", {files[1], files[9]})
                                : yesterday)
        << testCase.what;
    std::vector<std::string> names = test_support::directoryNames(board.path);
    std::vector<std::string> expected = {"AREA.LST"};
    if (testCase.exportBytes.size() > 0) expected.insert(expected.begin(), "AREA.EXP");
    EXPECT_EQ(names, expected) << testCase.what << ": no temporary file is left";
  }
}

TEST(BoardListingOutput, AListingThatCannotBeWrittenLeavesTheOldOne) {
  ScratchDirectory board;
  const std::string empty =
      "File Area: Doom (0 files)\n\n#Num File Name   Description\n" + std::string(78, '=') + "\n";
  writeFile(board.file("AREA.EXP"), empty);
  RunResult result = test_support::runProgram(
      test_support::boardListingProgram(),
      {"--format", "wwiv", "--output", "MISSING/AREA.LST", "AREA.EXP"}, board.path);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors.substr(0, 29), "board-listing: MISSING/BOARD-");
  EXPECT_NE(result.errors.find("; MISSING/AREA.LST is left as it was\n"), std::string::npos);
}

TEST(BoardListingAutoFormat, EachExportFitsItsOwnFormatOnly) {
  std::vector<AreaFile> area = fileArea();
  std::vector<BoardFile> files = storedFiles(area, keptWhole);
  std::vector<BoardFile> utf8Files = files;
  for (BoardFile& file : utf8Files) {
    for (std::string& line : file.description) line = utf8Text(line);
  }
  const std::vector<std::pair<std::string, std::string>> exports = {
      {"synchronet", board_exports::synchronetList(files, "25M")},
      {"synchronet-json", board_exports::synchronetJson(files)},
      {"mystic",
       board_exports::mysticList("Doom WADs", storedFiles(area, board_exports::mysticStored))},
      {"wwiv", board_exports::wwivList("Doom WADs", storedFiles(area, board_exports::wwivListed))},
      {"enigma-descript", board_exports::enigmaDescriptIon(files)},
      {"enigma-template", board_exports::enigmaTemplateList(utf8Files)},
  };
  for (const auto& [format, exportBytes] : exports) {
    ScratchDirectory board;
    RunResult named = convertExport(board, format, exportBytes);
    RunResult guessed = test_support::runProgram(test_support::boardListingProgram(),
                                                 {"--format=auto", "AREA.EXP"}, board.path);
    EXPECT_EQ(named.status, 0) << format;
    EXPECT_EQ(guessed.status, 0) << format;
    EXPECT_EQ(guessed.errors, "board-listing: the export is read as " + format +
                                  " (--format auto)\n" + named.errors)
        << format;
    EXPECT_EQ(guessed.output, named.output) << format;
  }
}

// --- The command line -----------------------------------------------------------------------

struct CommandLineCase {
  std::vector<std::string> arguments;
  int status;
  std::string output;  // the start of standard output
  std::string errors;
};

TEST(BoardListingCommandLine, OptionsAndTheirMistakes) {
  const std::string formats =
      "synchronet, synchronet-json, mystic, wwiv, enigma-descript, enigma-template, auto";
  const std::string tryHelp = "Try 'board-listing --help'.\n";
  // The platform's own words for a file that is not there.
  const std::string missing =
      test_support::programPlatform().windows ? "File not found" : "No such file or directory";
  const std::string emptyWwiv =
      "File Area: Doom (0 files)\n\n#Num File Name   Description\n" + std::string(78, '=') + "\n";
  const std::string emptyListing = "WWIV file list, converted by board-listing\r\n";
  const std::vector<CommandLineCase> cases = {
      {{"--help"}, 0, "Usage: board-listing --format NAME [--output FILE] [EXPORT]\n", ""},
      {{"-h"}, 0, "Usage: board-listing --format NAME [--output FILE] [EXPORT]\n", ""},
      {{"--version"}, 0, "board-listing 1.1b\n", ""},
      {{"-V"}, 0, "board-listing 1.1b\n", ""},
      {{}, 2, "", "board-listing: --format is needed: " + formats + "\n" + tryHelp},
      {{"--format"},
       2,
       "",
       "board-listing: --format needs the name of the export: " + formats + "\n" + tryHelp},
      {{"--format", "pcboard"},
       2,
       "",
       "board-listing: unknown export format 'pcboard'; the formats are " + formats + "\n" +
           tryHelp},
      {{"--format", "wwiv", "--output"},
       2,
       "",
       "board-listing: --output needs the name of the listing file\n" + tryHelp},
      {{"--format", "auto", "AREA.EXP"},
       0,
       emptyListing,
       "board-listing: the export is read as wwiv (--format auto)\n"},
      {{"--format", "wwiv", "--format", "wwiv"},
       2,
       "",
       "board-listing: --format is given twice\n" + tryHelp},
      {{"--format", "wwiv", "-x"}, 2, "", "board-listing: unknown option '-x'\n" + tryHelp},
      {{"--format", "wwiv", "A.EXP", "B.EXP"},
       2,
       "",
       "board-listing: only one export file can be given\n" + tryHelp},
      {{"--format", "wwiv", "MISSING.EXP"}, 1, "", "board-listing: MISSING.EXP: " + missing + "\n"},
      {{"--format=wwiv", "AREA.EXP"}, 0, emptyListing, ""},
      {{"--format", "wwiv", "-"}, 0, emptyListing, ""},
      {{"--format", "wwiv"}, 0, emptyListing, ""},
  };
  for (const CommandLineCase& testCase : cases) {
    ScratchDirectory work;
    writeFile(work.file("AREA.EXP"), emptyWwiv);
    RunOptions options;
    options.standardInput = emptyWwiv;
    RunResult result = test_support::runProgram(test_support::boardListingProgram(),
                                                testCase.arguments, work.path, options);
    std::string shown = testCase.arguments.empty() ? "(none)" : testCase.arguments[0];
    EXPECT_EQ(result.status, testCase.status) << shown;
    EXPECT_EQ(result.output.substr(0, testCase.output.size()), testCase.output) << shown;
    if (testCase.output.empty()) {
      EXPECT_EQ(result.output, "") << shown;
    }
    EXPECT_EQ(result.errors, testCase.errors) << shown;
  }
}

}  // namespace
