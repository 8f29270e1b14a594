#include "tests/support/run_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/test_files.h"

namespace test_support {

namespace {

const uid_t kNobody = 65534;

std::string fromEnvironment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// The runner's command words. A run dropped to "nobody" takes PROGRAM_RUNNER_UNPRIVILEGED when
// it is set, since a runner may keep state per user (Wine keeps a prefix that its own user
// must own).
std::vector<std::string> runnerWords(bool unprivileged) {
  std::vector<std::string> words;
  std::string command = programRunner();
  if (unprivileged) command = fromEnvironment("PROGRAM_RUNNER_UNPRIVILEGED", command.c_str());
  std::istringstream runner(command);
  for (std::string word; runner >> word;) words.push_back(word);
  return words;
}

long long nowMilliseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The "rchar" count of /proc/<pid>/io, or -1 with the reason in `problem`.
long long readCharacterCount(pid_t pid, std::string& problem) {
  std::string path = "/proc/" + std::to_string(pid) + "/io";
  std::ifstream io(path);
  if (!io) {
    problem = "cannot open " + path + ": " + std::strerror(errno);
    return -1;
  }
  for (std::string key; io >> key;) {
    long long value = -1;
    if (!(io >> value)) break;
    if (key == "rchar:") return value;
  }
  problem = path + " holds no rchar line";
  return -1;
}

// True when a name in `directory` begins with `prefix`.
bool holdsNameBeginning(const std::string& directory, const std::string& prefix) {
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return false;
  bool found = false;
  while (struct dirent* entry = readdir(listing)) {
    if (std::string(entry->d_name).compare(0, prefix.size(), prefix) == 0) found = true;
  }
  closedir(listing);
  return found;
}

// How often a run that waits for a name looks for it.
constexpr int kWaitingPollMilliseconds = 10;

// Why root cannot run a program as "nobody" in a scratch directory here, or "" when it can.
std::string whyRootCannotDropPrivileges() {
  ScratchDirectory scratch;
  const std::string temporary = scratch.path.substr(0, scratch.path.rfind('/'));
  // The copy that such a run executes is made in a scratch directory.
  struct statvfs mount;
  if (statvfs(scratch.path.c_str(), &mount) == 0 && (mount.f_flag & ST_NOEXEC) != 0) {
    return "no program may run from " + temporary +
           " (mounted noexec), where the copy that \"nobody\" runs would be";
  }
  pid_t child = fork();
  if (child < 0) return std::string("fork failed: ") + std::strerror(errno);
  if (child == 0) {
    bool dropped = setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
    _exit(!dropped ? 1 : chdir(scratch.path.c_str()) != 0 ? 2 : 0);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return "the probe did not end";
  switch (WEXITSTATUS(status)) {
    case 0:
      return "";
    case 1:
      return "root cannot become user and group 65534 (\"nobody\") here, as in a user namespace "
             "that maps no other user";
    default:
      return "user 65534 (\"nobody\") cannot enter a scratch directory under " + temporary;
  }
}

}  // namespace

bool unprivilegedRunsHere() {
  if (geteuid() != 0) return true;
  static const std::string why = whyRootCannotDropPrivileges();
  if (why.empty()) return true;
  [] { GTEST_SKIP() << why; }();
  return false;
}

void waitForEnd(int processId, int seconds) {
  siginfo_t info = {};
  for (int tries = 0; tries < seconds * 100; ++tries) {
    info.si_pid = 0;
    if (waitid(P_PID, static_cast<id_t>(processId), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        info.si_pid != 0) {
      return;
    }
    usleep(10000);
  }
}

bool terminalsHere() {
  int master = -1, terminal = -1;
  if (openpty(&master, &terminal, nullptr, nullptr, nullptr) == 0) {
    close(master);
    close(terminal);
    return true;
  }
  std::string why = std::string("no pseudo-terminal can be opened here: ") + std::strerror(errno);
  [&why] { GTEST_SKIP() << why; }();
  return false;
}

std::string programRunner() { return fromEnvironment("PROGRAM_RUNNER", BUILT_PROGRAM_RUNNER); }

std::string briskaProgram() { return fromEnvironment("BRISKA_PROGRAM", BUILT_BRISKA); }
std::string quillorProgram() { return fromEnvironment("QUILLOR_PROGRAM", BUILT_QUILLOR); }
std::string boardListingProgram() {
  return fromEnvironment("BOARD_LISTING_PROGRAM", BUILT_BOARD_LISTING);
}

const ProgramPlatform& programPlatform() {
  // Windows reports a write to a pipe without a reader as ERROR_NO_DATA (232); Wine gives
  // ERROR_PIPE_NOT_CONNECTED (233). ERROR_FILENAME_EXCED_RANGE is 206, and
  // ERROR_CANT_RESOLVE_FILENAME, for a chain of links that never ends, 1921.
  static const ProgramPlatform kWindows = {true, 206, 1921, {232, 233}};
  static const ProgramPlatform kPosix = {false, ENAMETOOLONG, ELOOP, {EPIPE}};
  static const bool windows = fromEnvironment("PROGRAMS_PLATFORM", "") == std::string("windows");
  return windows ? kWindows : kPosix;
}

int exitStatusOf(int code) { return code & 0xFF; }

StartedProgram startProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& workingDirectory, const RunOptions& options) {
  StartedProgram started;
  started.workingDirectory = workingDirectory;
  started.options = options;
  // Another user may not reach the build tree: such a run uses a copy it can execute.
  bool dropPrivileges = options.asUnprivilegedUser && geteuid() == 0;
  std::vector<std::string> words;
  if (!options.buildMachineTool) words = runnerWords(dropPrivileges);
  if (dropPrivileges) {
    started.copyDirectory = std::make_unique<ScratchDirectory>();
    // Written through a descriptor closed on exec, so that no program that another thread
    // starts meanwhile keeps it open for writing (the copy could not be run then: ETXTBSY).
    std::string copy = started.copyDirectory->file("program");
    std::string bytes = readFile(program);
    // Mode 755 whatever the umask, so that "nobody" may run it.
    int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    if (fd < 0 || fchmod(fd, 0755) != 0 ||
        write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        close(fd) != 0) {
      throw std::runtime_error("the program's copy could not be written");
    }
    words.push_back(copy);
  } else {
    words.push_back(program);
  }
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);

