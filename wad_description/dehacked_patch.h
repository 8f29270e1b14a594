// What a WAD's DEHACKED lump patches, as far as it tells the game: a patch of Doom's executable,
// or one that only names Heretic's levels (as Heretic-capable ports read a BEX [STRINGS]
// section), which Doom's ports ignore.
#ifndef WAD_DESCRIPTION_DEHACKED_PATCH_H
#define WAD_DESCRIPTION_DEHACKED_PATCH_H

#include <cstdint>

#include "wad_description/wad_facts.h"
#include "wad_description/wad_stream.h"

namespace briska {

// The longest patch read for its text; a longer one is taken as a patch of Doom's. Heretic's
// 54 level names and a few comments take a few kilobytes.
constexpr uint32_t kLargestNamesPatch = 16384;

// True when the `size` bytes at `offset` are a patch that changes nothing Doom reads: lines
// (ended by LF, a CR before it ignored) that are blank, comments (first byte after spaces and
// tabs '#'), the header "[STRINGS]" (in any case), and after it assignments `KEY = VALUE`
// whose keys are Heretic's level names (isHereticStringName), a value continued onto the next
// line by a '\' at its end. Anything else (another section, a DeHackEd block, a zero byte, an
// assignment before the header, bytes past the end of the file, a patch longer than
// kLargestNamesPatch) makes it a patch of Doom's.
bool isHereticNamesPatch(WadStream& stream, uint64_t offset, uint32_t size);

// Sets facts.evidence.dehackedSeen when the WAD holds a patch of Doom's: more than one DEHACKED
// lump, or one that is not isHereticNamesPatch. Reads through `stream`.
void examinePatch(WadStream& stream, WadFacts& facts);

}  // namespace briska

#endif
