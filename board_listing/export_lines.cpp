#include "board_listing/export_lines.h"

#include <cstdio>

namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr unsigned char kCtrlZ = 0x1A;
constexpr unsigned char kFirstPrintable = 0x20;
constexpr size_t kMaxCountDigits = 9;

// The first byte of `text` that the rule forbids, or text.size() when there is none.
size_t forbiddenByte(const std::string& text, ControlBytes allowed) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte >= kFirstPrintable) continue;
    if (allowed == ControlBytes::none || byte == 0 || byte == kCtrlZ ||
        byte == static_cast<unsigned char>(kCarriageReturn) ||
        byte == static_cast<unsigned char>(kLineFeed)) {
      return i;
    }
  }
  return text.size();
}

void failOnByte(unsigned char byte, size_t line, Conversion& conversion) {
  failAt(conversion, line,
         "the byte " + byteName(byte) + ", which no board writes into this export: " +
             "the file is not the export, or it is damaged");
}

}  // namespace

std::string byteName(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

std::vector<ExportLine> splitLines(const std::string& bytes, ControlBytes allowed,
                                   Conversion& conversion) {
  std::vector<ExportLine> lines;
  size_t start = 0;
  while (start < bytes.size() && !failed(conversion)) {
    size_t end = bytes.find(kLineFeed, start);
    if (end == std::string::npos) end = bytes.size();
    size_t textEnd = end;
    if (textEnd > start && bytes[textEnd - 1] == kCarriageReturn) --textEnd;
    ExportLine line;
    line.text = bytes.substr(start, textEnd - start);
    line.number = lines.size() + 1;
    size_t bad = forbiddenByte(line.text, allowed);
    if (bad < line.text.size()) {
      failOnByte(static_cast<unsigned char>(line.text[bad]), line.number, conversion);
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool checkTextBytes(const std::string& text, size_t line, Conversion& conversion) {
  size_t bad = forbiddenByte(text, ControlBytes::textual);
  if (bad == text.size()) return true;
  failOnByte(static_cast<unsigned char>(text[bad]), line, conversion);
  return false;
}

bool checkDescriptionLength(const std::string& text, size_t limit, const char* board, size_t line,
                            Conversion& conversion) {
  if (text.size() <= limit) return true;
  failAt(conversion, line,
         "a description line of " + std::to_string(text.size()) + " characters; " + board +
             " writes at most " + std::to_string(limit) +
             ": the file is not the export, or it is damaged");
  return false;
}

bool addFile(const ListedFile& file, size_t limit, const char* board, size_t line,
             Conversion& conversion) {
  if (!file.description.empty() &&
      !checkDescriptionLength(file.description[0], limit, board, line, conversion)) {
    return false;
  }
  conversion.files.push_back(file);
  return true;
}

bool addFurtherLine(const ExportLine& line, size_t indent, size_t limit, const char* board,
                    Conversion& conversion) {
  if (conversion.files.empty()) {
    failAt(conversion, line.number, "a description line before the first file name");
    return false;
  }
  std::string text = line.text.substr(indent);
  if (!checkDescriptionLength(text, limit, board, line.number, conversion)) return false;
  conversion.files.back().description.push_back(text);
  return true;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool startsWithSpaces(const std::string& text, size_t count) {
  return text.size() >= count && text.find_first_not_of(' ') >= count;
}

std::string trimRight(const std::string& text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

bool parseCount(const std::string& digits, size_t& count) {
  if (digits.empty() || digits.size() > kMaxCountDigits) return false;
  count = 0;
  for (char digit : digits) {
    if (digit < '0' || digit > '9') return false;
    count = count * 10 + static_cast<size_t>(digit - '0');
  }
  return true;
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
