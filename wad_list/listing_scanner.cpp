#include "wad_list/listing_scanner.h"

#include "wad_list/code_locations.h"

namespace quillor {

const GameTag kHereticTag = {{'[', 'H', 'E', 'R', 'E', 'T', 'I', 'C', ']', ' '}};
const GameTag kDoomOneTag = {{'[', 'D', 'O', 'O', 'M', ' ', '1', ']', ' ', ' '}};
const GameTag kDoomTwoTag = {{'[', 'D', 'O', 'O', 'M', ' ', '2', ']', ' ', ' '}};

namespace {

constexpr CodeLocation kAtOpenListing = locationOf(Site::openListing);
constexpr CodeLocation kAtSkipHeader = locationOf(Site::skipHeader);
constexpr CodeLocation kAtCheckEnd = locationOf(Site::checkEnd);
constexpr CodeLocation kAtReadFirstLine = locationOf(Site::readFirstLine);
constexpr CodeLocation kAtSkipFirstLine = locationOf(Site::skipFirstLine);
constexpr CodeLocation kAtReadSecondLine = locationOf(Site::readSecondLine);
constexpr CodeLocation kAtSkipSecondLine = locationOf(Site::skipSecondLine);
constexpr CodeLocation kAtWriteEntry = locationOf(Site::writeEntry);
constexpr CodeLocation kAtEndEntry = locationOf(Site::endEntry);
constexpr CodeLocation kAtCloseListing = locationOf(Site::closeListing);

// The columns of a generated description shown from column 34 of a listing.
constexpr size_t kEntryStartColumn = 1;   // a space here continues the entry above
constexpr size_t kWadMarkColumn = 36;     // "WAD" of "■ WAD Filename", columns 36 to 38
constexpr size_t kGameLetterColumn = 57;  // 'M' of "DOOM"
constexpr size_t kGameNumberColumn = 59;  // 'I' of "DOOM I", ']' of "DOOM ]["
constexpr size_t kHereticEndColumn = 60;  // last letter of "HERETIC"
constexpr char kWadMark[] = "WAD";
constexpr size_t kWadMarkLength = sizeof kWadMark - 1;
constexpr char kGameLetter = 'M';
constexpr char kDoomOneNumber = 'I';
constexpr char kDoomTwoNumber = ']';
constexpr char kHereticEnd = 'C';

// After an entry the lines are blanked to these lengths; the cells after them keep their text.
constexpr size_t kSecondLineBlank = 58;
constexpr size_t kFirstLineBlank = 59;

struct Spaces {
  char text[kListingLineCapacity];
};

constexpr Spaces makeSpaces() {
  Spaces spaces = {};
  for (char& cell : spaces.text) cell = ' ';
  return spaces;
}

constexpr Spaces kSpaces = makeSpaces();

static_assert(kTagPadding <= kListingLineCapacity && kFirstLineBlank <= kListingLineCapacity,
              "the space runs come from one line of spaces");
static_assert(kTagFirstColumn + kTagLength - 1 <= kListingLineCapacity,
              "a tag lies within the line's cells");

}  // namespace

bool cellHolds(const ListingLine& line, size_t column, char character) {
  return column >= 1 && column <= line.length && cellAt(line, column) == character;
}

void judgeFirstLine(ListingScan& scan) {
  if (beginsEntry(scan.firstLine)) scan.isWadEntry = true;
  for (size_t i = 0; i < kWadMarkLength; ++i) {
    if (!cellHolds(scan.firstLine, kWadMarkColumn + i, kWadMark[i])) scan.isWadEntry = false;
  }
}

void applyGameTag(ListingLine& firstLine, const GameTag& tag) {
  assign(firstLine, concatenate(firstLine, kSpaces.text, kTagPadding));
  for (size_t i = 0; i < kTagLength; ++i) setCell(firstLine, kTagFirstColumn + i, tag.cells[i]);
}

void tagFirstLine(ListingScan& scan) {
  const ListingLine& next = scan.secondLine;
  if (cellHolds(next, kHereticEndColumn, kHereticEnd)) applyGameTag(scan.firstLine, kHereticTag);
  bool doomName = cellHolds(next, kGameLetterColumn, kGameLetter);
  if (doomName && cellHolds(next, kGameNumberColumn, kDoomOneNumber)) {
    applyGameTag(scan.firstLine, kDoomOneTag);
  }
  if (doomName && cellHolds(next, kGameNumberColumn, kDoomTwoNumber)) {
    applyGameTag(scan.firstLine, kDoomTwoTag);
  }
}

bool beginsEntry(const ListingLine& line) { return !cellHolds(line, kEntryStartColumn, ' '); }

RuntimeError scanOpenListing(TextReader& reader, TextWriter& masterList, ListingScan& scan) {
  scan.isWadEntry = false;
  RuntimeError error = skipLine(reader, kAtSkipHeader);
  if (failed(error)) return error;
  bool lineAtHand = false;  // firstLine already holds the next line to examine
  for (;;) {
    if (!lineAtHand) {
      bool ended = false;
      error = atEnd(reader, ended, kAtCheckEnd);
      if (failed(error) || ended) return error;
      error = readLine(reader, scan.firstLine, kAtReadFirstLine, kAtSkipFirstLine);
      if (failed(error)) return error;
    }
    lineAtHand = false;
    judgeFirstLine(scan);
    if (!scan.isWadEntry) continue;
    // At the end of the listing this reads nothing and the tests find no character.
    error = readLine(reader, scan.secondLine, kAtReadSecondLine, kAtSkipSecondLine);
    if (failed(error)) return error;
    tagFirstLine(scan);
    error = writeString(masterList, scan.firstLine, kAtWriteEntry);
    if (failed(error)) return error;
    error = endLine(masterList, kAtEndEntry);
    if (failed(error)) return error;
    ++scan.entryCount;
    // A line that begins an entry of its own was read only for the tags; it is examined as a
    // first line too, as if it had been read as one, so that the entry it begins is not lost.
    ListingLine next = scan.secondLine;
    lineAtHand = beginsEntry(next);
    assign(scan.secondLine, kSpaces.text, kSecondLineBlank);
    assign(scan.firstLine, kSpaces.text, kFirstLineBlank);
    if (lineAtHand) assign(scan.firstLine, next);
  }
}

RuntimeError scanListing(const char* path, size_t length, TextReader& reader,
                         TextWriter& masterList, ListingScan& scan) {
  RuntimeError error = open(reader, path, length, kAtOpenListing);
  if (failed(error)) return error;
  error = scanOpenListing(reader, masterList, scan);
  if (failed(error)) return error;
  return close(reader, kAtCloseListing);
}

}  // namespace quillor
