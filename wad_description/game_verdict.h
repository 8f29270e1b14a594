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
  hexen,    // "hexen", in any case
  strife,   // "strife", in any case
  other,    // any other, such as "zdoom", which tells no game
};

// The starts, which every game numbers alike.
constexpr uint32_t kFirstPlayerStart = 1;
constexpr uint32_t kLastPlayerStart = 4;
constexpr uint32_t kDeathmatchStart = 11;

// What a thing's type tells, one bit each; a map gathers the bits of all its things. A game's
// "own" type is one that no other of the four games defines.
constexpr uint16_t kThingStart = 1;        // a start of player 1 to 4 or a deathmatch start
constexpr uint16_t kThingOther = 2;        // any thing but a start, an engine-wide or editor's
constexpr uint16_t kThingNotHeretic = 4;   // a type that Heretic does not define
constexpr uint16_t kThingHereticOnly = 8;  // a type that Heretic defines and Doom does not
constexpr uint16_t kThingDoomOnly = 16;    // a type that Doom or Doom II defines, Heretic not
constexpr uint16_t kThingDoomOwn = 32;     // Doom's own type
constexpr uint16_t kThingHereticOwn = 64;  // Heretic's own type
constexpr uint16_t kThingHexenOwn = 128;   // Hexen's own type
constexpr uint16_t kThingStrifeOwn = 256;  // Strife's own type

// An inclusive range of thing types.
struct TypeRange {
  uint16_t first;
  uint16_t last;
};

// The types each game defines: the doomednums of its thing table (chocolate-doom's
// src/GAME/info.c) and the types its map loader places itself (P_SpawnMapThing in
// src/GAME/p_mobj.c). tests/wad_description/game_thing_types.txt holds them as
// tools/derive_thing_types.py derives them from those sources, and the test checks these lists
// against it.
//
// Doom and Doom II: every thing of both games, and the starts.
constexpr TypeRange kDoomTypes[] = {
    {1, 89},      {2001, 2008}, {2010, 2015}, {2018, 2019}, {2022, 2026},
    {2028, 2028}, {2035, 2035}, {2045, 2049}, {3001, 3006},
};

// Heretic: its things, the starts, D'Sparil's spots 56 and the ambient sounds 1200 to 1299.
constexpr TypeRange kHereticTypes[] = {
    {1, 56},  {64, 66}, {68, 70},     {73, 76},     {79, 87},     {90, 90},
    {92, 92}, {94, 96}, {1200, 1299}, {2001, 2005}, {2035, 2035},
};

// Hexen: its things, the starts, the sound sequences 1400 to 1409, the polyobject anchor and
// spawn spots 3000 to 3002 and the starts of players 5 to 8, 9100 to 9103.
constexpr TypeRange kHexenTypes[] = {
    {1, 7},         {9, 34},        {36, 42},       {44, 69},       {71, 74},       {76, 84},
    {86, 111},      {113, 124},     {140, 140},     {254, 254},     {1400, 1410},   {3000, 3002},
    {8000, 8000},   {8002, 8010},   {8020, 8020},   {8030, 8052},   {8060, 8077},   {8080, 8080},
    {8100, 8104},   {8200, 8200},   {8500, 8509},   {9001, 9021},   {9100, 9103},   {10000, 10003},
    {10011, 10011}, {10030, 10030}, {10040, 10040}, {10060, 10060}, {10080, 10080}, {10090, 10091},
    {10100, 10102}, {10110, 10110}, {10120, 10120}, {10200, 10200}, {10225, 10225}, {10500, 10503},
};

// Strife: its things and the starts of players 1 to 8.
constexpr TypeRange kStrifeTypes[] = {
    {1, 48},      {50, 83},     {85, 86},     {90, 117},    {128, 170},
    {172, 236},   {2001, 2007}, {2010, 2012}, {2014, 2014}, {2018, 2019},
    {2024, 2028}, {2046, 2048}, {3001, 3006},
};

