// The thing types that the census counts, the same in every map format.
#ifndef WAD_DESCRIPTION_THING_TYPES_H
#define WAD_DESCRIPTION_THING_TYPES_H

#include <cstdint>

#include "wad_description/wad_facts.h"

namespace briska {

constexpr uint32_t kFirstPlayerStart = 1;
constexpr uint32_t kLastPlayerStart = 4;
constexpr uint32_t kDeathmatchStart = 11;

// Things that only Heretic has: its Sabreclaw, Ophidian, key statues and ambient sounds.
constexpr uint32_t kHereticSabreclaw = 90;
constexpr uint32_t kHereticOphidian = 92;
constexpr uint32_t kHereticFirstKeyStatue = 94;
constexpr uint32_t kHereticLastKeyStatue = 96;
constexpr uint32_t kHereticFirstAmbientSound = 1200;
constexpr uint32_t kHereticLastAmbientSound = 1299;

// The types from the Sabreclaw to the last key statue that are Heretic's, one bit each from 90.
constexpr uint32_t kHereticSmallTypes = 1u << (kHereticSabreclaw - kHereticSabreclaw) |
                                        1u << (kHereticOphidian - kHereticSabreclaw) |
                                        1u << (kHereticFirstKeyStatue - kHereticSabreclaw) |
                                        1u << (kHereticFirstKeyStatue + 1 - kHereticSabreclaw) |
                                        1u << (kHereticLastKeyStatue - kHereticSabreclaw);

// Two comparisons for most types (unsigned differences wrap for the types below each range).
inline bool isHereticOnlyThing(uint32_t type) {
  uint32_t small = type - kHereticSabreclaw;
  if (small <= kHereticLastKeyStatue - kHereticSabreclaw) return (kHereticSmallTypes >> small) & 1;
  return type - kHereticFirstAmbientSound <= kHereticLastAmbientSound - kHereticFirstAmbientSound;
}

// Counts one thing of `type` into `facts`: a start of player 1 to 4, a deathmatch start, or a
// thing that only Heretic has. Hexen's starts of players 5 to 8 (9100 to 9103) and every other
// type count as nothing. Inline: the census calls it for every thing of the map.
inline void countThingType(WadFacts& facts, uint32_t type) {
  if (type >= kFirstPlayerStart && type <= kLastPlayerStart) {
    facts.playerStartSeen[type - kFirstPlayerStart] = true;
    ++facts.playerStartCount;
  } else if (type == kDeathmatchStart) {
    ++facts.deathmatchStartCount;
  } else if (isHereticOnlyThing(type)) {
    facts.hereticThingSeen = true;
  }
}

}  // namespace briska

#endif
