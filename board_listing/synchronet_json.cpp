#include "board_listing/synchronet_json.h"

#include <cstdint>
#include <string_view>

#include "board_listing/export_lines.h"
#include "board_listing/synchronet_list.h"
#include "platform/clock.h"

namespace board_listing {

namespace {

constexpr char kBoard[] = "Synchronet";
// "extdesc" is a line break and the stored DIZ; no string of the export is longer.
constexpr size_t kStringLimit = kSynchronetDescriptionLimit + 1;
// Objects and arrays inside a file's fields ("from" and the like) are passed over; no field
// nests deeper than this.
constexpr size_t kDepthLimit = 16;
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kFirstUnprintable = 0x7F;
constexpr unsigned kLargestByte = 0xFF;
constexpr size_t kHexDigits = 4;
// Seconds since 1970 up to the year 9999 fit in so many digits.
constexpr size_t kTimeDigits = 12;

// The bytes that end a run of a JSON string's plain bytes: the quote, the backslash and the
// bytes below 0x20.
struct StringStops {
  bool stops[256];
};

constexpr StringStops stringStops() {
  StringStops map = {};
  for (unsigned byte = 0; byte < kFirstPrintable; ++byte) map.stops[byte] = true;
  map.stops[static_cast<unsigned char>('"')] = true;
  map.stops[static_cast<unsigned char>('\\')] = true;
  return map;
}

constexpr StringStops kStringStops = stringStops();

const char kCutShort[] = "the export ends in the middle of the list: it is cut short";

bool atEnd(const JsonCursor& cursor) { return cursor.position >= cursor.text->size(); }
char current(const JsonCursor& cursor) { return (*cursor.text)[cursor.position]; }

// Newlines are counted only here. That suffices because readJsonString refuses raw control
// characters, so no newline is passed over elsewhere.
void skipWhitespace(JsonCursor& cursor) {
  while (!atEnd(cursor)) {
    char c = current(cursor);
    if (c == '\n') {
      ++cursor.line;
    } else if (c != ' ' && c != '\t' && c != '\r') {
      return;
    }
    ++cursor.position;
  }
}

// Fails with the right message at the cursor: the end of the text, or a character out of place.
bool unexpected(const JsonCursor& cursor, Conversion& conversion) {
  if (atEnd(cursor)) {
    failAt(conversion, cursor.line, kCutShort);
  } else {
    unsigned char c = static_cast<unsigned char>(current(cursor));
    std::string shown(1, static_cast<char>(c));
    if (c < kFirstPrintable || c >= kFirstUnprintable) {
      shown = "the byte " + byteName(c);
    } else {
      shown = "'" + shown + "'";
    }
    failAt(conversion, cursor.line,
           shown + " where the JSON list goes on: not a Synchronet JSON list, or damaged");
  }
  // The fixed false lets a caller report and give up in one return statement.
  return false;
}

// Skips whitespace and takes `wanted` if it stands next.
bool take(JsonCursor& cursor, char wanted) {
  // On a mismatch the cursor stays past the whitespace, on the very character that a following
  // call of unexpected will name.
  skipWhitespace(cursor);
  if (atEnd(cursor) || current(cursor) != wanted) return false;
  ++cursor.position;
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte of a \u escape whose four hex digits start at the cursor.
bool readUnicodeEscape(JsonCursor& cursor, std::string& value, Conversion& conversion) {
  // Checked before the loop, which then indexes four characters without testing for the end.
  if (cursor.position + kHexDigits > cursor.text->size()) {
    failAt(conversion, cursor.line, kCutShort);
    return false;
  }
  unsigned code = 0;
  for (size_t i = 0; i < kHexDigits; ++i) {
    int digit = hexValue((*cursor.text)[cursor.position + i]);
    if (digit < 0) {
      // Moves to the bad digit so that the message shows that character and not the first one.
      cursor.position += i;
      return unexpected(cursor, conversion);
    }
    // For 00c4 the code goes 0, 0, 12 and then 12 * 16 + 4 = 196, the byte 0xC4.
    code = code * 16 + static_cast<unsigned>(digit);
  }
  if (code > kLargestByte) {
    failAt(conversion, cursor.line,
           "a \\u escape beyond the byte values: Synchronet writes code page 437 bytes");
    return false;
  }
  cursor.position += kHexDigits;
  value += static_cast<char>(code);
  return true;
}

bool readEscape(JsonCursor& cursor, std::string& value, Conversion& conversion) {
  if (atEnd(cursor)) return unexpected(cursor, conversion);
  char c = current(cursor);
  ++cursor.position;
  switch (c) {
    case '"':
    case '\\':
    case '/':
      value += c;
      return true;
    case 'b':
      value += '\b';
      return true;
    case 'f':
      value += '\f';
      return true;
    case 'n':
      value += '\n';
      return true;
    case 'r':
      value += '\r';
      return true;
    case 't':
      value += '\t';
      return true;
    case 'u':
      return readUnicodeEscape(cursor, value, conversion);
    default:
      // Steps back onto the unknown letter so that the message names it.
      --cursor.position;
      return unexpected(cursor, conversion);
  }
}

// Reads a number; `digits` gets it when it is a plain non-negative integer, else stays empty.
bool readNumber(JsonCursor& cursor, std::string& digits, Conversion& conversion) {
  size_t start = cursor.position;
  bool integer = true;
  while (!atEnd(cursor)) {
    char c = current(cursor);
    if (c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-') {
      integer = false;
    } else if (c < '0' || c > '9') {
      break;
    }
    ++cursor.position;
  }
  if (cursor.position == start) return unexpected(cursor, conversion);
  if (integer) {
    digits.assign(*cursor.text, start, cursor.position - start);
  } else {
    digits.clear();
  }
  return true;
}

bool skipValue(JsonCursor& cursor, Conversion& conversion);

bool overlong(const JsonCursor& cursor, Conversion& conversion) {
  failAt(conversion, cursor.line,
         "a string longer than any Synchronet list holds (" + std::to_string(kStringLimit) +
             " bytes): the file is not the export, or it is damaged");
  return false;
}

// Reads the JSON string at the cursor into `value`, or checks it and passes over it when
// `value` is null: a field the listing does not need is never copied.
bool readStringInto(JsonCursor& cursor, std::string* value, Conversion& conversion) {
  ++cursor.position;  // the opening quote
  const std::string& text = *cursor.text;
  size_t length = 0;  // the bytes of the string's value
  while (true) {
    // A run of plain bytes goes over at once; the loop stops at the quote, a backslash or a
    // byte that no JSON string holds.
    size_t run = cursor.position;
    while (run < text.size() && !kStringStops.stops[static_cast<unsigned char>(text[run])]) ++run;
    if (value != nullptr) value->append(text, cursor.position, run - cursor.position);
    length += run - cursor.position;
    cursor.position = run;
    if (length > kStringLimit) return overlong(cursor, conversion);
    if (atEnd(cursor)) return unexpected(cursor, conversion);
    char c = current(cursor);
    if (static_cast<unsigned char>(c) < kFirstPrintable) return unexpected(cursor, conversion);
    ++cursor.position;
    if (c == '"') return true;
    // Each escape stands for one byte.
    std::string& decoded = value != nullptr ? *value : cursor.skipped;
    if (value == nullptr) decoded.clear();
    if (!readEscape(cursor, decoded, conversion)) return false;
    ++length;
    if (length > kStringLimit) return overlong(cursor, conversion);
  }
}

// Skips an object or array whose opening bracket the cursor has just taken.
bool skipContainer(JsonCursor& cursor, char closing, Conversion& conversion) {
  if (++cursor.depth > kDepthLimit) {
    failAt(conversion, cursor.line, "values nested deeper than a Synchronet list has them");
    return false;
  }
  if (take(cursor, closing)) {
    --cursor.depth;
    return true;
  }
  while (true) {
    if (closing == '}') {
      skipWhitespace(cursor);
      if (atEnd(cursor) || current(cursor) != '"') return unexpected(cursor, conversion);
      if (!readStringInto(cursor, nullptr, conversion)) return false;
      if (!take(cursor, ':')) return unexpected(cursor, conversion);
    }
    if (!skipValue(cursor, conversion)) return false;
    if (take(cursor, closing)) break;
    if (!take(cursor, ',')) return unexpected(cursor, conversion);
  }
  --cursor.depth;
  return true;
}

const std::string kLiterals[] = {"true", "false", "null"};

bool skipValue(JsonCursor& cursor, Conversion& conversion) {
  skipWhitespace(cursor);
  if (atEnd(cursor)) return unexpected(cursor, conversion);
  char c = current(cursor);
  if (c == '"') return readStringInto(cursor, nullptr, conversion);
  if (c == '{' || c == '[') {
    ++cursor.position;
    return skipContainer(cursor, c == '{' ? '}' : ']', conversion);
  }
  for (const std::string& literal : kLiterals) {
    if (cursor.text->compare(cursor.position, literal.size(), literal) == 0) {
      cursor.position += literal.size();
      return true;
    }
  }
  return readNumber(cursor, cursor.skipped, conversion);
}

// The keys of the fields that the listing needs.
constexpr std::string_view kNameKey = "name";
constexpr std::string_view kSummaryKey = "desc";
constexpr std::string_view kDescriptionKey = "extdesc";
constexpr std::string_view kSizeKey = "size";
constexpr std::string_view kTimeKey = "time";

// The fields of one file object that the listing needs.
struct FileFields {
  bool hasName = false;
  bool hasExtendedDescription = false;
  std::string name;
  std::string description;
  std::string extendedDescription;
  // Kept as decimal digits; empty when the field is missing or not a plain non-negative integer.
  std::string size;
  std::string time;
};

bool readField(JsonCursor& cursor, const std::string& key, FileFields& fields,
               Conversion& conversion) {
  skipWhitespace(cursor);
  bool isString = !atEnd(cursor) && current(cursor) == '"';
  std::string_view name = key;
  if (name == kNameKey && isString) {
    fields.hasName = true;
    return readJsonString(cursor, fields.name, conversion);
  }
  if (name == kSummaryKey && isString) {
    return readJsonString(cursor, fields.description, conversion);
  }
  if (name == kDescriptionKey && isString) {
    fields.hasExtendedDescription = true;
    return readJsonString(cursor, fields.extendedDescription, conversion);
  }
  bool isNumber = !atEnd(cursor) && current(cursor) >= '0' && current(cursor) <= '9';
  if (name == kSizeKey && isNumber) return readNumber(cursor, fields.size, conversion);
  if (name == kTimeKey && isNumber) return readNumber(cursor, fields.time, conversion);
  return skipValue(cursor, conversion);
}

// Empties `fields` for the next object, keeping the room of their strings.
void clearFields(FileFields& fields) {
  fields.hasName = false;
  fields.hasExtendedDescription = false;
  fields.name.clear();
  fields.description.clear();
  fields.extendedDescription.clear();
  fields.size.clear();
  fields.time.clear();
}

bool readFileObject(JsonCursor& cursor, FileFields& fields, std::string& key,
                    Conversion& conversion) {
  clearFields(fields);
  if (!take(cursor, '{')) return unexpected(cursor, conversion);
  if (take(cursor, '}')) return true;
  while (true) {
    skipWhitespace(cursor);
    if (atEnd(cursor) || current(cursor) != '"') return unexpected(cursor, conversion);
    if (!readJsonString(cursor, key, conversion)) return false;
    if (!take(cursor, ':')) return unexpected(cursor, conversion);
    if (!readField(cursor, key, fields, conversion)) return false;
    if (take(cursor, '}')) return true;
    if (!take(cursor, ',')) return unexpected(cursor, conversion);
  }
}

// The file of one object, into `file`; its fault says why it cannot be listed truly.
void listFile(const FileFields& fields, size_t line, ListedFile& file) {
  clearFile(file);
  file.name = fields.name;
  file.size = fields.size;
  file.date = shortDateOf(fields.time);
  file.line = line;
  if (!fields.hasName || fields.name.empty()) {
    file.fault = "a file without a name";
    return;
  }
  const std::string& text =
      fields.hasExtendedDescription ? fields.extendedDescription : fields.description;
  size_t start = fields.hasExtendedDescription && !text.empty() && text[0] == '\n' ? 1 : 0;
  // The lines as descriptionLines gives them, each added where it stands.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t textEnd = end > start && text[end - 1] == '\r' ? end - 1 : end;
    addDescriptionText(file, text.data() + start, textEnd - start, ControlBytes::textual,
                       kSynchronetDescriptionLimit, kBoard);
    start = end + 1;
  }
}

}  // namespace

bool readJsonString(JsonCursor& cursor, std::string& value, Conversion& conversion) {
  value.clear();
  return readStringInto(cursor, &value, conversion);
}

std::string shortDateOf(const std::string& seconds) {
  if (seconds.empty() || seconds.size() > kTimeDigits) return std::string();
  int64_t value = 0;
  for (char digit : seconds) value = value * 10 + (digit - '0');
  // The board's own list shows the date where the board is, as strftime gives it.
  platform::LocalDate date;
  if (!platform::localDateOf(value, date)) return std::string();
  // MM/DD/YY, as strftime's "%m/%d/%y".
  const int parts[] = {date.month, date.day, date.year % 100};
  std::string text;
  for (int part : parts) {
    if (!text.empty()) text += '/';
    text += static_cast<char>('0' + part / 10 % 10);
    text += static_cast<char>('0' + part % 10);
  }
  return text;
}

// "A\r\n\r\nB\r\n" gives "A", "" and "B"; start then equals the size and the loop ends without a
// fourth line.
std::vector<std::string> descriptionLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // The test end > start keeps an empty line from looking at the character before it, which at
    // the start of the text does not exist.
    size_t textEnd = end > start && text[end - 1] == '\r' ? end - 1 : end;
    lines.push_back(text.substr(start, textEnd - start));
    start = end + 1;
  }
  return lines;
}

void readSynchronetJson(const std::string& bytes, Conversion& conversion) {
  // filelist.js writes nothing at all for an area without files.
  if (bytes.empty()) return;
  JsonCursor cursor;
  cursor.text = &bytes;
  if (!take(cursor, '[')) {
    unexpected(cursor, conversion);
    return;
  }
  if (!take(cursor, ']')) {
    // Kept from object to object, with their room.
    FileFields fields;
    std::string key;
    ListedFile file;
    while (true) {
      skipWhitespace(cursor);
      size_t line = cursor.line;
      if (!readFileObject(cursor, fields, key, conversion)) return;
      listFile(fields, line, file);
      takeFile(conversion, file);
      if (take(cursor, ']')) break;
      if (!take(cursor, ',')) {
        unexpected(cursor, conversion);
        return;
      }
    }
  }
  skipWhitespace(cursor);
  if (!atEnd(cursor)) {
    failAt(conversion, cursor.line, "text after the end of the JSON list");
  }
}

}  // namespace board_listing