// The editor numbers that ZDoom ports give every game (gzdoom's
// wadsrc/static/mapinfo/common.txt, DoomEdNums): the starts, the teleport destination, map
// spots, bridges, sound sequences and ambient sounds, Vavoom's and Boom's things, cameras,
// interpolation points, skyboxes, polyobject, slope and sector action things, dynamic lights.
// Bar the starts, they count for no game.
constexpr TypeRange kEngineWideTypes[] = {
    {0, 4},       {11, 11},     {14, 14},       {118, 118},     {888, 888},   {1400, 1409},
    {1411, 1411}, {1500, 1505}, {5001, 5002},   {5004, 5004},   {5006, 5006}, {5061, 5061},
    {5064, 5065}, {9001, 9001}, {9013, 9013},   {9024, 9033},   {9037, 9041}, {9043, 9048},
    {9070, 9078}, {9080, 9084}, {9200, 9200},   {9300, 9303},   {9500, 9503}, {9510, 9511},
    {9600, 9605}, {9800, 9804}, {9810, 9814},   {9820, 9825},   {9830, 9834}, {9840, 9844},
    {9850, 9854}, {9860, 9864}, {9870, 9874},   {9876, 9876},   {9881, 9881}, {9890, 9890},
    {9982, 9983}, {9988, 9999}, {14001, 14067}, {14101, 14165},
};

// Map editors' own things, which no game spawns: Doom Builder's camera start of its 3D view
// (in common.txt too).
constexpr uint32_t kEditorCameraType = 32000;

// The table covers every type of the lists above; every type past it but the editor's camera
// is one that no game defines.
constexpr uint32_t kTabledTypes = 16384;

struct ThingKindTable {
  uint16_t kinds[kTabledTypes] = {};
};

// The games that define a type, one bit each, as the table is built.
constexpr uint8_t kDefinedByDoom = 1;
constexpr uint8_t kDefinedByHeretic = 2;
constexpr uint8_t kDefinedByHexen = 4;
constexpr uint8_t kDefinedByStrife = 8;
constexpr uint8_t kEngineWide = 16;

struct DefiningGames {
  uint8_t games[kTabledTypes] = {};
};

// Sets the `game` bit of every type within `ranges` in `table`.
template <size_t N>
constexpr void markRanges(DefiningGames& table, const TypeRange (&ranges)[N], uint8_t game) {
  for (const TypeRange& range : ranges) {
    for (uint32_t type = range.first; type <= range.last; ++type) table.games[type] |= game;
  }
}

// The kThing bits of a type defined by the `games` bits.
constexpr uint16_t kindOfGames(uint32_t type, uint8_t games) {
  if ((type >= kFirstPlayerStart && type <= kLastPlayerStart) || type == kDeathmatchStart) {
    return kThingStart;
  }
  if ((games & kEngineWide) != 0) return 0;
  uint16_t kind = kThingOther;
  bool doom = (games & kDefinedByDoom) != 0;
  bool heretic = (games & kDefinedByHeretic) != 0;
  if (!heretic) kind |= kThingNotHeretic;
  if (heretic && !doom) kind |= kThingHereticOnly;
  if (doom && !heretic) kind |= kThingDoomOnly;
  if (games == kDefinedByDoom) kind |= kThingDoomOwn;
  if (games == kDefinedByHeretic) kind |= kThingHereticOwn;
  if (games == kDefinedByHexen) kind |= kThingHexenOwn;
  if (games == kDefinedByStrife) kind |= kThingStrifeOwn;
  return kind;
}

// The kThing bits of every tabled type, from the ranges of the types each game defines; run
// once, at compile time, into kThingKinds.
constexpr ThingKindTable buildThingKindTable() {
  DefiningGames defining;
  markRanges(defining, kDoomTypes, kDefinedByDoom);
  markRanges(defining, kHereticTypes, kDefinedByHeretic);
  markRanges(defining, kHexenTypes, kDefinedByHexen);
  markRanges(defining, kStrifeTypes, kDefinedByStrife);
  markRanges(defining, kEngineWideTypes, kEngineWide);
  ThingKindTable table;
  for (uint32_t type = 0; type < kTabledTypes; ++type) {
    table.kinds[type] = kindOfGames(type, defining.games[type]);
  }
  return table;
}

inline constexpr ThingKindTable kThingKinds = buildThingKindTable();

// The kThing bits of one thing of `type`. Inline: the census asks for every thing of a map.
constexpr uint16_t thingKind(uint32_t type) {
  if (type < kTabledTypes) return kThingKinds.kinds[type];
  return type == kEditorCameraType ? 0 : kThingOther | kThingNotHeretic;
}

static_assert(thingKind(kTabledTypes) == (kThingOther | kThingNotHeretic) &&
                  thingKind(65535) == (kThingOther | kThingNotHeretic),
              "every type past the table is one that no game defines");
