/*
 * Builds and resets the records a reading fills, and collects its messages. A fault from failAt
 * condemns the whole export, while notices, skipFile's among them, let the reading go on.
 */
#include "board_listing/listed_file.h"

namespace board_listing {

namespace {

constexpr unsigned char kFirstPrintable = 0x20;

}  // namespace

std::vector<std::string> allLines(const DescriptionLines& lines) {
  std::vector<std::string> strings;
  for (size_t i = 0; i < lineCount(lines); ++i) strings.emplace_back(lineAt(lines, i));
  return strings;
}

// "ab", "" and "c" become the text "abc" with ends 2, 2 and 3; an empty line repeats the end
// before it.
DescriptionLines linesFrom(const std::vector<std::string>& strings) {
  DescriptionLines lines;
  for (const std::string& line : strings) appendLine(lines, line.data(), line.size());
  return lines;
}

// beginFile reuses one ListedFile, so a field added to the struct must be reset here too, or its
// value carries over into the next file.
void clearFile(ListedFile& file) {
  file.name.clear();
  file.size.clear();
  file.date.clear();
  clearLines(file.description);
  file.line = 0;
  file.descriptionEnded = false;
  file.fault.clear();
}

void failAt(Conversion& conversion, size_t line, const std::string& what) {
  if (failed(conversion)) return;
  conversion.error = line == 0 ? what : "line " + std::to_string(line) + ": " + what;
}

void notify(Conversion& conversion, const std::string& notice) {
  if (conversion.notices.size() < kNoticeLimit) {
    conversion.notices.push_back(notice);
  } else {
    ++conversion.noticesLeftOut;
  }
}

void skipFile(Conversion& conversion, size_t line, const std::string& name,
              const std::string& why) {
  // A byte below 0x20 in the name would break the message's line, or colour the terminal.
  std::string shown = name.empty() ? std::string("a file") : name;
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < kFirstPrintable) c = '?';
  }
  notify(conversion, "line " + std::to_string(line) + ": skipped " + shown + ": " + why);
}

}  // namespace board_listing
