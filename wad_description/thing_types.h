// The things of one map as the census counts them: its starts, the same in every map format, and
// the kinds of its things (game_verdict.h), for the verdict on the game.
#ifndef WAD_DESCRIPTION_THING_TYPES_H
#define WAD_DESCRIPTION_THING_TYPES_H

#include <cstdint>

#include "wad_description/game_verdict.h"
#include "wad_description/wad_facts.h"

namespace briska {

// What the things of one map hold: its starts, the kinds of all its things, and the namespace
// its UDMF text names.
struct MapThings {
  bool playerStartSeen[kPlayerCount] = {};
  uint32_t playerStartCount = 0;
  uint32_t deathmatchStartCount = 0;
  uint16_t kinds = 0;  // the kThing bits of every thing
  MapNamespace space = MapNamespace::unnamed;
};

// Counts one thing of `type` into `map`. Hexen's starts of players 5 to 8 (9100 to 9103) count
// as no start. Inline: the census calls it for every thing of a map.
inline void countThingType(MapThings& map, uint32_t type) {
  uint16_t kind = thingKind(type);
  map.kinds |= kind;
  if ((kind & kThingStart) == 0) return;
  if (type == kDeathmatchStart) {
    ++map.deathmatchStartCount;
  } else {
    map.playerStartSeen[type - kFirstPlayerStart] = true;
    ++map.playerStartCount;
  }
}

}  // namespace briska

#endif
