/*
 * Sorts thing types by number into player starts, deathmatch starts and Heretic-only things, and
 * records each match in the caller's facts; other types leave them unchanged.
 */
#include "wad_description/thing_types.h"

namespace {

constexpr uint32_t kFirstPlayerStart = 1;
constexpr uint32_t kLastPlayerStart = 4;
constexpr uint32_t kDeathmatchStart = 11;

constexpr uint32_t kHereticSabreclaw = 90;
constexpr uint32_t kHereticOphidian = 92;
constexpr uint32_t kHereticFirstKeyStatue = 94;
constexpr uint32_t kHereticLastKeyStatue = 96;
constexpr uint32_t kHereticFirstAmbientSound = 1200;
constexpr uint32_t kHereticLastAmbientSound = 1299;

bool isHereticOnly(uint32_t type) {
  // Types 91 and 93 fail every test here, so 90 to 96 cannot be merged into one range.
  return type == kHereticSabreclaw || type == kHereticOphidian ||
         (type >= kHereticFirstKeyStatue && type <= kHereticLastKeyStatue) ||
         (type >= kHereticFirstAmbientSound && type <= kHereticLastAmbientSound);
}

}  // namespace

void countThingType(WadFacts& facts, uint32_t type) {
  if (type >= kFirstPlayerStart && type <= kLastPlayerStart) {
    // Type 1 sets slot 0 and type 4 slot 3; a repeated start leaves its flag set but still raises
    // the count.
    facts.playerStartSeen[type - kFirstPlayerStart] = true;
    ++facts.playerStartCount;
  } else if (type == kDeathmatchStart) {
    ++facts.deathmatchStartCount;
  } else if (isHereticOnly(type)) {
    facts.hereticThingSeen = true;
  }
}
