// Windows implementation of platform/errors.h: the error numbers, their classes and their words.
#include <windows.h>

#include <cstdio>

#include "platform/errors.h"
#include "platform/test_seams.h"

namespace platform {

const int kErrorNotFound = ERROR_FILE_NOT_FOUND;
// Windows reports a file used as a directory on the way as a path that is not there.
const int kErrorNotDirectory = ERROR_PATH_NOT_FOUND;
// Opening a directory as a file is refused as access denied.
const int kErrorIsDirectory = ERROR_ACCESS_DENIED;
const int kErrorNameTooLong = ERROR_FILENAME_EXCED_RANGE;
const int kErrorAlreadyExists = ERROR_FILE_EXISTS;
const int kErrorNoSpace = ERROR_DISK_FULL;
const int kErrorTooManyLinks = ERROR_CANT_RESOLVE_FILENAME;
const int kErrorInvalidArgument = ERROR_INVALID_NAME;
const int kErrorTimedOut = ERROR_TIMEOUT;

ErrorClass classifyError(int error) {
  // The Windows codes of these are the DOS error numbers that the list builder reports.
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return ErrorClass::fileMissing;
    case ERROR_PATH_NOT_FOUND:
      return ErrorClass::pathMissing;
    case ERROR_TOO_MANY_OPEN_FILES:
      return ErrorClass::noHandle;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return ErrorClass::accessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
      return ErrorClass::deviceFull;
    default:
      return ErrorClass::other;
  }
}

void describeError(int error, char* text, size_t capacity) {
  DWORD length =
      ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(error), 0, text, static_cast<DWORD>(capacity), nullptr);
  if (length == 0) {
    std::snprintf(text, capacity, "error %d", error);
    return;
  }
  while (length > 0 && (text[length - 1] == '.' || text[length - 1] == '\r' ||
                        text[length - 1] == '\n' || text[length - 1] == ' ')) {
    --length;
  }
  text[length] = '\0';
}

}  // namespace platform
