/*
 * Writes a listing by way of a temporary file in the target's directory. openListingFile comes
 * first, the bytes then go to listingDescriptor, and placeListingFile or discardListingFile ends
 * the work.
 */
#include "board_listing/listing_file.h"

#include "board_listing/export_input.h"
#include "platform/errors.h"
#include "platform/locks.h"
#include "platform/paths.h"
#include "platform/replace.h"

namespace board_listing {

std::string openListingFile(const std::string& path, ListingFile& file) {
  file.targetPath = path;
  if (path.find('\0') != std::string::npos) {
    return platformProblem(path, platform::kErrorInvalidArgument);
  }
  file.temporaryPath = path.substr(0, platform::directoryPartLength(path.c_str())) +
                       "BOARD-LISTING-" + std::to_string(platform::processNumber()) + ".TMP";
  int error = platform::createExclusive(file.temporaryPath.c_str(), file.handle);
  if (error != 0) {
    std::string problem = platformProblem(file.temporaryPath, error);
    // An empty path tells discardListingFile that there is nothing to remove, so it leaves alone a
    // file that this call did not create.
    file.temporaryPath.clear();
    return problem;
  }
  return std::string();
}

int listingDescriptor(const ListingFile& file) { return file.handle.fd; }

std::string placeListingFile(ListingFile& file) {
  int error = platform::syncFile(file.handle.fd);
  if (error == 0) error = platform::closeFile(file.handle);
  // On this failure and the next one temporaryPath stays set, so the caller can still have
  // discardListingFile remove the file.
  if (error != 0) return platformProblem(file.temporaryPath, error);
  error = platform::replaceFile(file.temporaryPath.c_str(), file.targetPath.c_str());
  if (error != 0) return platformProblem(file.targetPath, error);
  file.temporaryPath.clear();
  return std::string();
}

void discardListingFile(ListingFile& file) {
  (void)platform::closeFile(file.handle);
  if (!file.temporaryPath.empty()) (void)platform::removeFile(file.temporaryPath.c_str());
  file.temporaryPath.clear();
}

}  // namespace board_listing
