/*
 * Turns the raw export into listed files. A LineCursor hands out one line after another, and a
 * format's reader opens a file with beginFile and feeds it description text, which is cut into
 * lines and checked on the way. Whatever is wrong with a file is kept in its `fault` until
 * takeFile decides whether it is skipped or listed. A file is taken only when the next one begins
 * or endFile is called, so a reader must call endFile after the last line or lose its last file.
 * The parsing helpers below work on single fields and keep no state.
 */
#include "board_listing/export_lines.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "board_listing/listing_writer.h"

namespace board_listing {

namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kCtrlZ = 0x1A;
constexpr unsigned char kFirstPrintable = 0x20;
// Nine digits give at most 999999999, which fits even a 32-bit size_t, so parseCount needs no
// overflow check.
constexpr size_t kMaxCountDigits = 9;
constexpr size_t kGroupDigits = 3;

// What addDescriptionText must stop at, per byte: the stop map of each ControlBytes rule, so
// that one pass over a line finds its breaks, its end and the bytes it may not hold.
enum ByteStop : unsigned char {
  // Must stay 0: stopMapOf starts from a zeroed map and sets only the entries below 0x20.
  kGoOn = 0,
  kLineBreak,  // a bare CR: the uploader's line end
  kTextEnd,    // a Ctrl-Z: the end of the uploader's text
  kForbidden   // a byte the rule keeps out of a listing line
};

struct StopMap {
  unsigned char stops[256];
};

// NUL is forbidden under either rule. The textual entries for CR and Ctrl-Z are set after the
// loop, which would otherwise overwrite them with kGoOn.
constexpr StopMap stopMapOf(ControlBytes allowed) {
  StopMap map = {};
  for (unsigned byte = 0; byte < kFirstPrintable; ++byte) {
    map.stops[byte] = allowed == ControlBytes::none || byte == 0 ? kForbidden : kGoOn;
  }
  if (allowed == ControlBytes::textual) {
    map.stops[static_cast<unsigned char>(kCarriageReturn)] = kLineBreak;
    map.stops[static_cast<unsigned char>(kCtrlZ)] = kTextEnd;
  }
  return map;
}

constexpr StopMap kTextualStops = stopMapOf(ControlBytes::textual);
constexpr StopMap kNoControlStops = stopMapOf(ControlBytes::none);

const unsigned char* stopsOf(ControlBytes allowed) {
  return allowed == ControlBytes::textual ? kTextualStops.stops : kNoControlStops.stops;
}

// Signed, so that it compares with the pointer difference `end - at` without a conversion.
constexpr long kWordBytes = 8;
constexpr uint64_t kEveryByte = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;

// True when one of the eight bytes at `bytes` is below 0x20 (the bytes from 0x80 on, whose high
// bit is set, never count).
bool holdsControlByte(const char* bytes) {
  uint64_t word;
  // Copied rather than read through a cast pointer, since `bytes` may stand at any alignment.
  std::memcpy(&word, bytes, sizeof word);
  // Taking 0x20 from a byte below it borrows and sets its high bit: 0x1A becomes 0xFA. `~word`
  // drops bytes that had the high bit from the start. A borrow can also mark the next higher byte
  // wrongly, a 0x20 after a 0x1A for instance, but only when a real control byte caused it. So the
  // yes or no is right, while the position of the marked bit is not to be relied on.
  return ((word - kEveryByte * kFirstPrintable) & ~word & kHighBits) != 0;
}

std::string forbiddenByteFault(unsigned char byte) {
  return "it holds the byte " + byteName(byte) + ", which cannot stand in a listing line";
}

// Adds one line of the description, already free of CR and Ctrl-Z; `forbidden` points at its
// first byte that the rule forbids, or is null.
void addLine(ListedFile& file, const char* text, size_t length, const char* forbidden, size_t limit,
             const char* board) {
  // The first fault stands, and no line is added after it, since a file with a fault is not
  // listed.
  if (!file.fault.empty()) return;
  if (forbidden != nullptr) {
    file.fault = forbiddenByteFault(static_cast<unsigned char>(*forbidden));
  } else if (length > limit) {
    file.fault = lineLengthFault(length, limit, board);
  } else {
    appendLine(file.description, text, length);
  }
}

}  // namespace

std::string lineLengthFault(size_t length, size_t limit, const char* board) {
  return "a description line of " + std::to_string(length) + " characters; " + board +
         " writes at most " + std::to_string(limit);
}

// The cursor only points at `bytes`, which must outlive it and stay unchanged while it is in use.
LineCursor linesOf(const std::string& bytes) {
  LineCursor cursor;
  cursor.bytes = &bytes;
  return cursor;
}

