#include "wad_description/wad_census.h"

#include <array>

#include "wad_description/ascii_case.h"
#include "wad_description/thing_types.h"
#include "wad_description/things_census.h"

namespace briska {

namespace {

constexpr char kSignatureTail[] = "WAD";  // bytes 1 to 3 of the signature
constexpr int kEntrySize = 16;
constexpr int kEntryFieldsSize = 8;  // data offset and size, before the name
constexpr int kNameSize = 8;

// The music lump names of the stock Doom games, but D_INTRO (below).
constexpr const char* stockMusicNames[] = {
    "D_RUNNIN", "D_STALKS", "D_COUNTD", "D_BETWEE", "D_DOOM",   "D_THE_DA", "D_SHAWN",  "D_DDTBLU",
    "D_IN_CIT", "D_DEAD",   "D_STLKS2", "D_THEDA2", "D_DOOM2",  "D_DDTBL2", "D_RUNNI2", "D_DEAD2",
    "D_STLKS3", "D_ROMERO", "D_SHAWN2", "D_MESSAG", "D_COUNT2", "D_DDTBL3", "D_AMPIE",  "D_THEDA3",
    "D_ADRIAN", "D_MESSG2", "D_ROMER2", "D_TENSE",  "D_SHAWN3", "D_OPENIN", "D_EVIL",   "D_ULTIMA",
    "D_READ_M", "D_DM2TTL", "D_DM2INT", "D_E1M1",   "D_E1M2",   "D_E1M3",   "D_E1M4",   "D_E1M5",
    "D_E1M6",   "D_E1M7",   "D_E1M8",   "D_E1M9",   "D_E2M1",   "D_E2M2",   "D_E2M3",   "D_E2M4",
    "D_E2M5",   "D_E2M6",   "D_E2M7",   "D_E2M8",   "D_E2M9",   "D_E3M1",   "D_E3M2",   "D_E3M3",
    "D_E3M4",   "D_E3M5",   "D_E3M6",   "D_E3M7",   "D_E3M8",   "D_E3M9",   "D_INTER",  "D_VICTOR",
    "D_INTROA", "D_BUNNY"};

// The stock Doom music names that Strife's IWAD has too.
constexpr const char* sharedMusicNames[] = {"D_INTRO"};

// The music lump names of stock Heretic.
constexpr const char* hereticMusicNames[kHereticMusicCount] = {
    "MUS_E1M1", "MUS_E1M2", "MUS_E1M3", "MUS_E1M4", "MUS_E1M5", "MUS_E1M6", "MUS_E1M7", "MUS_E1M8",
    "MUS_E1M9", "MUS_E2M1", "MUS_E2M2", "MUS_E2M3", "MUS_E2M4", "MUS_E2M6", "MUS_E2M7", "MUS_E2M8",
    "MUS_E2M9", "MUS_E3M2", "MUS_E3M3", "MUS_TITL", "MUS_INTR", "MUS_CPTD"};

// The sound lump names of stock Heretic, which carry no prefix.
constexpr const char* hereticSoundNames[kHereticSoundCount] = {
    "GLDHIT",  "GNTFUL",  "GNTHIT",  "GNTPOW",  "GNTACT",  "GNTUSE",  "PHOSHT",  "PHOHIT",
    "LOBSHT",  "LOBHIT",  "LOBPOW",  "HRNSHT",  "HRNHIT",  "HRNPOW",  "RAMPHIT", "RAMRAIN",
    "BOWSHT",  "STFHIT",  "STFPOW",  "STFCRK",  "IMPSIT",  "IMPAT1",  "IMPAT2",  "IMPDTH",
    "IMPPAI",  "MUMSIT",  "MUMAT1",  "MUMAT2",  "MUMDTH",  "MUMPAI",  "MUMHED",  "BSTSIT",
    "BSTATK",  "BSTDTH",  "BSTACT",  "BSTPAI",  "CLKSIT",  "CLKATK",  "CLKDTH",  "CLKACT",
    "CLKPAI",  "SNKSIT",  "SNKATK",  "SNKDTH",  "SNKACT",  "SNKPAI",  "KGTSIT",  "KGTATK",
    "KGTAT2",  "KGTDTH",  "KGTPAI",  "WIZSIT",  "WIZATK",  "WIZDTH",  "WIZACT",  "WIZPAI",
    "MINSIT",  "MINAT1",  "MINAT2",  "MINAT3",  "MINDTH",  "MINACT",  "MINPAI",  "HEDSIT",
    "HEDAT1",  "HEDAT2",  "HEDAT3",  "HEDDTH",  "HEDACT",  "HEDPAI",  "SORZAP",  "SORRISE",
    "SORSIT",  "SORATK",  "SORACT",  "SORPAI",  "SORDSPH", "SORDEXP", "SORDBON", "SBTDTH",
    "SBTACT",  "SBTPAI",  "PLROOF",  "PLRPAI",  "PLRDTH",  "GIBDTH",  "PLRWDTH", "PLRCDTH",
    "ITEMUP",  "WPNUP",   "TELEPT",  "DOROPN",  "DORCLS",  "DORMOV",  "ARTIUP",  "SWITCH",
    "PSTART",  "PSTOP",   "STNMOV",  "CHICPAI", "CHICATK", "CHICDTH", "CHICACT", "CHICPK1",
    "CHICPK2", "CHICPK3", "KEYUP",   "RIPSLOP", "NEWPOD",  "PODEXP",  "BOUNCE",  "BURN",
    "SPLASH",  "GLOOP",   "RESPAWN", "BLSSHT",  "BLSHIT",  "CHAT",    "ARTIUSE", "GFRAG",
    "WATERFL", "WIND",    "AMB1",    "AMB2",    "AMB3",    "AMB4",    "AMB5",    "AMB6",
    "AMB7",    "AMB8",    "AMB9",    "AMB10",   "AMB11",
};

// Heretic's sounds whose names ordinary Doom WADs carry too (ports' and editors' own sounds, a
// title screen's neighbours): they count among a Heretic WAD's new sounds, but tell no game.
constexpr const char* sharedSoundNames[] = {
    "SWITCH", "BURN", "SPLASH", "WIND", "CHAT", "BOUNCE", "RESPAWN", "AMB1",  "AMB2",
    "AMB3",   "AMB4", "AMB5",   "AMB6", "AMB7", "AMB8",   "AMB9",    "AMB10", "AMB11",
};

// The lump that only Heretic's own IWAD and Heretic add-ons carry: its menu title.
constexpr const char* hereticTitleNames[] = {"M_HTIC"};

// Sounds with the DS prefix that ports play in Heretic too, so that a Heretic WAD may carry them.
constexpr const char* portSoundNames[] = {"DSSECRET", "DSEMPTY"};

// The patch of Doom's executable that Doom WADs carry.
constexpr const char* dehackedNames[] = {"DEHACKED"};

// What a directory entry's name makes of it, for the names that count.
enum class NameKind : uint8_t {
  other,
  doomMusic,
  sharedMusic,  // a Doom music name that Strife has too
  hereticMusic,
  hereticSound,
  sharedSound,  // a Heretic sound that tells no game
  hereticTitle,
  portSound,
  dehacked,
};

constexpr uint64_t textKey(const char* text) {
  uint64_t key = 0;
  int length = 0;
  while (length < kNameSize && text[length] != '\0') ++length;
  for (int i = length - 1; i >= 0; --i) key = (key << 8) | static_cast<unsigned char>(text[i]);
  return key;
}

// A name as one 64-bit key: its 8 bytes, least significant first, zero after the text.
constexpr uint64_t nameKey(const unsigned char* name) {
  uint64_t key = 0;
  for (int i = kNameSize - 1; i >= 0; --i) key = (key << 8) | name[i];
  return key;
}

// An open-addressing hash table of every counted name with its kind, built at compile time.
// Every name lies within kProbeWindow slots of its home slot, so that a lookup compares that
// many slots without a branch: most names of a directory are none of these, and a branch on
// whether a slot is taken would go wrong for a good share of them.
constexpr int kNameSlotBits = 11;
constexpr int kNameSlots = 1 << kNameSlotBits;
constexpr int kProbeWindow = 4;
constexpr uint64_t kHashMultiplier = 0x9E3779B97F4A7C15ull;

constexpr int slotOf(uint64_t key) {
  return static_cast<int>((key * kHashMultiplier) >> (64 - kNameSlotBits));
}

struct NameTable {
  // The home slots and a tail, so that no probe wraps round; key 0 marks an empty slot, whose
  // kind is `other`.
  uint64_t keys[kNameSlots + kProbeWindow - 1] = {};
  NameKind kinds[kNameSlots + kProbeWindow - 1] = {};
  int largestDisplacement = 0;
};

template <size_t N>
constexpr void insertNames(NameTable& table, const char* const (&names)[N], NameKind kind) {
  for (const char* name : names) {
    uint64_t key = textKey(name);
    int home = slotOf(key);
    int slot = home;
    while (table.keys[slot] != 0 && table.keys[slot] != key) ++slot;
    table.keys[slot] = key;
    table.kinds[slot] = kind;
    if (slot - home > table.largestDisplacement) table.largestDisplacement = slot - home;
  }
}

constexpr NameTable buildNameTable() {
  NameTable table;
  insertNames(table, stockMusicNames, NameKind::doomMusic);
  insertNames(table, sharedMusicNames, NameKind::sharedMusic);
  insertNames(table, hereticMusicNames, NameKind::hereticMusic);
  insertNames(table, hereticSoundNames, NameKind::hereticSound);
  insertNames(table, sharedSoundNames, NameKind::sharedSound);  // takes their kind over
  insertNames(table, hereticTitleNames, NameKind::hereticTitle);
  insertNames(table, portSoundNames, NameKind::portSound);
  insertNames(table, dehackedNames, NameKind::dehacked);
  return table;
}

constexpr NameTable kNameTable = buildNameTable();
static_assert(kNameTable.largestDisplacement < kProbeWindow, "every name within the window");

// The first two characters of every counted name, one bit for each of the 65,536 pairs. Names
// in a WAD share few such pairs, so that this test stays in the cache where the table would
// not, and it turns most names away before the table is looked at.
constexpr int kPairBits = 16;
constexpr uint64_t kPairMask = (uint64_t{1} << kPairBits) - 1;
constexpr int kBitsPerWord = 64;

struct PairSet {
  uint64_t words[(kPairMask + 1) / kBitsPerWord] = {};
};

constexpr PairSet buildPairSet() {
  PairSet set;
  for (uint64_t key : kNameTable.keys) {
    if (key == 0) continue;
    uint64_t pair = key & kPairMask;
    set.words[pair / kBitsPerWord] |= uint64_t{1} << (pair % kBitsPerWord);
  }
  return set;
}

constexpr PairSet kPairSet = buildPairSet();

constexpr bool mayBeCounted(uint64_t key) {
  uint64_t pair = key & kPairMask;
  return ((kPairSet.words[pair / kBitsPerWord] >> (pair % kBitsPerWord)) & 1) != 0;
}

constexpr NameKind kindOf(uint64_t key) {
  if (!mayBeCounted(key)) return NameKind::other;
  int slot = slotOf(key);
  NameKind kind = NameKind::other;
  for (int i = 0; i < kProbeWindow; ++i) {
    kind = kNameTable.keys[slot + i] == key ? kNameTable.kinds[slot + i] : kind;
  }
  return kind;
}

constexpr int countOfKind(NameKind kind) {
  int count = 0;
  for (NameKind slotKind : kNameTable.kinds) count += slotKind == kind ? 1 : 0;
  return count;
}

static_assert(countOfKind(NameKind::doomMusic) + countOfKind(NameKind::sharedMusic) ==
                  kStockMusicCount,
              "no two music names alike");
static_assert(countOfKind(NameKind::hereticMusic) == kHereticMusicCount, "no two alike");
static_assert(countOfKind(NameKind::hereticSound) + countOfKind(NameKind::sharedSound) ==
                  kHereticSoundCount,
              "no two alike, and every shared sound is one of Heretic's");

// A name key holds the name's bytes, the first in its lowest byte.
constexpr int kBitsPerByte = 8;
constexpr uint64_t kByteMask = 0xFF;
constexpr uint64_t kEveryLowBit = 0x0101010101010101ull;
constexpr uint64_t kEveryHighBit = 0x8080808080808080ull;

constexpr unsigned byteOf(uint64_t key, int index) {
  return static_cast<unsigned>((key >> (index * kBitsPerByte)) & kByteMask);
}

// A key whose bytes from `length` on are zero: the name has at most `length` characters.
constexpr bool fitsIn(uint64_t key, int length) { return (key >> (length * kBitsPerByte)) == 0; }

// The key with every byte from its first zero byte on cleared: only the text before the first
// zero is the name. The lowest bit set in `zeroes` is the high bit of the first zero byte
// (a borrow only runs upwards from a zero byte, so the bytes below it give no false mark).
constexpr uint64_t textBeforeZero(uint64_t key) {
  uint64_t zeroes = (key - kEveryLowBit) & ~key & kEveryHighBit;
  uint64_t firstZero = zeroes & (~zeroes + 1);
  return key & ((firstZero >> (kBitsPerByte - 1)) - 1);
}

constexpr uint64_t kThingsKey = textKey("THINGS");
constexpr uint64_t kTextmapKey = textKey("TEXTMAP");
constexpr uint64_t kDehackedKey = textKey("DEHACKED");
constexpr uint64_t kGameinfoKey = textKey("GAMEINFO");

// The lumps of a map in records, in the order in which they follow its marker. An engine takes
// the lumps after the marker as the map's while each is one of these, later in the order than
// the one before it; the first that is not ends the map. A BEHAVIOR lump in that run makes the
// map one in Hexen format.
constexpr uint64_t kMapLumpKeys[] = {
    textKey("THINGS"), textKey("LINEDEFS"), textKey("SIDEDEFS"), textKey("VERTEXES"),
    textKey("SEGS"),   textKey("SSECTORS"), textKey("NODES"),    textKey("SECTORS"),
    textKey("REJECT"), textKey("BLOCKMAP"), textKey("BEHAVIOR"),
};
constexpr int kMapLumpCount = sizeof kMapLumpKeys / sizeof kMapLumpKeys[0];
constexpr int kBehaviorPlace = kMapLumpCount - 1;
constexpr int kNoRun = -1;  // outside the run of a map's lumps

// The place in the map lump order of `name` when it continues a run whose last lump stands at
// `last`; kNoRun when it ends the run.
int nextRunPlace(int last, uint64_t name) {
  for (int place = last + 1; place < kMapLumpCount; ++place) {
    if (kMapLumpKeys[place] == name) return place;
  }
  return kNoRun;
}

// Starts the things of a map at its THINGS or TEXTMAP entry `name`: the format they are in so
// far, and the run of the map's lumps that a THINGS entry begins.
void beginMapThings(uint64_t name, ThingsFormat& format, int& run) {
  format = name == kThingsKey ? ThingsFormat::doomRecords : ThingsFormat::udmfText;
  run = name == kThingsKey ? 0 : kNoRun;
}

// Follows the run of a map's lumps past the entry `name`: a BEHAVIOR lump in it makes the map's
// things ones in Hexen format.
void followMapRun(uint64_t name, ThingsFormat& format, int& run) {
  if (run == kNoRun) return;
  run = nextRunPlace(run, name);
  if (run == kBehaviorPlace) format = ThingsFormat::hexenRecords;
}

constexpr uint64_t kSoundPrefix = textKey("DS");
constexpr uint64_t kPrefixMask = 0xFFFF;  // the first two characters
constexpr uint64_t kLevelPrefix = textKey("MAP");
constexpr uint64_t kLevelPrefixMask = 0xFFFFFF;  // the first three characters

constexpr bool isDigit(unsigned c) { return c >= '0' && c <= '9'; }

// The index in episodeMaps of a name E1M1 ... E9M9, or -1.
constexpr int episodeMapIndex(uint64_t key) {
  if (!fitsIn(key, 4) || byteOf(key, 0) != 'E' || byteOf(key, 2) != 'M') return -1;
  unsigned episode = byteOf(key, 1);
  unsigned map = byteOf(key, 3);
  if (episode < '1' || episode > '0' + kEpisodeCount || map < '1' || map > '0' + kMapsPerEpisode) {
    return -1;
  }
  return static_cast<int>((episode - '1') * kMapsPerEpisode + (map - '1'));
}

// The index in levelMaps of a name MAP01 ... MAP99, or -1.
constexpr int levelMapIndex(uint64_t key) {
  if (!fitsIn(key, 5) || (key & kLevelPrefixMask) != kLevelPrefix) return -1;
  unsigned tens = byteOf(key, 3);
  unsigned units = byteOf(key, 4);
  if (!isDigit(tens) || !isDigit(units)) return -1;
  int number = static_cast<int>((tens - '0') * 10 + (units - '0'));
  return number >= 1 && number <= kLevelMapCount ? number - 1 : -1;
}

// Reads the 8 name bytes of an entry as a key, cut at its first zero byte.
inline uint64_t readNameKey(WadStream& stream) {
  return textBeforeZero(readLittleEndian64(stream));
}

static_assert(textBeforeZero(textKey("MAP01")) == textKey("MAP01"), "a name keeps its text");
static_assert(textBeforeZero(0x4141410041504D00ull) == 0, "a leading zero leaves no name");
static_assert(textBeforeZero(0x4100003130504D41ull) == textKey("AMP01"),
              "the text ends at the first zero byte");
static_assert(textBeforeZero(0x0180FF0131504D45ull) == textKey("EMP1\x01\xFF\x80\x01"),
              "a name without a zero byte is kept whole");
static_assert(episodeMapIndex(textKey("E1M1")) == 0, "E1M1 is the first");
static_assert(episodeMapIndex(textKey("E4M1")) == 27, "E4M1 follows E3M9");
static_assert(episodeMapIndex(textKey("E9M9")) == kEpisodeMapCount - 1, "E9M9 is the last");
static_assert(episodeMapIndex(textKey("E0M1")) == -1 && episodeMapIndex(textKey("E1M0")) == -1 &&
                  episodeMapIndex(textKey("EAM1")) == -1 && episodeMapIndex(textKey("E1M10")) == -1,
              "E0M1, E1M0, EAM1 and E1M10 are no markers");
static_assert(levelMapIndex(textKey("MAP99")) == kLevelMapCount - 1, "MAP99 is the last");
static_assert(levelMapIndex(textKey("MAP100")) == -1 && levelMapIndex(textKey("MAP00")) == -1,
              "MAP00 and MAP100 are no markers");

// The name counting of scanDirectory, inline in its walk over every entry.
inline void countName(uint64_t name, WadFacts& facts) {
  NameKind kind = kindOf(name);
  if ((name & kPrefixMask) == kSoundPrefix) {
    ++facts.soundCount;
    if (kind != NameKind::portSound) facts.evidence.doomSharedNameSeen = true;
  }
  switch (kind) {
    case NameKind::doomMusic:
      ++facts.musicCount;
      facts.evidence.doomMusicSeen = true;
      break;
    case NameKind::sharedMusic:
      ++facts.musicCount;
      facts.evidence.doomSharedNameSeen = true;
      break;
    case NameKind::hereticMusic:
      ++facts.hereticMusicCount;
      facts.evidence.hereticNameSeen = true;
      break;
    case NameKind::hereticSound:
      ++facts.hereticSoundCount;
      facts.evidence.hereticNameSeen = true;
      break;
    case NameKind::sharedSound:
      ++facts.hereticSoundCount;
      break;
    case NameKind::hereticTitle:
      facts.evidence.hereticNameSeen = true;
      break;
    case NameKind::dehacked:
      ++facts.dehackedCount;  // what it patches is read apart (examinePatch)
      break;
    case NameKind::portSound:
    case NameKind::other:
      break;
  }
}

inline bool markMap(uint64_t name, WadFacts& facts) {
  int episode = episodeMapIndex(name);
  if (episode >= 0) facts.episodeMaps[episode] = true;
  int level = levelMapIndex(name);
  if (level >= 0) facts.levelMaps[level] = true;
  return episode >= 0 || level >= 0;
}

}  // namespace

bool isStockMusicName(const unsigned char name[8]) {
  NameKind kind = kindOf(textBeforeZero(nameKey(name)));
  return kind == NameKind::doomMusic || kind == NameKind::sharedMusic;
}

void countLumpName(uint64_t name, WadFacts& facts) {
  countName(name, facts);
  // A PK3's own DEHACKED is not read for what it patches: it counts as a patch of Doom's.
  if (kindOf(name) == NameKind::dehacked) facts.evidence.dehackedSeen = true;
}

bool markMapName(uint64_t name, WadFacts& facts) { return markMap(name, facts); }

void countMusicEntry(uint64_t name, WadFacts& facts) {
  ++facts.folderMusicCount;
  NameKind kind = kindOf(name);
  if (kind == NameKind::doomMusic) facts.evidence.doomMusicSeen = true;
  if (kind == NameKind::sharedMusic) facts.evidence.doomSharedNameSeen = true;
  if (kind == NameKind::hereticMusic) facts.evidence.hereticNameSeen = true;
}

void countSoundEntry(uint64_t name, WadFacts& facts) {
  ++facts.folderSoundCount;
  NameKind kind = kindOf(name);
  if ((name & kPrefixMask) == kSoundPrefix && kind != NameKind::portSound) {
    facts.evidence.doomSharedNameSeen = true;
  }
  if (kind == NameKind::hereticSound) facts.evidence.hereticNameSeen = true;
}

uint64_t lumpNameKey(const char* path, size_t length) {
  size_t start = 0;
  size_t end = length;
  for (size_t i = 0; i < length; ++i) {
    if (path[i] == '/') start = i + 1;
  }
  for (size_t i = start; i < length; ++i) {
    if (path[i] == '.') end = i;  // the last dot: the name without its extension
  }
  uint64_t key = 0;
  size_t count = end - start < kNameSize ? end - start : kNameSize;
  for (size_t i = count; i-- > 0;) {
    unsigned char c = upperCase(static_cast<unsigned char>(path[start + i]));
    key = (key << kBitsPerByte) | c;
  }
  return textBeforeZero(key);
}

void deriveDisplayName(const char* path, WadFacts& facts) {
  const char* start = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') start = p + 1;
  }
  int length = 0;
  for (; length < kDisplayNameLength && start[length] != '\0'; ++length) {
    facts.wadDisplayName[length] = upperCase(start[length]);
  }
  facts.wadDisplayName[length] = '\0';
}

