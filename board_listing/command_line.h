// The converter's command line: board-listing --format NAME [--output FILE] [EXPORT],
// --help (-h), --version (-V).
#ifndef BOARD_LISTING_COMMAND_LINE_H
#define BOARD_LISTING_COMMAND_LINE_H

#include <string>

#include "board_listing/export_format.h"

namespace board_listing {

struct Options {
  const ExportFormat* format = nullptr;
  bool anyFormat = false;  // --format auto: the one format the export fits
  bool showHelp = false;
  bool showVersion = false;
  std::string path;        // empty (or "-"): standard input
  std::string outputPath;  // empty: standard output
};

// Reads the arguments into `options`; returns the reason when they cannot be used, else an
// empty text. --format and --output take their value as the next argument or after "=".
std::string parseCommandLine(int argc, const char* const* argv, Options& options);

// The text --help shows.
std::string usageText();

}  // namespace board_listing

#endif
