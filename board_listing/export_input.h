// Reading the whole export, from a file or from standard input.
#ifndef BOARD_LISTING_EXPORT_INPUT_H
#define BOARD_LISTING_EXPORT_INPUT_H

#include <string>

namespace board_listing {

// No board's export of one file area comes near this size; a larger input is not one.
constexpr size_t kExportSizeLimit = 256u * 1024u * 1024u;

// Why the export could not be read: the platform's error, or a size beyond kExportSizeLimit.
struct InputFailure {
  int platformError = 0;
  bool tooLarge = false;
};

inline bool failed(const InputFailure& failure) {
  return failure.platformError != 0 || failure.tooLarge;
}

// Reads all of `path` (standard input when empty) into `bytes`.
InputFailure readExportBytes(const std::string& path, std::string& bytes);

}  // namespace board_listing

#endif
