#include "wad_description/things_census.h"

#include "wad_description/thing_types.h"
#include "wad_description/udmf_scanner.h"

namespace briska {

namespace {

// x, y, angle, type, flags.
constexpr uint32_t kDoomRecordSize = 10;
constexpr int kDoomTypeOffset = 6;
// thing id, x, y, z, angle, type, flags, special and its five arguments.
constexpr uint32_t kHexenRecordSize = 20;
constexpr int kHexenTypeOffset = 10;

constexpr int kTypeSize = 2;

// Counts every whole record of `RecordSize` bytes whose type stands at `TypeOffset`; the layout
// is a constant of each format, so that the walk over the records does no arithmetic for it.
template <uint32_t RecordSize, int TypeOffset>
void countRecords(WadStream& stream, WadFacts& facts) {
  seekTo(stream, facts.thingsOffset);
  uint64_t recordCount = facts.thingsSize / RecordSize;  // a remainder is no record
  // A record that starts at or past the end would read as 0xFF (type 0xFFFF, no start): the
  // walk ends with the last record that starts inside the file.
  uint64_t inFile = 0;
  if (facts.thingsOffset < stream.size) {
    inFile = (stream.size - facts.thingsOffset + RecordSize - 1) / RecordSize;
  }
  if (inFile < recordCount) recordCount = inFile;
  for (uint64_t index = 0; index < recordCount; ++index) {
    skipBytes(stream, TypeOffset);
    uint16_t type = readLittleEndian16(stream);
    skipBytes(stream, static_cast<int64_t>(RecordSize) - TypeOffset - kTypeSize);
    countThingType(facts, type);
  }
}

}  // namespace

void countThings(WadStream& stream, WadFacts& facts) {
  switch (facts.thingsFormat) {
    case ThingsFormat::doomRecords:
      countRecords<kDoomRecordSize, kDoomTypeOffset>(stream, facts);
      return;
    case ThingsFormat::hexenRecords:
      countRecords<kHexenRecordSize, kHexenTypeOffset>(stream, facts);
      return;
    case ThingsFormat::udmfText:
      countTextmapThings(stream, facts.thingsOffset, facts.thingsSize, facts);
      return;
  }
}

}  // namespace briska
