// POSIX implementation of platform/identity.h: the identity of a file, and whether two new names
// would be one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/identity.h"
#include "platform/locks.h"
#include "platform/posix_calls.h"

namespace platform {

namespace {

void identityFromStatus(const struct stat& info, FileIdentity& identity) {
  identity.device = static_cast<uint64_t>(info.st_dev);
  identity.file = static_cast<uint64_t>(info.st_ino);
}

// The probe's name: this prefix, the process number and a separator before the name it stands
// for.
constexpr char kProbePrefix[] = ".case-probe-";
constexpr size_t kProcessNumberDigits = 20;  // enough for any unsigned long

// Whether the directory `directory` takes the last names `a` and `b`, which differ, for one
// entry, as a directory that ignores case does (vfat, exFAT, a case-folding ext4 directory).
// Only the file system knows how it compares names, so it is asked: a probe entry named
// after `a` is created there, and looked up under the same name after `b`, which named nothing
// just before. (Whether the spelling after `b` is gone again once the probe is removed cannot
// tell more: a FUSE file system may keep it a while.) An entry that cannot be created leaves
// the answer "not one": nothing can be created there then.
int directoryTakesAsOne(const char* directory, const char* a, const char* b, bool& same) {
  same = false;
  // The process number's digits, last first.
  char digits[kProcessNumberDigits];
  size_t digitCount = 0;
  for (unsigned long number = processNumber(); digitCount == 0 || number > 0; number /= 10) {
    digits[digitCount++] = static_cast<char>('0' + number % 10);
  }
  constexpr size_t kPrefixLength = sizeof kProbePrefix - 1;
  char probes[2][PATH_MAX];
  const char* names[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    size_t directoryLength = std::strlen(directory);
    size_t nameLength = std::strlen(names[i]);
    if (directoryLength + kPrefixLength + digitCount + 1 + nameLength >= sizeof probes[i]) {
      return ENAMETOOLONG;
    }
    char* end = probes[i];
    std::memcpy(end, directory, directoryLength);
    end += directoryLength;
    std::memcpy(end, kProbePrefix, kPrefixLength);
    end += kPrefixLength;
    for (size_t digit = digitCount; digit > 0; --digit) *end++ = digits[digit - 1];
    *end++ = '-';
    std::memcpy(end, names[i], nameLength + 1);
  }
  struct stat info;
  if (::lstat(probes[1], &info) == 0) return EEXIST;  // planted: it can tell nothing
  int fd = openRetrying(probes[0], O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? EEXIST : 0;
  ::close(fd);
  same = ::lstat(probes[1], &info) == 0;
  return ::unlink(probes[0]) == 0 ? 0 : errno;
}

// The ASCII letter `c` in lower case (whatever the locale says); any other byte as it is.
unsigned char asciiLower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// True when `a` and `b` are plain ASCII and differ in more than the case of their letters.
bool differBeyondAsciiCase(const char* a, const char* b) {
  constexpr unsigned char kAsciiLimit = 0x80;
  for (; *a != '\0' || *b != '\0'; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a);
    unsigned char y = static_cast<unsigned char>(*b);
    if (x >= kAsciiLimit || y >= kAsciiLimit) return false;
    if (asciiLower(x) != asciiLower(y)) return true;
  }
  return false;
}

}  // namespace

int identityOf(const char* path, FileIdentity& identity, bool& known) {
  known = false;
  struct stat info;
  if (::stat(path, &info) != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
  identityFromStatus(info, identity);
  known = true;
  return 0;
}

int identityOfOpenFile(int fd, FileIdentity& identity, bool& known) {
  known = false;
  struct stat info;
  if (::fstat(fd, &info) != 0) return errno;
  identityFromStatus(info, identity);
  known = true;
  return 0;
}

int wouldCreateSameFile(const char* a, const char* b, bool& same) {
  same = false;
  const char* names[2] = {a + directoryPartLength(a), b + directoryPartLength(b)};
  FileIdentity directories[2];
  char directory[PATH_MAX];
  const char* paths[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    int error = directoryOf(paths[i], directory);
    if (error != 0) return error;
    bool known = false;
    error = identityOf(directory, directories[i], known);
    if (error != 0 || !known) return error;
  }
  if (!sameFile(directories[0], directories[1])) return 0;
  if (std::strcmp(names[0], names[1]) == 0) {
    same = true;
    return 0;
  }
  // Plain ASCII names that differ beyond case are two names in any directory: no probe.
  if (differBeyondAsciiCase(names[0], names[1])) return 0;
  // "." for a bare name, else the directory part with its slash.
  size_t length = directoryPartLength(a);
  std::memcpy(directory, a, length);
  directory[length] = '\0';
  return directoryTakesAsOne(directory, names[0], names[1], same);
}

}  // namespace platform
