// POSIX implementation of platform/locks.h: the writer's lock, the directory's lock and the process
// number.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

#include "platform/locks.h"
#include "platform/posix_calls.h"

namespace platform {

unsigned long processNumber() { return static_cast<unsigned long>(::getpid()); }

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