Outcome openWadFile(const char* path, platform::FileHandle& handle, WadStream& stream) {
  platform::EntryStatus status;
  if (platform::openForReading(path, platform::LinkRule::follow, handle, status) != 0 ||
      status.kind != platform::EntryKind::regular) {
    return Outcome::wadNotOpened;
  }
  attach(stream, file_io::descriptorSource(handle.fd), status.size);
  return Outcome::done;
}

Outcome readHeader(WadStream& stream, WadFacts& facts) {
  seekTo(stream, 0);
  unsigned char signature[4];
  for (unsigned char& byte : signature) byte = readByte(stream);
  bool valid = (signature[0] == 'P' || signature[0] == 'I') && signature[1] == kSignatureTail[0] &&
               signature[2] == kSignatureTail[1] && signature[3] == kSignatureTail[2];
  if (!valid) return Outcome::invalidSignature;
  facts.lumpCount = readLittleEndian32(stream);
  facts.directoryOffset = readLittleEndian32(stream);
  // A directory that would end beyond the file is damaged (a WAD cut short in transfer, or a
  // header that claims what the file does not hold): nothing it says can be trusted.
  uint64_t directoryEnd =
      facts.directoryOffset + static_cast<uint64_t>(facts.lumpCount) * kEntrySize;
  if (facts.lumpCount > 0 && directoryEnd > stream.size) return Outcome::invalidDirectory;
  return Outcome::done;
}

