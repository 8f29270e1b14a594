// What the POSIX units of platform/ share: the retry of a call that a signal interrupted, an
// open that retries so, an entry's status from stat, and a path's directory as it can be opened.
// Only platform/'s POSIX sources include it.
#ifndef PLATFORM_POSIX_CALLS_H
#define PLATFORM_POSIX_CALLS_H

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/files.h"
#include "platform/paths.h"

namespace platform {

// The kind of entry that a stat `mode` describes.
inline EntryKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::regular;
  if (S_ISDIR(mode)) return EntryKind::directory;
  if (S_ISLNK(mode)) return EntryKind::symbolicLink;
  return EntryKind::other;
}

// Fills `status` from what stat or fstat gave in `info`.
inline void fillStatus(const struct stat& info, EntryStatus& status) {
  status.kind = kindOf(info.st_mode);
  status.size = static_cast<uint64_t>(info.st_size);
  status.permissionBits = static_cast<unsigned>(info.st_mode & 07777);
  status.isFifo = S_ISFIFO(info.st_mode);
}

// A call that a signal interrupted before it did anything is simply made again.
inline bool interrupted(long result) { return result < 0 && errno == EINTR; }

// open(2), made again while a signal interrupts it; returns its result (-1 and errno on failure).
inline int openRetrying(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (interrupted(fd));
  return fd;
}

// O_NONBLOCK only kept an open from waiting for a FIFO's other end; reads and writes should
// block as on any file.
inline int clearNonBlocking(int fd) {
  int current = ::fcntl(fd, F_GETFL);
  if (current < 0 || ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK) != 0) return errno;
  return 0;
}

// The directory that holds `path`, as it can be opened: its directory part, which keeps its
// slash so that "/" stands for the root, or "." for a bare name.
template <size_t N>
int directoryOf(const char* path, char (&directory)[N]) {
  size_t length = directoryPartLength(path);
  if (length >= sizeof directory) return ENAMETOOLONG;
  if (length == 0) {
    path = ".";
    length = 1;
  }
  std::memcpy(directory, path, length);
  directory[length] = '\0';
  return 0;
}

}  // namespace platform

#endif
