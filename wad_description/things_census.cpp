#include "wad_description/things_census.h"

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

// Tallies every whole record of `RecordSize` bytes whose type stands at `TypeOffset`; the
// layout is a constant of each format, so that the walk over the records does no arithmetic
// for it.
template <uint32_t RecordSize, int TypeOffset>
void tallyRecords(WadStream& stream, uint64_t offset, uint64_t size, MapThings& map,
                  bool untilSettled) {
  seekTo(stream, offset);
  uint64_t recordCount = size / RecordSize;  // a remainder is no record
  // A record that starts at or past the end would read as 0xFF (type 0xFFFF, no start): the
  // walk ends with the last record that starts inside the file.
  uint64_t inFile = 0;
  if (offset < stream.size) inFile = (stream.size - offset + RecordSize - 1) / RecordSize;
  if (inFile < recordCount) recordCount = inFile;
  for (uint64_t index = 0; index < recordCount; ++index) {
    skipBytes(stream, TypeOffset);
    uint16_t type = readLittleEndian16(stream);
    skipBytes(stream, static_cast<int64_t>(RecordSize) - TypeOffset - kTypeSize);
    countThingType(map, type);
    if (untilSettled && thingsSettleGame(map.kinds)) return;
  }
}

}  // namespace

void tallyThings(WadStream& stream, uint64_t offset, uint64_t size, ThingsFormat format,
                 MapThings& map, bool untilSettled) {
  switch (format) {
    case ThingsFormat::doomRecords:
      tallyRecords<kDoomRecordSize, kDoomTypeOffset>(stream, offset, size, map, untilSettled);
      return;
    case ThingsFormat::hexenRecords:
      tallyRecords<kHexenRecordSize, kHexenTypeOffset>(stream, offset, size, map, untilSettled);
      return;
    case ThingsFormat::udmfText:
      countTextmapThings(stream, offset, size, map, untilSettled);
      return;
  }
}

void countThings(WadStream& stream, WadFacts& facts) {
  MapThings map;
  tallyThings(stream, facts.thingsOffset, facts.thingsSize, facts.thingsFormat, map, false);
  for (int player = 0; player < kPlayerCount; ++player) {
    facts.playerStartSeen[player] = map.playerStartSeen[player];
  }
  facts.playerStartCount = map.playerStartCount;
  facts.deathmatchStartCount = map.deathmatchStartCount;
  recordMapEvidence(map.kinds, map.space, facts.thingsFormat == ThingsFormat::doomRecords,
                    facts.evidence);
}

}  // namespace briska
