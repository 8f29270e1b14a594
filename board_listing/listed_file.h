// The files read from a board's export, and how the reading went.
#ifndef BOARD_LISTING_LISTED_FILE_H
#define BOARD_LISTING_LISTED_FILE_H

#include <cstddef>
#include <string>
#include <vector>

// One file of a file area as its export shows it.
struct ListedFile {
  std::string name;
  std::string size;                      // decimal digits, empty when the export gives none
  std::string date;                      // MM/DD/YY, empty when the export gives none
  std::vector<std::string> description;  // code page 437, every line whole
  size_t line = 0;                       // the export's line where the file begins
};

// What the reading of one export found: the files in export order, the notices for standard
// error (each file left out with its reason, and what the operator should know of a file that
// is listed), and the fault that makes the export unusable (empty while it reads well).
struct Conversion {
  std::vector<ListedFile> files;
  std::vector<std::string> notices;
  std::string error;
};

inline bool failed(const Conversion& conversion) { return !conversion.error.empty(); }

// Records the export's fault at `line` (0: no particular line); only the first fault counts.
void failAt(Conversion& conversion, size_t line, const std::string& what);

// Records that the file `name` of export line `line` is left out, and why.
void skipFile(Conversion& conversion, size_t line, const std::string& name, const std::string& why);

#endif
