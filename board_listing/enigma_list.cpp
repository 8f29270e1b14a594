#include "board_listing/enigma_list.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "board_listing/code_page.h"
#include "board_listing/export_lines.h"

namespace board_listing {

namespace {

constexpr char kBoard[] = "ENiGMA";
constexpr char kQuote = '"';
constexpr char kRecordEnd = 0x04;
constexpr char kCarriageReturn = '\r';
// After the record end byte comes one more byte before the line end.
constexpr size_t kRecordTail = 2;
constexpr std::string_view kEscapedBreak = "\\n";

// The one-line template's entry: the name padded to 14, the size right-aligned in 14, 5 spaces.
constexpr size_t kNameWidth = 14;
constexpr size_t kSizeWidth = 14;
const std::string kGap(5, ' ');
constexpr size_t kIndent = 33;

// ENiGMA's own entry template: the name in 32 (cut to 33), 2 spaces, the size with its unit in
// 8 (cut to 7), 2 spaces, the upload time; the description indented by 4.
constexpr size_t kDefaultNameWidth = 32;
constexpr size_t kDefaultNameLimit = 33;
constexpr size_t kDefaultSizeWidth = 8;
const std::string kDefaultGap(2, ' ');
constexpr size_t kDefaultIndent = 4;
const std::string kTagsPrefix = "tags: ";
const std::string kHashPrefix = "sha1: ";
// Empty lines after a whole description: its own last line break, then the template's.
constexpr size_t kEmptyLinesAfterWhole = 2;

constexpr size_t kRuleLength = 79;
constexpr size_t kHeaderLines = 11;
const std::string kRule(kRuleLength, '-');
const std::string kExportTitle = " File Base List Export - Generated ";
const std::string kTotalPrefix = "Total Files: ";

const char kCutNotice[] =
    ": ENiGMA cut the end of its description (its versions from 2026-04-23 on cut 2n - 1 "
    "characters off a description of n line breaks); listed as far as it survives";

std::string characterName(uint32_t character) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(character));
  return text;
}

