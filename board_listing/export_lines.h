// The export as lines, and the small text rules that every format's reader shares.
#ifndef BOARD_LISTING_EXPORT_LINES_H
#define BOARD_LISTING_EXPORT_LINES_H

#include <cstddef>
#include <string>
#include <vector>

#include "board_listing/listed_file.h"

namespace board_listing {

struct ExportLine {
  std::string text;   // without its line end
  size_t number = 0;  // counted from 1
};

// Reads the export's lines one at a time: a line ends at LF, a CR right before the LF belongs
// to the line end, and a last line without a line end counts too. Copy the cursor to look
// ahead.
struct LineCursor {
  const std::string* bytes = nullptr;
  size_t position = 0;
  size_t number = 0;  // of the line read last
};

LineCursor linesOf(const std::string& bytes);

// Takes the next line into `line`; false at the end of the export.
bool nextLine(LineCursor& cursor, ExportLine& line);

// The same without a copy: the line's `length` bytes at `text` (in the export, without its line
// end) and its `number`.
bool nextLineSpan(LineCursor& cursor, const char*& text, size_t& length, size_t& number);

// True when a line is left.
bool moreLines(const LineCursor& cursor);

// Which bytes a format's lines may hold besides printable text.
enum class ControlBytes {
  // anything but NUL: a board cuts its lines there. A bare CR inside a description line is the
  // uploader's line end, and a Ctrl-Z the end of the uploader's text (see addDescriptionText).
  textual,
  none  // no byte below 0x20 at all (a board that deletes them from what it stores)
};

// A byte as a message names it: "0x" and two upper-case hexadecimal digits.
std::string byteName(unsigned char byte);

// Adds `text` to the description of `file` as the board wrote it. A bare CR breaks the line
// there (a CR at its very end opens no further line), since quillor's reader would end the line
// there too; a Ctrl-Z ends the description, since quillor would take it for the end of its data:
// the rest of that line and the file's further lines are dropped. With ControlBytes::textual
// everything else below 0x20 but NUL is kept. A byte the rule forbids, or a line longer than
// `limit` (the longest `board` writes), is the file's fault: it is left out.
void addDescriptionText(ListedFile& file, const char* text, size_t length, ControlBytes allowed,
                        size_t limit, const char* board);
void addDescriptionText(ListedFile& file, const std::string& text, ControlBytes allowed,
                        size_t limit, const char* board);

// The fault of a description line of `length` characters, when `board` writes at most `limit`.
std::string lineLengthFault(size_t length, size_t limit, const char* board);

// Why `name` cannot stand in the listing (a byte below 0x20 in it), empty when it can.
std::string nameFault(const std::string& name);

// Takes a file that the reader has finished: counts it and, unless its fault, a byte below 0x20
// in its name or a name too long for the listing leaves it out (recorded as a notice), keeps
// it, writes it, or both, as the Conversion asks.
void takeFile(Conversion& conversion, const ListedFile& file);

// The file being read, from its first line up to the next file's.
struct FileInProgress {
  ListedFile file;
  bool open = false;
};

// Takes the file in progress, if any, and begins a new one at export line `line`.
ListedFile& beginFile(Conversion& conversion, FileInProgress& current, size_t line);

// Takes the file in progress, if any.
void endFile(Conversion& conversion, FileInProgress& current);

// Adds `line`, which starts with `indent` spaces, to the description of the file in progress
// (see addDescriptionText); a line before the first file is named on standard error and left
// out.
void addFurtherLine(Conversion& conversion, FileInProgress& current, const ExportLine& line,
                    size_t indent, ControlBytes allowed, size_t limit, const char* board);
// The same for the line `text` of export line `number`.
void addFurtherLine(Conversion& conversion, FileInProgress& current, const std::string& text,
                    size_t number, size_t indent, ControlBytes allowed, size_t limit,
                    const char* board);

bool startsWith(const std::string& text, const std::string& prefix);
bool endsWith(const std::string& text, const std::string& suffix);
// How many spaces `text` starts with.
size_t leadingSpaces(const std::string& text);
// True when `text` holds at least `count` characters and the first `count` are spaces.
bool startsWithSpaces(const std::string& text, size_t count);
std::string trimRight(const std::string& text);

// Reads a count of decimal digits only (no sign, at most 9 digits); false otherwise.
bool parseCount(const std::string& digits, size_t& count);

// Reads a count that may carry thousands separators ("1,000"; each group after the first of
// three digits); false otherwise.
bool parseGroupedCount(const std::string& text, size_t& count);

// A field of `width` characters that holds a number right-aligned: spaces, then digits (and,
// with `commas`, thousands separators). Gives the digits alone.
bool parseRightAlignedNumber(const std::string& field, bool commas, std::string& digits);

// MM/DD/YY.
bool isShortDate(const std::string& field);

// The export's fault when the count its own header or footer gives differs from the files read.
void checkFileCount(size_t stated, size_t found, const char* where, Conversion& conversion);

}  // namespace board_listing

#endif
