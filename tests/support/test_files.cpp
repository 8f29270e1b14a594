/*
 * Gives a test a directory of its own and small helpers to fill and examine it. The constructor
 * makes the directory, and the destructor hands its path to removeTree, which walks down through
 * directoryNames. writeFile throws on failure, while readFile and permissionBitsOf return a value
 * that a test's comparison will show. The text helpers work on strings alone and touch no file.
 */
#include "tests/support/test_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_support {

namespace {

// lstat sees a symbolic link as itself, so the link is unlinked and what it leads to stays. A
// directory gets mode 0700 first, since a test may have left it in a mode that its owner cannot
// list or empty.
void removeTree(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    chmod(path.c_str(), 0700);
    for (const std::string& name : directoryNames(path)) removeTree(path + "/" + name);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/briska-test-XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable copy that ends in a zero byte.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = buffer.data();
  // Readable and writable for everyone, so that a test may run a program as another user; and
  // what the test makes in it is readable for everyone, as a board's files are, whatever the
  // umask of the one who runs the suite (077 would keep them from that user).
  chmod(path.c_str(), 0777);
  umask(022);
}

ScratchDirectory::~ScratchDirectory() { removeTree(path); }

std::string ScratchDirectory::file(const std::string& name) const { return path + "/" + name; }

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The marker text names the path in a failed comparison, where "" would look like an empty file.
  if (!in) return "<missing " + path + ">";
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// With lstat a symbolic link counts as existing even when its target does not.
bool exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

bool ignoresCase(const ScratchDirectory& board) {
  writeFile(board.file("case-probe"), "");
  bool ignores = exists(board.file("CASE-PROBE"));
  unlink(board.file("case-probe").c_str());
  return ignores;
}

mode_t permissionBitsOf(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return kNoPermissionBits;
  return info.st_mode & 07777;
}

std::vector<std::string> directoryNames(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return names;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::string dosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The last line may lack its CR LF, and a closing CR LF adds no empty line: "a", CR LF, "b" gives
// two lines with or without another CR LF at the end.
std::vector<std::string> dosTextLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string cp437(const std::string& utf8Text) {
  struct Glyph {
    const char* utf8;
    char byte;
  };
  static const Glyph kGlyphs[] = {
      {"\u25A0", '\xFE'}, {"\u2219", '\xF9'}, {"\u221A", '\xFB'}, {"\u2500", '\xC4'}};
  std::string text;
  for (size_t i = 0; i < utf8Text.size();) {
    bool replaced = false;
    for (const Glyph& glyph : kGlyphs) {
      std::string pattern = glyph.utf8;
      if (utf8Text.compare(i, pattern.size(), pattern) == 0) {
        text += glyph.byte;
        // Steps over the whole UTF-8 sequence: "─" is three bytes in and the one byte 0xC4 out, so
        // i grows by 3.
        i += pattern.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) text += utf8Text[i++];
  }
  return text;
}

}  // namespace test_support
