#include "board_listing/listing_output.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/locks.h"
#include "platform/paths.h"
#include "platform/signals.h"

namespace board_listing {

namespace {

// The links followed from --output before giving up, as the system's own path lookup does.
constexpr int kMaxLinkHops = 40;
constexpr size_t kLinkTargetCapacity = 4096;
// Temporary names tried beside the listing before giving up: another run may hold one.
constexpr unsigned kTemporaryNames = 10;
// The slot of platform::removeOnInterrupt for the temporary file.
constexpr int kTemporaryInterruptSlot = 0;

OutputFailure failure(int error, const std::string& path) {
  OutputFailure result;
  result.platformError = error;
  result.path = path;
  return result;
}

// Replaces `path` with the path that its symbolic links lead to, and gives what stands there.
int followLinks(std::string& path, platform::EntryStatus& status) {
  for (int hop = 0;; ++hop) {
    int error = platform::statusOf(path.c_str(), platform::LinkRule::doNotFollow, status);
    if (error != 0 || status.kind != platform::EntryKind::symbolicLink) return error;
    if (hop == kMaxLinkHops) return platform::kErrorTooManyLinks;
    char target[kLinkTargetCapacity];
    error = platform::readLinkTarget(path.c_str(), target, sizeof target);
    if (error != 0) return error;
    // A relative target counts from the link's own directory.
    size_t keep =
        platform::isAbsolutePath(target) ? 0 : platform::directoryPartLength(path.c_str());
    path = path.substr(0, keep) + target;
  }
}

}  // namespace

OutputFailure findDestination(const std::string& outputPath, ListingDestination& destination) {
  destination = ListingDestination();
  if (outputPath.find('\0') != std::string::npos) {
    return failure(platform::kErrorInvalidArgument, outputPath);
  }
  destination.path = outputPath;
  platform::EntryStatus status;
  int error = followLinks(destination.path, status);
  if (error != 0) return failure(error, destination.path);
  if (status.kind == platform::EntryKind::directory) {
    return failure(platform::kErrorIsDirectory, destination.path);
  }
  // A device or FIFO cannot be renamed over, and is no file of the board's to replace.
  destination.direct = status.kind == platform::EntryKind::other;
  return OutputFailure();
}

bool isExportFile(const ListingDestination& destination,
                  const platform::FileIdentity& exportIdentity, const std::string& exportPath) {
  platform::FileIdentity identity;
  bool known = false;
  if (platform::identityOf(destination.path.c_str(), identity, known) != 0 || !known) {
    return false;
  }
  if (platform::sameFile(identity, exportIdentity)) return true;
  if (exportPath.empty()) return false;
  // A directory that ignores case takes two spellings of a name for one file, though a file
  // system may give each spelling an inode number of its own (exFAT through FUSE does).
  std::string exportTarget = exportPath;
  platform::EntryStatus status;
  bool same = false;
  return followLinks(exportTarget, status) == 0 &&
         platform::wouldCreateSameFile(destination.path.c_str(), exportTarget.c_str(), same) == 0 &&
         same;
}

OutputFailure startListing(file_io::TextFile& file, ListingDestination& destination) {
  if (destination.direct) {
    int error = file_io::openDirectly(file, destination.path.c_str());
    return error == 0 ? OutputFailure() : failure(error, destination.path);
  }
  std::string directory =
      destination.path.substr(0, platform::directoryPartLength(destination.path.c_str()));
  int error = platform::kErrorAlreadyExists;
  for (unsigned n = 0; n < kTemporaryNames && error == platform::kErrorAlreadyExists; ++n) {
    // The slot is cleared while the name changes, so that an interrupt never sees half of it,
    // and names the file before it exists, so that no moment passes in which an interrupt
    // could leave it behind.
    platform::removeOnInterrupt(kTemporaryInterruptSlot, nullptr);
    destination.temporary = directory + "BOARD-LISTING-" +
                            std::to_string(platform::processNumber()) +
                            (n == 0 ? "" : "-" + std::to_string(n)) + ".TMP";
    platform::removeOnInterrupt(kTemporaryInterruptSlot, destination.temporary.c_str());
    file_io::ReplacementPlan plan;
    plan.targetPath = destination.path.c_str();
    plan.temporaryPath = destination.temporary.c_str();
    error = file_io::startReplacement(file, plan);
  }
  if (error == 0) return OutputFailure();
  platform::removeOnInterrupt(kTemporaryInterruptSlot, nullptr);
  return failure(error, destination.temporary);
}

OutputFailure finishListing(file_io::TextFile& file, ListingDestination& destination) {
  int error = file_io::finishFile(file);
  if (error != 0) return failure(error, destination.path);
  platform::removeOnInterrupt(kTemporaryInterruptSlot, nullptr);
  return OutputFailure();
}

void abandonListing(file_io::TextFile& file) {
  file_io::abandon(file);
  platform::removeOnInterrupt(kTemporaryInterruptSlot, nullptr);
}

}  // namespace board_listing
