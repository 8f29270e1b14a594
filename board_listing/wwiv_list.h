// WWIV's file list (wwivutil files list --ext): 4 header lines, the first "File Area: NAME
// (N files)"; then per file "#", its number left-aligned in 3, a space, the name left-aligned
// in 12, a space and the description's first line (column 19); each further line 18 spaces and
// the text. LF line ends. A line "WARNING: Header doesn't match header:..." may stand before the
// column titles. WWIV keeps what an uploader's FILE_ID.DIZ holds, a bare CR or a
// Ctrl-Z too, and cuts a line at a NUL.
#ifndef BOARD_LISTING_WWIV_LIST_H
#define BOARD_LISTING_WWIV_LIST_H

#include <string>

#include "board_listing/listed_file.h"

namespace board_listing {

// WWIV keeps a description's first line cut to this many characters.
constexpr size_t kWwivFirstLineLimit = 55;
// Its further lines are kept whole; a FILE_ID.DIZ line is never longer than this.
constexpr size_t kWwivFurtherLineLimit = 5000;

void readWwivList(const std::string& bytes, Conversion& conversion);

// A file's first line: "#", the number, the name and the description's first line (whole, as
// the line holds it, into `firstLine`). False when the line is not laid out so; an empty name
// gives a file without a name.
bool parseWwivFileLine(const std::string& line, ListedFile& file, std::string& firstLine);

// The number of files that the header line "File Area: NAME (N files)" gives.
bool parseWwivAreaLine(const std::string& line, size_t& fileCount);

}  // namespace board_listing

#endif
