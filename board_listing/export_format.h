// The board exports the converter reads, by the names the command line gives them.
#ifndef BOARD_LISTING_EXPORT_FORMAT_H
#define BOARD_LISTING_EXPORT_FORMAT_H

#include <cstddef>
#include <string>

#include "board_listing/listed_file.h"

enum class ExportFormat {
  synchronet,
  synchronetJson,
  mystic,
  wwiv,
  enigmaDescript,
  enigmaTemplate
};

struct FormatName {
  ExportFormat format;
  const char* name;   // as --format takes it
  const char* board;  // as the listing's header line names the export
};

extern const FormatName kFormatNames[];
extern const size_t kFormatCount;

// The format called `name`; false when there is none.
bool formatByName(const std::string& name, ExportFormat& format);
const FormatName& formatName(ExportFormat format);

// Reads the whole export `bytes` as `format`.
Conversion readExport(ExportFormat format, const std::string& bytes);

// Reads `bytes` as every format in turn and gives the reading of the one format it fits, with a
// notice that names it; a fault when it fits none or more than one. `format` gets the format.
Conversion readExportOfAnyFormat(const std::string& bytes, ExportFormat& format);

#endif
