#include "wad_list/listing_scanner.h"

#include "wad_list/code_locations.h"

namespace quillor {

const GameTag kHereticTag = {{'[', 'H', 'E', 'R', 'E', 'T', 'I', 'C', ']', ' '}};
const GameTag kDoomOneTag = {{'[', 'D', 'O', 'O', 'M', ' ', '1', ']', ' ', ' '}};
const GameTag kDoomTwoTag = {{'[', 'D', 'O', 'O', 'M', ' ', '2', ']', ' ', ' '}};
const GameTag kHexenTag = {{'[', 'H', 'E', 'X', 'E', 'N', ']', ' ', ' ', ' '}};
const GameTag kStrifeTag = {{'[', 'S', 'T', 'R', 'I', 'F', 'E', ']', ' ', ' '}};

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
constexpr CodeLocation kAtListingIsDevice = locationOf(Site::listingIsDevice);

// The columns of a generated description shown from column 34 of a listing.
constexpr size_t kGameLetterColumn = 57;  // 'M' of "DOOM"
constexpr size_t kGameNumberColumn = 59;  // 'I' of "DOOM I", ']' of "DOOM ]["
constexpr size_t kHereticEndColumn = 60;  // last letter of "HERETIC"
// The one letter of each value that no other value has in its column.
constexpr size_t kHexenLetterColumn = 56;   // 'X' of "HEXEN"
constexpr size_t kStrifeLetterColumn = 58;  // 'F' of "STRIFE"
constexpr char kGameLetter = 'M';
constexpr char kDoomOneNumber = 'I';
constexpr char kDoomTwoNumber = ']';
constexpr char kHereticEnd = 'C';
constexpr char kHexenLetter = 'X';
constexpr char kStrifeLetter = 'F';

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

void applyGameTag(ListingLine& firstLine, const GameTag& tag) {
  // The padding as concatenating the spaces and assigning the result back gives it, without
  // the longer string in between.
  size_t padded = firstLine.length + kTagPadding;
  if (padded > kListingLineCapacity) padded = kListingLineCapacity;
  for (size_t i = firstLine.length; i < padded; ++i) firstLine.cells[i] = ' ';
  firstLine.length = padded;
  for (size_t i = 0; i < kTagLength; ++i) setCell(firstLine, kTagFirstColumn + i, tag.cells[i]);
}

void tagFirstLine(ListingScan& scan) {
  const ListingLine& next = scan.secondLine;
  if (cellHolds(next, kHereticEndColumn, kHereticEnd)) applyGameTag(scan.firstLine, kHereticTag);
  if (cellHolds(next, kHexenLetterColumn, kHexenLetter)) applyGameTag(scan.firstLine, kHexenTag);
  if (cellHolds(next, kStrifeLetterColumn, kStrifeLetter)) {
    applyGameTag(scan.firstLine, kStrifeTag);
  }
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
    // Most lines are judged where they stand in the reader's buffer; only an accepted one is
    // copied into firstLine.
    const char* text = scan.firstLine.cells;
    size_t length = scan.firstLine.length;
    if (!lineAtHand && !takeBufferedLine(reader, text, length)) {
      bool ended = false;
      error = atEnd(reader, ended, kAtCheckEnd);
      if (failed(error) || ended) return error;
      error = readLine(reader, scan.firstLine, kAtReadFirstLine, kAtSkipFirstLine);
      if (failed(error)) return error;
      text = scan.firstLine.cells;
      length = scan.firstLine.length;
    }
    lineAtHand = false;
    if (!judgeLine(scan.isWadEntry, text, length)) continue;
    if (text != scan.firstLine.cells) assign(scan.firstLine, text, length);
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
  // A device gives no listing, and some never end (/dev/zero) or never give a byte (a
  // terminal): it is refused before anything is read from it. A FIFO and standard input are
  // streams that the operator set up, and are read.
  if (reader.onDevice) {
    (void)close(reader, kAtCloseListing);
    return accessDenied(kAtListingIsDevice);
  }
  error = scanOpenListing(reader, masterList, scan);
  if (failed(error)) return error;
  return close(reader, kAtCloseListing);
}

}  // namespace quillor
