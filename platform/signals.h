// How the process meets signals (on Windows the console's control events) and its standard
// streams: set up once at the start, and the files that an interrupt removes.
#ifndef PLATFORM_SIGNALS_H
#define PLATFORM_SIGNALS_H

namespace platform {

// Sets the process up before anything else: a broken pipe on standard output must not end it
// (the write fails instead), standard input and output carry bytes unchanged (no CR added
// before LF), and no dialog box may wait for an operator.
void prepareProcess();

// The most paths removeOnInterrupt keeps at once.
constexpr int kInterruptPathSlots = 4;

// Makes SIGINT, SIGTERM and SIGHUP (on Windows the console's Ctrl-C, Ctrl-Break and close
// events) first remove every file that removeOnInterrupt named, then end the process as that
// interrupt ends it by default.
void prepareInterrupts();

// Has the interrupt remove the file at `path`, a zero-terminated path that must stay in place
// and unchanged while it is named, in slot `slot` (0 to kInterruptPathSlots - 1); a null `path`
// clears the slot. The removal itself is safe to run inside a signal handler.
void removeOnInterrupt(int slot, const char* path);

}  // namespace platform

#endif
