// The listing scanner: picks the entries whose description the WAD description generator wrote
// out of a board's file-area listing, tags each with the game it is for, and appends its first
// line to the master list.
//
// A listing shows each file's description from column 34: the entry's first line holds the
// file name at column 1 and the description's first line, "■ WAD Filename    : NAME", from
// column 34, which puts "WAD" in columns 36 to 38. The line after it holds the version line,
// whose value starts at column 54: "DOOM I" has 'M' in column 57 and 'I' in column 59, "DOOM ]["
// has 'M' in column 57 and ']' in column 59, and HERETIC would end with a 'C' in column 60.
#ifndef WAD_LIST_LISTING_SCANNER_H
#define WAD_LIST_LISTING_SCANNER_H

#include <cstddef>
#include <cstdint>

#include "wad_list/runtime_error.h"
#include "wad_list/short_string.h"
#include "wad_list/text_reader.h"
#include "wad_list/text_writer.h"

namespace quillor {

constexpr size_t kListingLineCapacity = 79;
using ListingLine = ShortString<kListingLineCapacity>;

constexpr size_t kTagLength = 10;
constexpr size_t kTagFirstColumn = 67;  // a tag fills columns 67 to 76
constexpr size_t kTagPadding = 25;      // spaces added to the first line before a tag

// A game tag: exactly kTagLength characters, written over cells 67 to 76 of the first line.
struct GameTag {
  char cells[kTagLength];
};

extern const GameTag kHereticTag;  // "[HERETIC] "
extern const GameTag kDoomOneTag;  // "[DOOM 1]  "
extern const GameTag kDoomTwoTag;  // "[DOOM 2]  "
extern const GameTag kHexenTag;    // "[HEXEN]   "
extern const GameTag kStrifeTag;   // "[STRIFE]  "

// The scanner's state for the whole run.
struct ListingScan {
  ListingLine firstLine;   // the candidate first line of an entry
  ListingLine secondLine;  // the line after an accepted first line
  bool isWadEntry = false;
  int64_t entryCount = 0;  // lines written to the master list so far
};

// The columns that decide whether a line begins a generated description.
constexpr size_t kEntryStartColumn = 1;  // a space here continues the entry above
constexpr size_t kWadMarkColumn = 36;    // "WAD" of "■ WAD Filename", columns 36 to 38
constexpr char kWadMark[] = "WAD";
constexpr size_t kWadMarkLength = sizeof kWadMark - 1;

// True when cell `column` of `line` lies within its length and holds `character`. A cell beyond
// the length holds no character, so it matches nothing, not even a space.
inline bool cellHolds(const ListingLine& line, size_t column, char character) {
  return column >= 1 && column <= line.length && cellAt(line, column) == character;
}

// Decides whether the line of `length` characters at `text` belongs to a generated
// description, keeping the decision in `isWadEntry` (that of the line before it) and returning
// it: a line that does not begin with a space starts a new entry, and a line without "WAD" in
// columns 36 to 38 ends one; a line that begins with a space and has "WAD" there keeps the
// decision of the line before it. A longer line than a ListingLine holds is judged by its first
// cells, as when it is stored in one. Inline: the scanner judges every line.
inline bool judgeLine(bool& isWadEntry, const char* text, size_t length) {
  bool marked = length >= kWadMarkColumn + kWadMarkLength - 1;
  for (size_t i = 0; marked && i < kWadMarkLength; ++i) {
    marked = text[kWadMarkColumn - 1 + i] == kWadMark[i];
  }
  // A space in column 1 begins no entry of its own: such a line keeps the decision of the line
  // before it.
  isWadEntry = marked && (isWadEntry || text[kEntryStartColumn - 1] != ' ');
  return isWadEntry;
}

// Runs the five tag tests on `scan.secondLine` in order and applies each tag whose test holds
// to `scan.firstLine`: Heretic when cell 60 is 'C', Hexen when cell 56 is 'X', Strife when cell
// 58 is 'F', Doom when cells 57 and 59 are 'M' and 'I', Doom II when they are 'M' and ']'. A
// later tag overwrites an earlier one.
void tagFirstLine(ListingScan& scan);

// Pads `firstLine` with kTagPadding spaces (cut to its capacity) and writes the ten cells of
// `tag` into cells 67 to 76, whether or not they lie within the padded length.
void applyGameTag(ListingLine& firstLine, const GameTag& tag);

// True when `line` begins an entry of its own: its cell 1 holds no space.
bool beginsEntry(const ListingLine& line);

// Scans the listing that `reader` is attached to from its start, appending every accepted
// entry's tagged first line to `masterList` and counting it in `scan.entryCount`. The listing's
// first line is skipped unread, and `scan.isWadEntry` starts clear, so that no entry carries
// over from an earlier listing. The line after an accepted first line gives the tags; when it
// begins an entry of its own, it is then examined as a first line as well. The reader stays
// open.
RuntimeError scanOpenListing(TextReader& reader, TextWriter& masterList, ListingScan& scan);

// Opens the listing at the `length` characters of `path` (standard input when empty), scans it
// as scanOpenListing does, and closes it. A listing that is a device (neither a regular file
// nor a FIFO) is refused as access denied before anything is read from it.
RuntimeError scanListing(const char* path, size_t length, TextReader& reader,
                         TextWriter& masterList, ListingScan& scan);

}  // namespace quillor

#endif
