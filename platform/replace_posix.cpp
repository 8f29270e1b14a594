// POSIX implementation of platform/replace.h: creating, writing, syncing and replacing files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/directory_sync.h"
#include "platform/posix_calls.h"
#include "platform/replace.h"
#include "platform/test_seams.h"

namespace platform {

int createExclusive(const char* path, FileHandle& handle) {
  int fd = openRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  handle.fd = fd;
  return 0;
}

int openForWritingDirectly(const char* path, FileHandle& handle) {
  int fd = openRetrying(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  handle.fd = fd;
  return clearNonBlocking(fd);
}

int checkWritable(const char* path) {
  // Without O_TRUNC the open changes nothing; O_NONBLOCK keeps a FIFO from blocking it.
  int fd = openRetrying(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

int writeAll(int fd, const void* data, size_t length) {
  const char* bytes = static_cast<const char*>(data);
  while (length > 0) {
    ssize_t n;
    do {
      n = ::write(fd, bytes, length);
    } while (interrupted(n));
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return 0;
}

int syncFile(int fd) {
  int result;
  do {
    result = ::fsync(fd);
  } while (interrupted(result));
  if (result == 0) return 0;
  // Devices, pipes and terminals have nothing to flush.
  return errno == EINVAL || errno == EROFS ? 0 : errno;
}

int setPermissionBits(int fd, unsigned permissionBits) {
  return ::fchmod(fd, static_cast<mode_t>(permissionBits)) == 0 ? 0 : errno;
}

const bool kReplaceSyncsDirectory = true;

int replaceFile(const char* from, const char* to) {
  if (::rename(from, to) != 0) return errno;
  // The rename changes only the directory, which fsync of the new file does not flush.
  char directory[PATH_MAX];
  int error = directoryOf(to, directory);
  return error != 0 ? error : syncDirectory(directory);
}

int removeFile(const char* path) { return ::unlink(path) == 0 ? 0 : errno; }

}  // namespace platform
