// The LIST.DAT examples of README.md, quillor(1) and the READ.ME of the Windows zip, run as an
// operator who copies them would run them: each gives the entries of the listings it names,
// and where the text also shows quillor's console, it shows what quillor writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/test_files.h"
#include "tests/wad_list/listing_text.h"

namespace {

using listing_text::boardEntry;
using listing_text::boardListing;
using listing_text::fileNameLine;
using listing_text::listedFirstLine;
using listing_text::taggedLine;
using listing_text::versionLine;
using test_support::dosLines;
using test_support::readFile;
using test_support::RunResult;
using test_support::ScratchDirectory;
using test_support::writeFile;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The lines of a block in `text` that follows the first line holding `marker`: between the
// next line that starts with `open` and the next one after it that starts with `close`.
std::vector<std::string> blockAfter(const std::string& text, const std::string& marker,
                                    const std::string& open, const std::string& close) {
  std::vector<std::string> lines = linesOf(text);
  size_t at = 0;
  while (at < lines.size() && lines[at].find(marker) == std::string::npos) ++at;
  while (at < lines.size() && lines[at].rfind(open, 0) != 0) ++at;
  std::vector<std::string> block;
  for (++at; at < lines.size() && lines[at].rfind(close, 0) != 0; ++at) block.push_back(lines[at]);
  EXPECT_LT(at, lines.size()) << "no block after \"" << marker << "\"";
  return block;
}

// A Markdown code block after `marker`.
std::vector<std::string> markdownBlock(const std::string& text, const std::string& marker) {
  return blockAfter(text, marker, "```", "```");
}

// A manual page's .EX/.EE example after `marker`, with the escapes it uses taken out.
std::vector<std::string> manualBlock(const std::string& text, const std::string& marker) {
  std::vector<std::string> block = blockAfter(text, marker, ".EX", ".EE");
  for (std::string& line : block) {
    // "\&" only keeps a line from starting with a control character.
    for (size_t at; (at = line.find("\\&")) != std::string::npos;) line.erase(at, 2);
  }
  return block;
}

// The lines indented by four spaces right after the line that holds `marker` and an empty line.
std::vector<std::string> indentedBlock(const std::string& text, const std::string& marker) {
  std::vector<std::string> lines = linesOf(text);
  size_t at = 0;
  while (at < lines.size() && lines[at].find(marker) == std::string::npos) ++at;
  std::vector<std::string> block;
  for (at += 2; at < lines.size() && lines[at].rfind("    ", 0) == 0; ++at) {
    block.push_back(lines[at].substr(4));
  }
  return block;
}

std::string documentation(const std::string& name) {
  return readFile(std::string(SOURCE_DIR) + "/" + name);
}

// A listing path as this machine's file system takes it.
std::string hostPath(std::string path) {
  for (char& c : path) c = c == '\\' ? '/' : c;
  return path;
}

// Makes every directory above `path`.
void makeParents(const std::string& path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    mkdir(path.substr(0, at).c_str(), 0755);
  }
}

// Runs `listDat` (lines) in a working directory two levels down in a fresh scratch directory,
// with `perListing` described entries in each listing it names, and checks the master list and
// the entry count. Returns the console.
std::string runExample(const std::vector<std::string>& listDat, int perListing) {
  ScratchDirectory board;
  std::string work = board.file("bbs/wadlist");
  makeParents(work + "/");
  if (listDat.size() < 4) {
    ADD_FAILURE() << "a LIST.DAT example of " << listDat.size() << " lines";
    return "";
  }
  std::string master;
  int count = std::stoi(listDat[2]);
  EXPECT_EQ(listDat.size(), static_cast<size_t>(3 + count)) << "a LIST.DAT of " << count;
  for (int listing = 0; listing < count; ++listing) {
    std::vector<std::string> entries;
    for (int i = 0; i < perListing; ++i) {
      std::string name = "L" + std::to_string(listing) + "W" + std::to_string(i);
      entries.push_back(
          boardEntry(name + ".ZIP", {fileNameLine(name + ".WAD"), versionLine("DOOM ][")}));
      master += taggedLine(listedFirstLine(name + ".ZIP", fileNameLine(name + ".WAD")),
                           listing_text::kDoomTwoTag) +
                "\r\n";
    }
    std::string path = work + "/" + hostPath(listDat[3 + listing]);
    makeParents(path);
    writeFile(path, boardListing(entries));
  }
  std::string destination = work + "/" + hostPath(listDat[0]);
  makeParents(destination);
  writeFile(work + "/LIST.DAT", dosLines(listDat));
  RunResult result = test_support::runProgram(test_support::quillorProgram(), {}, work);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(readFile(destination), master);
  std::string entriesLine = "Entries = " + std::to_string(count * perListing) + "\r\n";
  EXPECT_EQ(result.output.substr(result.output.size() - entriesLine.size()), entriesLine);
  return result.output;
}

TEST(QuillorDocumentation, TheReadmeExampleGivesTheEntriesAndTheConsoleItShows) {
  std::string readme = documentation("README.md");
  std::vector<std::string> listDat = markdownBlock(readme, "`LIST.DAT` (CR LF");
  std::vector<std::string> console = markdownBlock(readme, "quillor shows what it read");
  ASSERT_EQ(listDat.size(), 5u);
  // The console shown counts one entry for each of its two listings.
  EXPECT_EQ(runExample(listDat, 1), dosLines(console));
}

TEST(QuillorDocumentation, TheManualPageExampleGivesTheEntriesAndTheConsoleItShows) {
  std::string page = documentation("man/quillor.1");
  std::vector<std::string> listDat = manualBlock(page, "An example, with two listings");
  std::vector<std::string> console = manualBlock(page, "Standard output echoes the settings");
  ASSERT_EQ(listDat.size(), 5u);
  // The console shown counts 42 entries: 21 in each listing.
  EXPECT_EQ(runExample(listDat, 21), dosLines(console));
}

TEST(QuillorDocumentation, TheWindowsReadMeExampleGivesTheEntries) {
  if (!test_support::programPlatform().windows) {
    GTEST_SKIP() << "the READ.ME example writes its paths with \\, as a Windows board does; "
                    "the Windows test run runs it against the Windows programs";
  }
  std::vector<std::string> listDat =
      indentedBlock(documentation("docs/READ.ME"), "A LIST.DAT for two file areas");
  ASSERT_EQ(listDat.size(), 5u);
  runExample(listDat, 3);
}

}  // namespace
