#include "board_listing/wwiv_list.h"

#include "board_listing/export_lines.h"

namespace board_listing {

namespace {

constexpr char kBoard[] = "WWIV";
constexpr size_t kNumberWidth = 3;
constexpr size_t kNameWidth = 12;
constexpr size_t kIndent = 18;
constexpr size_t kRuleLength = 78;

const std::string kAreaPrefix = "File Area: ";
const std::string kAreaCountStart = " (";
const std::string kAreaCountEnd = " files)";
const std::string kColumnTitles = "#Num File Name   Description";
const std::string kHeaderWarning = "WARNING: Header doesn't match header:";

// Checks the four header lines and reads the area's count of files from the first. When the
// area's own header disagrees with its count of files, WWIV says so on a line of its own before
// the column titles; the count in the first line is the files it lists.
bool readHeader(LineCursor& cursor, size_t& stated) {
  ExportLine area;
  ExportLine empty;
  ExportLine titles;
  ExportLine rule;
  if (!nextLine(cursor, area) || !parseWwivAreaLine(area.text, stated) ||
      !nextLine(cursor, empty) || !empty.text.empty() || !nextLine(cursor, titles)) {
    return false;
  }
  if (startsWith(titles.text, kHeaderWarning) && !nextLine(cursor, titles)) return false;
  return titles.text == kColumnTitles && nextLine(cursor, rule) &&
         rule.text == std::string(kRuleLength, '=');
}

}  // namespace

bool parseWwivAreaLine(const std::string& line, size_t& fileCount) {
  if (!startsWith(line, kAreaPrefix) || !endsWith(line, kAreaCountEnd)) return false;
  size_t start = line.rfind(kAreaCountStart);
  if (start == std::string::npos || start < kAreaPrefix.size()) return false;
  start += kAreaCountStart.size();
  return parseCount(line.substr(start, line.size() - kAreaCountEnd.size() - start), fileCount);
}

bool parseWwivFileLine(const std::string& line, ListedFile& file, std::string& firstLine) {
  if (line.empty() || line[0] != '#') return false;
  size_t digits = line.find_first_not_of("0123456789", 1);
  if (digits == std::string::npos || digits == 1) return false;
  digits -= 1;
  // A number of more than three digits widens its field.
  size_t nameStart = 1 + (digits > kNumberWidth ? digits : kNumberWidth) + 1;
  if (line.size() < nameStart ||
      !startsWithSpaces(line.substr(1 + digits), nameStart - 1 - digits)) {
    return false;
  }
  file.name = trimRight(line.substr(nameStart, kNameWidth));
  size_t descriptionStart = nameStart + kNameWidth + 1;
  firstLine.clear();
  if (line.size() >= descriptionStart) {
    if (line[descriptionStart - 1] != ' ') return false;
    firstLine = line.substr(descriptionStart);
  }
  return true;
}

void readWwivList(const std::string& bytes, Conversion& conversion) {
  LineCursor cursor = linesOf(bytes);
  size_t stated = 0;
  if (!readHeader(cursor, stated)) {
    failAt(conversion, 0,
           "the export does not begin with WWIV's four header lines (\"File Area: NAME (N "
           "files)\", an empty line, the column titles, 78 '='): not a WWIV file list, or cut "
           "short");
    return;
  }
  FileInProgress current;
  ExportLine line;
  std::string firstLine;
  while (nextLine(cursor, line)) {
    if (startsWithSpaces(line.text, kIndent)) {
      addFurtherLine(conversion, current, line, kIndent, ControlBytes::textual,
                     kWwivFurtherLineLimit, kBoard);
      continue;
    }
    ListedFile& file = beginFile(conversion, current, line.number);
    if (!parseWwivFileLine(line.text, file, firstLine) || file.name.empty()) {
      file.fault = "a line without a file name";
      continue;
    }
    if (!firstLine.empty()) {
      addDescriptionText(file, firstLine, ControlBytes::textual, kWwivFurtherLineLimit, kBoard);
    }
    // WWIV cuts the first line it stores to its limit, a bare CR in it counted too.
    if (firstLine.size() > kWwivFirstLineLimit && file.fault.empty()) {
      file.fault = lineLengthFault(firstLine.size(), kWwivFirstLineLimit, kBoard);
    }
  }
  endFile(conversion, current);
  checkFileCount(stated, conversion.filesRead, "the header line", conversion);
}

}  // namespace board_listing
