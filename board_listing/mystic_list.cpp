#include "board_listing/mystic_list.h"

#include <vector>

#include "board_listing/export_lines.h"

namespace {

constexpr char kBoard[] = "Mystic";
constexpr size_t kRuleLength = 79;
// The size line, counted from 0: 4 spaces, the size in 11, 2 spaces, the date in 8, 2 spaces.
constexpr size_t kSizeStart = 4;
constexpr size_t kSizeWidth = 11;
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

struct MysticReader {
  std::vector<ExportLine> lines;
  size_t next = 0;
  Conversion result;
};

// The next line, or a fault when the export has ended.
const ExportLine* nextLine(MysticReader& reader) {
  if (reader.next < reader.lines.size()) return &reader.lines[reader.next++];
  failAt(reader.result, 0,
         "the list ends before its total lines: the export is cut short, or it is not a "
         "Mystic all-files list");
  return nullptr;
}

// Takes the next line, which must be `wanted`.
bool expectLine(MysticReader& reader, const std::string& wanted, const char* what) {
  const ExportLine* line = nextLine(reader);
  if (line == nullptr) return false;
  if (line->text == wanted) return true;
  failAt(reader.result, line->number, std::string("expected ") + what);
  return false;
}

// Reads the number that follows `prefix` on the next line, up to the first space.
bool expectCount(MysticReader& reader, const std::string& prefix, size_t& count) {
  const ExportLine* line = nextLine(reader);
  if (line == nullptr) return false;
  if (startsWith(line->text, prefix)) {
    std::string rest = line->text.substr(prefix.size());
    if (parseCount(rest.substr(0, rest.find(' ')), count)) return true;
  }
  failAt(reader.result, line->number, "expected \"" + prefix + "N\"");
  return false;
}

// One file: its name line, its size line and its further lines.
bool readFile(MysticReader& reader, const ExportLine& nameLine) {
  if (nameLine.text.empty() || nameLine.text[0] == ' ') {
    failAt(reader.result, nameLine.number, "a line without a file name");
    return false;
  }
  ListedFile file;
  file.name = nameLine.text;
  file.line = nameLine.number;
  const ExportLine* sizeLine = nextLine(reader);
  if (sizeLine == nullptr) return false;
  if (!parseMysticSizeLine(sizeLine->text, file)) {
    failAt(reader.result, sizeLine->number,
           "expected the size, date and description of " + file.name);
    return false;
  }
  if (!addFile(file, kMysticDescriptionLimit, kBoard, sizeLine->number, reader.result)) {
    return false;
  }
  while (reader.next < reader.lines.size() &&
         startsWithSpaces(reader.lines[reader.next].text, kIndent)) {
    const ExportLine& line = reader.lines[reader.next++];
    if (!addFurtherLine(line, kIndent, kMysticDescriptionLimit, kBoard, reader.result)) {
      return false;
    }
  }
  return true;
}

// One file base from its name line on, up to its total line.
bool readBase(MysticReader& reader, const ExportLine& nameLine) {
  if (nameLine.text.empty()) {
    failAt(reader.result, nameLine.number, "expected the name of a file base");
    return false;
  }
  if (!expectLine(reader, std::string(nameLine.text.size(), '='),
                  "a line of '=' as long as the file base's name") ||
      !expectLine(reader, "", "an empty line") ||
      !expectLine(reader, kColumnTitles, "the column titles") ||
      !expectLine(reader, kRule, "a line of 79 dashes")) {
    return false;
  }
  size_t firstFile = reader.result.files.size();
  while (true) {
    const ExportLine* line = nextLine(reader);
    if (line == nullptr) return false;
    if (line->text == kRule) break;
    if (startsWithSpaces(line->text, kIndent) && reader.result.files.size() == firstFile) {
      failAt(reader.result, line->number, "a description line before the first file name");
      return false;
    }
    if (!readFile(reader, *line)) return false;
  }
  size_t stated = 0;
  if (!expectCount(reader, kBaseTotal, stated)) return false;
  checkFileCount(stated, reader.result.files.size() - firstFile,
                 ("the total line of the file base \"" + nameLine.text + "\"").c_str(),
                 reader.result);
  return !failed(reader.result);
}

}  // namespace

bool parseMysticSizeLine(const std::string& line, ListedFile& file) {
  // A file without a description may end right after its date.
  if (line.size() < kDescriptionStart - 2 || !startsWithSpaces(line, kSizeStart)) return false;
  if (line.compare(kDateStart - 2, 2, "  ") != 0) return false;
  if (!parseRightAlignedNumber(line.substr(kSizeStart, kSizeWidth), true, file.size)) {
    return false;
  }
  file.date = line.substr(kDateStart, kDateWidth);
  if (!isShortDate(file.date)) return false;
  std::string rest = line.substr(kDateStart + kDateWidth);
  if (!startsWithSpaces(rest, rest.size() < 2 ? rest.size() : 2)) return false;
  if (line.size() > kDescriptionStart) file.description.push_back(line.substr(kDescriptionStart));
  return true;
}

Conversion readMysticList(const std::string& bytes) {
  MysticReader reader;
  // Mystic deletes the bytes 0 to 31 from every line it stores.
  reader.lines = splitLines(bytes, ControlBytes::none, reader.result);
  if (failed(reader.result)) return reader.result;
  size_t bases = 0;
  while (true) {
    if (!expectLine(reader, "", "an empty line before a file base or the total lines")) {
      return reader.result;
    }
    const ExportLine* line = nextLine(reader);
    if (line == nullptr) return reader.result;
    if (startsWith(line->text, kTotalBases)) {
      --reader.next;
      break;
    }
    if (!readBase(reader, *line)) return reader.result;
    ++bases;
  }
  size_t statedBases = 0;
  size_t statedFiles = 0;
  if (!expectCount(reader, kTotalBases, statedBases) ||
      !expectCount(reader, kTotalFiles, statedFiles)) {
    return reader.result;
  }
  const ExportLine* sizeLine = nextLine(reader);
  if (sizeLine == nullptr) return reader.result;
  if (!startsWith(sizeLine->text, kTotalSize)) {
    failAt(reader.result, sizeLine->number, "expected \"" + kTotalSize + "Nmb\"");
    return reader.result;
  }
  if (reader.next < reader.lines.size()) {
    failAt(reader.result, reader.lines[reader.next].number, "text after the total lines");
    return reader.result;
  }
  if (statedBases != bases) {
    failAt(reader.result, 0,
           "the total lines count " + std::to_string(statedBases) +
               " file bases, the export holds " + std::to_string(bases) +
               ": the export is cut short or damaged");
    return reader.result;
  }
  checkFileCount(statedFiles, reader.result.files.size(), "the total lines", reader.result);
  return reader.result;
}
