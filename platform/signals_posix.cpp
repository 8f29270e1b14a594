// POSIX implementation of platform/signals.h: the process's signals and the files an interrupt
// removes.
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "platform/signals.h"
#include "platform/test_seams.h"

namespace platform {

namespace {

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

void prepareProcess() { ::signal(SIGPIPE, SIG_IGN); }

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

}  // namespace platform
