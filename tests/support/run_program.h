// Runs a built program as a child process and collects what it did.
#ifndef TESTS_SUPPORT_RUN_PROGRAM_H
#define TESTS_SUPPORT_RUN_PROGRAM_H

#include <string>
#include <vector>

namespace test_support {

struct RunOptions {
  std::string standardInput;             // bytes fed to standard input (then end of file)
  bool closedStandardOutput = false;     // the reading end of standard output is closed at once
  bool asUnprivilegedUser = false;       // when run as root, drop to user and group "nobody"
  int timeoutSeconds = 60;               // the child is killed after this long
  long fileSizeLimit = -1;               // RLIMIT_FSIZE in bytes (SIGXFSZ ignored), -1 for none
  bool terminalOutput = false;           // standard output is a pseudo-terminal in raw mode
  std::vector<std::string> environment;  // NAME=VALUE settings added to the program's
};

struct RunResult {
  std::string output;  // every byte written to standard output
  std::string errors;  // every byte written to standard error
  int status = -1;     // exit status, or -1 when the process did not exit normally
  bool timedOut = false;
  // The bytes the process read in all, as the kernel counted them ("rchar" of /proc/PID/io,
  // taken before the process is reaped); -1, with the reason in bytesReadProblem, without it.
  long long bytesRead = -1;
  std::string bytesReadProblem;
};

// Runs `program` with `arguments` in `workingDirectory`. When the environment variable
// PROGRAM_RUNNER is set (for instance to an emulator), the program is run through it.
RunResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& workingDirectory, const RunOptions& options = {});

// The programs under test: BRISKA_PROGRAM and QUILLOR_PROGRAM from the environment, else the
// ones this build made.
std::string briskaProgram();
std::string quillorProgram();

}  // namespace test_support

#endif
