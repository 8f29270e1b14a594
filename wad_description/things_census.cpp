#include "wad_description/things_census.h"

namespace {

constexpr uint32_t kRecordSize = 10;
constexpr int kTypeOffset = 6;  // after x, y and angle
constexpr int kAfterType = 2;   // the flags
constexpr uint16_t kFirstPlayerStart = 1;
constexpr uint16_t kLastPlayerStart = 4;
constexpr uint16_t kDeathmatchStart = 11;

}  // namespace

void countThings(WadStream& stream, WadFacts& facts) {
  seekTo(stream, facts.thingsOffset);
  uint32_t recordCount = facts.thingsSize / kRecordSize;  // a remainder is no record
  for (uint32_t index = 0; index < recordCount; ++index) {
    // A record that starts at or past the end would read as 0xFF (type 0xFFFF, no start).
    uint64_t recordStart = facts.thingsOffset + static_cast<uint64_t>(index) * kRecordSize;
    if (startsPastEnd(stream, recordStart)) break;
    skipBytes(stream, kTypeOffset);
    uint16_t type = readLittleEndian16(stream);
    skipBytes(stream, kAfterType);
    if (type >= kFirstPlayerStart && type <= kLastPlayerStart) {
      facts.playerStartSeen[type - kFirstPlayerStart] = true;
      ++facts.playerStartCount;
    } else if (type == kDeathmatchStart) {
      ++facts.deathmatchStartCount;
    }
  }
}
