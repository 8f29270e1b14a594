// Reading the whole export, from a file or from standard input.
#ifndef BOARD_LISTING_EXPORT_INPUT_H
#define BOARD_LISTING_EXPORT_INPUT_H

#include <string>

#include "platform/identity.h"

namespace board_listing {

// No board's export of one file area comes near this size; a larger input is not one.
constexpr size_t kExportSizeLimit = 256u * 1024u * 1024u;

// Why the export could not be read: the platform's error, a size beyond kExportSizeLimit, or a
// device (which gives no export, and may never end or never give a byte).
struct InputFailure {
  int platformError = 0;
  bool tooLarge = false;
  bool isDevice = false;
};

inline bool failed(const InputFailure& failure) {
  return failure.platformError != 0 || failure.tooLarge || failure.isDevice;
}

// The file the export was read from, so that the listing is never written over it.
struct ExportFile {
  platform::FileIdentity identity;
  bool identityKnown = false;
};

// Reads all of `path` (standard input when empty) into `bytes`, and tells which file it was.
InputFailure readExportBytes(const std::string& path, std::string& bytes, ExportFile& file);

}  // namespace board_listing

#endif