void scanDirectory(WadStream& stream, WadFacts& facts) {
  for (bool& flag : facts.episodeMaps) flag = false;
  for (bool& flag : facts.levelMaps) flag = false;
  seekTo(stream, facts.directoryOffset);
  // The run of lumps after the last THINGS entry: a BEHAVIOR entry in it makes its map one in
  // Hexen format.
  int run = kNoRun;
  for (uint32_t index = 0; index < facts.lumpCount; ++index) {
    // The header promised a directory inside the file; one that shrank since reads as 0xFF
    // bytes past its new end and records nothing, so the walk ends there.
    uint64_t entryStart = facts.directoryOffset + static_cast<uint64_t>(index) * kEntrySize;
    if (startsPastEnd(stream, entryStart)) break;
    skipBytes(stream, kEntryFieldsSize);
    uint64_t name = readNameKey(stream);
    if (name == kThingsKey || name == kTextmapKey) {
      skipBytes(stream, -kEntrySize);
      facts.thingsOffset = readLittleEndian32(stream);
      facts.thingsSize = readLittleEndian32(stream);
      facts.thingsIndex = index;
      skipBytes(stream, kNameSize);
      beginMapThings(name, facts.thingsFormat, run);
      continue;  // neither a marker nor a counted name
    }
    if (name == kGameinfoKey) {
      skipBytes(stream, -kEntrySize);
      facts.gameinfoOffset = readLittleEndian32(stream);
      facts.gameinfoSize = readLittleEndian32(stream);
      skipBytes(stream, kNameSize);
    }
    if (name == kDehackedKey) {
      skipBytes(stream, -kEntrySize);
      facts.dehackedOffset = readLittleEndian32(stream);
      facts.dehackedSize = readLittleEndian32(stream);
      skipBytes(stream, kNameSize);
    }
    followMapRun(name, facts.thingsFormat, run);
    markMap(name, facts);
    countName(name, facts);
  }
}

