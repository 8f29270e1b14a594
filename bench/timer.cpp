// bench_timer: runs one command once and prints its wall-clock time in microseconds.
//
//   bench_timer [-C DIR] [-o FILE] COMMAND [ARGUMENT...]
//
// The command runs in DIR (default: the current directory) with its standard output sent to
// FILE (default: /dev/null) and its standard input from /dev/null. The time runs from just
// before the fork to just after the child has been reaped. The exit status is the command's
// (128 + the signal number when a signal ended it), so a failing command fails the bench.
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kSignalStatusBase = 128;
constexpr int kUsageStatus = 2;
constexpr int kExecFailedStatus = 127;
constexpr double kNanosecondsPerMicrosecond = 1000.0;
constexpr double kNanosecondsPerSecond = 1e9;

double nowNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * kNanosecondsPerSecond + static_cast<double>(now.tv_nsec);
}

int usage() {
  std::fprintf(stderr, "usage: bench_timer [-C DIR] [-o FILE] COMMAND [ARGUMENT...]\n");
  return kUsageStatus;
}

}  // namespace

int main(int argc, char** argv) {
  const char* directory = nullptr;
  const char* output = "/dev/null";
  int first = 1;
  while (first + 1 < argc && argv[first][0] == '-') {
    if (std::strcmp(argv[first], "-C") == 0) {
      directory = argv[first + 1];
    } else if (std::strcmp(argv[first], "-o") == 0) {
      output = argv[first + 1];
    } else {
      return usage();
    }
    first += 2;
  }
  if (first >= argc) return usage();

  double start = nowNanoseconds();
  pid_t child = fork();
  if (child < 0) {
    std::perror("bench_timer: fork");
    return EXIT_FAILURE;
  }
  if (child == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
        (directory != nullptr && chdir(directory) != 0)) {
      std::perror("bench_timer: setting up the command");
      _exit(kExecFailedStatus);
    }
    close(in);
    close(out);
    execvp(argv[first], argv + first);
    std::perror("bench_timer: exec");
    _exit(kExecFailedStatus);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      std::perror("bench_timer: waitpid");
      return EXIT_FAILURE;
    }
  }
  double elapsed = nowNanoseconds() - start;
  std::printf("%.1f\n", elapsed / kNanosecondsPerMicrosecond);
  if (WIFSIGNALED(status)) return kSignalStatusBase + WTERMSIG(status);
  return WEXITSTATUS(status);
}
