// The GAMEINFO lump of an add-on: the IWAD it names, the only statement an add-on makes about
// its game (game_verdict's gameOfIwadName tells which game that is).
#ifndef WAD_DESCRIPTION_GAMEINFO_H
#define WAD_DESCRIPTION_GAMEINFO_H

#include <cstddef>

namespace briska {

// The most characters of an IWAD name that are kept (zero-terminated after them).
constexpr size_t kIwadNameCapacity = 64;

// Reads the `length` bytes of GAMEINFO text at `text`: `key = value` lines, `//` and `/* */`
// comments, values quoted or bare and separated by commas. Sets `iwadName` to the string of its
// last `IWAD = "..."` assignment (the key in any case), cut to kIwadNameCapacity characters, and
// returns true; false, with `iwadName` empty, when the text has none.
bool findIwadName(const unsigned char* text, size_t length,
                  char (&iwadName)[kIwadNameCapacity + 1]);

}  // namespace briska

#endif