// Checks the list export's 11 header lines and reads the file count from them.
bool readTemplateHeader(LineCursor& cursor, size_t& stated) {
  ExportLine lines[kHeaderLines];
  for (ExportLine& line : lines) {
    if (!nextLine(cursor, line)) return false;
  }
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

// A line of the list export's body in code page 437. ENiGMA breaks its own lines at every CR,
// so a bare CR is where the cut end of a description left its line: the text after it is a line
// of its own.
struct TemplateLine {
  std::string text;
  size_t number = 0;
  bool endedByCarriageReturn = false;
  std::string fault;  // the text is not UTF-8, or holds a character code page 437 lacks
};

struct TemplateCursor {
  LineCursor lines;
  std::string rest;  // the text after a bare CR, still to be read
  bool hasRest = false;
  size_t restNumber = 0;  // the export line it stands on
  // Kept from line to line, with their room.
  ExportLine exportLine;
  Utf8Conversion converted;
};

bool nextTemplateLine(TemplateCursor& cursor, TemplateLine& line) {
  const char* raw = nullptr;
  size_t length = 0;
  if (cursor.hasRest) {
    // What stood after a bare CR, taken out of `rest` before that is filled again.
    cursor.exportLine.text.swap(cursor.rest);
    raw = cursor.exportLine.text.data();
    length = cursor.exportLine.text.size();
    cursor.hasRest = false;
    line.number = cursor.restNumber;
  } else if (!nextLineSpan(cursor.lines, raw, length, line.number)) {
    return false;
  }
  const void* found = std::memchr(raw, kCarriageReturn, length);
  line.endedByCarriageReturn = found != nullptr;
  if (line.endedByCarriageReturn) {
    size_t carriageReturn = static_cast<size_t>(static_cast<const char*>(found) - raw);
    cursor.rest.assign(raw + carriageReturn + 1, length - carriageReturn - 1);
    cursor.hasRest = !cursor.rest.empty();
    cursor.restNumber = line.number;
    length = carriageReturn;
  }
  Utf8Conversion& converted = cursor.converted;
  utf8ToCodePage437(raw, length, converted);
  line.fault.clear();
  if (converted.outcome == Utf8Outcome::malformed) {
    line.fault = "bytes that are not UTF-8 at byte " + std::to_string(converted.malformedAt + 1);
  } else if (converted.outcome == Utf8Outcome::unmappable) {
    line.fault = "its text holds " + characterName(converted.unmappedCharacter) +
                 ", which code page 437 has no byte for";
  }
  line.text.swap(converted.text);
  return true;
}

bool peekTemplateLine(const TemplateCursor& cursor, TemplateLine& line) {
  TemplateCursor ahead = cursor;
  return nextTemplateLine(ahead, line);
}

// Takes the next line into `line` when it is empty, or when it is not (`empty` says which);
// else leaves the cursor where it stands. A line taken is read once, not once to look at it
// and again to take it.
bool takeTemplateLineIf(TemplateCursor& cursor, TemplateLine& line, bool empty) {
  TemplateCursor ahead = cursor;
  if (!nextTemplateLine(ahead, line) || line.text.empty() != empty) return false;
  cursor = std::move(ahead);
  return true;
}

// True when the `width` characters at `field` are spaces and then at least one digit, digits
// only, as parseRightAlignedNumber reads a field without separators.
bool holdsRightAlignedCount(const char* field, size_t width) {
  size_t i = 0;
  while (i < width && field[i] == ' ') ++i;
  if (i == width) return false;
  for (; i < width; ++i) {
    if (field[i] < '0' || field[i] > '9') return false;
  }
  return true;
}

void noteLineFault(ListedFile& file, const TemplateLine& line) {
  if (!line.fault.empty() && file.fault.empty()) file.fault = line.fault;
}

bool isSizeWithUnit(const std::string& field) {
  std::string text = trimRight(field);
  size_t digits = text.find_first_not_of("0123456789");
  if (digits == 0 || digits == std::string::npos) return false;
  if (text[digits] == '.') {
    size_t fraction = text.find_first_not_of("0123456789", digits + 1);
    if (fraction == digits + 1 || fraction == std::string::npos) return false;
    digits = fraction;
  }
  if (text[digits] != ' ' || digits + 1 == text.size()) return false;
  for (size_t i = digits + 1; i < text.size(); ++i) {
    if (text[i] < 'A' || text[i] > 'Z') return false;
  }
  return true;
}

// Passes over the lines up to the end of an entry of ENiGMA's own template, after a line that
// is not laid out so: up to and with the empty line after "sha1: ".
void skipDefaultEntry(TemplateCursor& cursor) {
  TemplateLine line;
  while (nextTemplateLine(cursor, line)) {
    if (!startsWith(line.text, kHashPrefix)) continue;
    TemplateLine after;
    takeTemplateLineIf(cursor, after, true);
    return;
  }
}

// One file of ENiGMA's own template, from its first line on; `cut` tells whether ENiGMA cut
// the end of its description's text.
ListedFile readDefaultEntry(TemplateCursor& cursor, const TemplateLine& first, bool& cut) {
  cut = false;
  ListedFile file;
  file.line = first.number;
  if (!parseDefaultTemplateFileLine(first.text, file)) {
    file.name.clear();
    file.fault = "not the first line of a file in ENiGMA's own entry template";
    skipDefaultEntry(cursor);
    return file;
  }
  noteLineFault(file, first);
  std::vector<TemplateLine> text;
  TemplateLine line;
  size_t emptyLines = 0;
  bool laidOut = nextTemplateLine(cursor, line) && line.text.empty();
  while (laidOut && takeTemplateLineIf(cursor, line, false)) text.push_back(line);
  while (laidOut && takeTemplateLineIf(cursor, line, true)) ++emptyLines;
  laidOut = laidOut && nextTemplateLine(cursor, line) && startsWith(line.text, kTagsPrefix) &&
            nextTemplateLine(cursor, line) && startsWith(line.text, kHashPrefix);
  if (!laidOut) {
    file.fault = "its lines are not laid out as ENiGMA's own entry template lays them out";
    skipDefaultEntry(cursor);
    return file;
  }
  takeTemplateLineIf(cursor, line, true);
  // The line that the description's own last line break opens holds the indentation only, or
  // what the cut left of it.
  bool breakKept = !text.empty() && text.back().text.find_first_not_of(' ') == std::string::npos &&
                   text.back().text.size() <= kDefaultIndent;
  if (breakKept) text.pop_back();
  for (const TemplateLine& descriptionLine : text) {
    noteLineFault(file, descriptionLine);
    // The indentation, or as much of it as a line that the cut shortened still holds.
    size_t indent = descriptionLine.text.find_first_not_of(' ');
    if (indent > kDefaultIndent) indent = kDefaultIndent;
    if (indent > descriptionLine.text.size()) indent = descriptionLine.text.size();
    addDescriptionText(file, descriptionLine.text.substr(indent), ControlBytes::textual,
                       kEnigmaDescriptionLimit, kBoard);
  }
  // A whole description is followed by two empty lines; one means ENiGMA cut its end. When
  // the cut took the last line break only (a bare CR is left) or what stood after it, the
  // text is whole.
  cut = emptyLines < kEmptyLinesAfterWhole && !breakKept && !text.empty() &&
        !text.back().endedByCarriageReturn;
  return file;
}

void readDefaultTemplate(TemplateCursor& cursor, Conversion& conversion) {
  TemplateLine line;
  while (nextTemplateLine(cursor, line)) {
    bool cut = false;
    ListedFile file = readDefaultEntry(cursor, line, cut);
    if (cut && file.fault.empty()) {
      notify(conversion, "line " + std::to_string(file.line) + ": " + file.name + kCutNotice);
    }
    takeFile(conversion, file);
  }
}

// The files of the one-line template.
struct OneLineReader {
  FileInProgress current;
  bool lastLineBareIndent = false;  // the file's last line held the indentation only
};

void endOneLineFile(Conversion& conversion, OneLineReader& reader) {
  // A description that ends with a line break leaves one more line of the bare indent: it is
  // that line break, not a line of the description.
  DescriptionLines& description = reader.current.file.description;
  size_t lines = lineCount(description);
  if (reader.current.open && reader.lastLineBareIndent && lines > 0 &&
      lineAt(description, lines - 1).empty()) {
    dropLastLine(description);
  }
  reader.lastLineBareIndent = false;
  endFile(conversion, reader.current);
}

// The fault of a file glued on at the first of `glued.places` in `line`, empty when it can be
// listed.
std::string gluedFault(const std::string& line, const GluedFileLine& glued) {
  if (glued.places.size() > 1) {
    std::string shown;
    for (size_t place : glued.places) {
      shown += (shown.empty() ? "" : ", ") + trimRight(line.substr(place, kNameWidth)) +
               " at column " + std::to_string(place + 1);
    }
    return "it starts where ENiGMA cut the description before it, on a line where " +
           std::to_string(glued.places.size()) + " files could start (" + shown +
           "), so which one it is cannot be told";
  }
  if (!glued.nameSure) {
    return "it starts where ENiGMA cut the description before it, and its name fills its "
           "field, so where the name begins cannot be told";
  }
  return std::string();
}

// Begins the file whose first line is `text`; `fault`, when given, keeps it out of the listing.
void beginOneLineFile(Conversion& conversion, OneLineReader& reader, const TemplateLine& line,
                      const std::string& text, const std::string& fault) {
  endOneLineFile(conversion, reader);
  ListedFile& file = beginFile(conversion, reader.current, line.number);
  size_t descriptionStart = 0;
  if (!parseTemplateFileLine(text, file, descriptionStart)) {
    file.name = trimRight(text.substr(0, kNameWidth));
    file.fault = "not the first line of a file (name, size, description)";
    return;
  }
  file.fault = fault;
  noteLineFault(file, line);
  addDescriptionText(file, text.data() + descriptionStart, text.size() - descriptionStart,
                     ControlBytes::textual, kEnigmaDescriptionLimit, kBoard);
}

void readOneLineTemplate(TemplateCursor& cursor, Conversion& conversion) {
  OneLineReader reader;
  TemplateLine line;
  while (nextTemplateLine(cursor, line)) {
    size_t leading = leadingSpaces(line.text);
    if (leading >= kIndent) {
      GluedFileLine glued = findGluedFileLine(line.text, kIndent);
      if (glued.places.empty()) {
        if (reader.current.open) noteLineFault(reader.current.file, line);
        addFurtherLine(conversion, reader.current, line.text, line.number, kIndent,
                       ControlBytes::textual, kEnigmaDescriptionLimit, kBoard);
        reader.lastLineBareIndent = line.text.size() == kIndent;
        continue;
      }
      // The cut end of a description, and the next file right after it.
      size_t start = glued.places.front();
      if (reader.current.open) {
        addDescriptionText(reader.current.file, line.text.data() + kIndent, start - kIndent,
                           ControlBytes::textual, kEnigmaDescriptionLimit, kBoard);
        if (reader.current.file.fault.empty()) {
          notify(conversion, "line " + std::to_string(reader.current.file.line) + ": " +
                                 reader.current.file.name + kCutNotice);
        }
      }
      beginOneLineFile(conversion, reader, line, line.text.substr(start),
                       gluedFault(line.text, glued));
      continue;
    }
    // Fewer spaces than the indentation: what the cut left of the line break that ended the
    // description before, and the next file, if any.
    if (leading == line.text.size()) continue;
    beginOneLineFile(conversion, reader, line, line.text.substr(leading), std::string());
  }
  endOneLineFile(conversion, reader);
}

}  // namespace

