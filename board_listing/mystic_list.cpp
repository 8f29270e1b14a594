/*
 * Reads the list from top to bottom with one cursor and checks each line against the layout as it
 * goes. The outer loop takes one base at a time until the total lines come; within a base each
 * file is opened, filled from its size line and further lines, and closed before the next. A
 * helper that fails has already recorded the fault in the shared Conversion, so its callers only
 * return. The file counts that the list states are compared with the files read, per base and
 * again at the end.
 */
#include "board_listing/mystic_list.h"

#include "board_listing/export_lines.h"

namespace board_listing {

namespace {

constexpr char kBoard[] = "Mystic";
constexpr size_t kRuleLength = 79;
// The size line, counted from 0: 4 spaces, the size in 11, 2 spaces, the date in 8, 2 spaces.
constexpr size_t kSizeStart = 4;
constexpr size_t kSizeWidth = 11;
// 4 + 11 + 2 gives 17, and 17 + 8 + 2 gives 27, so a changed width moves every start after it.
constexpr size_t kDateStart = 17;
constexpr size_t kDateWidth = 8;
constexpr size_t kDescriptionStart = 27;
constexpr size_t kIndent = 27;

const std::string kRule(kRuleLength, '-');
const std::string kColumnTitles = "Filename   Size    Date    Description";
const std::string kBaseTotal = "Total files: ";
const std::string kTotalBases = "* Total bases: ";
const std::string kTotalFiles = "* Total files: ";
const std::string kTotalSize = "* Total  size: ";

// Borrows the caller's Conversion; result must be set before the first line is taken, since
// takeLine dereferences it on failure.
struct MysticReader {
  LineCursor cursor;
  Conversion* result = nullptr;
};

// The next line, or a fault when the export has ended.
bool takeLine(MysticReader& reader, ExportLine& line) {
  if (nextLine(reader.cursor, line)) return true;
  failAt(*reader.result, 0,
         "the list ends before its total lines: the export is cut short, or it is not a "
         "Mystic all-files list");
  return false;
}

// Takes the next line, which must be `wanted`.
bool expectLine(MysticReader& reader, const std::string& wanted, const char* what) {
  ExportLine line;
  if (!takeLine(reader, line)) return false;
  if (line.text == wanted) return true;
  failAt(*reader.result, line.number, std::string("expected ") + what);
  return false;
}

// Reads the count that follows `prefix` on `line`, up to the first space.
bool readCount(MysticReader& reader, const ExportLine& line, const std::string& prefix,
               size_t& count) {
  if (startsWith(line.text, prefix)) {
    // "Total files: 1,234 (5mb)" leaves "1,234 (5mb)" here, and the cut at the space leaves
    // "1,234"; without a space the whole rest is the count.
    std::string rest = line.text.substr(prefix.size());
    if (parseGroupedCount(rest.substr(0, rest.find(' ')), count)) return true;
  }
  failAt(*reader.result, line.number, "expected \"" + prefix + "N\"");
  return false;
}

bool expectCount(MysticReader& reader, const std::string& prefix, size_t& count) {
  ExportLine line;
  return takeLine(reader, line) && readCount(reader, line, prefix, count);
}

// True when the line after the cursor is a size line.
bool sizeLineFollows(const MysticReader& reader) {
  // Only this copy moves, so the line looked at is still there for the reader to take.
  LineCursor ahead = reader.cursor;
  ExportLine line;
  ListedFile ignored;
  std::string rest;
  return nextLine(ahead, line) && parseMysticSizeLine(line.text, ignored, rest);
}

// One file base from its name line on, up to its total line.
bool readBase(MysticReader& reader, const ExportLine& nameLine) {
  Conversion& result = *reader.result;
  // Must come before the check of the '=' line: an empty name would ask for zero '=' and accept an
  // empty line.
  if (nameLine.text.empty()) {
    failAt(result, nameLine.number, "expected the name of a file base");
    return false;
  }
  if (!expectLine(reader, std::string(nameLine.text.size(), '='),
                  "a line of '=' as long as the file base's name") ||
      !expectLine(reader, "", "an empty line") ||
      !expectLine(reader, kColumnTitles, "the column titles") ||
      !expectLine(reader, kRule, "a line of 79 dashes")) {
    return false;
  }
  size_t firstFile = result.filesRead;
  ExportLine line;
  // A name that stands on the size line before it (see the header comment).
  bool nameGlued = false;
  while (true) {
    // A glued name is already in line; taking another line here would swallow its size line.
    if (!nameGlued) {
      if (!takeLine(reader, line)) return false;
      if (line.text == kRule) break;
    }
    nameGlued = false;
    if (line.text.empty() || line.text[0] == ' ') {
      failAt(result, line.number, "a line without a file name");
      return false;
    }
    FileInProgress current;
    ListedFile& file = beginFile(result, current, line.number);
    file.name = line.text;
    ExportLine sizeLine;
    if (!takeLine(reader, sizeLine)) return false;
    std::string rest;
    if (!parseMysticSizeLine(sizeLine.text, file, rest)) {
      failAt(result, sizeLine.number, "expected the size, date and description of " + file.name);
      return false;
    }
    // The last file has no description, so the closing dashes stand on its size line. They are
    // used up here, and the total line comes next.
    if (rest == kRule) {
      endFile(result, current);
      break;
    }
    // The text may be a description or the next file's name, and the line below decides: with
    // "NEXT.ZIP" in column 28 and a size line under it, NEXT.ZIP is the next file.
    if (!rest.empty() && sizeLineFollows(reader)) {
      endFile(result, current);
      line.text = rest;
      line.number = sizeLine.number;
      nameGlued = true;
      continue;
    }
    if (!rest.empty()) {
      addDescriptionText(file, rest, ControlBytes::none, kMysticDescriptionLimit, kBoard);
    }
    // reader.cursor moves on only once a line has proved to be indented, so the first other line
    // is left for the outer loop to take.
    LineCursor ahead = reader.cursor;
    while (nextLine(ahead, line) && startsWithSpaces(line.text, kIndent)) {
      reader.cursor = ahead;
      addFurtherLine(result, current, line, kIndent, ControlBytes::none, kMysticDescriptionLimit,
                     kBoard);
    }
    endFile(result, current);
  }
  size_t stated = 0;
  if (!expectCount(reader, kBaseTotal, stated)) return false;
  checkFileCount(stated, result.filesRead - firstFile,
                 ("the total line of the file base \"" + nameLine.text + "\"").c_str(), result);
  return !failed(result);
}

}  // namespace

// On false, file may already hold a new size or date, so callers must stop or discard it.
bool parseMysticSizeLine(const std::string& line, ListedFile& file, std::string& rest) {
  // A file without a description may end right after its date.
  if (line.size() < kDescriptionStart - 2 || !startsWithSpaces(line, kSizeStart)) return false;
  if (line.compare(kDateStart - 2, 2, "  ") != 0) return false;
  if (!parseRightAlignedNumber(line.substr(kSizeStart, kSizeWidth), true, file.size)) {
    return false;
  }
  file.date = line.substr(kDateStart, kDateWidth);
  if (!isShortDate(file.date)) return false;
  // A 25-character line ends with its date; substr at exactly the end gives an empty gap rather
  // than an exception, so 0, 1 or 2 spaces pass.
  std::string gap = line.substr(kDateStart + kDateWidth, 2);
  if (!startsWithSpaces(gap, gap.size())) return false;
  rest = line.size() > kDescriptionStart ? line.substr(kDescriptionStart) : std::string();
  return true;
}

void readMysticList(const std::string& bytes, Conversion& conversion) {
  // mutil writes nothing at all when no base holds a file.
  if (bytes.empty()) return;
  MysticReader reader;
  reader.cursor = linesOf(bytes);
  reader.result = &conversion;
  size_t bases = 0;
  ExportLine line;
  while (true) {
    if (!expectLine(reader, "", "an empty line before a file base or the total lines") ||
        !takeLine(reader, line)) {
      return;
    }
    if (startsWith(line.text, kTotalBases)) break;
    if (!readBase(reader, line)) return;
    ++bases;
  }
  size_t statedBases = 0;
  size_t statedFiles = 0;
  if (!readCount(reader, line, kTotalBases, statedBases) ||
      !expectCount(reader, kTotalFiles, statedFiles)) {
    return;
  }
  ExportLine sizeLine;
  if (!takeLine(reader, sizeLine)) return;
  if (!startsWith(sizeLine.text, kTotalSize)) {
    failAt(conversion, sizeLine.number, "expected \"" + kTotalSize + "Nmb\"");
    return;
  }
  if (nextLine(reader.cursor, line)) {
    failAt(conversion, line.number, "text after the total lines");
    return;
  }
  if (statedBases != bases) {
    failAt(conversion, 0,
           "the total lines count " + std::to_string(statedBases) +
               " file bases, the export holds " + std::to_string(bases) +
               ": the export is cut short or damaged");
    return;
  }
  // All of filesRead is compared, so the Conversion must come in with no files counted.
  checkFileCount(statedFiles, conversion.filesRead, "the total lines", conversion);
}

}  // namespace board_listing
