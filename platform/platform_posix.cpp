// POSIX implementation of the platform unit.
#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/identity.h"
#include "platform/locks.h"
#include "platform/paths.h"
#include "platform/replace.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "platform/test_seams.h"

namespace platform {

const int kErrorNotFound = ENOENT;
const int kErrorNotDirectory = ENOTDIR;
const int kErrorIsDirectory = EISDIR;
const int kErrorNameTooLong = ENAMETOOLONG;
const int kErrorAlreadyExists = EEXIST;
const int kErrorNoSpace = ENOSPC;
const int kErrorTooManyLinks = ELOOP;

namespace {

EntryKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::regular;
  if (S_ISDIR(mode)) return EntryKind::directory;
  if (S_ISLNK(mode)) return EntryKind::symbolicLink;
  return EntryKind::other;
}

void fillStatus(const struct stat& info, EntryStatus& status) {
  status.kind = kindOf(info.st_mode);
  status.size = static_cast<uint64_t>(info.st_size);
  status.permissionBits = static_cast<unsigned>(info.st_mode & 07777);
  status.isFifo = S_ISFIFO(info.st_mode);
}

// A call that a signal interrupted before it did anything is simply made again.
bool interrupted(long result) { return result < 0 && errno == EINTR; }

int openRetrying(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (interrupted(fd));
  return fd;
}

// O_NONBLOCK only kept an open from waiting for a FIFO's other end; reads and writes should
// block as on any file.
int clearNonBlocking(int fd) {
  int current = ::fcntl(fd, F_GETFL);
  if (current < 0 || ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK) != 0) return errno;
  return 0;
}

}  // namespace

FileHandle::~FileHandle() {
  if (fd >= 0) ::close(fd);
}

int closeFile(FileHandle& handle) {
  if (handle.fd < 0) return 0;
  int fd = handle.fd;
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
  handle.fd = fd;
  struct stat info;
  if (::fstat(fd, &info) != 0) return errno;
  fillStatus(info, status);
  return clearNonBlocking(fd);
}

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
SyncSeam syncSeam;

namespace {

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

// Flushes the directory that holds `path` to the disk, so that a rename within it lasts.
int syncDirectoryOf(const char* path) {
  char directory[kSyncedDirectoryCapacity];
  int error = directoryOf(path, directory);
  if (error != 0) return error;
  std::memcpy(syncSeam.lastSyncedDirectory, directory, sizeof directory);
  if (syncSeam.failNextDirectorySyncWith != 0) {
    error = syncSeam.failNextDirectorySyncWith;
    syncSeam.failNextDirectorySyncWith = 0;
    return error;
  }
  int fd = openRetrying(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  // A directory that may be written but not read (a drop box) cannot be opened to be synced:
  // the rename stands as the file system keeps it.
  if (fd < 0) return errno == EACCES ? 0 : errno;
  // Some file systems cannot sync a directory: syncFile takes that as nothing to flush, and
  // their renames are as lasting as they get.
  error = syncFile(fd);
  ::close(fd);
  if (error == 0) ++syncSeam.durableReplacements;
  return error;
}

}  // namespace

int replaceFile(const char* from, const char* to) {
  if (::rename(from, to) != 0) return errno;
  // The rename changes only the directory, which fsync of the new file does not flush.
  return syncDirectoryOf(to);
}

int removeFile(const char* path) { return ::unlink(path) == 0 ? 0 : errno; }

int readLinkTarget(const char* path, char* target, size_t capacity) {
  ssize_t n = ::readlink(path, target, capacity);
  if (n < 0) return errno;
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
  errno = 0;
  struct dirent* entry = ::readdir(static_cast<DIR*>(listing.handle));
  if (entry == nullptr) {
    error = errno;
    return nullptr;
  }
  return entry->d_name;
}

void prepareProcess() { ::signal(SIGPIPE, SIG_IGN); }

bool standardOutputShowsUtf8() {
  if (::isatty(STDOUT_FILENO) != 1) return false;
  // The locale is consulted only for this question; the programs themselves work in "C".
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = ::nl_langinfo(CODESET);
    utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  } else {
    // A locale that is named but not installed still tells what the terminal expects.
    static const char* const kLocaleVariables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* name : kLocaleVariables) {
      const char* value = std::getenv(name);
      if (value == nullptr || *value == '\0') continue;
      utf8 = std::strstr(value, "UTF-8") != nullptr || std::strstr(value, "utf8") != nullptr ||
             std::strstr(value, "UTF8") != nullptr || std::strstr(value, "utf-8") != nullptr;
      break;
    }
  }
  std::setlocale(LC_CTYPE, "C");
  return utf8;
}

