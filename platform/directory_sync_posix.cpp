// POSIX implementation of platform/directory_sync.h, alone in its source so that a test program
// can link its own in its place.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/directory_sync.h"
#include "platform/posix_calls.h"
#include "platform/replace.h"

namespace platform {

int syncDirectory(const char* directory) {
  int fd = openRetrying(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  // A directory that may be written but not read (a drop box) cannot be opened to be synced:
  // the rename stands as the file system keeps it.
  if (fd < 0) return errno == EACCES ? 0 : errno;
  // Some file systems cannot sync a directory: syncFile takes that as nothing to flush, and
  // their renames are as lasting as they get.
  int error = syncFile(fd);
  ::close(fd);
  return error;
}

}  // namespace platform
