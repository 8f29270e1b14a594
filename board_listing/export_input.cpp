#include "board_listing/export_input.h"

#include <cstdio>

namespace {

constexpr size_t kChunk = 64 * 1024;

std::string readStream(std::FILE* stream, const std::string& shownName, std::string& bytes) {
  char chunk[kChunk];
  while (true) {
    size_t got = std::fread(chunk, 1, sizeof chunk, stream);
    if (bytes.size() + got > kExportSizeLimit) {
      return shownName + " is larger than " + std::to_string(kExportSizeLimit) +
             " bytes, more than any board's export of a file area";
    }
    bytes.append(chunk, got);
    if (got < sizeof chunk) break;
  }
  if (std::ferror(stream)) return "cannot read " + shownName;
  return std::string();
}

}  // namespace

std::string shownName(const std::string& path) {
  return path.empty() ? std::string("standard input") : path;
}

std::string readExportBytes(const std::string& path, std::string& bytes) {
  bytes.clear();
  if (path.empty()) return readStream(stdin, shownName(path), bytes);
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (stream == nullptr) return "cannot open " + path;
  std::string problem = readStream(stream, path, bytes);
  std::fclose(stream);
  return problem;
}

std::string writeToStandardOutput(const std::string& listing) {
  if (std::fwrite(listing.data(), 1, listing.size(), stdout) != listing.size() ||
      std::fflush(stdout) != 0) {
    return "cannot write the listing to standard output";
  }
  return std::string();
}