unsigned long processNumber() { return static_cast<unsigned long>(::getpid()); }

ErrorClass classifyError(int error) {
  switch (error) {
    case ENOENT:
      return ErrorClass::fileMissing;
    case ENOTDIR:
      return ErrorClass::pathMissing;
    case EMFILE:
    case ENFILE:
      return ErrorClass::noHandle;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return ErrorClass::accessDenied;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return ErrorClass::deviceFull;
    default:
      return ErrorClass::other;
  }
}

size_t directoryPartLength(const char* path) {
  const char* lastSlash = std::strrchr(path, '/');
  return lastSlash == nullptr ? 0 : static_cast<size_t>(lastSlash - path) + 1;
}

bool isAbsolutePath(const char* path) { return path[0] == '/'; }

bool directoryOfPathExists(const char* path) {
  // The directory part keeps its slash, so that "/" stands for the root.
  size_t length = directoryPartLength(path);
  if (length == 0) return true;
  char directory[4096];
  if (length >= sizeof directory) return false;
  std::memcpy(directory, path, length);
  directory[length] = '\0';
  struct stat info;
  return ::stat(directory, &info) == 0 && S_ISDIR(info.st_mode);
}

const int kStandardInput = STDIN_FILENO;
const int kStandardOutput = STDOUT_FILENO;
const int kErrorInvalidArgument = EINVAL;

// ---------------------------------------------------------------------------------------------
// The list builder's file identity, interrupts, temporary-file writers and error words.

