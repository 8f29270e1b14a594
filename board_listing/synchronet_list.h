// Synchronet's file list as filelist.js writes it with the options of the board guide: per file
// "%-12s %10u %-8s %s" (name, size, MM/DD/YY, the description's first line from column 34),
// each further line 33 spaces and the text, LF line ends, and the footer line last:
// "SIZE bytes in N files", or "N files" when the files' sizes add up to 0. An area without
// files gives no list at all, not even the footer.
#ifndef BOARD_LISTING_SYNCHRONET_LIST_H
#define BOARD_LISTING_SYNCHRONET_LIST_H

#include <string>

#include "board_listing/listed_file.h"

namespace board_listing {

// The longest description line Synchronet keeps: a stored FILE_ID.DIZ holds at most this many
// bytes.
constexpr size_t kSynchronetDescriptionLimit = 5000;

void readSynchronetList(const std::string& bytes, Conversion& conversion);

// Reads the footer line into `fileCount`; false for any other line.
bool parseSynchronetFooter(const std::string& line, size_t& fileCount);

}  // namespace board_listing

#endif
