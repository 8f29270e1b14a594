#include "board_listing/enigma_list.h"

#include <cstdio>
#include <vector>

#include "board_listing/code_page.h"
#include "board_listing/export_lines.h"

namespace {

constexpr char kBoard[] = "ENiGMA";
constexpr char kQuote = '"';
constexpr char kRecordEnd = 0x04;
// After the record end byte comes one more byte before the line end.
constexpr size_t kRecordTail = 2;
const std::string kEscapedBreak = "\\n";

// The template list's entry: the name padded to 14, the size right-aligned in 14, 5 spaces.
constexpr size_t kNameWidth = 14;
constexpr size_t kSizeWidth = 14;
const std::string kGap(5, ' ');
constexpr size_t kIndent = 33;
constexpr size_t kRuleLength = 79;
constexpr size_t kHeaderLines = 11;
const std::string kRule(kRuleLength, '-');
const std::string kExportTitle = " File Base List Export - Generated ";
const std::string kTotalPrefix = "Total Files: ";
// The first line of a description that briska wrote; the lines after it carry the game.
const std::string kGeneratedFirstLine = "\xFE WAD Filename    : ";

std::string characterName(uint32_t character) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(character));
  return text;
}

// Checks the template list's 11 header lines and reads the file count from them.
bool readTemplateHeader(const std::vector<ExportLine>& lines, size_t& stated) {
  if (lines.size() < kHeaderLines) return false;
  const std::string& total = lines[8].text;
  return lines[0].text == kRule && lines[1].text.find(kExportTitle) != std::string::npos &&
         lines[2].text.empty() && lines[3].text == "Search Criteria:" &&
         startsWith(lines[4].text, "  Area : ") && startsWith(lines[5].text, "  Terms: ") &&
         startsWith(lines[6].text, "  Tags : ") && lines[7].text.empty() &&
         startsWith(total, kTotalPrefix) &&
         parseCount(total.substr(kTotalPrefix.size(),
                                 total.find(' ', kTotalPrefix.size()) - kTotalPrefix.size()),
                    stated) &&
         lines[9].text == kRule && lines[10].text.empty();
}

