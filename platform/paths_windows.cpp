// Windows implementation of platform/paths.h: directory parts, absolute paths and the current
// directory.
#include <windows.h>

#include <cstring>

#include "platform/paths.h"
#include "platform/windows_calls.h"

namespace platform {

size_t directoryPartLength(const char* path) {
  size_t length = 0;
  for (size_t i = 0; path[i] != '\0'; ++i) {
    // Both slashes separate directories; "C:" ends a drive prefix ("C:NAME" is NAME in the
    // current directory of drive C).
    if (path[i] == '\\' || path[i] == '/' || (i == 1 && path[i] == ':')) length = i + 1;
  }
  return length;
}

bool isAbsolutePath(const char* path) {
  if (path[0] == '\\' || path[0] == '/') return true;  // a root or a network share
  bool letter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
  return letter && path[1] == ':';
}

bool directoryOfPathExists(const char* path) {
  size_t length = directoryPartLength(path);
  if (length == 0) return true;
  char directory[kWidePathCapacity];
  if (length >= sizeof directory) return false;
  std::memcpy(directory, path, length);
  directory[length] = '\0';
  WidePath wide;
  if (widen(directory, wide) != 0) return false;
  DWORD attributes = ::GetFileAttributesW(wide.text);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int currentDirectory(char* path, size_t capacity) {
  DWORD length = ::GetCurrentDirectoryA(static_cast<DWORD>(capacity), path);
  if (length == 0) return lastError();
  return length < capacity ? 0 : kErrorNameTooLong;
}

}  // namespace platform
