// POSIX implementation of platform/errors.h: the error numbers, their classes and their words.

#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "platform/test_seams.h"

namespace platform {

// Gives errno values their platform names, sorts them into classes, with `other` for whatever is
// not listed, and turns them into strerror's words, cut to fit the caller's buffer.
const int kErrorNotFound = ENOENT;
const int kErrorNotDirectory = ENOTDIR;
const int kErrorIsDirectory = EISDIR;
const int kErrorNameTooLong = ENAMETOOLONG;
const int kErrorAlreadyExists = EEXIST;
const int kErrorNoSpace = ENOSPC;
const int kErrorTooManyLinks = ELOOP;
const int kErrorInvalidArgument = EINVAL;
const int kErrorTimedOut = ETIMEDOUT;

ErrorClass classifyError(int error) {
  switch (error) {
    case ENOENT:
      return ErrorClass::fileMissing;
    case ENOTDIR:
      return ErrorClass::pathMissing;
    case EMFILE:
    case ENFILE:
      return ErrorClass::noHandle;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return ErrorClass::accessDenied;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return ErrorClass::deviceFull;
    default:
      return ErrorClass::other;
  }
}

void describeError(int error, char* text, size_t capacity) {
  const char* words = std::strerror(error);
  // Trimming only shortens this length, as strerror's string must not be changed.
  size_t length = std::strlen(words);
  while (length > 0 && (words[length - 1] == '.' || words[length - 1] == '\n')) --length;
  // Keeps a byte for the zero: with capacity 8, "No such file" is cut to the 7 bytes of "No such".
  // Capacity 0 would wrap round here.
  if (length >= capacity) length = capacity - 1;
  std::memcpy(text, words, length);
  text[length] = '\0';
}

}  // namespace platform
