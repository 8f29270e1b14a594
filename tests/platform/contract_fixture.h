// The platform's contract tests build for every platform, Windows included (run under Wine), so
// they stand on the standard library and the platform alone. Each test works in a directory of
// its own, named after the test inside the directory the test program started in, and made
// the current directory: the paths the tests give the platform are relative, as the programs'
// own usually are, and a child process that re-runs the test (a death test) finds the same one.
#ifndef TESTS_PLATFORM_CONTRACT_FIXTURE_H
#define TESTS_PLATFORM_CONTRACT_FIXTURE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace contract {

namespace fs = std::filesystem;

class PlatformContract : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("contract-") + test->test_suite_name() + "-" + test->name();
    started = fs::current_path();
    // A death test's child on Windows starts in the directory its parent works in.
    if (started.filename() == name) started = started.parent_path();
    scratch = started / name;
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    fs::create_directories(scratch);
    fs::current_path(scratch);
  }

  void TearDown() override {
    fs::current_path(started);
    std::error_code ignored;
    fs::permissions(scratch, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(scratch, ignored);
  }

  fs::path started;
  fs::path scratch;
};

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool exists(const std::string& path) {
  std::error_code ignored;
  return fs::symlink_status(path, ignored).type() != fs::file_type::not_found;
}

// Makes `link` a symbolic link to `target`; false where this system or user cannot make one
// (Windows without the privilege), so that the test can say why it skips.
inline bool makeSymbolicLink(const std::string& target, const std::string& link) {
  std::error_code error;
  fs::create_symlink(target, link, error);
  return !error;
}

}  // namespace contract

#endif