static_assert(thingKind(2035) == kThingOther, "the barrel's number is Heretic's pod");
static_assert(thingKind(3001) == (kThingOther | kThingNotHeretic | kThingDoomOnly),
              "the imp's number is Strife's Reaver and Hexen's polyobject spot");
static_assert(thingKind(1200) == (kThingOther | kThingHereticOnly | kThingHereticOwn) &&
                  thingKind(9080) == 0 && thingKind(14) == 0,
              "the ambient sounds are Heretic's own, a skybox viewpoint no game's");

// The facts that tell the game, as the census finds them; each flag is set once seen and never
// cleared, so that the facts of several maps or WADs gather into one record.
struct GameEvidence {
  // Lump names: a stock Doom music name that Strife does not use too (it has D_INTRO), a
  // DEHACKED patch of Doom's (any but the patch of Heretic names that isHereticNamesPatch
  // knows); Doom's D_INTRO or a DS sound other than DSSECRET and DSEMPTY (which ports play in
  // Heretic too), names that Doom shares with Strife; Heretic's music, its sounds that Doom
  // WADs do not carry too, M_HTIC.
  bool doomMusicSeen = false;
  bool dehackedSeen = false;
  bool doomSharedNameSeen = false;
  bool hereticNameSeen = false;
  // Things, in any map: a type that only Heretic has beside Doom (kThingHereticOnly); a map
  // with a thing other than a start whose things are all of types that Heretic defines; a type
  // that only Doom has beside Heretic (kThingDoomOnly).
  bool hereticThingSeen = false;
  bool hereticMapSeen = false;
  bool doomThingSeen = false;
  // Each game's own things; Hexen's only in a map in Hexen format or UDMF, the only formats
  // Hexen reads.
  bool doomOwnThingSeen = false;
  bool hereticOwnThingSeen = false;
  bool hexenOwnThingSeen = false;
  bool strifeOwnThingSeen = false;
  // A UDMF map's namespace.
  bool doomNamespaceSeen = false;
  bool hereticNamespaceSeen = false;
  bool hexenNamespaceSeen = false;
  bool strifeNamespaceSeen = false;
};

// Records in `evidence` what the things of one map tell: `kinds`, the kThing bits of all its
// things, the namespace its UDMF text names, and whether its things are Doom's 10-byte
// records (in which Hexen's own types are none of Hexen's).
void recordMapEvidence(uint16_t kinds, MapNamespace space, bool doomRecords,
                       GameEvidence& evidence);

// Gathers into `into` what the things of `from`'s maps tell (its things and namespaces), and
// what its lump names tell, for an add-on of several WADs or a PK3's map WADs.
void addThingEvidence(const GameEvidence& from, GameEvidence& into);
void addNameEvidence(const GameEvidence& from, GameEvidence& into);

// True when the kThing bits `kinds` of a map's things so far settle the game, so that the walk
// over its things may stop: Doom's own type.
constexpr bool thingsSettleGame(uint16_t kinds) { return (kinds & kThingDoomOwn) != 0; }

// True when nothing more that the maps' things could tell changes the verdict: a game the
// add-on states, or Doom evidence that nothing outranks (Doom's own music names, a DEHACKED
// patch of Doom's, Doom's own thing, or a UDMF map in Doom's namespace).
bool gameSettled(const GameEvidence& evidence, Game stated);

// The game of a WAD, the first that holds:
// - the game it states;
// - `none` (Doom or Doom II) once the game is settled;
// - Hexen, or Strife, where its own things or its UDMF namespace show and no other game's own
//   things or namespace do: a game's own types outrank every number it shares with the others;
// - Heretic where there is Heretic evidence and no Doom evidence (Doom's D_INTRO, a DS sound, a
//   type that Doom has beside Heretic, or `levelMarkers`, a MAPxx map, unless a UDMF map is in
//   Heretic's namespace or a map holds a thing that only Heretic has beside Doom);
// - else `none`.
Game decideGame(const GameEvidence& evidence, bool levelMarkers, Game stated);

// True when the `length` bytes at `key` name one of Heretic's level names in a BEX [STRINGS]
// section, in any case: HHUSTR_E1M1 to HHUSTR_E6M9, which only Heretic-capable ports read and
// Doom's ignore.
bool isHereticStringName(const char* key, size_t length);

// The game whose IWAD is named `name` (`length` bytes, in any case, such as "heretic.wad"), as
// a PK3's GAMEINFO names it; `none` for any other name.
Game gameOfIwadName(const char* name, size_t length);

}  // namespace briska

#endif
