// The listing file that --output names, replaced in one step: the listing is written to a
// temporary file beside it, synced, and renamed over it only when all of it was written.
#ifndef BOARD_LISTING_LISTING_FILE_H
#define BOARD_LISTING_LISTING_FILE_H

#include <string>

#include "platform/files.h"

namespace board_listing {

struct ListingFile {
  std::string targetPath;
  std::string temporaryPath;
  platform::FileHandle handle;
};

// Creates the temporary file beside `path`; returns the reason when it cannot.
std::string openListingFile(const std::string& path, ListingFile& file);

// Where the listing's bytes go.
int listingDescriptor(const ListingFile& file);

// Syncs and closes the temporary file and renames it over the target; returns the reason when
// that fails.
std::string placeListingFile(ListingFile& file);

// Removes the temporary file, leaving the target as it was.
void discardListingFile(ListingFile& file);

}  // namespace board_listing

#endif