bool moreLines(const LineCursor& cursor) { return cursor.position < cursor.bytes->size(); }

bool nextLineSpan(LineCursor& cursor, const char*& text, size_t& length, size_t& number) {
  const std::string& bytes = *cursor.bytes;
  if (cursor.position >= bytes.size()) return false;
  const char* start = bytes.data() + cursor.position;
  size_t left = bytes.size() - cursor.position;
  const void* found = std::memchr(start, kLineFeed, left);
  size_t end =
      found == nullptr ? left : static_cast<size_t>(static_cast<const char*>(found) - start);
  size_t textEnd = end;
  // Only one CR goes: "ab\r\r\n" gives "ab\r", and the CR that is left counts as a bare one in
  // addDescriptionText.
  if (textEnd > 0 && start[textEnd - 1] == kCarriageReturn) --textEnd;
  text = start;
  length = textEnd;
  number = ++cursor.number;
  // Steps over the LF as well. After a last line without one, the position ends one past the size,
  // which is why the end is tested with an order comparison and not for equality.
  cursor.position += end + 1;
  return true;
}

bool nextLine(LineCursor& cursor, ExportLine& line) {
  const char* text = nullptr;
  size_t length = 0;
  if (!nextLineSpan(cursor, text, length, line.number)) return false;
  line.text.assign(text, length);
  return true;
}

