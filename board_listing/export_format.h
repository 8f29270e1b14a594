// The board exports the converter reads: one row per format, from which the command line's
// names, --help and the fuzzer's choice of format all come. Adding a format is one reader and
// one row.
#ifndef BOARD_LISTING_EXPORT_FORMAT_H
#define BOARD_LISTING_EXPORT_FORMAT_H

#include <cstddef>
#include <string>

#include "board_listing/listed_file.h"

namespace board_listing {

struct ExportFormat {
  const char* name;   // as --format takes it
  const char* board;  // as the listing's header line names the export
  const char* help;   // what --help says of it
  char seedKey;       // the fuzzer input's first byte that chooses it, and its seed file's name
  // Reads the whole export `bytes` into the conversion.
  void (*read)(const std::string& bytes, Conversion& conversion);
};

extern const ExportFormat kExportFormats[];
extern const size_t kExportFormatCount;

// The name --format takes for "the one format the export fits".
extern const char kAnyFormatName[];

// The header line's name for an empty export read with --format auto, which every format
// reads as a file area without files.
extern const char kEmptyExportBoard[];

// The format called `name`; nullptr when there is none.
const ExportFormat* formatByName(const std::string& name);

// The format whose seed key is `key`; nullptr when there is none.
const ExportFormat* formatBySeedKey(char key);

// The formats' names, joined by ", ".
std::string formatNames();

// Reads `bytes` as every format in turn, counting only, and gives the one format it fits; then
// `conversion` holds a notice that names it and that format's counts and notices, as a reading
// that counts only gives them. A fault in `conversion` when it fits none or more than one. An
// empty export gives nullptr without a fault: an empty listing.
const ExportFormat* formatOfExport(const std::string& bytes, Conversion& conversion);

}  // namespace board_listing

#endif
