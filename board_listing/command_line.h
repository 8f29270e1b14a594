// The converter's command line: board-listing --format NAME [FILE], --help, --version.
#ifndef BOARD_LISTING_COMMAND_LINE_H
#define BOARD_LISTING_COMMAND_LINE_H

#include <string>

#include "board_listing/export_format.h"

struct Options {
  ExportFormat format = ExportFormat::synchronet;
  bool anyFormat = false;  // --format auto: the one format the export fits
  bool showHelp = false;
  bool showVersion = false;
  std::string path;  // empty (or "-"): standard input
};

// Reads the arguments into `options`; returns the reason when they cannot be used, else an
// empty text. --format takes its value as the next argument or after "=".
std::string parseCommandLine(int argc, const char* const* argv, Options& options);

// The text --help shows.
std::string usageText();

#endif
