// The record of one WAD survey, filled by the directory and THINGS census and read by the
// description writer.
#ifndef WAD_DESCRIPTION_WAD_FACTS_H
#define WAD_DESCRIPTION_WAD_FACTS_H

#include <cstdint>

#include "wad_description/game_verdict.h"

namespace briska {

constexpr int kEpisodeCount = 9;
constexpr int kMapsPerEpisode = 9;
constexpr int kEpisodeMapCount = kEpisodeCount * kMapsPerEpisode;  // E1M1 ... E9M9
constexpr int kLevelMapCount = 99;                                 // MAP01 ... MAP99
constexpr int kPlayerCount = 4;
constexpr int kDisplayNameLength = 13;

// How the census map holds its things.
enum class ThingsFormat {
  doomRecords,   // a THINGS lump of 10-byte records
  hexenRecords,  // a THINGS lump of 20-byte records (the map has a BEHAVIOR lump)
  udmfText,      // a TEXTMAP lump of UDMF text
};

struct WadFacts {
  char wadDisplayName[kDisplayNameLength + 1] = {};  // zero-terminated
  uint32_t lumpCount = 0;
  uint32_t directoryOffset = 0;
  // The lump of the census map's things: the last directory entry named THINGS or TEXTMAP,
  // and its index in the directory; offset and size 0 when there is none.
  uint32_t thingsOffset = 0;
  uint32_t thingsSize = 0;
  uint32_t thingsIndex = 0;
  ThingsFormat thingsFormat = ThingsFormat::doomRecords;
  // The last GAMEINFO lump, whose IWAD key may state the game; size 0 when there is none.
  uint32_t gameinfoOffset = 0;
  uint32_t gameinfoSize = 0;
  bool episodeMaps[kEpisodeMapCount] = {};  // index (episode - 1) * 9 + (map - 1)
  bool levelMaps[kLevelMapCount] = {};      // index number - 1
  uint32_t musicCount = 0;                  // entries named like a stock Doom music lump
  uint32_t soundCount = 0;                  // entries whose name begins with "DS"
  uint32_t hereticMusicCount = 0;           // entries named like a stock Heretic music lump
  uint32_t hereticSoundCount = 0;           // entries named like a stock Heretic sound
  // A PK3's music/ and sounds/ entries: every one is new, whatever the game.
  uint32_t folderMusicCount = 0;
  uint32_t folderSoundCount = 0;
  // The entries named DEHACKED, and the place of the last one.
  uint32_t dehackedCount = 0;
  uint32_t dehackedOffset = 0;
  uint32_t dehackedSize = 0;
  // What the WAD tells of its game, the game it states itself (a PK3's GAMEINFO), which
  // outranks all evidence, and the verdict drawn from both.
  GameEvidence evidence;
  Game statedGame = Game::none;
  Game game = Game::none;
  bool playerStartSeen[kPlayerCount] = {};
  uint32_t playerStartCount = 0;
  uint32_t deathmatchStartCount = 0;
};

// True when any of the `count` flags is set (such as hasEpisodeMaps for episodeMaps).
inline bool anySet(const bool* flags, int count) {
  for (int i = 0; i < count; ++i) {
    if (flags[i]) return true;
  }
  return false;
}

}  // namespace briska

#endif
