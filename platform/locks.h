// Locks between processes: a writer's lock on its temporary file, so that another run can tell
// whether the writer is alive, and the lock of a directory's description, so that briska runs
// side by side in one directory take turns at replacing the description there.
#ifndef PLATFORM_LOCKS_H
#define PLATFORM_LOCKS_H

namespace platform {

// A number that differs between processes running at the same time (for temporary names).
unsigned long processNumber();

// Takes a lock on the open file `fd` that lasts as long as the file stays open, so that
// another process can tell that its writer is alive; never waits.
int holdWriterLock(int fd);

// Removes the regular file at `path`, written by the process numbered `processNumber` (as
// processNumber() gave it), when its writer is gone: no process of that number is running and
// no process holds the lock of holdWriterLock on it. `removed` tells whether it was removed; a
// file that cannot be looked at is left alone. Never waits.
int removeIfWriterGone(const char* path, unsigned long processNumber, bool& removed);

// An exclusive lock held by this process: on POSIX the lock file BRISKA.LCK in the directory,
// which every run takes (a run that may write and search a directory but not list it, as in a
// drop box, can take nothing else) and which stands there while the lock is held, taken after
// the directory's own flock by a run that can open the directory; on Windows a named mutex
// that stands for the directory (its volume and file index). Ending the process releases it.
struct DirectoryLock {
  int fd = -1;      // the directory, or -1 where it cannot be opened
  int fileFd = -1;  // the lock file, or -1 where there is none (Windows)
  void* handle = nullptr;
};

// Takes the exclusive lock of the current directory, waiting at most `waitMilliseconds` while
// another process holds it. Returns 0, kErrorTimedOut when the wait ran out, kErrorIsDirectory
// when a directory stands under the lock file's name, or the error of a lock file that cannot
// be made or opened.
int lockCurrentDirectory(DirectoryLock& lock, unsigned waitMilliseconds);

// Releases the lock, if held.
void unlockDirectory(DirectoryLock& lock);

}  // namespace platform

#endif