std::string byteName(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// Walks the text once and hands over a line at each stop. Under the textual rule "one\rtwo", a
// Ctrl-Z and "three" add "one" and "two", and "three" is dropped. Empty text adds an empty line,
// so blank lines of a description are kept.
void addDescriptionText(ListedFile& file, const char* text, size_t length, ControlBytes allowed,
                        size_t limit, const char* board) {
  if (file.descriptionEnded) return;
  const unsigned char* stops = stopsOf(allowed);
  const char* lineStart = text;
  const char* forbidden = nullptr;
  const char* end = text + length;
  for (const char* at = text; at < end; ++at) {
    // Every stop is below 0x20: eight bytes at a time pass while none of them is.
    while (end - at >= kWordBytes && !holdsControlByte(at)) at += kWordBytes;
    // The skip by eights can land exactly on the end, where there is no byte left to look up.
    if (at == end) break;
    unsigned char stop = stops[static_cast<unsigned char>(*at)];
    if (stop == kGoOn) continue;
    if (stop == kForbidden) {
      // The first forbidden byte is the one reported. The scan goes on, because a later CR still
      // ends this line and a later Ctrl-Z still ends the description.
      if (forbidden == nullptr) forbidden = at;
      continue;
    }
    addLine(file, lineStart, static_cast<size_t>(at - lineStart), forbidden, limit, board);
    if (stop == kTextEnd) {
      file.descriptionEnded = true;
      return;
    }
    forbidden = nullptr;
    lineStart = at + 1;
    if (lineStart == end) return;
  }
  addLine(file, lineStart, static_cast<size_t>(end - lineStart), forbidden, limit, board);
}

void addDescriptionText(ListedFile& file, const std::string& text, ControlBytes allowed,
                        size_t limit, const char* board) {
  addDescriptionText(file, text.data(), text.size(), allowed, limit, board);
}

// Uses the strict map whatever the format's rule, so CR and Ctrl-Z are refused in names too.
std::string nameFault(const std::string& name) {
  for (char c : name) {
    if (kNoControlStops.stops[static_cast<unsigned char>(c)] == kForbidden) {
      return forbiddenByteFault(static_cast<unsigned char>(c));
    }
  }
  return std::string();
}

void takeFile(Conversion& conversion, const ListedFile& file) {
  // Counted before any test, so that checkFileCount can compare the export's own total with
  // skipped files included.
  ++conversion.filesRead;
  // Every reader's names pass the same test here.
  std::string fault = file.fault.empty() ? nameFault(file.name) : file.fault;
  if (!fault.empty()) {
    skipFile(conversion, file.line, file.name, fault);
    return;
  }
  // The message gives the limit in figures, so it has to change together with the constant.
  if (file.name.size() >= kListingDescriptionColumn) {
    skipFile(conversion, file.line, file.name,
             "its name is longer than 33 characters, so its description cannot start in "
             "column 34");
    return;
  }
  ++conversion.filesListed;
  // A copy, since beginFile clears and refills the same ListedFile for the next file.
  if (conversion.keepFiles) conversion.files.push_back(file);
  if (conversion.output != nullptr) writeListedFile(*conversion.output, file, conversion.writing);
}

ListedFile& beginFile(Conversion& conversion, FileInProgress& current, size_t line) {
  // Has to come before clearFile, which would wipe the previous file before it was taken.
  endFile(conversion, current);
  clearFile(current.file);
  current.file.line = line;
  current.open = true;
  return current.file;
}

void endFile(Conversion& conversion, FileInProgress& current) {
  if (current.open) takeFile(conversion, current.file);
  // Closing it makes a second endFile harmless: the file is not counted or written twice.
  current.open = false;
}

void addFurtherLine(Conversion& conversion, FileInProgress& current, const std::string& text,
                    size_t number, size_t indent, ControlBytes allowed, size_t limit,
                    const char* board) {
  if (!current.open) {
    notify(conversion, "line " + std::to_string(number) +
                           ": a description line before the first file name, left out");
    return;
  }
  // A line shorter than the indent is skipped whole and adds an empty line: 5 characters with an
  // indent of 33 skip 5.
  size_t skipped = indent < text.size() ? indent : text.size();
  addDescriptionText(current.file, text.data() + skipped, text.size() - skipped, allowed, limit,
                     board);
}

void addFurtherLine(Conversion& conversion, FileInProgress& current, const ExportLine& line,
                    size_t indent, ControlBytes allowed, size_t limit, const char* board) {
  addFurtherLine(conversion, current, line.text, line.number, indent, allowed, limit, board);
}

bool startsWith(const std::string& text, const std::string& prefix) {
  // compare cuts the range at the end of a shorter `text`, which then differs from `prefix`, so no
  // length test is needed. endsWith does need one, or its subtraction would wrap.
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

size_t leadingSpaces(const std::string& text) {
  constexpr uint64_t kSpaces = kEveryByte * ' ';
  size_t count = 0;
  // Indentation comes in runs of dozens of spaces: eight are compared at a time.
  while (text.size() - count >= sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, text.data() + count, sizeof word);
    // The word that is not all spaces is left to the loop below. Eleven spaces and an "x" count 8
    // here and 3 there.
    if (word != kSpaces) break;
    count += sizeof(uint64_t);
  }
  while (count < text.size() && text[count] == ' ') ++count;
  return count;
}

bool startsWithSpaces(const std::string& text, size_t count) {
  return text.size() >= count && leadingSpaces(text) >= count;
}

std::string trimRight(const std::string& text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// `count` is meaningful only when this returns true: "12x" fails but leaves 12 in it.
bool parseCount(const std::string& digits, size_t& count) {
  if (digits.empty() || digits.size() > kMaxCountDigits) return false;
  count = 0;
  for (char digit : digits) {
    if (digit < '0' || digit > '9') return false;
    count = count * 10 + static_cast<size_t>(digit - '0');
  }
  return true;
}

// "1,234,567" is gathered as "1234567", while "1,23", "1234,567" and "1," fail on the length of a
// group. Only lengths are tested here; parseCount then refuses anything but digits and more than
// nine of them.
bool parseGroupedCount(const std::string& text, size_t& count) {
  if (text.find(',') == std::string::npos) return parseCount(text, count);
  std::string digits;
  size_t groupStart = 0;
  while (true) {
    size_t comma = text.find(',', groupStart);
    size_t groupEnd = comma == std::string::npos ? text.size() : comma;
    size_t length = groupEnd - groupStart;
    // The first group holds one to three digits, every later one three.
    if (length == 0 || length > kGroupDigits || (groupStart > 0 && length != kGroupDigits)) {
      return false;
    }
    digits.append(text, groupStart, length);
    if (comma == std::string::npos) break;
    groupStart = comma + 1;
  }
  return parseCount(digits, count);
}

bool parseRightAlignedNumber(const std::string& field, bool commas, std::string& digits) {
  size_t first = field.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  digits.clear();
  for (size_t i = first; i < field.size(); ++i) {
    char c = field[i];
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (!(commas && c == ',' && i > first && i + 1 < field.size())) {
      return false;
    }
  }
  return true;
}

bool isShortDate(const std::string& field) {
  // A 9 stands for any digit and every other character for itself. Only the shape is tested, so
  // "13/45/99" passes.
  static const char kPattern[] = "99/99/99";
  if (field.size() != sizeof kPattern - 1) return false;
  for (size_t i = 0; i < field.size(); ++i) {
    bool digit = field[i] >= '0' && field[i] <= '9';
    if (kPattern[i] == '9' ? !digit : field[i] != kPattern[i]) return false;
  }
  return true;
}

void checkFileCount(size_t stated, size_t found, const char* where, Conversion& conversion) {
  if (stated == found) return;
  failAt(conversion, 0,
         std::string(where) + " counts " + std::to_string(stated) + " files, the export holds " +
             std::to_string(found) + ": the export is cut short or damaged");
}

}  // namespace board_listing
