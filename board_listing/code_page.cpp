#include "board_listing/code_page.h"

#include <cstring>

#include "console/console_output.h"

namespace board_listing {

namespace {

constexpr unsigned char kFirstUpperByte = 0x80;
constexpr uint32_t kLargestCharacter = 0x10FFFF;
constexpr uint32_t kFirstSurrogate = 0xD800;
constexpr uint32_t kLastSurrogate = 0xDFFF;
constexpr char kStandIn = '?';

// The smallest character that needs a sequence of each length, for refusing overlong forms.
constexpr uint32_t kSmallestOfLength[5] = {0, 0, 0x80, 0x800, 0x10000};

// The length of the sequence a lead byte opens, 0 for a byte that cannot open one.
size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The code page 437 byte whose character is the UTF-8 sequence `bytes`, or 0 when none is. The
// upper half is looked up in the console's table of that code page, the one home of it.
unsigned char upperHalfByte(const char* bytes, size_t length) {
  for (unsigned value = kFirstUpperByte; value <= 0xFF; ++value) {
    char utf8[3];
    size_t size = codePage437ToUtf8(static_cast<unsigned char>(value), utf8);
    if (size == length && std::memcmp(utf8, bytes, length) == 0) {
      return static_cast<unsigned char>(value);
    }
  }
  return 0;
}

}  // namespace

Utf8Conversion utf8ToCodePage437(const std::string& utf8) {
  Utf8Conversion result;
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    size_t length = sequenceLength(lead);
    if (length == 1) {
      result.text += static_cast<char>(lead);
      ++i;
      continue;
    }
    bool wellFormed = length != 0 && i + length <= utf8.size();
    uint32_t character = wellFormed ? lead & (0x7F >> length) : 0;
    for (size_t k = 1; wellFormed && k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(utf8[i + k]);
      wellFormed = (next & 0xC0) == 0x80;
      character = (character << 6) | (next & 0x3F);
    }
    if (!wellFormed || character < kSmallestOfLength[length] || character > kLargestCharacter ||
        (character >= kFirstSurrogate && character <= kLastSurrogate)) {
      result.outcome = Utf8Outcome::malformed;
      result.malformedAt = i;
      return result;
    }
    unsigned char byte = upperHalfByte(utf8.data() + i, length);
    if (byte == 0) {
      if (result.outcome == Utf8Outcome::converted) result.unmappedCharacter = character;
      result.outcome = Utf8Outcome::unmappable;
      result.text += kStandIn;
    } else {
      result.text += static_cast<char>(byte);
    }
    i += length;
  }
  return result;
}

}  // namespace board_listing
