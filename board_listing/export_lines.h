// The export as lines, and the small text tests that every format's reader shares.
#ifndef BOARD_LISTING_EXPORT_LINES_H
#define BOARD_LISTING_EXPORT_LINES_H

#include <cstddef>
#include <string>
#include <vector>

#include "board_listing/listed_file.h"

struct ExportLine {
  std::string text;   // without its line end
  size_t number = 0;  // counted from 1
};

// Which bytes a format's lines may hold besides printable text.
enum class ControlBytes {
  textual,  // anything but NUL, Ctrl-Z, and a CR or LF that does not end a line
  none      // no byte below 0x20 at all (a board that deletes them from what it stores)
};

// A byte as a message names it: "0x" and two upper-case hexadecimal digits.
std::string byteName(unsigned char byte);

// Splits `bytes` into lines at LF; a CR right before the LF belongs to the line end, and a last
// line without a line end counts too. A byte that no board writes into its export (see
// ControlBytes) is a fault of the export: the quillor listing reader would take a Ctrl-Z for
// its end and a CR for a line end.
std::vector<ExportLine> splitLines(const std::string& bytes, ControlBytes allowed,
                                   Conversion& conversion);

// Checks a byte string that must stay within one line of the listing (a name, a description line
// taken from a JSON string) by the rule of ControlBytes::textual; records a fault at `line` when
// it fails.
bool checkTextBytes(const std::string& text, size_t line, Conversion& conversion);

// Records a fault when a description line is longer than `limit`, the longest that `board`
// writes into its export. Returns true when the line is within it.
bool checkDescriptionLength(const std::string& text, size_t limit, const char* board, size_t line,
                            Conversion& conversion);

// Adds `file`, whose first line is export line `line`, after the files read; records a fault
// instead when its first description line is longer than `limit` (see checkDescriptionLength).
bool addFile(const ListedFile& file, size_t limit, const char* board, size_t line,
             Conversion& conversion);

// Reads `line`, which starts with `indent` spaces, as a further description line of the last
// file read; records a fault when no file came before it or when it is longer than `limit`.
bool addFurtherLine(const ExportLine& line, size_t indent, size_t limit, const char* board,
                    Conversion& conversion);

bool startsWith(const std::string& text, const std::string& prefix);
bool endsWith(const std::string& text, const std::string& suffix);
// True when `text` holds at least `count` characters and the first `count` are spaces.
bool startsWithSpaces(const std::string& text, size_t count);
std::string trimRight(const std::string& text);

// Reads a count of decimal digits only (no sign, at most 9 digits); false otherwise.
bool parseCount(const std::string& digits, size_t& count);

// A field of `width` characters that holds a number right-aligned: spaces, then digits (and,
// with `commas`, thousands separators). Gives the digits alone.
bool parseRightAlignedNumber(const std::string& field, bool commas, std::string& digits);

// MM/DD/YY.
bool isShortDate(const std::string& field);

// The export's fault when the count its own header or footer gives differs from the files read.
void checkFileCount(size_t stated, size_t found, const char* where, Conversion& conversion);

#endif
