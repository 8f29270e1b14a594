// Windows implementation of platform/identity.h: the identity of a file, and whether two new names
// would be one.
#include <windows.h>

#include <cstring>

#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/windows_calls.h"

namespace platform {

namespace {

int identityOfHandle(HANDLE file, FileIdentity& identity, bool& known) {
  known = false;
  if (::GetFileType(file) != FILE_TYPE_DISK) return 0;
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file, &info)) return lastError();
  identity.device = info.dwVolumeSerialNumber;
  identity.file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  known = true;
  return 0;
}

}  // namespace

int identityOf(const char* path, FileIdentity& identity, bool& known) {
  known = false;
  WidePath wide;
  int error = widen(path, wide);
  if (error != 0) return error;
  ScopedHandle entry;
  entry.value = ::CreateFileW(wide.text, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              kOpenAnyEntry, nullptr);
  if (entry.value == INVALID_HANDLE_VALUE) {
    DWORD failure = ::GetLastError();
    if (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND) return 0;
    return static_cast<int>(failure);
  }
  return identityOfHandle(entry.value, identity, known);
}

int identityOfOpenFile(int fd, FileIdentity& identity, bool& known) {
  known = false;
  HANDLE file = handleOf(fd);
  if (file == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  return identityOfHandle(file, identity, known);
}

int wouldCreateSameFile(const char* a, const char* b, bool& same) {
  same = false;
  size_t aDirectory = directoryPartLength(a);
  size_t bDirectory = directoryPartLength(b);
  WidePath aName;
  WidePath bName;
  int error = widen(a + aDirectory, aName);
  if (error == 0) error = widen(b + bDirectory, bName);
  if (error != 0) return error;
  // Windows file names compare without regard to case.
  if (::CompareStringOrdinal(aName.text, -1, bName.text, -1, TRUE) != CSTR_EQUAL) return 0;
  FileIdentity directories[2];
  const char* paths[2] = {a, b};
  size_t lengths[2] = {aDirectory, bDirectory};
  for (int i = 0; i < 2; ++i) {
    // A bare name is in the current directory; a directory part keeps its separator, so that
    // "\\" stands for the root.
    char directory[kWidePathCapacity];
    if (lengths[i] + 2 > sizeof directory) return ERROR_FILENAME_EXCED_RANGE;
    if (lengths[i] == 0) {
      std::strcpy(directory, ".");
    } else {
      std::memcpy(directory, paths[i], lengths[i]);
      directory[lengths[i]] = '\0';
      // "C:" alone is the current directory of drive C.
      if (directory[lengths[i] - 1] == ':') std::strcat(directory, ".");
    }
    bool known = false;
    error = identityOf(directory, directories[i], known);
    if (error != 0 || !known) return error;
  }
  same = sameFile(directories[0], directories[1]);
  return 0;
}

}  // namespace platform
