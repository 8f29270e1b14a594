// The things of a UDMF map: its TEXTMAP lump read as a stream of text in one pass, in constant
// memory whatever its size.
//
// The text is a list of blocks such as `thing { type = 11; x = 64.0; }` and of global
// assignments such as `namespace = "zdoom";`. Identifiers and keywords ignore case; `//` and
// `/* */` comments and quoted strings (with backslash escapes) may stand between any two
// tokens; integers are decimal, octal (a leading 0) or hexadecimal (0x). Blocks other than
// `thing`, and keys other than `type`, are skipped.
#ifndef WAD_DESCRIPTION_UDMF_SCANNER_H
#define WAD_DESCRIPTION_UDMF_SCANNER_H

#include <cstdint>

#include "wad_description/thing_types.h"
#include "wad_description/wad_stream.h"

namespace briska {

// Reads the `size` bytes of TEXTMAP text at `offset` (less where the file ends first), counts
// the type of every complete `thing` block into `map` as countThingType does, and takes the
// game that a global `namespace` assignment names ("doom", "heretic", "hexen" or "strife", in
// any case). A block without an integer `type` counts as nothing, and so does one that the
// text's end cuts short (no closing brace, a runaway string or comment). With `untilSettled` it
// stops once the things so far settle the game (thingsSettleGame). Never reads past the lump.
void countTextmapThings(WadStream& stream, uint64_t offset, uint64_t size, MapThings& map,
                        bool untilSettled = false);

}  // namespace briska

#endif
