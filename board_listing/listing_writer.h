// The listing layout that quillor reads: a header line, then per file its name from column 1
// and its description's first line from column 34, each further line indented to column 34;
// code page 437, CR LF.
#ifndef BOARD_LISTING_LISTING_WRITER_H
#define BOARD_LISTING_LISTING_WRITER_H

#include <string>

#include "board_listing/listed_file.h"

// The description's column, counted from 1.
constexpr size_t kListingDescriptionColumn = 34;

// The whole listing of `conversion`'s files under the header line that names `board`. A file
// whose name cannot stand in columns 1 to 33 is left out and recorded in `conversion.notices`.
std::string writeListing(Conversion& conversion, const char* board);

// A file's first line up to its description: the name, and the size and date when the name
// leaves room for them ("%-12s %10s %-8s "), padded to the description's column.
std::string firstLinePrefix(const ListedFile& file);

#endif
