// The thing types of a map and what each tells: the starts that the census counts, the same in
// every map format, and which game defines a type, for telling Heretic from Doom.
#ifndef WAD_DESCRIPTION_THING_TYPES_H
#define WAD_DESCRIPTION_THING_TYPES_H

#include <cstddef>
#include <cstdint>

#include "wad_description/wad_facts.h"

namespace briska {

constexpr uint32_t kFirstPlayerStart = 1;
constexpr uint32_t kLastPlayerStart = 4;
constexpr uint32_t kDeathmatchStart = 11;

// What a thing's type tells, one bit each; a map gathers the bits of all its things.
constexpr uint8_t kThingStart = 1;        // a start of player 1 to 4 or a deathmatch start
constexpr uint8_t kThingOther = 2;        // any thing but a start and an editor's own
constexpr uint8_t kThingNotHeretic = 4;   // a type that Heretic does not define
constexpr uint8_t kThingHereticOnly = 8;  // a type that Heretic defines and Doom does not
constexpr uint8_t kThingDoomOnly = 16;    // a type that Doom or Doom II defines, Heretic not

// An inclusive range of thing types.
struct TypeRange {
  uint16_t first;
  uint16_t last;
};

// Every type that Heretic defines: the doomednums of its thing table (chocolate-doom's
// src/heretic/info.c), and the types its map loader handles itself (src/heretic/p_mobj.c,
// P_SpawnMapThing): the player starts 1 to 4, the deathmatch start 11, D'Sparil's spots 56 and
// the ambient sound sequences 1200 to 1299.
constexpr TypeRange kHereticTypes[] = {
    {1, 4},   {5, 10},  {11, 11}, {12, 55}, {56, 56},     {64, 66},     {68, 70},     {73, 76},
    {79, 87}, {90, 90}, {92, 92}, {94, 96}, {1200, 1299}, {2001, 2005}, {2035, 2035},
};

// The types that only Heretic has: its Sabreclaw, Ophidian, key statues and ambient sounds.
constexpr TypeRange kHereticOnlyTypes[] = {{90, 90}, {92, 92}, {94, 96}, {1200, 1299}};

// The types that Doom or Doom II defines and Heretic does not: the Doom II monsters and
// decorations beyond Heretic's table, the Doom weapons, ammunition, items and decorations from
// 2006 on (2035, the barrel, is Heretic's pod), and the imp, demon, baron, trooper, cacodemon and
// lost soul.
constexpr TypeRange kDoomOnlyTypes[] = {
    {57, 63}, {67, 67}, {71, 72}, {77, 78}, {88, 89}, {2006, 2034}, {2036, 2049}, {3001, 3006},
};

// Map editors' own things, which no game spawns: Doom Builder's camera start of its 3D view.
constexpr uint32_t kEditorCameraType = 32000;

// The table covers every type up to the last of the lists above.
constexpr uint32_t kTabledTypes = 4096;

struct ThingKindTable {
  uint8_t kinds[kTabledTypes] = {};
};

template <size_t N>
constexpr bool inRanges(const TypeRange (&ranges)[N], uint32_t type) {
  for (const TypeRange& range : ranges) {
    if (type >= range.first && type <= range.last) return true;
  }
  return false;
}

constexpr uint8_t kindOfType(uint32_t type) {
  if (type == kEditorCameraType) return 0;
  bool start = (type >= kFirstPlayerStart && type <= kLastPlayerStart) || type == kDeathmatchStart;
  uint8_t kind = start ? kThingStart : kThingOther;
  if (!inRanges(kHereticTypes, type)) kind |= kThingNotHeretic;
  if (inRanges(kHereticOnlyTypes, type)) kind |= kThingHereticOnly;
  if (inRanges(kDoomOnlyTypes, type)) kind |= kThingDoomOnly;
  return kind;
}

constexpr ThingKindTable buildThingKindTable() {
  ThingKindTable table;
  for (uint32_t type = 0; type < kTabledTypes; ++type) table.kinds[type] = kindOfType(type);
  return table;
}

inline constexpr ThingKindTable kThingKinds = buildThingKindTable();

static_assert(kindOfType(kTabledTypes) == (kThingOther | kThingNotHeretic) &&
                  kindOfType(65535) == (kThingOther | kThingNotHeretic),
              "every type past the table is one that Heretic does not define");
static_assert((kindOfType(2035) & kThingNotHeretic) == 0 &&
                  (kindOfType(2035) & kThingDoomOnly) == 0,
              "the barrel's number is Heretic's pod");
static_assert((kindOfType(3001) & kThingDoomOnly) != 0 && (kindOfType(56) & kThingNotHeretic) == 0,
              "the imp is Doom's, D'Sparil's spot Heretic's");

constexpr bool noDoomOnlyTypeIsHeretics() {
  for (uint32_t type = 0; type < kTabledTypes; ++type) {
    uint8_t kind = kindOfType(type);
    if ((kind & kThingDoomOnly) != 0 && (kind & kThingNotHeretic) == 0) return false;
    if ((kind & kThingHereticOnly) != 0 && (kind & kThingNotHeretic) != 0) return false;
  }
  return true;
}
static_assert(noDoomOnlyTypeIsHeretics(), "the lists agree with each other");

// What the things of one map hold: its starts, the kinds of all its things, and the namespace
// its UDMF text names.
struct MapThings {
  bool playerStartSeen[kPlayerCount] = {};
  uint32_t playerStartCount = 0;
  uint32_t deathmatchStartCount = 0;
  uint8_t kinds = 0;  // the kThing bits of every thing
  MapNamespace space = MapNamespace::unnamed;
};

// Counts one thing of `type` into `map`. Hexen's starts of players 5 to 8 (9100 to 9103) count
// as no start. Inline: the census calls it for every thing of a map.
inline void countThingType(MapThings& map, uint32_t type) {
  uint8_t kind = type < kTabledTypes ? kThingKinds.kinds[type] : kindOfType(type);
  map.kinds |= kind;
  if ((kind & kThingStart) == 0) return;
  if (type == kDeathmatchStart) {
    ++map.deathmatchStartCount;
  } else {
    map.playerStartSeen[type - kFirstPlayerStart] = true;
    ++map.playerStartCount;
  }
}

}  // namespace briska

#endif
