// Creating, writing and replacing files: the calls from which a new file is written beside the
// one it replaces and renamed over it (text_file/ puts them together). Errors are the
// platform's own error numbers (platform/errors.h); 0 means success.
#ifndef PLATFORM_REPLACE_H
#define PLATFORM_REPLACE_H

#include <cstddef>

namespace platform {

struct FileHandle;

// Creates a new file that must not exist yet (never through a link), for writing, with
// permission bits 0666 less the umask. An existing entry gives kErrorAlreadyExists.
int createExclusive(const char* path, FileHandle& handle);

// Opens an existing entry for writing and truncates it, or creates it; used for devices and
// FIFOs, which cannot be replaced by a rename. The open never waits for the reader of a FIFO:
// a FIFO without one fails (ENXIO on POSIX). The handle is left in blocking mode.
int openForWritingDirectly(const char* path, FileHandle& handle);

// Checks that the existing entry `path` could be opened for writing, without changing it.
int checkWritable(const char* path);

// Writes all `length` bytes; a write that places fewer bytes reports kErrorNoSpace.
int writeAll(int fd, const void* data, size_t length);

// Flushes the file's data to the disk; a device, pipe or terminal has nothing to flush.
int syncFile(int fd);

// Sets the permission bits of an open file (on Windows: the read-only attribute when no write
// bit is set).
int setPermissionBits(int fd, unsigned permissionBits);

// Renames `from` over `to` in one step; an existing `to` is replaced, never missing meanwhile,
// and the new name is on the disk when the call returns (on POSIX the directory of `to` is
// synced after the rename; on Windows the rename writes through). Both must be in one
// directory. A read-only `to` is replaced as any other file. An error of the sync comes back
// after the rename has happened.
int replaceFile(const char* from, const char* to);

// Removes a file (a symbolic link itself, never its target).
int removeFile(const char* path);

}  // namespace platform

#endif
