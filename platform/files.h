// Every operating-system call of the programs goes through platform/: one header per concern
// (files, paths, replace, identity, locks, signals, terminal, clock, errors), each implemented
// once for POSIX (files_posix.cpp, ...) and once for Windows (files_windows.cpp, ...), with
// what the units of one platform share in posix_calls.h or windows_calls.h; nothing else knows
// which one it runs on. tests/platform/ holds each call's contract test.
//
// This header: opening, looking at and reading files and directories, and the standard
// descriptors. Errors are the platform's own error numbers (platform/errors.h); 0 means
// success.
#ifndef PLATFORM_FILES_H
#define PLATFORM_FILES_H

#include <cstddef>
#include <cstdint>

namespace platform {

// Owns an open file descriptor (on Windows a C runtime descriptor over the file's handle) and
// closes it when it goes out of scope, so that no return path leaks it. Not copyable;
// closeFile() reports the error of the close itself.
struct FileHandle {
  int fd = -1;

  FileHandle() = default;
  ~FileHandle();
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool isOpen() const { return fd >= 0; }
};

// Closes the handle (if open) and returns the close's error number.
int closeFile(FileHandle& handle);

// The descriptors of standard input, output and error, which the programs never close.
extern const int kStandardInput;
extern const int kStandardOutput;
extern const int kStandardError;

enum class EntryKind { missing, regular, directory, symbolicLink, other };

// What a directory entry or an open file is.
struct EntryStatus {
  EntryKind kind = EntryKind::missing;
  uint64_t size = 0;
  // The nine rwx bits plus set-id and sticky bits; on Windows 0444 for a file with the
  // read-only attribute, else 0666.
  unsigned permissionBits = 0;
  // Of kind `other`: a FIFO (on Windows a pipe), a stream that ends when its writers are gone.
  // Anything else of that kind is a device.
  bool isFifo = false;
};

// True when the file counts as read-only: no write permission bit set for anyone on POSIX, the
// read-only attribute on Windows.
bool isReadOnly(const EntryStatus& status);

enum class LinkRule { follow, doNotFollow };

// Looks at the entry `path` without reading it. With LinkRule::doNotFollow a symbolic link (on
// Windows a symbolic link or junction, the reparse points that stand for another name) is
// reported as such; with LinkRule::follow the entry it leads to is reported. A missing entry
// gives kind `missing` and error 0; other failures return their error number.
int statusOf(const char* path, LinkRule rule, EntryStatus& status);

// Opens `path` for reading without ever blocking on a FIFO or device, and reports what it is.
// With LinkRule::doNotFollow a symbolic link fails to open with kErrorTooManyLinks. The handle
// is left in blocking mode.
int openForReading(const char* path, LinkRule rule, FileHandle& handle, EntryStatus& status);

// What the open descriptor `fd` is (standard input, say), as statusOf reports an entry.
int statusOfOpenFile(int fd, EntryStatus& status);

// Reads up to `capacity` bytes at the current position; `got` is 0 at the end of the file.
int readSome(int fd, unsigned char* buffer, size_t capacity, size_t& got);

// Reads up to `capacity` bytes at `offset`; `got` is short or 0 at the end of the file.
int readAt(int fd, uint64_t offset, unsigned char* buffer, size_t capacity, size_t& got);

// Reads the target of the symbolic link `path` into `target` (zero-terminated), as a path that
// is either absolute or relative to the link's own directory.
int readLinkTarget(const char* path, char* target, size_t capacity);

// A listing of the entries of one directory, read one name at a time. The programs list one
// directory at a time (Windows keeps one listing for the process).
struct DirectoryListing {
  void* handle = nullptr;

  DirectoryListing() = default;
  ~DirectoryListing();
  DirectoryListing(const DirectoryListing&) = delete;
  DirectoryListing& operator=(const DirectoryListing&) = delete;
};

int openDirectory(const char* path, DirectoryListing& listing);

// The next entry's name, or nullptr when there are no more (or reading failed; `error` tells).
const char* nextEntryName(DirectoryListing& listing, int& error);

}  // namespace platform

#endif
