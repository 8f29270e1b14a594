// The record of one WAD survey, filled by the directory and THINGS census and read by the
// description writer.
#ifndef WAD_DESCRIPTION_WAD_FACTS_H
#define WAD_DESCRIPTION_WAD_FACTS_H

#include <cstdint>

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

// The namespace that a UDMF map's text names, as far as it tells the game.
enum class MapNamespace : uint8_t {
  unnamed,  // none, or a map in records
  doom,     // "doom", in any case
  heretic,  // "heretic", in any case
  other,    // any other, such as "zdoom", which tells no game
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
  bool episodeMaps[kEpisodeMapCount] = {};  // index (episode - 1) * 9 + (map - 1)
  bool levelMaps[kLevelMapCount] = {};      // index number - 1
  uint32_t musicCount = 0;                  // entries named like a stock Doom music lump
  uint32_t soundCount = 0;                  // entries whose name begins with "DS"
  uint32_t portSoundCount = 0;              // of them DSSECRET and DSEMPTY, which ports play
  uint32_t hereticMusicCount = 0;           // entries named like a stock Heretic music lump
  uint32_t hereticSoundCount = 0;           // entries named like a stock Heretic sound
  // The evidence of the game. Names: Heretic's music, its sounds that Doom WADs do not carry
  // too, M_HTIC; Doom's stock music (musicCount), a DS sound but DSSECRET and DSEMPTY, DEHACKED.
  bool hereticNameSeen = false;
  bool dehackedSeen = false;
  // Things, in any map: a type that only Heretic has; a map with a thing other than a start
  // whose things are all of types that Heretic defines; a type that only Doom has.
  bool hereticThingSeen = false;
  bool hereticMapSeen = false;
  bool doomThingSeen = false;
  // A UDMF map's namespace.
  bool hereticNamespaceSeen = false;
  bool doomNamespaceSeen = false;
  bool heretic = false;  // Heretic evidence and no Doom evidence
  bool playerStartSeen[kPlayerCount] = {};
  uint32_t playerStartCount = 0;
  uint32_t deathmatchStartCount = 0;
};

// True when the WAD holds Doom evidence that nothing outranks: Doom's stock music, a DS sound
// other than DSSECRET and DSEMPTY, a DEHACKED lump, a thing that only Doom has, or a UDMF map
// in Doom's namespace. A MAPxx marker is Doom evidence too, unless a UDMF map is in Heretic's
// namespace.
inline bool doomEvidenceSettled(const WadFacts& facts) {
  return facts.musicCount > 0 || facts.soundCount > facts.portSoundCount || facts.dehackedSeen ||
         facts.doomThingSeen || facts.doomNamespaceSeen;
}

// True when any of the `count` flags is set (such as hasEpisodeMaps for episodeMaps).
inline bool anySet(const bool* flags, int count) {
  for (int i = 0; i < count; ++i) {
    if (flags[i]) return true;
  }
  return false;
}

}  // namespace briska

#endif
