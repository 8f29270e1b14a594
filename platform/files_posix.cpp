// POSIX implementation of platform/files.h: opening, looking at and reading files and directories.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/posix_calls.h"

namespace platform {

// Wraps the POSIX calls for files and directories, turning each failure into its errno value.
// Descriptors and directory streams are kept in handle objects whose destructors close them. Path
// and descriptor queries both pass their stat result through fillStatus, so they describe an entry
// alike.
const int kStandardInput = STDIN_FILENO;
const int kStandardOutput = STDOUT_FILENO;
const int kStandardError = STDERR_FILENO;

FileHandle::~FileHandle() {
  if (fd >= 0) ::close(fd);
}

int closeFile(FileHandle& handle) {
  if (handle.fd < 0) return 0;
  int fd = handle.fd;
  // Cleared first, so that the destructor cannot close the number again once another file may have
  // it.
  handle.fd = -1;
  // A close interrupted by a signal has still released the descriptor on Linux: no retry.
  return ::close(fd) == 0 ? 0 : errno;
}

bool isReadOnly(const EntryStatus& status) { return (status.permissionBits & 0222) == 0; }

int statusOf(const char* path, LinkRule rule, EntryStatus& status) {
  struct stat info;
  int result = rule == LinkRule::follow ? ::stat(path, &info) : ::lstat(path, &info);
  if (result != 0) {
    status = EntryStatus();
    return errno == ENOENT ? 0 : errno;
  }
  fillStatus(info, status);
  return 0;
}

int openForReading(const char* path, LinkRule rule, FileHandle& handle, EntryStatus& status) {
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  if (rule == LinkRule::doNotFollow) flags |= O_NOFOLLOW;
  int fd = openRetrying(path, flags, 0);
  if (fd < 0) return errno;
  // From here the handle owns the descriptor, so the error returns below leak nothing.
  handle.fd = fd;
  struct stat info;
  if (::fstat(fd, &info) != 0) return errno;
  fillStatus(info, status);
  return clearNonBlocking(fd);
}

int statusOfOpenFile(int fd, EntryStatus& status) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return errno;
  fillStatus(info, status);
  return 0;
}

int readSome(int fd, unsigned char* buffer, size_t capacity, size_t& got) {
  ssize_t n;
  do {
    n = ::read(fd, buffer, capacity);
  } while (interrupted(n));
  if (n < 0) {
    got = 0;
    return errno;
  }
  got = static_cast<size_t>(n);
  return 0;
}

int readAt(int fd, uint64_t offset, unsigned char* buffer, size_t capacity, size_t& got) {
  got = 0;
  // Short reads are continued until the end of the file: with 30 bytes left and capacity 100,
  // pread gives 30, then 0, and `got` is 30. The descriptor's own position, which readSome uses,
  // stays put.
  while (got < capacity) {
    ssize_t n;
    do {
      n = ::pread(fd, buffer + got, capacity - got, static_cast<off_t>(offset + got));
    } while (interrupted(n));
    if (n < 0) return errno;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return 0;
}

int readLinkTarget(const char* path, char* target, size_t capacity) {
  ssize_t n = ::readlink(path, target, capacity);
  if (n < 0) return errno;
  // readlink cuts a long target silently and adds no zero, so a full buffer counts as too long:
  // capacity 8 takes 7 bytes at most.
  if (static_cast<size_t>(n) >= capacity) return ENAMETOOLONG;
  target[n] = '\0';
  return 0;
}

DirectoryListing::~DirectoryListing() {
  if (handle != nullptr) ::closedir(static_cast<DIR*>(handle));
}

int openDirectory(const char* path, DirectoryListing& listing) {
  DIR* dir = ::opendir(path);
  if (dir == nullptr) return errno;
  listing.handle = dir;
  return 0;
}

const char* nextEntryName(DirectoryListing& listing, int& error) {
  error = 0;
  if (listing.handle == nullptr) return nullptr;
  // readdir returns null both at the end and on failure; only an errno cleared beforehand tells
  // them apart.
  errno = 0;
  struct dirent* entry = ::readdir(static_cast<DIR*>(listing.handle));
  if (entry == nullptr) {
    error = errno;
    return nullptr;
  }
  return entry->d_name;
}

}  // namespace platform
