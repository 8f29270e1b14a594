// Every operating-system call that the two programs make goes through this unit: the POSIX
// implementation (platform_posix.cpp) and the Windows one (platform_windows.cpp) stand side by
// side, and nothing else in the programs knows which one it runs on. Errors are returned as the
// platform's own error numbers (errno values on POSIX, Windows error codes on Windows); 0 means
// success.
#ifndef PLATFORM_PLATFORM_H
#define PLATFORM_PLATFORM_H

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

enum class EntryKind { missing, regular, directory, symbolicLink, other };

// What a directory entry or an open file is.
struct EntryStatus {
  EntryKind kind = EntryKind::missing;
  uint64_t size = 0;
  // The nine rwx bits plus set-id and sticky bits; on Windows 0444 for a file with the
  // read-only attribute, else 0666.
  unsigned permissionBits = 0;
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

// Uses an already open descriptor (such as standard input) for reading; the handle does not
// take ownership.
int statusOfOpenFile(int fd, EntryStatus& status);

// Creates a new file that must not exist yet (never through a link), for writing, with
// permission bits 0666 less the umask.
int createExclusive(const char* path, FileHandle& handle);

// Opens an existing entry for writing and truncates it, or creates it; used for devices and
// FIFOs, which cannot be replaced by a rename. The open never waits for the reader of a FIFO:
// a FIFO without one fails (ENXIO on POSIX). The handle is left in blocking mode.
int openForWritingDirectly(const char* path, FileHandle& handle);

// Checks that the existing entry `path` could be opened for writing, without changing it.
int checkWritable(const char* path);

// Reads up to `capacity` bytes at the current position; `got` is 0 at the end of the file.
int readSome(int fd, unsigned char* buffer, size_t capacity, size_t& got);

// Reads up to `capacity` bytes at `offset`; `got` is short or 0 at the end of the file.
int readAt(int fd, uint64_t offset, unsigned char* buffer, size_t capacity, size_t& got);

// Writes all `length` bytes; a write that places fewer bytes reports ENOSPC.
int writeAll(int fd, const void* data, size_t length);

// Flushes the file's data to the disk.
int syncFile(int fd);

// Sets the permission bits of an open file (on Windows: the read-only attribute when no write
// bit is set).
int setPermissionBits(int fd, unsigned permissionBits);

// Renames `from` over `to` in one step; an existing `to` is replaced, never missing meanwhile,
// and the new name is on the disk when the call returns.
int replaceFile(const char* from, const char* to);

// Removes a file (a symbolic link itself, never its target).
int removeFile(const char* path);

// Reads the target of the symbolic link `path` into `target` (zero-terminated), as a path that
// is either absolute or relative to the link's own directory.
int readLinkTarget(const char* path, char* target, size_t capacity);

// A listing of the entries of one directory, read one name at a time.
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

// Sets the process up before anything else: a broken pipe on standard output must not end it
// (the write fails instead), standard input and output carry bytes unchanged (no CR added
// before LF), and no dialog box may wait for an operator.
void prepareProcess();

// True when standard output is a terminal that shows UTF-8 text: on POSIX a terminal whose
// locale uses UTF-8, on Windows a console whose output code page is UTF-8.
bool standardOutputShowsUtf8();

// A number that differs between processes running at the same time (for temporary names).
unsigned long processNumber();

// Error numbers the programs name on their own.
extern const int kErrorNotFound;       // no such file or directory
extern const int kErrorNotDirectory;   // a part of the path is not a directory
extern const int kErrorIsDirectory;    // a directory where a file was expected
extern const int kErrorNameTooLong;    // a path is longer than the platform allows
extern const int kErrorAlreadyExists;  // an exclusive create met an existing entry
extern const int kErrorNoSpace;        // a write could not place all of its bytes
extern const int kErrorTooManyLinks;   // too many symbolic links on the way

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

// True when the directory that would hold `path` exists (the current directory for a bare
// name). Tells a missing file from a missing directory after an open failed.
bool directoryOfPathExists(const char* path);

// The descriptors of standard input and standard output, which the programs never close.
extern const int kStandardInput;
extern const int kStandardOutput;

// An argument the platform cannot use, such as a path that holds a zero byte.
extern const int kErrorInvalidArgument;

// The length of the directory part of `path`, its last separator included (on Windows also a
// drive prefix such as "C:"); 0 for a bare name.
size_t directoryPartLength(const char* path);

// True when `path` does not count from the current directory (on Windows: it starts at a root,
// a drive or a network share).
bool isAbsolutePath(const char* path);

// ---------------------------------------------------------------------------------------------
// What the list builder needs beyond plain files: telling whether two paths name one file, removing
// its temporary files when the run is interrupted, telling whether the writer of a temporary file
// is still alive, and the words that name an error.

// What makes a file the same file under any name: its device and inode on POSIX, its volume
// serial number and file index on Windows.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t file = 0;
};

