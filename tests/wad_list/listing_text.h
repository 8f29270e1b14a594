// Builds the texts of board listings and LIST.DAT files for the list builder's tests.
#ifndef TESTS_WAD_LIST_LISTING_TEXT_H
#define TESTS_WAD_LIST_LISTING_TEXT_H

#include <string>
#include <vector>

#include "tests/support/description_text.h"
#include "tests/support/test_files.h"

namespace listing_text {

// A listing shows each description from this column.
constexpr size_t kDescriptionColumn = 34;
constexpr size_t kMasterLineLength = 79;
constexpr size_t kTagColumn = 67;

inline std::string spaces(size_t count) { return std::string(count, ' '); }

// A line of a generated description, in code page 437: its label, then `value`.
inline std::string generatedLine(test_support::DescriptionLine line, const std::string& value) {
  return test_support::cp437(test_support::descriptionLine(line, value));
}

// The first line of a generated description.
inline std::string fileNameLine(const std::string& wadName) {
  return generatedLine(test_support::DescriptionLine::name, wadName);
}

// The version line of a generated description with `value` from its 21st character.
inline std::string versionLine(const std::string& value) {
  return generatedLine(test_support::DescriptionLine::version, value);
}

// One listing entry: `fileName` from column 1 and the first description line from column 34,
// every further line indented to column 34. Lines end with `lineEnd`.
inline std::string boardEntry(const std::string& fileName,
                              const std::vector<std::string>& description,
                              const std::string& lineEnd = "\r\n") {
  std::string name = fileName;
  name.resize(kDescriptionColumn - 1, ' ');
  std::string text = name + description.at(0) + lineEnd;
  for (size_t i = 1; i < description.size(); ++i) {
    text += spaces(kDescriptionColumn - 1) + description[i] + lineEnd;
  }
  return text;
}

// The listing's first line, which is never examined, followed by `entries`.
inline std::string boardListing(const std::vector<std::string>& entries,
                                const std::string& lineEnd = "\r\n") {
  std::string text = "Files in this area" + lineEnd;
  for (const std::string& entry : entries) text += entry;
  return text;
}

// The master-list line of an entry whose first line `line` (54 to 66 characters) got `tag`.
inline std::string taggedLine(const std::string& line, const std::string& tag) {
  std::string padded = line;
  padded.resize(kTagColumn - 1, ' ');
  padded += tag;
  padded.resize(kMasterLineLength, ' ');
  return padded;
}

// The entry's first line as a listing shows it: the file name padded to column 34.
inline std::string listedFirstLine(const std::string& fileName, const std::string& firstLine) {
  std::string name = fileName;
  name.resize(kDescriptionColumn - 1, ' ');
  return name + firstLine;
}

// LIST.DAT with the destination, the AutoDiz line, the count line and the listing paths.
inline std::string listDat(const std::string& destination, const std::string& autoDiz,
                           const std::string& countLine, const std::vector<std::string>& paths) {
  std::vector<std::string> lines = {destination, autoDiz, countLine};
  lines.insert(lines.end(), paths.begin(), paths.end());
  return test_support::dosLines(lines);
}

// The rule of 31 asterisks that closes the echo of the settings.
const std::string kEchoRule(31, '*');

// The list builder's console text up to the scan: the echo of the settings, the rule and the
// empty line.
inline std::string echoed(const std::string& destination, const std::string& autoDiz,
                          const std::string& countText, const std::vector<std::string>& paths) {
  std::vector<std::string> lines = {".Dat file located.  Reading...",
                                    "Destination = " + destination, "AutoDiz = " + autoDiz,
                                    countText};
  lines.insert(lines.end(), paths.begin(), paths.end());
  lines.push_back(kEchoRule);
  lines.push_back("");
  return test_support::dosLines(lines);
}

// The list builder's console line after the scan: how many entries the master list holds.
inline std::string entries(long long count) {
  return "Entries = " + std::to_string(count) + "\r\n";
}

// The master list's own file_id.diz for a list of `count` entries.
inline std::string listDescription(long long count) {
  using test_support::cp437;
  return test_support::dosLines(
      {cp437("■ COMPLETE LIST of Available WADs"), cp437("■ One line of information per WAD."),
       cp437("■ Updated nightly in the system Event."), cp437("■ Use this when checking for DUPs."),
       cp437("■ Doom 1, Doom 2, Heretic, Hexen and Strife WADs."), "",
       cp437("■ ") + std::to_string(count) + " WADs Listed To Date"});
}

const std::string kDoomOneTag = "[DOOM 1]  ";
const std::string kDoomTwoTag = "[DOOM 2]  ";
const std::string kHereticTag = "[HERETIC] ";
const std::string kHexenTag = "[HEXEN]   ";
const std::string kStrifeTag = "[STRIFE]  ";

}  // namespace listing_text

#endif
