#include "board_listing/export_input.h"

#include "platform/errors.h"
#include "platform/files.h"

namespace board_listing {

namespace {

constexpr size_t kChunk = 64 * 1024;

InputFailure readAll(int fd, std::string& bytes) {
  InputFailure failure;
  unsigned char chunk[kChunk];
  while (true) {
    size_t got = 0;
    failure.platformError = platform::readSome(fd, chunk, sizeof chunk, got);
    if (failure.platformError != 0 || got == 0) return failure;
    if (bytes.size() + got > kExportSizeLimit) {
      failure.tooLarge = true;
      return failure;
    }
    bytes.append(reinterpret_cast<const char*>(chunk), got);
  }
}

void identify(int fd, ExportFile& file) {
  if (platform::identityOfOpenFile(fd, file.identity, file.identityKnown) != 0) {
    file.identityKnown = false;
  }
}

}  // namespace

InputFailure readExportBytes(const std::string& path, std::string& bytes, ExportFile& file) {
  bytes.clear();
  file = ExportFile();
  if (path.empty()) {
    identify(platform::kStandardInput, file);
    return readAll(platform::kStandardInput, bytes);
  }
  InputFailure failure;
  if (path.find('\0') != std::string::npos) {
    failure.platformError = platform::kErrorInvalidArgument;
    return failure;
  }
  platform::FileHandle handle;
  platform::EntryStatus status;
  failure.platformError =
      platform::openForReading(path.c_str(), platform::LinkRule::follow, handle, status);
  if (failure.platformError == 0 && status.kind == platform::EntryKind::directory) {
    failure.platformError = platform::kErrorIsDirectory;
  }
  if (failure.platformError != 0) return failure;
  if (status.kind == platform::EntryKind::other && !status.isFifo) {
    failure.isDevice = true;
    return failure;
  }
  identify(handle.fd, file);
  // The whole export is held once: room for all of a file of known size is taken at once.
  if (status.kind == platform::EntryKind::regular && status.size <= kExportSizeLimit) {
    bytes.reserve(static_cast<size_t>(status.size));
  }
  return readAll(handle.fd, bytes);
}

}  // namespace board_listing
