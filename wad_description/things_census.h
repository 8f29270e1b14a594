// The count of player and deathmatch starts among the things of the census map: the last
// THINGS or TEXTMAP lump of the directory.
#ifndef WAD_DESCRIPTION_THINGS_CENSUS_H
#define WAD_DESCRIPTION_THINGS_CENSUS_H

#include "wad_description/wad_facts.h"
#include "wad_description/wad_stream.h"

namespace briska {

// Counts the things of the lump at facts.thingsOffset in facts.thingsFormat: every whole record
// (10 bytes, or 20 in Hexen format) that starts inside the file, or every complete thing block
// of a TEXTMAP. Sets playerStartSeen, playerStartCount, deathmatchStartCount and
// hereticThingSeen.
void countThings(WadStream& stream, WadFacts& facts);

}  // namespace briska

#endif
