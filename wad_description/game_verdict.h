// The game a WAD is for: what each thing type, lump name and UDMF namespace tells of it (the
// evidence rules), when the evidence gathered so far can no longer change (the settling rule),
// and the verdict drawn from it. The census only records plain facts into GameEvidence; every
// rule that weighs them is here.
#ifndef WAD_DESCRIPTION_GAME_VERDICT_H
#define WAD_DESCRIPTION_GAME_VERDICT_H

#include <cstddef>
#include <cstdint>

namespace briska {

// A game. As a verdict, `none` is the Doom engine's own pair: Doom or Doom II, which the map
// markers tell; as the game an add-on states, `none` is no statement.
enum class Game : uint8_t {
  none,
  doom,
  doomTwo,
  heretic,
  hexen,
  strife,
};

// The namespace that a UDMF map's text names, as far as it tells the game.
enum class MapNamespace : uint8_t {
  unnamed,  // none, or a map in records
  doom,     // "doom", in any case
  heretic,  // "heretic", in any case
  other,    // any other, such as "zdoom", which tells no game
};

// The starts, which every game numbers alike.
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

// The kThing bits of one thing of `type`. Inline: the census asks for every thing of a map.
inline uint8_t thingKind(uint32_t type) {
  return type < kTabledTypes ? kThingKinds.kinds[type] : kindOfType(type);
}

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

// The facts that tell the game, as the census finds them; each flag is set once seen and never
// cleared, so that the facts of several maps or WADs gather into one record.
struct GameEvidence {
  // Lump names: Doom's stock music, a DS sound other than DSSECRET and DSEMPTY (which ports play
  // in Heretic too), a DEHACKED lump; Heretic's music, its sounds that Doom WADs do not carry
  // too, M_HTIC.
  bool doomMusicSeen = false;
  bool doomSoundSeen = false;
  bool dehackedSeen = false;
  bool hereticNameSeen = false;
  // Things, in any map: a type that only Heretic has; a map with a thing other than a start
  // whose things are all of types that Heretic defines; a type that only Doom has.
  bool hereticThingSeen = false;
  bool hereticMapSeen = false;
  bool doomThingSeen = false;
  // A UDMF map's namespace.
  bool hereticNamespaceSeen = false;
  bool doomNamespaceSeen = false;
};

// Records in `evidence` what the things of one map tell: `kinds`, the kThing bits of all its
// things, and the namespace its UDMF text names.
void recordMapEvidence(uint8_t kinds, MapNamespace space, GameEvidence& evidence);

// True when the kThing bits `kinds` of a map's things so far settle the game, so that the walk
// over its things may stop: a type that only Doom has.
inline bool thingsSettleGame(uint8_t kinds) { return (kinds & kThingDoomOnly) != 0; }

// True when nothing more that the maps' things could tell changes the verdict: a game the
// add-on states, or Doom evidence that nothing outranks (Doom's stock music, a DS sound other
// than DSSECRET and DSEMPTY, a DEHACKED lump, a thing that only Doom has, or a UDMF map in
// Doom's namespace).
bool gameSettled(const GameEvidence& evidence, Game stated);

// The game of a WAD: the one it states, else Heretic where there is Heretic evidence and no
// Doom evidence, else `none` (Doom or Doom II, by the markers). `levelMarkers`: the WAD has a
// MAPxx map, which is Doom evidence too, unless a UDMF map is in Heretic's namespace.
Game decideGame(const GameEvidence& evidence, bool levelMarkers, Game stated);

// The game whose IWAD is named `name` (`length` bytes, in any case, such as "heretic.wad"), as
// a PK3's GAMEINFO names it; `none` for any other name.
Game gameOfIwadName(const char* name, size_t length);

}  // namespace briska

#endif
