// The tests' stand-in for platform/directory_sync.h (tests/platform/sync_seam.h says what it
// does). Linked into a test program as one of its own objects, it takes the place of the
// platform library's directory_sync_posix.cpp.
#include "tests/platform/sync_seam.h"

#include <cstring>

#include "platform/directory_sync.h"

namespace platform {

SyncSeam syncSeam;

int syncDirectory(const char* directory) {
  std::strncpy(syncSeam.lastSyncedDirectory, directory, kSyncedDirectoryCapacity - 1);
  int error = syncSeam.failNextDirectorySyncWith;
  syncSeam.failNextDirectorySyncWith = 0;
  if (error == 0) ++syncSeam.durableReplacements;
  return error;
}

}  // namespace platform
