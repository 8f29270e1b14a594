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
// of a TEXTMAP and its namespace. With `untilDoomThing` it stops after the first thing of a type
// that only Doom has, which settles the game.
void tallyThings(WadStream& stream, uint64_t offset, uint64_t size, ThingsFormat format,
                 MapThings& map, bool untilDoomThing);

// Records in `facts` what the things of `map` tell of the game: a type that only Heretic or
// only Doom has, a map whose things (but the editors' own) are all of types that Heretic
// defines, at least one of them not a start, and a UDMF namespace of Heretic or Doom.
void recordEvidence(const MapThings& map, WadFacts& facts);

// Counts the things of the census map (facts.thingsOffset, thingsSize, thingsFormat): sets
// playerStartSeen, playerStartCount and deathmatchStartCount, and records its evidence.
void countThings(WadStream& stream, WadFacts& facts);

}  // namespace briska

#endif
