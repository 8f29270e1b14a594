// The platform's doors for its contract tests: whether a replacement syncs a directory
// (platform/replace.h; the sync itself, platform/directory_sync.h, is replaced at link time by
// the tests' stand-in), an interrupt they can send the process, and an error number that only
// they name. The programs never use them.
#ifndef PLATFORM_TEST_SEAMS_H
#define PLATFORM_TEST_SEAMS_H

namespace platform {

// The error of a path on which a part that must be a directory is a file (platform/errors.h
// classes it as a missing path).
extern const int kErrorNotDirectory;

// True where replaceFile syncs the target's directory after the rename (POSIX); false where
// the rename itself writes through (Windows).
extern const bool kReplaceSyncsDirectory;

// Interrupts this process as an operator would, after prepareInterrupts: SIGTERM on POSIX; on
// Windows the handler of the console's Ctrl-C event runs as the console would run it.
void raiseInterrupt();

}  // namespace platform

#endif
