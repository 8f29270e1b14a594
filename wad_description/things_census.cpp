#include "wad_description/things_census.h"

#include "wad_description/thing_types.h"
#include "wad_description/udmf_scanner.h"

namespace {

// Where the thing type stands in a record of each binary format, and the record's size.
struct RecordLayout {
  uint32_t size;
  int typeOffset;
};

// x, y, angle, type, flags.
constexpr RecordLayout kDoomRecord = {10, 6};
// thing id, x, y, z, angle, type, flags, special and its five arguments.
constexpr RecordLayout kHexenRecord = {20, 10};

constexpr int kTypeSize = 2;

}  // namespace

void countThings(WadStream& stream, WadFacts& facts) {
  if (facts.thingsFormat == ThingsFormat::udmfText) {
    countTextmapThings(stream, facts.thingsOffset, facts.thingsSize, facts);
    return;
  }
  const RecordLayout& layout =
      facts.thingsFormat == ThingsFormat::hexenRecords ? kHexenRecord : kDoomRecord;
  seekTo(stream, facts.thingsOffset);
  uint32_t recordCount = facts.thingsSize / layout.size;  // a remainder is no record
  for (uint32_t index = 0; index < recordCount; ++index) {
    // A record that starts at or past the end would read as 0xFF (type 0xFFFF, no start).
    uint64_t recordStart = facts.thingsOffset + static_cast<uint64_t>(index) * layout.size;
    if (startsPastEnd(stream, recordStart)) break;
    skipBytes(stream, layout.typeOffset);
    uint16_t type = readLittleEndian16(stream);
    skipBytes(stream, static_cast<int64_t>(layout.size) - layout.typeOffset - kTypeSize);
    countThingType(facts, type);
  }
}
