// Reading the whole export, from a file or from standard input, and the words for an error of
// the platform.
#ifndef BOARD_LISTING_EXPORT_INPUT_H
#define BOARD_LISTING_EXPORT_INPUT_H

#include <string>

namespace board_listing {

// No board's export of one file area comes near this size; a larger input is not one.
constexpr size_t kExportSizeLimit = 256u * 1024u * 1024u;

// The name that messages give the export at `path`: the path, or "standard input" when empty.
std::string shownName(const std::string& path);

// "NAME: the platform's words for `error`".
std::string platformProblem(const std::string& name, int error);

// Reads all of `path` (standard input when empty) into `bytes`. Returns the reason when it
// cannot, else an empty text.
std::string readExportBytes(const std::string& path, std::string& bytes);

}  // namespace board_listing

#endif
