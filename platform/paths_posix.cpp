// POSIX implementation of platform/paths.h: directory parts, absolute paths and the current
// directory.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/paths.h"

namespace platform {

size_t directoryPartLength(const char* path) {
  const char* lastSlash = std::strrchr(path, '/');
  return lastSlash == nullptr ? 0 : static_cast<size_t>(lastSlash - path) + 1;
}

bool isAbsolutePath(const char* path) { return path[0] == '/'; }

bool directoryOfPathExists(const char* path) {
  // The directory part keeps its slash, so that "/" stands for the root.
  size_t length = directoryPartLength(path);
  if (length == 0) return true;
  char directory[4096];
  if (length >= sizeof directory) return false;
  std::memcpy(directory, path, length);
  directory[length] = '\0';
  struct stat info;
  return ::stat(directory, &info) == 0 && S_ISDIR(info.st_mode);
}

int currentDirectory(char* path, size_t capacity) {
  return ::getcwd(path, capacity) != nullptr ? 0 : errno;
}

}  // namespace platform