  int input[2], output[2], errors[2];
  // Close-on-exec, so that a child started meanwhile by another thread holds none of them.
  if (pipe2(input, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if (options.terminalOutput) {
    // output[0] is the terminal's master side, output[1] the program's side. Raw mode passes
    // every byte unchanged (no LF to CR LF translation).
    struct termios raw;
    if (openpty(&output[0], &output[1], nullptr, nullptr, nullptr) != 0 ||
        tcgetattr(output[1], &raw) != 0) {
      throw std::runtime_error("openpty failed");
    }
    cfmakeraw(&raw);
    tcsetattr(output[1], TCSANOW, &raw);
  } else if (pipe2(output, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if (options.closedStandardOutput) {
    close(output[0]);  // no reader at all: every write to standard output fails
    output[0] = -1;
  }
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    if (options.standardInputFile.empty()) {
      dup2(input[0], 0);
    } else {
      int file = open(options.standardInputFile.c_str(), O_RDONLY);
      if (file < 0 || dup2(file, 0) < 0) _exit(126);
      if (file > 2) close(file);
    }
    dup2(output[1], 1);
    dup2(errors[1], 2);
    for (int fd : {input[0], input[1], output[0], output[1], errors[0], errors[1]}) {
      if (fd > 2) close(fd);
    }
    signal(SIGPIPE, SIG_DFL);
    for (const std::string& setting : options.environment) {
      size_t equals = setting.find('=');
      setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    if (options.fileSizeLimit >= 0) {
      // A write past the limit then fails with EFBIG instead of ending the process.
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {static_cast<rlim_t>(options.fileSizeLimit),
                             static_cast<rlim_t>(options.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (chdir(workingDirectory.c_str()) != 0) _exit(126);
    if (dropPrivileges) {
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
    }
    // A child that another thread forked may still hold the copy's descriptor for the moment
    // before its own exec closes it.
    constexpr int kBusyTries = 100;
    constexpr useconds_t kBusyPauseMicroseconds = 10000;
    for (int tries = 0; tries < kBusyTries; ++tries) {
      execv(argv[0], argv.data());
      if (errno != ETXTBSY) break;
      usleep(kBusyPauseMicroseconds);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(input[0]);
  close(output[1]);
  close(errors[1]);
  started.processId = child;
  started.input = input[1];
  started.output = output[0];
  started.errors = errors[0];
  started.deadline = nowMilliseconds() + options.timeoutSeconds * 1000LL;
  return started;
}

RunResult finishProgram(StartedProgram& started) {
  // Feed standard input and collect both outputs without letting either pipe fill up.
  const RunOptions& options = started.options;
  const std::string& workingDirectory = started.workingDirectory;
  pid_t child = started.processId;
  long long deadline = started.deadline;
  RunResult result;
  size_t fed = 0;
  std::string feed = options.standardInput;
  bool waiting = !options.waitingNamePrefix.empty();
  int inputFd = started.input;
  fcntl(inputFd, F_SETFL, O_NONBLOCK);
  signal(SIGPIPE, SIG_IGN);
  if (feed.empty() && !waiting) {
    close(inputFd);
    inputFd = -1;
  }
  int outputFd = started.output, errorFd = started.errors;
  started.input = started.output = started.errors = -1;
  while (outputFd >= 0 || errorFd >= 0) {
    long long left = deadline - nowMilliseconds();
    if (left <= 0) {
      kill(child, SIGKILL);
      result.timedOut = true;
      break;
    }
    if (waiting && result.output.find(options.waitingOutput) != std::string::npos &&
        holdsNameBeginning(workingDirectory, options.waitingNamePrefix)) {
      waiting = false;
      result.sawWaitingName = true;
      if (options.whenWaiting) options.whenWaiting(static_cast<int>(child));
      feed += options.laterInput;
      if (inputFd >= 0 && fed == feed.size()) {
        close(inputFd);
        inputFd = -1;
      }
    }
    bool feeding = inputFd >= 0 && fed < feed.size();
    struct pollfd fds[3] = {
        {outputFd, POLLIN, 0}, {errorFd, POLLIN, 0}, {feeding ? inputFd : -1, POLLOUT, 0}};
    int wait = waiting && left > kWaitingPollMilliseconds ? kWaitingPollMilliseconds
                                                          : static_cast<int>(left);
    if (poll(fds, 3, wait) < 0 && errno != EINTR) break;
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.output : result.errors).append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EAGAIN) {
        // A terminal's master side reports EIO once the program has closed its side.
        close(fds[i].fd);
        (i == 0 ? outputFd : errorFd) = -1;
      }
    }
    if (feeding && fds[2].revents != 0) {
      ssize_t n = write(inputFd, feed.data() + fed, feed.size() - fed);
      if (n > 0) fed += static_cast<size_t>(n);
      if (n < 0 && errno != EAGAIN) fed = feed.size();
      if (fed == feed.size() && !waiting) {
        close(inputFd);
        inputFd = -1;
      }
    }
  }
  for (int fd : {inputFd, outputFd, errorFd}) {
    if (fd >= 0) close(fd);
  }
  // The finished child stays a zombie until it is reaped, so its /proc entry is still there.
  siginfo_t info = {};
  if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) == 0) {
    result.bytesRead = readCharacterCount(child, result.bytesReadProblem);
  } else {
    result.bytesReadProblem = std::string("waitid failed: ") + std::strerror(errno);
  }
  int status = 0;
  waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  started.processId = -1;
  started.copyDirectory.reset();
  return result;
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& workingDirectory, const RunOptions& options) {
  StartedProgram started = startProgram(program, arguments, workingDirectory, options);
  return finishProgram(started);
}

}  // namespace test_support
