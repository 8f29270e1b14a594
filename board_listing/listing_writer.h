// The listing layout that quillor reads: a header line, then per file its name from column 1
// and its description's first line from column 34, each further line indented to column 34;
// code page 437, CR LF.
#ifndef BOARD_LISTING_LISTING_WRITER_H
#define BOARD_LISTING_LISTING_WRITER_H

#include <string>

#include "board_listing/listed_file.h"

namespace board_listing {

// The description's column, counted from 1.
constexpr size_t kListingDescriptionColumn = 34;

// Where the listing goes: its bytes gather in `text`; with a descriptor, each time they pass
// kListingChunk they are written there and the first error is kept.
struct ListingOutput {
  std::string text;
  int fd = -1;
  int error = 0;
};

constexpr size_t kListingChunk = 64 * 1024;

// Writes the header line that names `board`.
void startListing(ListingOutput& output, const char* board);

// Writes one file (whose name fits before column 34).
void writeListedFile(ListingOutput& output, const ListedFile& file);

// Writes what is left to the descriptor; returns the first error of all the writes (0: none).
int finishListing(ListingOutput& output);

// The whole listing of the files kept in `conversion`, under the header line that names `board`.
std::string writeListing(const Conversion& conversion, const char* board);

// A file's first line up to its description: the name, and the size and date when the name
// leaves room for them ("%-12s %10s %-8s "), padded to the description's column.
std::string firstLinePrefix(const ListedFile& file);

}  // namespace board_listing

#endif
