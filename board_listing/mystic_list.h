// Mystic's all-files list (mutil's [GenerateAllFiles]): per file base a header closed by 79
// dashes, then per file its name alone on a line, a line of 4 spaces, the size (thousands
// commas, right-aligned in 11), 2 spaces, MM/DD/YY, 2 spaces and the description's first line
// (column 28), and 27 spaces before each further line; 79 dashes and "Total files: N (Nmb)"
// end the base, and three total lines end the list.
#ifndef BOARD_LISTING_MYSTIC_LIST_H
#define BOARD_LISTING_MYSTIC_LIST_H

#include <string>

#include "board_listing/listed_file.h"

// Mystic stores each description line cut to this many characters.
constexpr size_t kMysticDescriptionLimit = 50;

Conversion readMysticList(const std::string& bytes);

// The size, date and first description line of the line after a file's name; false when the
// line is not laid out so.
bool parseMysticSizeLine(const std::string& line, ListedFile& file);

#endif
