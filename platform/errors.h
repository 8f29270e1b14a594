// The error numbers of the platform unit. Every call of platform/ returns the platform's own
// error number (errno values on POSIX, Windows error codes on Windows); 0 means success. The
// few that the programs name on their own are here, with the words and the class of any error.
#ifndef PLATFORM_ERRORS_H
#define PLATFORM_ERRORS_H

#include <cstddef>

namespace platform {

// Error numbers the programs name on their own.
extern const int kErrorNotFound;         // no such file or directory
extern const int kErrorIsDirectory;      // a directory where a file was expected
extern const int kErrorNameTooLong;      // a path is longer than the platform allows
extern const int kErrorAlreadyExists;    // an exclusive create met an existing entry
extern const int kErrorNoSpace;          // a write could not place all of its bytes
extern const int kErrorTooManyLinks;     // too many symbolic links on the way
extern const int kErrorInvalidArgument;  // an argument the platform cannot use, such as a path
                                         // that holds a zero byte
extern const int kErrorTimedOut;         // a lock was not released within the wait

// The class of a platform error, for the list builder's run-time error numbers.
enum class ErrorClass {
  fileMissing,   // the file itself does not exist
  pathMissing,   // a directory on the path is missing or is not a directory
  noHandle,      // no file handle free
  accessDenied,  // permission, a directory where a file was expected, read-only media
  deviceFull,    // a write could not place all its bytes (disk full, file too large)
  other
};

ErrorClass classifyError(int error);

// Writes the platform's own words for `error` into the `capacity` bytes at `text` (at least
// one), zero-terminated and without a final full stop or line end.
void describeError(int error, char* text, size_t capacity);

}  // namespace platform

#endif
