// The files read from a board's export, and how the reading went.
#ifndef BOARD_LISTING_LISTED_FILE_H
#define BOARD_LISTING_LISTED_FILE_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace file_io {
struct TextOutput;
}

namespace board_listing {

// A description's lines, code page 437, every line whole: one after another in `text`, line i
// ending at ends[i]. Cleared, it keeps its room, so that the file in progress takes line after
// line and file after file without a new allocation.
struct DescriptionLines {
  std::string text;
  std::vector<size_t> ends;
};

// How many lines `lines` holds.
inline size_t lineCount(const DescriptionLines& lines) { return lines.ends.size(); }

// Line `index` (from 0, below lineCount) as it stands in `lines.text`, without a copy.
inline std::string_view lineAt(const DescriptionLines& lines, size_t index) {
  size_t start = index == 0 ? 0 : lines.ends[index - 1];
  return std::string_view(lines.text).substr(start, lines.ends[index] - start);
}

// Adds the `length` bytes at `text` as a line after the last.
inline void appendLine(DescriptionLines& lines, const char* text, size_t length) {
  lines.text.append(text, length);
  lines.ends.push_back(lines.text.size());
}

// Takes the last line off; `lines` must hold one.
inline void dropLastLine(DescriptionLines& lines) {
  lines.ends.pop_back();
  lines.text.resize(lines.ends.empty() ? 0 : lines.ends.back());
}

// Empties `lines`, keeping the room it has taken.
inline void clearLines(DescriptionLines& lines) {
  lines.text.clear();
  lines.ends.clear();
}

// Every line as a string of its own (for tests and checks).
std::vector<std::string> allLines(const DescriptionLines& lines);

// Lines given as strings (for tests and checks).
DescriptionLines linesFrom(const std::vector<std::string>& strings);

// One file of a file area as its export shows it.
struct ListedFile {
  std::string name;
  std::string size;               // decimal digits, empty when the export gives none
  std::string date;               // MM/DD/YY, empty when the export gives none
  DescriptionLines description;   // code page 437, every line whole
  size_t line = 0;                // the export's line where the file begins
  bool descriptionEnded = false;  // a Ctrl-Z ended the description: no more lines
  std::string fault;              // why the file cannot be listed truly (empty: it can)
};

// The most notices kept; the rest are counted only, so that an export of nothing but bad
// files cannot fill the memory with messages about them.
constexpr size_t kNoticeLimit = 1000;

// What the reading of one export found, and where each file goes as it is read: the notices
// for standard error (each file left out with its reason, and what the operator should know of
// a file that is listed), and the fault that makes the export unusable (empty while it reads
// well). Each file read is counted; it is kept in `files` when `keepFiles` is set and written to
// `output` when that is given, so that a large export is converted without holding its files.
struct Conversion {
  bool keepFiles = true;
  file_io::TextOutput* output = nullptr;
  std::vector<ListedFile> files;
  size_t filesRead = 0;    // every file the export holds, the ones left out too
  size_t filesListed = 0;  // the files that go into the listing
  std::vector<std::string> notices;
  size_t noticesLeftOut = 0;
  std::string error;
  std::string writing;  // where each file's text is made before it goes to `output`
};

inline bool failed(const Conversion& conversion) { return !conversion.error.empty(); }

// Empties `file` for the next file, keeping the room its strings and lines took.
void clearFile(ListedFile& file);

// Records the export's fault at `line` (0: no particular line); only the first fault counts.
void failAt(Conversion& conversion, size_t line, const std::string& what);

// Records a notice for standard error, up to kNoticeLimit of them.
void notify(Conversion& conversion, const std::string& notice);

// Records that the file `name` of export line `line` is left out, and why.
void skipFile(Conversion& conversion, size_t line, const std::string& name, const std::string& why);

}  // namespace board_listing

#endif
