// UTF-8 text turned into code page 437, for exports a board writes in UTF-8.
#ifndef BOARD_LISTING_CODE_PAGE_H
#define BOARD_LISTING_CODE_PAGE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace board_listing {

enum class Utf8Outcome {
  converted,   // every character has its code page 437 byte
  unmappable,  // well-formed, but `unmappedCharacter` has no code page 437 byte
  malformed    // not UTF-8 at all
};

struct Utf8Conversion {
  Utf8Outcome outcome = Utf8Outcome::converted;
  std::string text;                // one byte per character; '?' stands for one without a byte
  uint32_t unmappedCharacter = 0;  // the first such character
  size_t malformedAt = 0;          // the byte offset of the first malformed sequence
};

// Converts a line of UTF-8 (shortest forms only, no surrogates) to code page 437, one byte per
// character, so that columns count characters.
Utf8Conversion utf8ToCodePage437(const std::string& utf8);

// The same for the `length` bytes at `utf8`, into `result`, whose text keeps its room from one
// use to the next.
void utf8ToCodePage437(const char* utf8, size_t length, Utf8Conversion& result);

}  // namespace board_listing

#endif