void examineMaps(WadStream& stream, WadStream& things, WadFacts& facts) {
  seekTo(stream, facts.directoryOffset);
  // Each map's things are examined once the next map's things begin, when the run of its lumps
  // has ended and its format is known. Maps whose things share bytes (only a made-up WAD has
  // them) could make the work grow without bound: it ends once it has read twice the file.
  uint64_t budget = 2 * stream.size + WadStream::kBufferSize;
  uint64_t examined = 0;
  bool pending = false;
  uint32_t pendingOffset = 0;
  uint32_t pendingSize = 0;
  ThingsFormat pendingFormat = ThingsFormat::doomRecords;
  int run = kNoRun;
  for (uint32_t index = 0; index <= facts.thingsIndex; ++index) {
    uint64_t entryStart = facts.directoryOffset + static_cast<uint64_t>(index) * kEntrySize;
    bool atEnd = index == facts.thingsIndex || startsPastEnd(stream, entryStart);
    uint32_t offset = readLittleEndian32(stream);
    uint32_t size = readLittleEndian32(stream);
    uint64_t name = readNameKey(stream);
    bool startsMap = name == kThingsKey || name == kTextmapKey;
    if (pending && (startsMap || atEnd)) {
      if (examined + things.fetchedBytes > budget) return;
      MapThings map;
      tallyThings(things, pendingOffset, pendingSize, pendingFormat, map, true);
      recordMapEvidence(map.kinds, map.space, pendingFormat == ThingsFormat::doomRecords,
                        facts.evidence);
      if (gameSettled(facts.evidence, facts.statedGame)) return;
      uint64_t inFile = pendingOffset < stream.size ? stream.size - pendingOffset : 0;
      examined += pendingSize < inFile ? pendingSize : inFile;
      pending = false;
    }
    if (atEnd) return;  // the census map's own things are counted apart
    if (startsMap) {
      pending = true;
      pendingOffset = offset;
      pendingSize = size;
      beginMapThings(name, pendingFormat, run);
    } else {
      followMapRun(name, pendingFormat, run);
    }
  }
}

}  // namespace briska
