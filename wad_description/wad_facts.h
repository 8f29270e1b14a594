// The record of one WAD survey, filled by the directory and THINGS census and read by the
// description writer.
#ifndef WAD_DESCRIPTION_WAD_FACTS_H
#define WAD_DESCRIPTION_WAD_FACTS_H

#include <cstdint>

constexpr int kEpisodeCount = 3;
constexpr int kMapsPerEpisode = 9;
constexpr int kEpisodeMapCount = kEpisodeCount * kMapsPerEpisode;  // E1M1 ... E3M9
constexpr int kLevelMapCount = 32;                                 // MAP01 ... MAP32
constexpr int kPlayerCount = 4;
constexpr int kDisplayNameLength = 13;

struct WadFacts {
  char wadDisplayName[kDisplayNameLength + 1] = {};  // zero-terminated
  uint32_t lumpCount = 0;
  uint32_t directoryOffset = 0;
  uint32_t thingsOffset = 0;  // of the last directory entry named THINGS; 0 when none
  uint32_t thingsSize = 0;
  bool episodeMaps[kEpisodeMapCount] = {};  // index (episode - 1) * 9 + (map - 1)
  bool levelMaps[kLevelMapCount] = {};      // index number - 1
  uint32_t musicCount = 0;                  // entries named like a stock music lump
  uint32_t soundCount = 0;                  // entries whose name begins with "DS"
  bool playerStartSeen[kPlayerCount] = {};
  uint32_t playerStartCount = 0;
  uint32_t deathmatchStartCount = 0;
};

#endif
