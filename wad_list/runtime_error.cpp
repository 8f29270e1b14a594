/*
 * Turns platform errors into the records that callers test with failed(), and holds the decimal
 * and path-copying helpers. platformFailure checks the directory, lets runtimeErrorNumber choose
 * the number and keeps the platform's error beside it; copyPath reports its refusals the same way.
 */
#include "wad_list/runtime_error.h"

#include <cstring>

#include "platform/errors.h"
#include "platform/paths.h"

namespace quillor {

namespace {

constexpr unsigned kDecimalBase = 10;

}  // namespace

int runtimeErrorNumber(int platformError, bool directoryExists) {
  switch (platform::classifyError(platformError)) {
    case platform::ErrorClass::fileMissing:
      return directoryExists ? kRuntimeFileNotFound : kRuntimePathNotFound;
    case platform::ErrorClass::pathMissing:
      return kRuntimePathNotFound;
    case platform::ErrorClass::noHandle:
      return kRuntimeTooManyOpenFiles;
    case platform::ErrorClass::accessDenied:
      return kRuntimeAccessDenied;
    case platform::ErrorClass::deviceFull:
      return kRuntimeDiskWriteError;
    case platform::ErrorClass::other:
      break;
  }
  return platformError;
}

RuntimeError platformFailure(int platformError, const char* path, CodeLocation where) {
  // Without a path the directory counts as existing, so a missing file gives 2, not 3.
  bool directoryExists = path == nullptr || platform::directoryOfPathExists(path);
  RuntimeError error;
  error.number = runtimeErrorNumber(platformError, directoryExists);
  error.where = where;
  error.platformError = platformError;
  return error;
}

RuntimeError accessDenied(CodeLocation where) {
  // platformError stays 0, since no platform call failed.
  RuntimeError error;
  error.number = kRuntimeAccessDenied;
  error.where = where;
  return error;
}

size_t formatDecimal(uint64_t value, char* out) {
  char reversed[kMaxDecimalDigits];
  size_t count = 0;
  // Digits come out lowest first: 407 is stored as 7, 0, 4 and reversed below. Testing after the
  // step makes 0 give one digit.
  do {
    reversed[count++] = static_cast<char>('0' + value % kDecimalBase);
    value /= kDecimalBase;
  } while (value != 0);
  for (size_t i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  return count;
}

RuntimeError copyPath(char (&out)[kPathBufferSize], const char* path, size_t length,
                      CodeLocation where) {
  // A length of 4095 still fits, with the zero in the last cell; this check must precede the copy.
  if (length > kMaxPathLength) return platformFailure(platform::kErrorNameTooLong, nullptr, where);
  if (std::memchr(path, '\0', length) != nullptr) {
    return platformFailure(platform::kErrorInvalidArgument, nullptr, where);
  }
  std::memcpy(out, path, length);
  out[length] = '\0';
  return kNoError;
}

}  // namespace quillor