// The file that the template list's lines from `first` up to `end` show, all in code page 437.
bool readTemplateFile(const std::vector<std::string>& text, const std::vector<ExportLine>& lines,
                      size_t first, size_t end, ListedFile& file, Conversion& conversion) {
  size_t descriptionStart = 0;
  if (!parseTemplateFileLine(text[first], file, descriptionStart)) {
    failAt(conversion, lines[first].number, "a line without a file name");
    return false;
  }
  file.line = lines[first].number;
  file.description.push_back(text[first].substr(descriptionStart));
  for (size_t i = first + 1; i < end; ++i) file.description.push_back(text[i].substr(kIndent));
  // A description that ends with a line break leaves one more line of the bare indent: it is
  // that line break, not a line of the description.
  if (end - first > 1 && text[end - 1].size() == kIndent) file.description.pop_back();
  if (file.description.size() == 1 && file.description[0].empty()) file.description.clear();
  for (size_t i = 0; i < file.description.size(); ++i) {
    if (!checkDescriptionLength(file.description[i], kEnigmaDescriptionLimit, kBoard,
                                lines[first + i].number, conversion)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<std::string> splitEscapedLines(const std::string& text, bool& complete) {
  std::vector<std::string> lines;
  size_t start = 0;
  complete = text.empty();
  while (start < text.size()) {
    size_t end = text.find(kEscapedBreak, start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + kEscapedBreak.size();
    if (start == text.size()) complete = true;
  }
  return lines;
}

Conversion readEnigmaDescriptIon(const std::string& bytes) {
  Conversion result;
  std::vector<ExportLine> lines = splitLines(bytes, ControlBytes::textual, result);
  if (failed(result)) return result;
  for (const ExportLine& line : lines) {
    const std::string& text = line.text;
    size_t closing = text.size() > 1 && text[0] == kQuote ? text.find(kQuote, 1) : 0;
    if (closing == std::string::npos || closing <= 1) {
      failAt(result, line.number, "a line without a file name in quotes");
      return result;
    }
    size_t start = closing + 2;
    if (text.size() < start + kRecordTail || text[closing + 1] != ' ' ||
        text[text.size() - kRecordTail] != kRecordEnd) {
      failAt(result, line.number,
             "not a DESCRIPT.ION line of ENiGMA (\"NAME\", a space, the description, 0x04 and "
             "one more byte)");
      return result;
    }
    std::string description = text.substr(start, text.size() - kRecordTail - start);
    if (description.size() > kEnigmaDescriptionLimit) {
      checkDescriptionLength(description, kEnigmaDescriptionLimit, kBoard, line.number, result);
      return result;
    }
    ListedFile file;
    file.name = text.substr(1, closing - 1);
    file.line = line.number;
    bool complete = false;
    file.description = splitEscapedLines(description, complete);
    if (!complete) {
      result.notices.push_back("line " + std::to_string(line.number) + ": " + file.name +
                               ": its description does not end with a line break, as ENiGMA "
                               "writes it; kept as it stands, its last line may have been cut "
                               "by the board");
    }
    result.files.push_back(file);
  }
  return result;
}

bool parseTemplateFileLine(const std::string& line, ListedFile& file, size_t& descriptionStart) {
  if (line.empty() || line[0] == ' ') return false;
  // A name longer than its field pushes the size along: the size field is the first one after
  // the name that holds a right-aligned number followed by the gap.
  for (size_t sizeStart = kNameWidth; sizeStart + kSizeWidth <= line.size(); ++sizeStart) {
    size_t gapStart = sizeStart + kSizeWidth;
    if (line.compare(gapStart, kGap.size(), kGap) != 0) continue;
    if (!parseRightAlignedNumber(line.substr(sizeStart, kSizeWidth), false, file.size)) continue;
    if (sizeStart > kNameWidth && line[sizeStart - 1] == ' ') continue;
    file.name = trimRight(line.substr(0, sizeStart));
    descriptionStart = gapStart + kGap.size();
    return !file.name.empty();
  }
  return false;
}

Conversion readEnigmaTemplateList(const std::string& bytes) {
  Conversion result;
  std::vector<ExportLine> lines = splitLines(bytes, ControlBytes::textual, result);
  if (failed(result)) return result;
  size_t stated = 0;
  if (!readTemplateHeader(lines, stated)) {
    failAt(result, 0,
           "the export does not begin with the 11 header lines of ENiGMA's list export (79 "
           "dashes, the title, the search criteria, \"Total Files: N / SIZE\", 79 dashes, an "
           "empty line): not that export, or cut short");
    return result;
  }
  // Every line in code page 437, so that columns count characters.
  std::vector<std::string> text(lines.size());
  std::vector<uint32_t> unmapped(lines.size(), 0);
  for (size_t i = kHeaderLines; i < lines.size(); ++i) {
    Utf8Conversion converted = utf8ToCodePage437(lines[i].text);
    if (converted.outcome == Utf8Outcome::malformed) {
      failAt(result, lines[i].number,
             "bytes that are not UTF-8 at byte " + std::to_string(converted.malformedAt + 1) +
                 ": the file is not ENiGMA's list export, or it is damaged");
      return result;
    }
    if (converted.outcome == Utf8Outcome::unmappable) unmapped[i] = converted.unmappedCharacter;
    text[i] = converted.text;
  }
  size_t found = 0;
  size_t first = kHeaderLines;
  while (first < lines.size()) {
    if (startsWithSpaces(text[first], kIndent)) {
      failAt(result, lines[first].number, "a description line before the first file name");
      return result;
    }
    size_t end = first + 1;
    while (end < lines.size() && startsWithSpaces(text[end], kIndent)) ++end;
    ListedFile file;
    if (!readTemplateFile(text, lines, first, end, file, result)) return result;
    ++found;
    uint32_t character = 0;
    for (size_t i = first; i < end && character == 0; ++i) character = unmapped[i];
    if (character != 0) {
      skipFile(
          result, file.line, file.name,
          "its text holds " + characterName(character) + ", which code page 437 has no byte for");
      first = end;
      continue;
    }
    if (file.description.size() == 1 && startsWith(file.description[0], kGeneratedFirstLine)) {
      result.notices.push_back(
          "line " + std::to_string(file.line) + ": " + file.name +
          ": only the first line of its generated description is in the export (ENiGMA "
          "versions from 2026-04-23 on cut multi-line descriptions in this template), so "
          "quillor cannot tell its game: use the DESCRIPT.ION export");
    }
    result.files.push_back(file);
    first = end;
  }
  checkFileCount(stated, found, "the header line \"Total Files\"", result);
  return result;
}
