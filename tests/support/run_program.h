// Runs a built program as a child process and collects what it did.
#ifndef TESTS_SUPPORT_RUN_PROGRAM_H
#define TESTS_SUPPORT_RUN_PROGRAM_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace test_support {

struct RunOptions {
  std::string standardInput;             // bytes fed to standard input (then end of file)
  std::string standardInputFile;         // when set, standard input is this file, not a pipe
  bool closedStandardOutput = false;     // the reading end of standard output is closed at once
  bool asUnprivilegedUser = false;       // when run as root, drop to user and group "nobody"
  int timeoutSeconds = 60;               // the child is killed after this long
  long fileSizeLimit = -1;               // RLIMIT_FSIZE in bytes (SIGXFSZ ignored), -1 for none
  bool terminalOutput = false;           // standard output is a pseudo-terminal in raw mode
  std::vector<std::string> environment;  // NAME=VALUE settings added to the program's
  bool buildMachineTool = false;         // a tool of this machine's (unzip), run without the
                                         // runner of the programs under test (an emulator)
  // With a prefix: standard input stays open after `standardInput` until a name that begins
  // with `waitingNamePrefix` shows in the working directory (and standard output has shown
  // `waitingOutput`, when that is set); then `whenWaiting` runs with the child's process id
  // (for instance to send it a signal, or to run another program), and standard input gets
  // `laterInput` and then its end.
  std::string waitingNamePrefix;
  std::string waitingOutput;
  std::function<void(int processId)> whenWaiting;
  std::string laterInput;
};

struct RunResult {
  std::string output;           // every byte written to standard output
  std::string errors;           // every byte written to standard error
  int status = -1;              // exit status, or -1 when the process did not exit normally
  int signal = 0;               // the signal that ended the process, 0 when it exited
  bool sawWaitingName = false;  // the waiting name showed, and whenWaiting ran
  bool timedOut = false;
  // The bytes the process read in all, as the kernel counted them ("rchar" of /proc/PID/io,
  // taken before the process is reaped); -1, with the reason in bytesReadProblem, without it.
  long long bytesRead = -1;
  std::string bytesReadProblem;
};

// Runs `program` with `arguments` in `workingDirectory`; several threads may run programs at
// once. When the environment variable PROGRAM_RUNNER is set (for instance to an emulator), the
// program is run through it; a run as "nobody" goes through PROGRAM_RUNNER_UNPRIVILEGED instead
// when that is set.
RunResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& workingDirectory, const RunOptions& options = {});

// A program that startProgram started and finishProgram has not yet waited for.
struct StartedProgram {
  int processId = -1;
  int input = -1, output = -1, errors = -1;  // this side of the three pipes
  long long deadline = 0;                    // monotonic milliseconds, when the child is killed
  std::string workingDirectory;
  RunOptions options;
  std::unique_ptr<ScratchDirectory> copyDirectory;  // the copy that "nobody" runs, if any
};

// The two halves of runProgram, for programs that run side by side: startProgram forks and
// starts the program, finishProgram feeds and collects it until it ends (or its time, counted
// from its start, runs out). Started one after another from one thread and then finished, the
// programs run at the same time with no thread of the caller's forking: under qemu-user a fork
// from one of several threads now and then hangs in the emulator before the child's exec. A
// program waits for its finish once it has written more than a pipe holds.
StartedProgram startProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& workingDirectory, const RunOptions& options = {});
RunResult finishProgram(StartedProgram& started);

// True when a run with `asUnprivilegedUser` is unprivileged here: a caller that is not root runs
// as itself; root drops to "nobody", which some places refuse (a container whose user
// namespace maps no other user, a temporary directory that only root may enter). Otherwise
// reports the calling test as skipped, with the reason, and the caller leaves out the case that
// needs such a run; the test's other cases still run, and a failure among them still counts.
bool unprivilegedRunsHere();

// Waits until the process `processId`, a child of this one, has ended, for at most `seconds`;
// it stays to be reaped (as `whenWaiting` of RunOptions leaves it to runProgram).
void waitForEnd(int processId, int seconds);

// True when a pseudo-terminal for `terminalOutput` can be opened here (a chroot or container
// may have no devpts mounted at /dev/pts); otherwise reports the calling test as skipped, with
// the reason, as above.
bool terminalsHere();

// The programs under test: BRISKA_PROGRAM, QUILLOR_PROGRAM and BOARD_LISTING_PROGRAM from the
// environment, else the ones this build made.
std::string briskaProgram();
// The command that runs the programs: PROGRAM_RUNNER, else the emulator of a cross build, else
// none ("").
std::string programRunner();
std::string quillorProgram();
std::string boardListingProgram();

// What differs, as the end-to-end tests see it, between the platforms the programs are built for.
// PROGRAMS_PLATFORM=windows says that the programs under test are the Windows build (run under
// Wine); otherwise they are this build's own POSIX programs.
struct ProgramPlatform {
  bool windows;
  int nameTooLongError;               // a path longer than the programs take
  int tooManyLinksError;              // a chain of links that never ends
  std::vector<int> closedPipeErrors;  // the numbers a write to a pipe without a reader may give
};
const ProgramPlatform& programPlatform();

// The exit status that a test sees of a program that ended with `code`: only its low eight
// bits, also of a Windows exit code under Wine.
int exitStatusOf(int code);

// Why the cases about symbolic links cannot hold for the Windows programs under Wine.
constexpr char kWineShowsNoLinks[] =
    "Wine shows a Unix symbolic link as the file it leads to, not as a reparse point (and "
    "deletes that file when asked to delete the link); links on Windows are reparse points, "
    "which the programs never read or write through";

}  // namespace test_support

// For a case that cannot hold when the programs under test are the Windows build under Wine:
// the test is reported as skipped, with `reason`, never as passed.
#define SKIP_FOR_WINDOWS_PROGRAMS(reason)      \
  if (test_support::programPlatform().windows) \
  GTEST_SKIP() << "the Windows programs under Wine: " << (reason)

#endif
