// The tests' stand-in for the directory sync of a POSIX replacement (platform/directory_sync.h):
// a test program that links tests/platform/sync_seam.cpp gets it in place of the platform's
// own sync, sees which directory each replacement syncs and can make the next sync fail. It
// syncs nothing itself. On Windows, where the rename writes through, nothing calls it.
#ifndef TESTS_PLATFORM_SYNC_SEAM_H
#define TESTS_PLATFORM_SYNC_SEAM_H

namespace platform {

constexpr unsigned kSyncedDirectoryCapacity = 4096;

struct SyncSeam {
  unsigned long durableReplacements = 0;  // replacements whose directory sync succeeded
  // The directory that the last directory sync was given ("." for the current directory).
  char lastSyncedDirectory[kSyncedDirectoryCapacity] = {};
  // Set by a test: the next directory sync fails with this error number.
  int failNextDirectorySyncWith = 0;
};

extern SyncSeam syncSeam;

}  // namespace platform

#endif