void splitEscapedLines(const char* text, size_t length, DescriptionLines& lines, bool& complete) {
  clearLines(lines);
  std::string_view view(text, length);
  size_t start = 0;
  complete = length == 0;
  while (start < length) {
    size_t end = view.find(kEscapedBreak, start);
    if (end == std::string_view::npos) {
      appendLine(lines, text + start, length - start);
      break;
    }
    size_t next = end + kEscapedBreak.size();
    bool last = next == length;
    if (last) complete = true;
    // A description taken from a FILE_ID.DIZ ends with the written line break twice: the
    // second opens no line either.
    if (!(last && end == start && lineCount(lines) > 0)) {
      appendLine(lines, text + start, end - start);
    }
    start = next;
  }
}

std::vector<std::string> splitEscapedLines(const std::string& text, bool& complete) {
  DescriptionLines lines;
  splitEscapedLines(text.data(), text.size(), lines, complete);
  return allLines(lines);
}

void readEnigmaDescriptIon(const std::string& bytes, Conversion& conversion) {
  LineCursor cursor = linesOf(bytes);
  ExportLine line;
  size_t records = 0;
  // Kept from line to line, with their room.
  ListedFile file;
  DescriptionLines split;
  while (nextLine(cursor, line)) {
    const std::string& text = line.text;
    clearFile(file);
    file.line = line.number;
    size_t closing = text.size() > 1 && text[0] == kQuote ? text.find(kQuote, 1) : 0;
    size_t start = closing == std::string::npos ? 0 : closing + 2;
    if (closing == std::string::npos || closing <= 1 || text.size() < start + kRecordTail ||
        text[closing + 1] != ' ' || text[text.size() - kRecordTail] != kRecordEnd) {
      file.fault =
          "not a DESCRIPT.ION line of ENiGMA (\"NAME\", a space, the description, 0x04 and one "
          "more byte)";
      takeFile(conversion, file);
      continue;
    }
    ++records;
    file.name.assign(text, 1, closing - 1);
    size_t length = text.size() - kRecordTail - start;
    if (length > kEnigmaDescriptionLimit) {
      file.fault = "a description of " + std::to_string(length) +
                   " characters; ENiGMA writes at most " + std::to_string(kEnigmaDescriptionLimit);
    }
    bool complete = false;
    splitEscapedLines(text.data() + start, length, split, complete);
    for (size_t i = 0; i < lineCount(split); ++i) {
      std::string_view descriptionLine = lineAt(split, i);
      addDescriptionText(file, descriptionLine.data(), descriptionLine.size(),
                         ControlBytes::textual, kEnigmaDescriptionLimit, kBoard);
    }
    if (!complete && file.fault.empty()) {
      notify(conversion, "line " + std::to_string(line.number) + ": " + file.name +
                             ": its description does not end with a line break, as ENiGMA "
                             "writes it; kept as it stands, its last line may have been cut "
                             "by the board");
    }
    takeFile(conversion, file);
  }
  if (records == 0 && conversion.filesRead > 0) {
    failAt(conversion, 0,
           "no line is a DESCRIPT.ION line of ENiGMA (\"NAME\", a space, the description, 0x04 "
           "and one more byte): not a DESCRIPT.ION");
  }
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

bool parseDefaultTemplateFileLine(const std::string& line, ListedFile& file) {
  if (line.empty() || line[0] == ' ') return false;
  for (size_t nameWidth = kDefaultNameWidth; nameWidth <= kDefaultNameLimit; ++nameWidth) {
    size_t sizeStart = nameWidth + kDefaultGap.size();
    size_t timeStart = sizeStart + kDefaultSizeWidth + kDefaultGap.size();
    if (line.size() <= timeStart || line.compare(nameWidth, kDefaultGap.size(), kDefaultGap) != 0 ||
        line.compare(timeStart - kDefaultGap.size(), kDefaultGap.size(), kDefaultGap) != 0 ||
        !isSizeWithUnit(line.substr(sizeStart, kDefaultSizeWidth))) {
      continue;
    }
    file.name = trimRight(line.substr(0, nameWidth));
    // The size is given rounded, with its unit: the listing gives none.
    file.size.clear();
    if (nameWidth == kDefaultNameLimit) {
      file.fault =
          "its name fills the 33 characters that ENiGMA's template keeps of a name, so "
          "it may be cut";
    }
    return true;
  }
  return false;
}

GluedFileLine findGluedFileLine(const std::string& line, size_t from) {
  GluedFileLine glued;
  for (size_t gap = line.find(kGap, from + kNameWidth + kSizeWidth); gap != std::string::npos;
       gap = line.find(kGap, gap + 1)) {
    if (!holdsRightAlignedCount(line.data() + gap - kSizeWidth, kSizeWidth)) continue;
    size_t start = gap - kSizeWidth - kNameWidth;
    if (line[start] == ' ') continue;
    if (glued.places.empty()) {
      glued.nameSure = trimRight(line.substr(start, kNameWidth)).size() < kNameWidth;
    }
    glued.places.push_back(start);
  }
  return glued;
}

void readEnigmaTemplateList(const std::string& bytes, Conversion& conversion) {
  LineCursor lines = linesOf(bytes);
  size_t stated = 0;
  if (!readTemplateHeader(lines, stated)) {
    failAt(conversion, 0,
           "the export does not begin with the 11 header lines of ENiGMA's list export (79 "
           "dashes, the title, the search criteria, \"Total Files: N / SIZE\", 79 dashes, an "
           "empty line): not that export, or cut short");
    return;
  }
  TemplateCursor cursor;
  cursor.lines = lines;
  TemplateLine first;
  ListedFile ignored;
  if (peekTemplateLine(cursor, first) && parseDefaultTemplateFileLine(first.text, ignored)) {
    readDefaultTemplate(cursor, conversion);
  } else {
    readOneLineTemplate(cursor, conversion);
  }
  checkFileCount(stated, conversion.filesRead, "the header line \"Total Files\"", conversion);
}

}  // namespace board_listing
