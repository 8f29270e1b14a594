#include "board_listing/wwiv_list.h"

#include <vector>

#include "board_listing/export_lines.h"

namespace {

constexpr char kBoard[] = "WWIV";
constexpr size_t kNumberWidth = 3;
constexpr size_t kNameWidth = 12;
constexpr size_t kIndent = 18;
constexpr size_t kHeaderLines = 4;
constexpr size_t kRuleLength = 78;

const std::string kAreaPrefix = "File Area: ";
const std::string kAreaCountStart = " (";
const std::string kAreaCountEnd = " files)";
const std::string kColumnTitles = "#Num File Name   Description";

}  // namespace

bool parseWwivAreaLine(const std::string& line, size_t& fileCount) {
  if (!startsWith(line, kAreaPrefix) || !endsWith(line, kAreaCountEnd)) return false;
  size_t start = line.rfind(kAreaCountStart);
  if (start == std::string::npos || start < kAreaPrefix.size()) return false;
  start += kAreaCountStart.size();
  return parseCount(line.substr(start, line.size() - kAreaCountEnd.size() - start), fileCount);
}

bool parseWwivFileLine(const std::string& line, ListedFile& file) {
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
  file.description.clear();
  if (line.size() >= descriptionStart) {
    if (line[descriptionStart - 1] != ' ') return false;
    if (line.size() > descriptionStart) file.description.push_back(line.substr(descriptionStart));
  }
  return true;
}

Conversion readWwivList(const std::string& bytes) {
  Conversion result;
  std::vector<ExportLine> lines = splitLines(bytes, ControlBytes::textual, result);
  if (failed(result)) return result;
  size_t stated = 0;
  if (lines.size() < kHeaderLines || !parseWwivAreaLine(lines[0].text, stated) ||
      !lines[1].text.empty() || lines[2].text != kColumnTitles ||
      lines[3].text != std::string(kRuleLength, '=')) {
    failAt(result, 0,
           "the export does not begin with WWIV's four header lines (\"File Area: NAME (N "
           "files)\", an empty line, the column titles, 78 '='): not a WWIV file list, or cut "
           "short");
    return result;
  }
  for (size_t i = kHeaderLines; i < lines.size(); ++i) {
    const ExportLine& line = lines[i];
    if (startsWithSpaces(line.text, kIndent)) {
      if (!addFurtherLine(line, kIndent, kWwivFurtherLineLimit, kBoard, result)) return result;
      continue;
    }
    ListedFile file;
    file.line = line.number;
    if (!parseWwivFileLine(line.text, file) || file.name.empty()) {
      failAt(result, line.number, "a line without a file name");
      return result;
    }
    if (!addFile(file, kWwivFirstLineLimit, kBoard, line.number, result)) return result;
  }
  checkFileCount(stated, result.files.size(), "the header line", result);
  return result;
}
