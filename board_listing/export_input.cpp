#include "board_listing/export_input.h"

#include "platform/errors.h"
#include "platform/files.h"

namespace board_listing {

namespace {

// The most read at once.
constexpr size_t kChunk = 256 * 1024;

// Reads all of `fd`, which `status` describes, into `bytes`. The buffer is sized once and the
// bytes are read into it where they stay: for a regular file to its size (one over the limit
// is refused before anything is read), for a pipe or terminal to the limit, of which the
// system gives memory only as the bytes arrive. So the export is held once, from standard
// input too.
InputFailure readAll(int fd, const platform::EntryStatus& status, std::string& bytes) {
  InputFailure failure;
  bool sized = status.kind == platform::EntryKind::regular;
  if (sized && status.size > kExportSizeLimit) {
    failure.tooLarge = true;
    return failure;
  }
  bytes.reserve((sized ? static_cast<size_t>(status.size) : kExportSizeLimit) + kChunk);
  size_t filled = 0;
  while (true) {
    // One byte beyond the limit tells a larger input.
    size_t want = kExportSizeLimit + 1 - filled;
    if (want > kChunk) want = kChunk;
    bytes.resize(filled + want);
    size_t got = 0;
    failure.platformError =
        platform::readSome(fd, reinterpret_cast<unsigned char*>(&bytes[filled]), want, got);
    filled += got;
    bytes.resize(filled);
    if (failure.platformError != 0 || got == 0) return failure;
    if (filled > kExportSizeLimit) {
      failure.tooLarge = true;
      return failure;
    }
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
  InputFailure failure;
  platform::EntryStatus status;
  if (path.empty()) {
    identify(platform::kStandardInput, file);
    // Without its status, standard input is read as a pipe is.
    (void)platform::statusOfOpenFile(platform::kStandardInput, status);
    return readAll(platform::kStandardInput, status, bytes);
  }
  if (path.find('\0') != std::string::npos) {
    failure.platformError = platform::kErrorInvalidArgument;
    return failure;
  }
  platform::FileHandle handle;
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
  return readAll(handle.fd, status, bytes);
}

}  // namespace board_listing
