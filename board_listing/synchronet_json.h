// Synchronet's file list as filelist.js writes it with -json -ext: JSON.stringify(list, null, 4),
// an array of one object per file. Strings hold the raw code page 437 bytes, with control
// characters escaped. The description is "extdesc" ("\n" and the stored FILE_ID.DIZ, CR LF
// kept); "desc" (the DIZ's lines joined and cut) is used only for a file without a DIZ, as the
// text list shows it.
#ifndef BOARD_LISTING_SYNCHRONET_JSON_H
#define BOARD_LISTING_SYNCHRONET_JSON_H

#include <cstddef>
#include <string>
#include <vector>

#include "board_listing/listed_file.h"

namespace board_listing {

void readSynchronetJson(const std::string& bytes, Conversion& conversion);

// A position in the JSON text, with the line it is on for the messages.
struct JsonCursor {
  const std::string* text = nullptr;
  size_t position = 0;
  size_t line = 1;
  size_t depth = 0;
  std::string skipped;  // where a value passed over is read, its room kept
};

// Reads one JSON string at the cursor (which must stand on its opening quote) into `value`,
// decoding its escapes; \u escapes must name a byte (0 to 255). Records a fault and returns
// false on a malformed or overlong string.
bool readJsonString(JsonCursor& cursor, std::string& value, Conversion& conversion);

// Splits a stored description at its line breaks (CR LF or LF); a line break at the very end
// opens no further line.
std::vector<std::string> descriptionLines(const std::string& text);

// The date MM/DD/YY of `seconds` since 1970 (decimal digits) where the board is, as the text
// list shows it; empty when it is not such a number.
std::string shortDateOf(const std::string& seconds);

}  // namespace board_listing

#endif
