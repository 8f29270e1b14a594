// File helpers for the tests: a fresh scratch directory per test and whole-file reads and writes.
#ifndef TESTS_SUPPORT_TEST_FILES_H
#define TESTS_SUPPORT_TEST_FILES_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace test_support {

// A new empty directory under the system's temporary directory, removed with its contents
// when the holder goes out of scope. Makes the process's umask 022.
struct ScratchDirectory {
  std::string path;

  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // The path of `name` inside the directory.
  std::string file(const std::string& name) const;
};

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
bool exists(const std::string& path);
// The permission bits (07777) of the entry that `path` leads to, or kNoPermissionBits, which no
// entry has, when it cannot be examined (so that the caller's comparison fails and shows it).
constexpr mode_t kNoPermissionBits = 010000;
mode_t permissionBitsOf(const std::string& path);
// The names in a directory, sorted, without "." and "..".
std::vector<std::string> directoryNames(const std::string& path);
// True when the scratch directory `board` takes names that differ only in case for one name, as
// vfat, exFAT and case-folding ext4 directories do (found with a probe file made and removed).
bool ignoresCase(const ScratchDirectory& board);

// Joins lines with CR LF after each one, as DOS text files are written.
std::string dosLines(const std::vector<std::string>& lines);

// The lines of a DOS text file, without their CR LF line ends.
std::vector<std::string> dosTextLines(const std::string& text);

// Replaces the glyph stand-ins of the program texts by their code page 437 bytes:
// "■" 0xFE, "∙" 0xF9, "√" 0xFB, "─" 0xC4 (given as UTF-8 in the test sources).
std::string cp437(const std::string& utf8Text);

}  // namespace test_support

#endif
