#include "board_listing/export_input.h"

#include "platform/errors.h"
#include "platform/files.h"

namespace board_listing {

namespace {

constexpr size_t kChunk = 64 * 1024;
constexpr size_t kReasonCapacity = 256;

std::string readAll(int fd, const std::string& name, std::string& bytes) {
  unsigned char chunk[kChunk];
  while (true) {
    size_t got = 0;
    int error = platform::readSome(fd, chunk, sizeof chunk, got);
    if (error != 0) return platformProblem(name, error);
    if (got == 0) return std::string();
    if (bytes.size() + got > kExportSizeLimit) {
      return name + " is larger than " + std::to_string(kExportSizeLimit) +
             " bytes, more than any board's export of a file area";
    }
    bytes.append(reinterpret_cast<const char*>(chunk), got);
  }
}

}  // namespace

std::string shownName(const std::string& path) {
  return path.empty() ? std::string("standard input") : path;
}

std::string platformProblem(const std::string& name, int error) {
  char reason[kReasonCapacity];
  platform::describeError(error, reason, sizeof reason);
  return name + ": " + reason;
}

std::string readExportBytes(const std::string& path, std::string& bytes) {
  bytes.clear();
  if (path.empty()) return readAll(platform::kStandardInput, shownName(path), bytes);
  if (path.find('\0') != std::string::npos) {
    return platformProblem(path, platform::kErrorInvalidArgument);
  }
  platform::FileHandle handle;
  platform::EntryStatus status;
  int error = platform::openForReading(path.c_str(), platform::LinkRule::follow, handle, status);
  if (error == 0 && status.kind == platform::EntryKind::directory) {
    error = platform::kErrorIsDirectory;
  }
  if (error != 0) return platformProblem(path, error);
  // The whole export is held once: room for all of a file of known size is taken at once.
  if (status.kind == platform::EntryKind::regular && status.size <= kExportSizeLimit) {
    bytes.reserve(static_cast<size_t>(status.size));
  }
  return readAll(handle.fd, path, bytes);
}

}  // namespace board_listing
