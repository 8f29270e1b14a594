// Windows implementation of platform/signals.h: the process's console events and the files an
// interrupt removes.
#include <windows.h>

#include <cstdio>

#include "platform/signals.h"
#include "platform/test_seams.h"
#include "platform/windows_calls.h"

namespace platform {

namespace {

// The files an interrupt removes; the console's control handler runs in a thread of its own.
const char* volatile interruptPaths[kInterruptPathSlots];

BOOL WINAPI removeFilesOnControlEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  for (const char* volatile& slot : interruptPaths) {
    const char* path = slot;
    if (path == nullptr) continue;
    WidePath wide;
    // The writer's own handle shares deletion, so the file goes once the process has ended.
    if (widen(path, wide) == 0) ::DeleteFileW(wide.text);
  }
  // As the console's default handler ends a process on these events.
  ::ExitProcess(STATUS_CONTROL_C_EXIT);
  return TRUE;
}

}  // namespace

void prepareProcess() {
  // Windows has no SIGPIPE: a write to a closed pipe fails on its own. A drive without a disk
  // or a crash must not open a dialog box that waits for someone at the board's console.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  // The runtime's text mode would write CR LF for every LF of text that already ends its
  // lines with CR LF; the programs write their bytes as they are.
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
}

void prepareInterrupts() { ::SetConsoleCtrlHandler(removeFilesOnControlEvent, TRUE); }

void removeOnInterrupt(int slot, const char* path) {
  if (slot >= 0 && slot < kInterruptPathSlots) interruptPaths[slot] = path;
}

// A process without a console of its own (as under a test runner) gets no console events, so
// the handler is run as the console would run it.
void raiseInterrupt() { removeFilesOnControlEvent(CTRL_C_EVENT); }

}  // namespace platform
