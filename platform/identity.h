// Telling whether two paths, or a path and an open file, name one file.
#ifndef PLATFORM_IDENTITY_H
#define PLATFORM_IDENTITY_H

#include <cstdint>

namespace platform {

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

}  // namespace platform

#endif
