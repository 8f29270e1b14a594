// The thing types that the census counts, the same in every map format.
#ifndef WAD_DESCRIPTION_THING_TYPES_H
#define WAD_DESCRIPTION_THING_TYPES_H

#include <cstdint>

#include "wad_description/wad_facts.h"

// Counts one thing of `type` into `facts`: a start of player 1 to 4 (types 1 to 4), a
// deathmatch start (11), or a thing that only Heretic has (its Sabreclaw 90, Ophidian 92, key
// statues 94 to 96 and ambient sounds 1200 to 1299). Hexen's starts of players 5 to 8 and
// every other type count as nothing.
void countThingType(WadFacts& facts, uint32_t type);

#endif
