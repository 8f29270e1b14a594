// What the fuzz targets and their seed maker share: a file that lives in memory only (briska's
// description sink writes to a file descriptor, and this one touches no file system), and DOS
// text checks.
#ifndef FUZZ_FUZZ_SUPPORT_H
#define FUZZ_FUZZ_SUPPORT_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "file_io/text_file.h"

namespace fuzzing {

// Makes `file` write into a new empty in-memory file, and returns that file's descriptor;
// aborts when the system has none to give.
inline int openMemoryFile(file_io::TextFile& file) {
  int fd = memfd_create("fuzz", 0);
  if (fd < 0) std::abort();
  file_io::adoptDescriptor(file, fd);
  return fd;
}

// Everything written to the in-memory file `fd`.
inline std::string contentsOf(int fd) {
  std::string contents;
  char block[65536];
  for (off_t offset = 0;;) {
    ssize_t got = pread(fd, block, sizeof block, offset);
    if (got <= 0) break;
    contents.append(block, static_cast<size_t>(got));
    offset += got;
  }
  return contents;
}

// True when every line feed in `text` follows a carriage return, as in DOS text.
inline bool isDosText(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  }
  return true;
}

// `text` with every line feed written as CR LF.
inline std::string withDosLineEnds(const std::string& text) {
  std::string dos;
  for (char c : text) {
    if (c == '\n') dos += '\r';
    dos += c;
  }
  return dos;
}

// True when `text` ends with `tail`.
inline bool endsWith(const std::string& text, const char* tail) {
  size_t length = std::strlen(tail);
  return text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

}  // namespace fuzzing

#endif