namespace {

void identityFromStatus(const struct stat& info, FileIdentity& identity) {
  identity.device = static_cast<uint64_t>(info.st_dev);
  identity.file = static_cast<uint64_t>(info.st_ino);
}

// The files an interrupt removes. Atomic pointers, so that the handler sees a slot either
// empty or naming a complete path.
std::atomic<const char*> interruptPaths[kInterruptPathSlots];
static_assert(std::atomic<const char*>::is_always_lock_free,
              "a signal handler may only read lock-free atomics");

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The status a run ends with when its signal cannot end it: as a shell shows a run that a
// signal ended.
constexpr int kSignalExitBase = 128;

extern "C" void removeFilesAndEnd(int signalNumber) {
  // Every interrupt signal stays blocked while this runs, so a second one, of any kind, waits
  // until the process ends; the handler stays in place, so none ever meets the default action
  // before the files are gone.
  for (std::atomic<const char*>& slot : interruptPaths) {
    const char* path = slot.load();
    if (path != nullptr) ::unlink(path);
  }
  // The process ends by the signal that came first: its default action back, then it is raised
  // and let through alone.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signalNumber, &fallback, nullptr);
  ::raise(signalNumber);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  // Still here: the kernel drops a signal whose action is the default for process 1 of a PID
  // namespace (the entry point of a container). It ends with the status a shell gives a run
  // that the signal ended.
  ::_exit(kSignalExitBase + signalNumber);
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

namespace {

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

}  // namespace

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
  // "." for a bare name, else the directory part with its slash.
  size_t length = directoryPartLength(a);
  std::memcpy(directory, a, length);
  directory[length] = '\0';
  return directoryTakesAsOne(directory, names[0], names[1], same);
}

void prepareInterrupts() {
  struct sigaction action = {};
  action.sa_handler = removeFilesAndEnd;
  // No SA_RESETHAND: a second signal that came while the first was being delivered would meet
  // the default action and end the process before the files are removed.
  action.sa_flags = 0;
  sigemptyset(&action.sa_mask);
  // One handler at a time: a second interrupt waits until the first has ended the process.
  for (int signalNumber : kInterruptSignals) sigaddset(&action.sa_mask, signalNumber);
  for (int signalNumber : kInterruptSignals) {
    struct sigaction earlier;
    // A signal that the process was started with ignored (as nohup does) stays ignored.
    if (::sigaction(signalNumber, nullptr, &earlier) == 0 && earlier.sa_handler == SIG_IGN) {
      continue;
    }
    ::sigaction(signalNumber, &action, nullptr);
  }
}

void removeOnInterrupt(int slot, const char* path) {
  if (slot >= 0 && slot < kInterruptPathSlots) interruptPaths[slot].store(path);
}

void raiseInterrupt() { ::raise(SIGTERM); }

int holdWriterLock(int fd) {
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (interrupted(result));
  return result == 0 ? 0 : errno;
}

int removeIfWriterGone(const char* path, unsigned long processNumber, bool& removed) {
  removed = false;
  // A process of that number that is running, or that this one may not signal, may be the
  // writer.
  if (processNumber == 0 || processNumber > static_cast<unsigned long>(INT_MAX)) return 0;
  if (::kill(static_cast<pid_t>(processNumber), 0) == 0 || errno != ESRCH) return 0;
  FileHandle file;
  file.fd = openRetrying(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (file.fd < 0) return errno == ENOENT ? 0 : errno;
  struct stat info;
  if (::fstat(file.fd, &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return 0;
  // A writer on another machine, or one whose number this system gave again, still holds its
  // lock.
  if (holdWriterLock(file.fd) != 0) return 0;
  // Removed while this process holds the lock, so no writer can take the file meanwhile.
  if (::unlink(path) != 0) return errno == ENOENT ? 0 : errno;
  removed = true;
  return 0;
}

void describeError(int error, char* text, size_t capacity) {
  const char* words = std::strerror(error);
  size_t length = std::strlen(words);
  while (length > 0 && (words[length - 1] == '.' || words[length - 1] == '\n')) --length;
  if (length >= capacity) length = capacity - 1;
  std::memcpy(text, words, length);
  text[length] = '\0';
}

int currentDirectory(char* path, size_t capacity) {
  return ::getcwd(path, capacity) != nullptr ? 0 : errno;
}

const int kStandardError = STDERR_FILENO;

// ---------------------------------------------------------------------------------------------
// The lock of a directory's description.

const int kErrorTimedOut = ETIMEDOUT;

namespace {

// How long a waiting run sleeps between two tries of the lock.
constexpr long kLockRetryNanoseconds = 10L * 1000 * 1000;
constexpr long kNanosecondsPerMillisecond = 1000L * 1000;
constexpr long long kMillisecondsPerSecond = 1000;

long long monotonicMilliseconds() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * kMillisecondsPerSecond +
         now.tv_nsec / kNanosecondsPerMillisecond;
}

}  // namespace

namespace {

// Every run takes this lock file in the directory, since only the file is open to all of them:
// a run that may write and search the directory but not list it (a drop box, mode 0333 or
// 0730, or an access list that grants no more) cannot open the directory to lock it, and no run
// can tell from the directory whether some other run is in that case. The name is taken by
// whichever run holds its flock while the name still leads to the file it locked, and the
// holder removes it before it lets go, so that it stands in the directory only while a run
// holds it (or after a run was killed outright, until the next run takes and removes it).
constexpr char kLockFileName[] = "BRISKA.LCK";
// Readable by all, whatever the umask of the run that made it: a run opens the file for
// reading to lock it.
constexpr mode_t kLockFileMode = 0444;
// How often an entry under that name that no run made (a link, a FIFO, a file that not every
// run may open) is removed before the run gives up.
constexpr int kForeignLockEntryRemovals = 3;

// Waits for the exclusive flock of `fd` until `deadline`: a try that does not block, then short
// sleeps, so that the wait stays bounded without a signal. 0, ETIMEDOUT, or flock's error.
int waitForFlock(int fd, long long deadline) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    if (error != EWOULDBLOCK && error != EINTR) return error;
    if (monotonicMilliseconds() >= deadline) return ETIMEDOUT;
    struct timespec pause = {0, kLockRetryNanoseconds};
    ::nanosleep(&pause, nullptr);
  }
  return 0;
}

bool sameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens the lock file for reading (a flock needs no more), never through a link: a new one is
// created readable by all in one step, so that no run ever finds one of its kind closed to it.
int openLockFile() {
  const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  // The umask is the process's own and this process has one thread.
  mode_t umask = ::umask(0);
  int fd = openRetrying(kLockFileName, flags | O_CREAT | O_EXCL, kLockFileMode);
  ::umask(umask);
  if (fd < 0 && errno == EEXIST) fd = openRetrying(kLockFileName, flags, 0);
  return fd;
}

// Takes the lock file's lock until `deadline` and puts its descriptor into `held`.
int lockLockFile(int& held, long long deadline) {
  int removals = 0;
  while (true) {
    int fd = openLockFile();
    // Its holder may remove it between the two opens.
    if (fd < 0 && errno == ENOENT && monotonicMilliseconds() < deadline) continue;
    struct stat opened;
    if (fd >= 0 && ::fstat(fd, &opened) != 0) {
      int error = errno;
      ::close(fd);
      return error;
    }
    if (fd < 0 || !S_ISREG(opened.st_mode)) {
      int error = fd < 0 ? errno : EEXIST;
      if (fd >= 0) ::close(fd);
      struct stat entry;
      if (::lstat(kLockFileName, &entry) != 0) return error;
      // A directory cannot go, and stops the run. Every run makes a regular file that all may
      // read: anything else under the name was planted (or left by a run that made its file
      // closed to others), and goes.
      if (S_ISDIR(entry.st_mode)) return EISDIR;
      bool foreign = !S_ISREG(entry.st_mode) || error == EACCES;
      if (!foreign || ++removals > kForeignLockEntryRemovals || ::unlink(kLockFileName) != 0) {
        return error;
      }
      continue;
    }
    int error = waitForFlock(fd, deadline);
    if (error != 0) {
      ::close(fd);
      return error;
    }
    // The run before may have removed the file while this one waited for it.
    struct stat named;
    if (::lstat(kLockFileName, &named) == 0 && sameEntry(opened, named)) {
      held = fd;
      return 0;
    }
    ::close(fd);
  }
}

}  // namespace

int lockCurrentDirectory(DirectoryLock& lock, unsigned waitMilliseconds) {
  long long deadline = monotonicMilliseconds() + waitMilliseconds;
  // A run that can open the directory takes its flock first, as runs before the lock file did;
  // then every run takes the lock file.
  int fd = openRetrying(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd >= 0) {
    int error = waitForFlock(fd, deadline);
    if (error != 0) {
      ::close(fd);
      return error;
    }
  }
  int error = lockLockFile(lock.fileFd, deadline);
  if (error != 0) {
    if (fd >= 0) ::close(fd);
    return error;
  }
  lock.fd = fd;
  return 0;
}

void unlockDirectory(DirectoryLock& lock) {
  if (lock.fileFd >= 0) {
    // Removed while still locked: a run that opened it meanwhile finds its name gone once it
    // gets the lock, and takes a new file.
    ::unlink(kLockFileName);
    ::close(lock.fileFd);
    lock.fileFd = -1;
  }
  if (lock.fd < 0) return;
  ::close(lock.fd);  // closing the directory releases its flock
  lock.fd = -1;
}

}  // namespace platform
