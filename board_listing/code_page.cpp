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

constexpr uint64_t kHighBits = 0x8080808080808080u;

// True when one of the eight bytes at `bytes` is from 0x80 on.
bool holdsUpperByte(const unsigned char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return (word & kHighBits) != 0;
}

// The reverse of the console's table of code page 437, the one home of its characters: each
// upper-half character's byte, found by the character in a table of 256 slots (open addressing,
// half of them used), built once from that table.
constexpr size_t kReverseSlots = 256;
constexpr uint32_t kSpreadFactor = 2654435761u;  // Knuth's multiplicative hash
constexpr unsigned kSlotShift = 24;              // the top 8 bits of the 32-bit product

struct ReverseSlot {
  uint32_t character = 0;  // 0: the slot is free
  unsigned char byte = 0;
};

struct ReverseTable {
  ReverseSlot slots[kReverseSlots];
};

size_t slotOf(uint32_t character) {
  return static_cast<size_t>((character * kSpreadFactor) >> kSlotShift) % kReverseSlots;
}

// The character of a well-formed UTF-8 sequence of `length` bytes.
uint32_t decoded(const unsigned char* bytes, size_t length) {
  uint32_t character = bytes[0] & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) character = (character << 6) | (bytes[k] & 0x3F);
  return character;
}

ReverseTable buildReverseTable() {
  ReverseTable table;
  for (unsigned value = kFirstUpperByte; value <= 0xFF; ++value) {
    unsigned char utf8[3];
    size_t size =
        codePage437ToUtf8(static_cast<unsigned char>(value), reinterpret_cast<char*>(utf8));
    uint32_t character = decoded(utf8, size);
    size_t slot = slotOf(character);
    while (table.slots[slot].character != 0) slot = (slot + 1) % kReverseSlots;
    table.slots[slot].character = character;
    table.slots[slot].byte = static_cast<unsigned char>(value);
  }
  return table;
}

// The code page 437 byte of `character`, or 0 when it has none.
unsigned char upperHalfByte(uint32_t character) {
  static const ReverseTable kTable = buildReverseTable();
  for (size_t slot = slotOf(character);; slot = (slot + 1) % kReverseSlots) {
    const ReverseSlot& entry = kTable.slots[slot];
    if (entry.character == character) return entry.byte;
    if (entry.character == 0) return 0;
  }
}

}  // namespace

void utf8ToCodePage437(const char* utf8, size_t length, Utf8Conversion& result) {
  result.outcome = Utf8Outcome::converted;
  result.unmappedCharacter = 0;
  result.malformedAt = 0;
  // One byte per character: the text is never longer than the UTF-8 it comes from.
  result.text.resize(length);
  char* out = &result.text[0];
  size_t written = 0;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(utf8);
  size_t i = 0;
  while (i < length) {
    // Text is mostly ASCII: a run of it goes over as it is.
    size_t run = i;
    while (length - run >= sizeof(uint64_t) && !holdsUpperByte(bytes + run)) {
      run += sizeof(uint64_t);
    }
    while (run < length && bytes[run] < kFirstUpperByte) ++run;
    std::memcpy(out + written, utf8 + i, run - i);
    written += run - i;
    i = run;
    if (i == length) break;
    size_t sequence = sequenceLength(bytes[i]);
    bool wellFormed = sequence != 0 && i + sequence <= length;
    for (size_t k = 1; wellFormed && k < sequence; ++k) wellFormed = (bytes[i + k] & 0xC0) == 0x80;
    uint32_t character = wellFormed ? decoded(bytes + i, sequence) : 0;
    if (!wellFormed || character < kSmallestOfLength[sequence] || character > kLargestCharacter ||
        (character >= kFirstSurrogate && character <= kLastSurrogate)) {
      result.outcome = Utf8Outcome::malformed;
      result.malformedAt = i;
      result.text.resize(written);
      return;
    }
    unsigned char byte = upperHalfByte(character);
    if (byte == 0) {
      if (result.outcome == Utf8Outcome::converted) result.unmappedCharacter = character;
      result.outcome = Utf8Outcome::unmappable;
      out[written++] = kStandIn;
    } else {
      out[written++] = static_cast<char>(byte);
    }
    i += sequence;
  }
  result.text.resize(written);
}

Utf8Conversion utf8ToCodePage437(const std::string& utf8) {
  Utf8Conversion result;
  utf8ToCodePage437(utf8.data(), utf8.size(), result);
  return result;
}

}  // namespace board_listing
