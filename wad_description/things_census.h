// The count of player and deathmatch starts in the last THINGS lump of the directory.
#ifndef WAD_DESCRIPTION_THINGS_CENSUS_H
#define WAD_DESCRIPTION_THINGS_CENSUS_H

#include "wad_description/wad_facts.h"
#include "wad_description/wad_stream.h"

// Reads every whole 10-byte record of the THINGS lump at facts.thingsOffset that starts inside
// the file, and sets playerStartSeen, playerStartCount and deathmatchStartCount.
void countThings(WadStream& stream, WadFacts& facts);

#endif
