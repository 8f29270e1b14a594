// Where --output's listing goes: the file that the path's links lead to, which a run replaces in
// one step through a temporary beside it, or a device or FIFO, which takes the listing as it
// comes.
#ifndef BOARD_LISTING_LISTING_OUTPUT_H
#define BOARD_LISTING_LISTING_OUTPUT_H

#include <string>

#include "file_io/text_file.h"
#include "platform/identity.h"

namespace board_listing {

struct ListingDestination {
  std::string path;       // --output with its symbolic links followed
  bool direct = false;    // a device or FIFO, written as it is
  std::string temporary;  // the replacement's temporary file; the interrupt removes it
};

// A failed step of writing the listing: the platform's error and the path it concerns.
struct OutputFailure {
  int platformError = 0;
  std::string path;
};

inline bool failed(const OutputFailure& failure) { return failure.platformError != 0; }

// Follows the symbolic links of `outputPath` to the file they lead to (it need not exist yet)
// and looks at what it is. A directory fails with kErrorIsDirectory.
OutputFailure findDestination(const std::string& outputPath, ListingDestination& destination);

// True when the destination is the file `exportIdentity` names, under any name: by identity,
// or as one name in one directory as that directory compares names, for the export read from
// `exportPath` (empty: standard input, told by identity alone).
bool isExportFile(const ListingDestination& destination,
                  const platform::FileIdentity& exportIdentity, const std::string& exportPath);

// Opens the device or FIFO, or creates the temporary file beside the destination, and points
// `file.output` at it. From before the temporary exists until finishListing or abandonListing,
// an interrupt removes it (platform/signals.h; prepareInterrupts must have run).
OutputFailure startListing(file_io::TextFile& file, ListingDestination& destination);

// Finishes the listing's file: the temporary put in place of the destination, or the device
// closed.
OutputFailure finishListing(file_io::TextFile& file, ListingDestination& destination);

// Abandons the listing after a failure: a temporary is removed, the destination stays as it was.
void abandonListing(file_io::TextFile& file);

}  // namespace board_listing

#endif
