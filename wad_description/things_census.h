// The things of the WAD's maps: the count of player and deathmatch starts of the census map (the
// last THINGS or TEXTMAP lump of the directory), and what the things of each map tell of the
// game.
#ifndef WAD_DESCRIPTION_THINGS_CENSUS_H
#define WAD_DESCRIPTION_THINGS_CENSUS_H

#include <cstdint>

#include "wad_description/thing_types.h"
#include "wad_description/wad_facts.h"
#include "wad_description/wad_stream.h"

namespace briska {

// Tallies into `map` the things of the `size` bytes at `offset` in `format`: every whole record
// (10 bytes, or 20 in Hexen format) that starts inside the file, or every complete thing block
// of a TEXTMAP and its namespace. With `untilSettled` it stops once the things so far settle the
// game (thingsSettleGame).
void tallyThings(WadStream& stream, uint64_t offset, uint64_t size, ThingsFormat format,
                 MapThings& map, bool untilSettled);

// Counts the things of the census map (facts.thingsOffset, thingsSize, thingsFormat): sets
// playerStartSeen, playerStartCount and deathmatchStartCount, and records what its things tell
// of the game (recordMapEvidence).
void countThings(WadStream& stream, WadFacts& facts);

}  // namespace briska

#endif
