// What the end-to-end tests of briska share: briska run in a scratch directory, the console
// and description texts they compare, and a drop box made of that directory.
#ifndef TESTS_WAD_DESCRIPTION_BRISKA_RUN_H
#define TESTS_WAD_DESCRIPTION_BRISKA_RUN_H

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/description_text.h"
#include "tests/support/run_program.h"
#include "tests/support/test_files.h"
#include "tests/support/wad_builder.h"

namespace briska_tests {

inline const std::string kBanner =
    test_support::cp437("■ BRISKA v1.1b.  WAD description generator\r\n");
inline const std::string kSeparator = test_support::separatorText();

// The console of a successful run: the banner, an empty line, the generated block, an empty
// line, then what was carried over.
inline std::string console(const std::string& generated, const std::string& carried = "") {
  return kBanner + "\r\n" + generated + "\r\n" + carried;
}

inline const std::string kAuthorText =
    "KEEP - a small keep for two to four players.\r\nBy the author.\r\n";

struct Briska {
  test_support::ScratchDirectory directory;

  test_support::RunResult run(const std::vector<std::string>& arguments,
                              const test_support::RunOptions& options = {}) {
    return test_support::runProgram(test_support::briskaProgram(), arguments, directory.path,
                                    options);
  }
  // Starts a run that test_support::finishProgram then waits for.
  test_support::StartedProgram start(const std::vector<std::string>& arguments,
                                     const test_support::RunOptions& options = {}) {
    return test_support::startProgram(test_support::briskaProgram(), arguments, directory.path,
                                      options);
  }
  std::string file(const std::string& name) const { return directory.file(name); }
};

inline const std::string kEmptyWadGenerated =
    test_support::Description("E.WAD").version("DOOM I", "DOOM ][").text();

// A scratch directory with E.WAD, a WAD without maps, music or sounds.
struct EmptyWadBriska : Briska {
  EmptyWadBriska() { test_support::writeFile(file("E.WAD"), test_support::buildWad({})); }
  test_support::RunResult run(const test_support::RunOptions& options = {}) {
    return Briska::run({"E.WAD"}, options);
  }
};

// A directory that its users may write and search but not list, as a board's drop box for
// uploads (mode 0333), for as long as it stands; then listable again, for the test's own look.
struct DropBox {
  std::string path;
  explicit DropBox(const std::string& directory, mode_t mode = 0333) : path(directory) {
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
  }
  ~DropBox() { open(); }
  void open() { chmod(path.c_str(), 0755); }
};

constexpr char kDropBoxesAreUnix[] =
    "a Windows directory has no permission bits; the Windows programs lock it with a named "
    "mutex, which needs no listing";

}  // namespace briska_tests

#endif
