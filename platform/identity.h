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

// Whether the paths `a` and `b` name, or would create, one file: their directories are one
// directory (by its identity) and their last names one name, as that directory compares names
// (for names that exist, where identities cannot tell: a FUSE file system may give each
// spelling of a name an inode number of its own). Windows file names compare without regard to
// case; a POSIX directory may compare them either way (vfat, exFAT and case-folding ext4
// directories ignore case), so where the names differ the directory is asked with a probe entry
// created and removed beside them. `same` is false, with error 0, when a directory does not exist.
int wouldCreateSameFile(const char* a, const char* b, bool& same);

}  // namespace platform

#endif
