// The platform's doors for its contract tests: what they see of the sync that makes a
// replacement durable (platform/replace.h), an interrupt they can send the process, and an
// error number that only they name. The programs never use them.
#ifndef PLATFORM_TEST_SEAMS_H
#define PLATFORM_TEST_SEAMS_H

namespace platform {

// The error of a path on which a part that must be a directory is a file (platform/errors.h
// classes it as a missing path).
extern const int kErrorNotDirectory;

// True where replaceFile syncs the target's directory after the rename (POSIX); false where
// the rename itself writes through (Windows).
extern const bool kReplaceSyncsDirectory;

constexpr unsigned kSyncedDirectoryCapacity = 4096;

struct SyncSeam {
  unsigned long durableReplacements = 0;  // replacements whose rename was made durable
  // The directory that the last directory sync flushed, as it was opened ("." for the current
  // directory); empty where the rename writes through.
  char lastSyncedDirectory[kSyncedDirectoryCapacity] = {};
  // Set by a test: the next directory sync fails with this error number instead of syncing.
  int failNextDirectorySyncWith = 0;
};

extern SyncSeam syncSeam;

// Interrupts this process as an operator would, after prepareInterrupts: SIGTERM on POSIX; on
// Windows the handler of the console's Ctrl-C event runs as the console would run it.
void raiseInterrupt();

}  // namespace platform

#endif
