// board-listing: turns a board package's export of a file area into the listing layout that
// quillor reads.
#include <cstdio>
#include <string>

#include "board_listing/command_line.h"
#include "board_listing/export_format.h"
#include "board_listing/export_input.h"
#include "board_listing/listing_writer.h"
#include "platform/signals.h"
#include "version.h"

namespace {

constexpr int kStatusDone = 0;
constexpr int kStatusBadExport = 1;
constexpr int kStatusBadCommandLine = 2;
constexpr char kVersionText[] = "board-listing " BRISKA_QUILLOR_VERSION "\n";

void report(const std::string& message) {
  std::fprintf(stderr, "board-listing: %s\n", message.c_str());
}

// Reads, converts and writes; returns the exit status.
int convert(const Options& options) {
  std::string bytes;
  std::string problem = readExportBytes(options.path, bytes);
  if (!problem.empty()) {
    report(problem);
    return kStatusBadExport;
  }
  ExportFormat format = options.format;
  Conversion conversion =
      options.anyFormat ? readExportOfAnyFormat(bytes, format) : readExport(format, bytes);
  std::string listing;
  if (!failed(conversion)) listing = writeListing(conversion, formatName(format).board);
  for (const std::string& notice : conversion.notices) report(notice);
  if (failed(conversion)) {
    report(shownName(options.path) + ": " + conversion.error + "; no listing written");
    return kStatusBadExport;
  }
  problem = writeToStandardOutput(listing);
  if (!problem.empty()) {
    report(problem);
    return kStatusBadExport;
  }
  return kStatusDone;
}

}  // namespace

int main(int argc, char** argv) {
  platform::prepareProcess();
  Options options;
  std::string problem = parseCommandLine(argc, argv, options);
  if (!problem.empty()) {
    report(problem);
    std::fputs("Try 'board-listing --help'.\n", stderr);
    return kStatusBadCommandLine;
  }
  if (options.showHelp || options.showVersion) {
    std::string text = options.showHelp ? usageText() : kVersionText;
    return writeToStandardOutput(text).empty() ? kStatusDone : kStatusBadExport;
  }
  return convert(options);
}
