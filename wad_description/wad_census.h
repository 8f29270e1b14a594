// Opening the WAD, its header, and the walk over its directory.
#ifndef WAD_DESCRIPTION_WAD_CENSUS_H
#define WAD_DESCRIPTION_WAD_CENSUS_H

#include <cstddef>
#include <cstdint>

#include "platform/files.h"
#include "wad_description/outcome.h"
#include "wad_description/wad_facts.h"
#include "wad_description/wad_stream.h"

namespace briska {

// Sets facts.wadDisplayName from `path`: everything after the last '\' or '/' in the whole
// path, cut to 13 characters, with a to z upper-cased. A drive colon does not separate.
void deriveDisplayName(const char* path, WadFacts& facts);

// Opens the WAD at `path` (a regular file, or a link to one) for reading into `handle` and
// attaches `stream` to it. Returns Outcome::wadNotOpened when it cannot.
Outcome openWadFile(const char* path, platform::FileHandle& handle, WadStream& stream);

// Checks the signature and reads lumpCount and directoryOffset from the stream's start.
// Outcome::invalidDirectory when the directory would end beyond the end of the file.
Outcome readHeader(WadStream& stream, WadFacts& facts);

// Walks every directory entry and records map markers, stock music names, sound lumps, the
// names that tell Heretic from Doom, the place and format of the census map's things (the
// last THINGS or TEXTMAP entry), and the place of the last GAMEINFO lump.
void scanDirectory(WadStream& stream, WadFacts& facts);

// Walks the directory again, after scanDirectory, up to the census map, and records what the
// things of every map before it tell of the game (recordMapEvidence), reading them through
// `things`, a stream of the same file. Stops once the game is settled (gameSettled), and once it
// has read about twice the file, which only maps that share their things' bytes can make it do.
void examineMaps(WadStream& stream, WadStream& things, WadFacts& facts);

// Counts one lump name (a key of 8 bytes, zero after its text) as scanDirectory does: stock
// music, sounds, and the names that tell Heretic from Doom. Map markers are not its concern.
void countLumpName(uint64_t name, WadFacts& facts);

// Counts an entry of a PK3's music/ or sounds/ folder by its lump name: every one is new, and
// its name is evidence of the game as a stock music or sound name is.
void countMusicEntry(uint64_t name, WadFacts& facts);
void countSoundEntry(uint64_t name, WadFacts& facts);

// Sets the map flag of a map name E1M1 ... E9M9 or MAP01 ... MAP99; false for any other name.
bool markMapName(uint64_t name, WadFacts& facts);

// The lump name of a PK3 entry's `length`-byte path, as the game's file system makes it: the
// base name without its extension, upper-cased, cut to 8 characters, as a key.
uint64_t lumpNameKey(const char* path, size_t length);

// The number of stock Doom music lump names, and a constant-time test of whether `name`
// (8 bytes, zero-padded after its text) is one of them.
constexpr int kStockMusicCount = 67;
constexpr int kHereticMusicCount = 22;
constexpr int kHereticSoundCount = 133;
bool isStockMusicName(const unsigned char name[8]);

}  // namespace briska

#endif
