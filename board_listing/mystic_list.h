// Mystic's all-files list (mutil's [GenerateAllFiles]): per file base a header closed by 79
// dashes, then per file its name alone on a line, a line of 4 spaces, the size (thousands
// commas, right-aligned in 11), 2 spaces, MM/DD/YY, 2 spaces and the description's first line
// (column 28), and 27 spaces before each further line; 79 dashes and "Total files: N (Nmb)"
// end the base, and three total lines end the list. Every count carries thousands commas. A
// file without description lines gets its size line with no line end, so the line after it
// (the next file's name, or the dashes) stands on it from column 28. A list without files is
// empty.
#ifndef BOARD_LISTING_MYSTIC_LIST_H
#define BOARD_LISTING_MYSTIC_LIST_H

#include <string>

#include "board_listing/listed_file.h"

namespace board_listing {

// Mystic stores each description line cut to this many characters.
constexpr size_t kMysticDescriptionLimit = 50;

void readMysticList(const std::string& bytes, Conversion& conversion);

// The size and date of the line after a file's name, and the text from column 28 on (empty
// when the line ends sooner); false when the line is not laid out so.
bool parseMysticSizeLine(const std::string& line, ListedFile& file, std::string& rest);

}  // namespace board_listing

#endif
