// Fuzz target: UDMF text of any bytes taken as a TEXTMAP lump, read whole and again through
// short reads of a size picked by its last byte; both readings count the same things.
#include <cstdint>
#include <cstdlib>

#include "file_io/byte_source.h"
#include "wad_description/udmf_scanner.h"
#include "wad_description/wad_stream.h"

using namespace briska;

namespace {

constexpr size_t kReadLimits[] = {1, 2, 3, 5, 16, 100, 4096};
constexpr size_t kReadLimitChoices = sizeof kReadLimits / sizeof kReadLimits[0];

WadStream stream;

WadFacts scan(const uint8_t* data, size_t size, uint64_t lumpSize, size_t readLimit) {
  WadFacts facts;
  attach(stream, file_io::memorySource(data, size, readLimit), size);
  countTextmapThings(stream, 0, lumpSize, facts);
  return facts;
}

bool sameCounts(const WadFacts& a, const WadFacts& b) {
  for (int p = 0; p < kPlayerCount; ++p) {
    if (a.playerStartSeen[p] != b.playerStartSeen[p]) return false;
  }
  return a.playerStartCount == b.playerStartCount &&
         a.deathmatchStartCount == b.deathmatchStartCount &&
         a.hereticThingSeen == b.hereticThingSeen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WadFacts whole = scan(data, size, size, 0);
  size_t readLimit = size > 0 ? kReadLimits[data[size - 1] % kReadLimitChoices] : 1;
  if (!sameCounts(whole, scan(data, size, size, readLimit))) std::abort();

  // Every counted thing closed a block with a brace of its own.
  uint64_t braces = 0;
  for (size_t i = 0; i < size; ++i) braces += data[i] == '}' ? 1 : 0;
  if (whole.playerStartCount + whole.deathmatchStartCount > braces) std::abort();

  // A lump that claims more than the data holds ends with the data; one that ends earlier
  // counts only things that the whole text counts too.
  if (!sameCounts(whole, scan(data, size, UINT64_MAX, 0))) std::abort();
  WadFacts half = scan(data, size, size / 2, readLimit);
  if (half.playerStartCount > whole.playerStartCount ||
      half.deathmatchStartCount > whole.deathmatchStartCount) {
    std::abort();
  }
  return 0;
}
