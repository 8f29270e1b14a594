// Both programs killed at any moment of a run: the description or the list they replace is
// always either the earlier file or the complete new one, and the next run sets everything
// right. Each run is traced system call by system call and killed with SIGKILL at a chosen
// stop, so every moment between two system calls is reached, also the one between the
// temporary file's creation and its rename.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/test_files.h"
#include "tests/support/wad_builder.h"
#include "tests/wad_list/listing_text.h"

namespace {

using test_support::readFile;
using test_support::ScratchDirectory;

// The files of a directory: name and contents.
using Files = std::map<std::string, std::string>;

Files readDirectory(const std::string& path) {
  Files files;
  for (const std::string& name : test_support::directoryNames(path)) {
    files[name] = readFile(path + "/" + name);
  }
  return files;
}

// Empties the directory and writes `files` into it.
void resetDirectory(const std::string& path, const Files& files) {
  for (const std::string& name : test_support::directoryNames(path)) {
    unlink((path + "/" + name).c_str());
  }
  for (const auto& file : files) test_support::writeFile(path + "/" + file.first, file.second);
}

// No run of either program, traced or not, may take longer than this.
constexpr int kSecondsPerRun = 20;

test_support::RunResult runToCompletion(const std::string& program,
                                        const std::vector<std::string>& arguments,
                                        const std::string& directory) {
  test_support::RunOptions options;
  options.timeoutSeconds = kSecondsPerRun;
  return test_support::runProgram(program, arguments, directory, options);
}

// The files left by a run to completion in a fresh directory that starts with `start`.
Files cleanRun(const std::string& program, const std::vector<std::string>& arguments,
               const Files& start) {
  ScratchDirectory directory;
  resetDirectory(directory.path, start);
  test_support::RunResult result = runToCompletion(program, arguments, directory.path);
  EXPECT_EQ(result.status, 0) << program << " in a clean directory";
  return readDirectory(directory.path);
}

bool isQuillorTemporary(const std::string& name) {
  return name.rfind("QUILLOR-", 0) == 0 && name.size() > 12 &&
         name.compare(name.size() - 4, 4, ".TMP") == 0;
}

// What a killed briska run may leave: its temporary file and the directory's lock file, both
// taken over by the next run.
bool isBriskaLeftOver(const std::string& name) {
  return name == "BRISKA.TMP" || name == "BRISKA.LCK";
}

Files without(Files files, const std::function<bool(const std::string&)>& leftOver) {
  for (auto file = files.begin(); file != files.end();) {
    file = leftOver(file->first) ? files.erase(file) : std::next(file);
  }
  return files;
}

std::string listNames(const Files& files) {
  std::string names;
  for (const auto& file : files) {
    names += " " + file.first + " (" + std::to_string(file.second.size()) + " bytes)";
  }
  return names;
}

// "" when `name` holds exactly one of `texts`, else what it holds instead.
std::string holdsOneOf(const Files& files, const std::string& name,
                       const std::vector<std::string>& texts) {
  auto file = files.find(name);
  if (file == files.end()) return name + " is missing";
  for (const std::string& text : texts) {
    if (file->second == text) return "";
  }
  return name + " holds " + std::to_string(file->second.size()) +
         " bytes, none of the texts it may hold";
}

// What became of one traced run.
struct TracedRun {
  long stops = 0;       // system-call stops seen
  bool killed = false;  // killed at the chosen stop
  int status = -1;      // exit status when the program finished on its own
  std::string trouble;  // why tracing failed, "" when it worked
};

void onAlarm(int) {}

// Runs `program` in `directory` under ptrace and kills it with SIGKILL when it reaches
// system-call stop `killAt` (each call makes two stops, on entry and on exit); 0 lets it
// finish. Every run is bounded by an alarm and a cap on the stops.
TracedRun runTraced(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& directory, long killAt) {
  constexpr long kStopCap = 1000000;
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  // A program built with AddressSanitizer checks for leaks at its end by tracing itself, which
  // a traced process cannot do: the traced runs leave that check to the untraced ones.
  const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
  std::string tracedSanitizerOptions = "detect_leaks=0";
  if (sanitizerOptions != nullptr && *sanitizerOptions != '\0') {
    tracedSanitizerOptions = std::string(sanitizerOptions) + ":" + tracedSanitizerOptions;
  }

  TracedRun run;
  pid_t child = fork();
  if (child < 0) {
    run.trouble = "fork failed";
    return run;
  }
  if (child == 0) {
    int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, 0);
    dup2(nothing, 1);
    dup2(nothing, 2);
    setenv("ASAN_OPTIONS", tracedSanitizerOptions.c_str(), 1);
    if (chdir(directory.c_str()) != 0 || ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  // An alarm interrupts a wait that would never end.
  struct sigaction alarmAction = {}, earlierAction;
  alarmAction.sa_handler = onAlarm;
  sigaction(SIGALRM, &alarmAction, &earlierAction);
  alarm(kSecondsPerRun);
  int status = 0;
  bool started = false;
  for (;;) {
    if (waitpid(child, &status, 0) < 0) {
      run.trouble = errno == EINTR ? "no end after " + std::to_string(kSecondsPerRun) + " seconds"
                                   : "waitpid failed";
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    if (WIFEXITED(status)) {
      run.status = WEXITSTATUS(status);
      if (!started) run.trouble = "the program was not started under ptrace";
      break;
    }
    if (WIFSIGNALED(status)) {
      if (!run.killed && run.trouble.empty()) {
        run.trouble = "ended by signal " + std::to_string(WTERMSIG(status));
      }
      break;
    }
    int signal = 0;
    if (!started) {
      // The stop after the exec: from here on every system call stops twice.
      started = true;
      if (ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) !=
          0) {
        run.trouble = "PTRACE_SETOPTIONS failed";
        kill(child, SIGKILL);
        continue;
      }
    } else if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      ++run.stops;
      if (run.stops == killAt || run.stops >= kStopCap) {
        if (run.stops >= kStopCap) run.trouble = "more than " + std::to_string(kStopCap) + " stops";
        run.killed = run.stops == killAt;
        kill(child, SIGKILL);
        continue;
      }
    } else {
      signal = WSTOPSIG(status);  // a signal for the program: pass it on
    }
    ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
  }
  alarm(0);
  sigaction(SIGALRM, &earlierAction, nullptr);
  return run;
}

// Kill points for `runs` runs of a program that makes `total` stops: every stop once when they
// fit, the other runs at random stops; otherwise one random stop in each of `runs` equal parts.
std::vector<long> killPoints(long total, int runs, std::mt19937& random) {
  std::vector<long> points;
  if (total <= runs) {
    for (long stop = 1; stop <= total; ++stop) points.push_back(stop);
    std::uniform_int_distribution<long> any(1, total);
    while (static_cast<int>(points.size()) < runs) points.push_back(any(random));
  } else {
    for (long part = 0; part < runs; ++part) {
      std::uniform_int_distribution<long> within(total * part / runs + 1,
                                                 total * (part + 1) / runs);
      points.push_back(within(random));
    }
  }
  return points;
}

// Tracing a program started through PROGRAM_RUNNER (an emulator) would count and kill the
// runner's own system calls, so these tests run only where the programs run directly.
bool startedThroughARunner() { return !test_support::programRunner().empty(); }

const char kRunnerReason[] =
    "PROGRAM_RUNNER is set: the kill points would fall among the runner's own system calls, "
    "not the program's, so crash safety is tested only on runs without a runner";

// A program, the directory it starts in, and what must hold after a kill and after the next
// run to completion. A check returns "" when all is well, else what is wrong.
struct Scenario {
  std::string name;
  std::string program;
  std::vector<std::string> arguments;
  Files start;
  std::function<std::string(const Files& afterKill)> checkAfterKill;
  std::function<std::string(const Files& afterKill, const Files& afterRerun)> checkAfterRerun;
};

// Kills `runs` runs of the scenario, each one in a directory reset to the starting state,
// checks the directory after each kill and after the next run to completion there.
void killRepeatedly(const Scenario& scenario, int runs, unsigned seed) {
  ScratchDirectory directory;
  resetDirectory(directory.path, scenario.start);
  TracedRun whole = runTraced(scenario.program, scenario.arguments, directory.path, 0);
  ASSERT_EQ(whole.trouble, "") << scenario.name << ": a traced run to completion";
  ASSERT_EQ(whole.status, 0) << scenario.name << ": a traced run to completion";
  ASSERT_GT(whole.stops, 0) << scenario.name;
  ASSERT_EQ(scenario.checkAfterKill(readDirectory(directory.path)), "") << scenario.name;

  std::mt19937 random(seed);
  std::vector<long> points = killPoints(whole.stops, runs, random);
  // After five failures the rest of the runs would say little more.
  int ran = 0, killed = 0, finished = 0, failures = 0;
  for (size_t i = 0; i < points.size() && failures < 5; ++i, ++ran) {
    std::string where = scenario.name + ", seed " + std::to_string(seed) + ", run " +
                        std::to_string(i) + ", kill at stop " + std::to_string(points[i]) + " of " +
                        std::to_string(whole.stops) + ": ";
    resetDirectory(directory.path, scenario.start);
    TracedRun run = runTraced(scenario.program, scenario.arguments, directory.path, points[i]);
    if (!run.trouble.empty() || (!run.killed && run.status != 0)) {
      ADD_FAILURE() << where << "tracing: " << run.trouble << ", status " << run.status;
      ++failures;
      continue;
    }
    (run.killed ? killed : finished) += 1;
    Files afterKill = readDirectory(directory.path);
    std::string problem = scenario.checkAfterKill(afterKill);
    if (problem.empty()) {
      test_support::RunResult rerun =
          runToCompletion(scenario.program, scenario.arguments, directory.path);
      problem = rerun.status != 0
                    ? "the next run ended with status " + std::to_string(rerun.status)
                    : scenario.checkAfterRerun(afterKill, readDirectory(directory.path));
      if (!problem.empty()) problem = "after the next run: " + problem;
    }
    if (!problem.empty()) {
      ADD_FAILURE() << where << problem << "; files after the kill:" << listNames(afterKill);
      ++failures;
    }
  }
  std::cout << scenario.name << ": " << ran << " runs (seed " << seed << ", " << whole.stops
            << " system-call stops in a whole run): " << killed << " killed, " << finished
            << " finished before their kill point" << std::endl;
  ::testing::Test::RecordProperty("killed", killed);
  ::testing::Test::RecordProperty("finished", finished);
}

// A small Doom II WAD with two maps and their THINGS.
std::string uploadWad() {
  using test_support::thingsLump;
  return test_support::buildWad({{"MAP01", ""},
                                 {"THINGS", thingsLump({1, 2, 11, 11, 11})},
                                 {"MAP02", ""},
                                 {"THINGS", thingsLump({1, 2, 3, 4, 11})}});
}

const std::string kUploaderText = test_support::dosLines(
    {"TWOKEEPS - two small keeps for up to four players.", "By the author, for Doom II.", ""});

// The briska scenario: the upload's WAD with the uploader's description under `earlierName`.
// After a kill the new description is in place as FILE_ID.DIZ, or else the earlier one is
// still there as it was; the next run leaves what a run from that state in a clean directory
// leaves.
Scenario briskaScenario(const std::string& name, const std::string& earlierName) {
  Scenario scenario;
  scenario.name = name;
  scenario.program = test_support::briskaProgram();
  scenario.arguments = {"TWOKEEPS.WAD"};
  scenario.start = {{"TWOKEEPS.WAD", uploadWad()}, {earlierName, kUploaderText}};
  std::string newDescription =
      cleanRun(scenario.program, scenario.arguments, scenario.start)["FILE_ID.DIZ"];
  EXPECT_NE(newDescription.find(kUploaderText), std::string::npos) << name;
  scenario.checkAfterKill = [start = scenario.start, earlierName,
                             newDescription](const Files& files) -> std::string {
    Files rest = without(files, isBriskaLeftOver);
    if (rest == start) return "";
    auto description = rest.find("FILE_ID.DIZ");
    if (description == rest.end() || description->second != newDescription) {
      return "neither the earlier description as it was nor the complete new FILE_ID.DIZ";
    }
    rest.erase(description);
    rest.erase(earlierName);  // the earlier one under another case may be removed or not yet
    Files wad = start;
    wad.erase(earlierName);
    return rest == wad ? "" : "unexpected files besides the new description";
  };
  // What a run to completion leaves, for each state a kill may leave.
  auto references = std::make_shared<std::map<Files, Files>>();
  scenario.checkAfterRerun = [program = scenario.program, arguments = scenario.arguments,
                              references](const Files& afterKill,
                                          const Files& afterRerun) -> std::string {
    Files state = without(afterKill, isBriskaLeftOver);
    auto reference = references->find(state);
    if (reference == references->end()) {
      reference = references->emplace(state, cleanRun(program, arguments, state)).first;
    }
    return afterRerun == reference->second
               ? ""
               : "not what a run in a clean directory leaves; files:" + listNames(afterRerun);
  };
  return scenario;
}

TEST(CrashSafety, BriskaKilledAtAnyMomentLeavesTheEarlierOrTheNewDescription) {
  if (startedThroughARunner()) GTEST_SKIP() << kRunnerReason;
  killRepeatedly(briskaScenario("briska", "FILE_ID.DIZ"), 200, 20240611u);
}

TEST(CrashSafety, BriskaKilledAtAnyMomentKeepsAnEarlierDescriptionInLowerCase) {
  if (startedThroughARunner()) GTEST_SKIP() << kRunnerReason;
  killRepeatedly(briskaScenario("briska, earlier file_id.diz", "file_id.diz"), 150, 1994u);
}

// A description briska writes for `wadName` with `mapName`, as lines without their CR LF.
std::vector<std::string> generatedDescription(const std::string& wadName,
                                              const std::string& mapName) {
  Files start = {
      {wadName, test_support::buildWad(
                    {{mapName, ""}, {"THINGS", test_support::thingsLump({1, 2, 3, 4, 11, 11})}})}};
  std::string text = cleanRun(test_support::briskaProgram(), {wadName}, start)["FILE_ID.DIZ"];
  std::vector<std::string> lines;
  for (size_t begin = 0, end; (end = text.find("\r\n", begin)) != std::string::npos;
       begin = end + 2) {
    lines.push_back(text.substr(begin, end - begin));
  }
  return lines;
}

TEST(CrashSafety, QuillorKilledAtAnyMomentLeavesTheEarlierOrTheNewListAndDescription) {
  if (startedThroughARunner()) GTEST_SKIP() << kRunnerReason;
  using listing_text::boardEntry;
  using listing_text::boardListing;
  const std::string oldList = test_support::dosLines({"an earlier master list", "of two lines"});
  const std::string oldDescription = test_support::dosLines({"the area's earlier description"});
  Scenario scenario;
  scenario.name = "quillor";
  scenario.program = test_support::quillorProgram();
  scenario.start = {
      {"LIST.DAT", test_support::dosLines({"MASTER.LST", "YES", "2", "AREA1.LST", "AREA2.LST"})},
      {"AREA1.LST",
       boardListing({boardEntry("ONE.ZIP", generatedDescription("ONE.WAD", "E1M1")),
                     boardEntry("UTIL.ZIP", {"A disk utility", "for DOS"}),
                     boardEntry("TWO.ZIP", generatedDescription("TWO.WAD", "MAP01"))})},
      {"AREA2.LST",
       boardListing({boardEntry("THREE.ZIP", generatedDescription("THREE.WAD", "MAP07"))})},
      {"MASTER.LST", oldList},
      {"file_id.diz", oldDescription}};
  Files complete = cleanRun(scenario.program, {}, scenario.start);
  const std::string newList = complete["MASTER.LST"], newDescription = complete["file_id.diz"];
  ASSERT_NE(newList, oldList);
  ASSERT_NE(newDescription, oldDescription);
  // Only the two outputs change, and temporary files may be left beside them.
  auto unchangedInputs = [start = scenario.start](const Files& files) {
    Files inputs = without(without(files, isQuillorTemporary), [](const std::string& n) {
      return n == "MASTER.LST" || n == "file_id.diz";
    });
    Files expected = start;
    expected.erase("MASTER.LST");
    expected.erase("file_id.diz");
    return inputs == expected ? "" : std::string("unexpected files besides the two outputs");
  };
  scenario.checkAfterKill = [=](const Files& files) {
    std::string problem = holdsOneOf(files, "MASTER.LST", {oldList, newList});
    if (problem.empty()) {
      problem = holdsOneOf(files, "file_id.diz", {oldDescription, newDescription});
    }
    return problem.empty() ? unchangedInputs(files) : problem;
  };
  scenario.checkAfterRerun = [=](const Files&, const Files& files) {
    std::string problem = holdsOneOf(files, "MASTER.LST", {newList});
    if (problem.empty()) problem = holdsOneOf(files, "file_id.diz", {newDescription});
    return problem.empty() ? unchangedInputs(files) : problem;
  };
  killRepeatedly(scenario, 200, 7531u);
}

}  // namespace
