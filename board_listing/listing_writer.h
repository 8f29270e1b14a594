// The listing layout that quillor reads: a header line, then per file its name from column 1
// and its description's first line from column 34, each further line indented to column 34;
// code page 437, CR LF.
#ifndef BOARD_LISTING_LISTING_WRITER_H
#define BOARD_LISTING_LISTING_WRITER_H

#include <string>

#include "board_listing/listed_file.h"
#include "file_io/text_file.h"

namespace board_listing {

// The description's column, counted from 1.
constexpr size_t kListingDescriptionColumn = 34;

// The header line that names `board`, with its line end.
std::string listingHeader(const char* board);

// One file's lines (its name fits before column 34), each with its line end.
std::string listedFileText(const ListedFile& file);

// Appends listedFileText(file) to `out`.
void appendListedFileText(std::string& out, const ListedFile& file);

// Writes one file to `output`, its text made in `scratch` (whose room is kept from file to
// file).
void writeListedFile(file_io::TextOutput& output, const ListedFile& file, std::string& scratch);

// The whole listing of the files kept in `conversion`, under the header line that names `board`.
std::string writeListing(const Conversion& conversion, const char* board);

// A file's first line up to its description: the name, and the size and date when the name
// leaves room for them ("%-12s %10s %-8s "), padded to the description's column.
std::string firstLinePrefix(const ListedFile& file);

// Appends firstLinePrefix(file) to `out`.
void appendFirstLinePrefix(std::string& out, const ListedFile& file);

}  // namespace board_listing

#endif