inline bool sameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.file == b.file;
}

// The identity of the entry `path` leads to (links followed). `known` is false, with error 0,
// when there is no such entry or it has no identity of its own (on Windows: a console, pipe or
// device).
int identityOf(const char* path, FileIdentity& identity, bool& known);

// The identity of the open descriptor `fd`, as identityOf gives it.
int identityOfOpenFile(int fd, FileIdentity& identity, bool& known);

// The most paths removeOnInterrupt keeps at once.
constexpr int kInterruptPathSlots = 4;

// Makes SIGINT, SIGTERM and SIGHUP (on Windows the console's Ctrl-C, Ctrl-Break and close
// events) first remove every file that removeOnInterrupt named, then end the process as that
// interrupt ends it by default.
void prepareInterrupts();

// Has the interrupt remove the file at `path`, a zero-terminated path that must stay in place
// and unchanged while it is named, in slot `slot` (0 to kInterruptPathSlots - 1); a null `path`
// clears the slot. The removal itself is safe to run inside a signal handler.
void removeOnInterrupt(int slot, const char* path);

// Takes a lock on the open file `fd` that lasts as long as the file stays open, so that
// another process can tell that its writer is alive; never waits.
int holdWriterLock(int fd);

// Removes the regular file at `path`, written by the process numbered `processNumber` (as
// processNumber() gave it), when its writer is gone: no process of that number is running and
// no process holds the lock of holdWriterLock on it. `removed` tells whether it was removed; a
// file that cannot be looked at is left alone. Never waits.
int removeIfWriterGone(const char* path, unsigned long processNumber, bool& removed);

// Writes the platform's own words for `error` into the `capacity` bytes at `text` (at least
// one), zero-terminated and without a final full stop or line end.
void describeError(int error, char* text, size_t capacity);

// Writes the current directory into the `capacity` bytes at `path`, zero-terminated.
int currentDirectory(char* path, size_t capacity);

// The descriptor of standard error, which the programs never close.
extern const int kStandardError;

// ---------------------------------------------------------------------------------------------
// The lock of a directory's description: briska runs side by side in one directory take turns
// at replacing the description there.

// An exclusive lock held by this process: on POSIX the directory itself, locked with flock; on
// Windows a named mutex that stands for the directory (its volume and file index). Ending the
// process releases it.
struct DirectoryLock {
  int fd = -1;
  void* handle = nullptr;
};

// Takes the exclusive lock of the current directory, waiting at most `waitMilliseconds` while
// another process holds it. Returns 0, kErrorTimedOut when the wait ran out, or the error of a
// directory that cannot be opened.
int lockCurrentDirectory(DirectoryLock& lock, unsigned waitMilliseconds);

// Releases the lock, if held.
void unlockDirectory(DirectoryLock& lock);

extern const int kErrorTimedOut;  // a lock was not released within the wait

}  // namespace platform

#endif
