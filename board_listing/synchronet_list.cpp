/*
 * Reads a fixed-column text list in a single pass, but looks at the last line first: without a
 * valid footer nothing else is read, so a list cut short is refused before any file is taken.
 * Indented lines then go to the file in progress, and every other line opens a new one. A line
 * that does not fit the columns marks only its own file, and the footer's count is checked last.
 */
#include "board_listing/synchronet_list.h"

#include "board_listing/export_lines.h"

namespace board_listing {

namespace {

constexpr char kBoard[] = "Synchronet";
// Columns of "%-12s %10u %-8s %s", counted from 0.
constexpr size_t kNameWidth = 12;
// Each start is the previous start plus its width and one space: 12 + 1 = 13, 13 + 10 + 1 = 24, 24
// + 8 + 1 = 33.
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
bool parseFileLine(const std::string& text, ListedFile& file) {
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
  return !file.name.empty();
}

// Where the export's last line starts.
size_t lastLineStart(const std::string& bytes) {
  size_t end = bytes.size();
  if (end > 0 && bytes[end - 1] == '\n') --end;
  // For "a\nb\n" end is 3 and the search from 2 finds the break at 1, so the last line starts at
  // 2. With end 0, end - 1 would wrap around.
  size_t previous = end == 0 ? std::string::npos : bytes.rfind('\n', end - 1);
  return previous == std::string::npos ? 0 : previous + 1;
}

}  // namespace

bool parseSynchronetFooter(const std::string& line, size_t& fileCount) {
  if (!endsWith(line, kFooterEnd)) return false;
  // In "20,088K bytes in 57 files" countEnd is 19 and countStart becomes 7 + 10 = 17, leaving
  // "57". In "57 files" countStart stays 0.
  size_t countEnd = line.size() - kFooterEnd.size();
  size_t middle = line.find(kFooterMiddle);
  size_t countStart = 0;
  if (middle != std::string::npos) {
    // The size is one word, such as "57K" or "20,088K".
    if (middle == 0 || line.find(' ') < middle) return false;
    countStart = middle + kFooterMiddle.size();
    // In "5K bytes in files" both patterns share a space, so countStart is 12 and countEnd 11; the
    // length below would wrap around.
    if (countStart > countEnd) return false;
  }
  return parseCount(line.substr(countStart, countEnd - countStart), fileCount);
}

void readSynchronetList(const std::string& bytes, Conversion& conversion) {
  if (bytes.empty()) return;
  size_t footerStart = lastLineStart(bytes);
  LineCursor footerCursor = linesOf(bytes);
  footerCursor.position = footerStart;
  ExportLine footer;
  size_t footerCount = 0;
  if (!nextLine(footerCursor, footer) || !parseSynchronetFooter(footer.text, footerCount)) {
    failAt(conversion, 0,
           "the list does not end with its footer line \"SIZE bytes in N files\": the export "
           "is cut short, or it is not a Synchronet file list");
    return;
  }
  LineCursor cursor = linesOf(bytes);
  FileInProgress current;
  ExportLine line;
  // Stopping at footerStart keeps the footer from being read as a file line.
  while (cursor.position < footerStart && nextLine(cursor, line)) {
    if (startsWithSpaces(line.text, kIndent)) {
      addFurtherLine(conversion, current, line, kIndent, ControlBytes::textual,
                     kSynchronetDescriptionLimit, kBoard);
      continue;
    }
    ListedFile& file = beginFile(conversion, current, line.number);
    if (!parseFileLine(line.text, file)) {
      std::string start = line.text.substr(0, kNameWidth);
      size_t first = start.find_first_not_of(' ');
      file.name = first == std::string::npos ? std::string() : trimRight(start.substr(first));
      // The file stays in the list with its fault, and indented lines after it still go to it.
      file.fault = "not a file line of a Synchronet list (name, size, date, description)";
      continue;
    }
    if (line.text.size() > kDescriptionStart) {
      addDescriptionText(file, line.text.substr(kDescriptionStart), ControlBytes::textual,
                         kSynchronetDescriptionLimit, kBoard);
    }
  }
  // Closes the last file, which no further beginFile follows; it must come before the count is
  // compared.
  endFile(conversion, current);
  checkFileCount(footerCount, conversion.filesRead, "the footer line", conversion);
}

}  // namespace board_listing
