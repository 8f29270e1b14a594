#include "board_listing/synchronet_list.h"

#include <vector>

#include "board_listing/export_lines.h"

namespace {

constexpr char kBoard[] = "Synchronet";
// Columns of "%-12s %10u %-8s %s", counted from 0.
constexpr size_t kNameWidth = 12;
constexpr size_t kSizeStart = 13;
constexpr size_t kSizeWidth = 10;
constexpr size_t kDateStart = 24;
constexpr size_t kDateWidth = 8;
constexpr size_t kDescriptionStart = 33;
// Every further description line is indented by as many spaces.
constexpr size_t kIndent = 33;

const std::string kFooterMiddle = " bytes in ";
const std::string kFooterEnd = " files";

// A file's first line; false when the line is not laid out so.
bool parseFileLine(const ExportLine& line, ListedFile& file) {
  const std::string& text = line.text;
  // A file without a description may end right after its date.
  if (text.size() < kDescriptionStart - 1) return false;
  if (text[kNameWidth] != ' ' || text[kDateStart - 1] != ' ') return false;
  if (text.size() >= kDescriptionStart && text[kDescriptionStart - 1] != ' ') return false;
  if (!parseRightAlignedNumber(text.substr(kSizeStart, kSizeWidth), false, file.size)) {
    return false;
  }
  file.date = text.substr(kDateStart, kDateWidth);
  if (!isShortDate(file.date)) return false;
  file.name = trimRight(text.substr(0, kNameWidth));
  file.line = line.number;
  if (text.size() > kDescriptionStart) file.description.push_back(text.substr(kDescriptionStart));
  return true;
}

}  // namespace

bool parseSynchronetFooter(const std::string& line, size_t& fileCount) {
  size_t middle = line.find(kFooterMiddle);
  if (middle == std::string::npos || middle == 0 || !endsWith(line, kFooterEnd)) return false;
  if (line.find(' ') < middle) return false;
  size_t countStart = middle + kFooterMiddle.size();
  if (countStart + kFooterEnd.size() > line.size()) return false;
  return parseCount(line.substr(countStart, line.size() - kFooterEnd.size() - countStart),
                    fileCount);
}

Conversion readSynchronetList(const std::string& bytes) {
  Conversion result;
  std::vector<ExportLine> lines = splitLines(bytes, ControlBytes::textual, result);
  if (failed(result)) return result;
  size_t footerCount = 0;
  if (lines.empty() || !parseSynchronetFooter(lines.back().text, footerCount)) {
    failAt(result, 0,
           "the list does not end with its footer line \"SIZE bytes in N files\": the export "
           "is cut short, or it is not a Synchronet file list");
    return result;
  }
  lines.pop_back();
  for (const ExportLine& line : lines) {
    if (startsWithSpaces(line.text, kIndent)) {
      if (!addFurtherLine(line, kIndent, kSynchronetDescriptionLimit, kBoard, result))
        return result;
      continue;
    }
    if (line.text.empty() || line.text[0] == ' ') {
      failAt(result, line.number, "a line without a file name");
      return result;
    }
    ListedFile file;
    if (!parseFileLine(line, file)) {
      failAt(result, line.number,
             "not a file line of a Synchronet list (name, size, date, description)");
      return result;
    }
    if (!addFile(file, kSynchronetDescriptionLimit, kBoard, line.number, result)) return result;
  }
  checkFileCount(footerCount, result.files.size(), "the footer line", result);
  return result;
}
