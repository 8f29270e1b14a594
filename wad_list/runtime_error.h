// The run-time errors that stop the list builder: the error number that the program ends with
// and the code location of the call site that the caller names, the mapping from platform
// errors to those numbers, and the small helpers that every unit which can fail shares.
#ifndef WAD_LIST_RUNTIME_ERROR_H
#define WAD_LIST_RUNTIME_ERROR_H

#include <cstddef>
#include <cstdint>

namespace quillor {

// The longest path that the list builder reads and opens.
constexpr size_t kMaxPathLength = 4095;
constexpr size_t kPathBufferSize = kMaxPathLength + 1;  // with its terminating zero

// The run-time error numbers that the program gives on its own; any other platform error keeps
// the platform's number.
constexpr int kRuntimeFileNotFound = 2;
constexpr int kRuntimePathNotFound = 3;
constexpr int kRuntimeTooManyOpenFiles = 4;
constexpr int kRuntimeAccessDenied = 5;
constexpr int kRuntimeDiskWriteError = 101;

// Where the program stopped: a unit number and a call-site number within it, shown as two
// groups of four upper-case hexadecimal digits.
struct CodeLocation {
  uint16_t unit = 0;
  uint16_t site = 0;
};

struct [[nodiscard]] RuntimeError {
  int number = 0;  // 0: no error
  CodeLocation where;
  int platformError = 0;  // the platform's own error, whose words explain it; 0 when none
};

inline bool failed(const RuntimeError& error) { return error.number != 0; }

constexpr RuntimeError kNoError = {};

// The run-time error number for the platform error `platformError`. `directoryExists` tells
// whether the directory that would hold the file exists; it decides between "file not found"
// and "path not found" when the platform only says that an entry is missing.
int runtimeErrorNumber(int platformError, bool directoryExists);

// The run-time error for `platformError` at `where`; `path` (may be null) is the file the
// failed call was about, used as runtimeErrorNumber says.
RuntimeError platformFailure(int platformError, const char* path, CodeLocation where);

// The run-time error "access denied" at `where` for a refusal of the program's own, which no
// platform call reported.
RuntimeError accessDenied(CodeLocation where);

// Enough digits for every 64-bit number in decimal.
constexpr size_t kMaxDecimalDigits = 20;

// Writes the decimal digits of `value` to `out` and returns how many; no terminating zero.
size_t formatDecimal(uint64_t value, char* out);

// Copies the `length` characters of `path` into `out` with a terminating zero. A path the
// platform could not take whole is refused rather than cut, since a cut path may name another,
// existing file; so is a path that holds a zero byte.
RuntimeError copyPath(char (&out)[kPathBufferSize], const char* path, size_t length,
                      CodeLocation where);

}  // namespace quillor

#endif
