// Reading the whole export, from a file or from standard input.
#ifndef BOARD_LISTING_EXPORT_INPUT_H
#define BOARD_LISTING_EXPORT_INPUT_H

#include <string>

// No board's export of one file area comes near this size; a larger input is not one.
constexpr size_t kExportSizeLimit = 256u * 1024u * 1024u;

// The name that messages give the export at `path`: the path, or "standard input" when empty.
std::string shownName(const std::string& path);

// Reads all of `path` (standard input when empty) into `bytes`. Returns the reason when it
// cannot, else an empty text.
std::string readExportBytes(const std::string& path, std::string& bytes);

// Writes `listing` to standard output; returns the reason when it cannot, else an empty text.
std::string writeToStandardOutput(const std::string& listing);

#endif
