#include "wad_description/wad_census.h"

#include <array>

namespace {

constexpr char kSignatureTail[] = "WAD";  // bytes 1 to 3 of the signature
constexpr int kEntrySize = 16;
constexpr int kEntryFieldsSize = 8;  // data offset and size, before the name
constexpr int kNameSize = 8;

// The music lump names of the stock games.
constexpr const char* stockMusicNames[kStockMusicCount] = {
    "D_RUNNIN", "D_STALKS", "D_COUNTD", "D_BETWEE", "D_DOOM",   "D_THE_DA", "D_SHAWN",  "D_DDTBLU",
    "D_IN_CIT", "D_DEAD",   "D_STLKS2", "D_THEDA2", "D_DOOM2",  "D_DDTBL2", "D_RUNNI2", "D_DEAD2",
    "D_STLKS3", "D_ROMERO", "D_SHAWN2", "D_MESSAG", "D_COUNT2", "D_DDTBL3", "D_AMPIE",  "D_THEDA3",
    "D_ADRIAN", "D_MESSG2", "D_ROMER2", "D_TENSE",  "D_SHAWN3", "D_OPENIN", "D_EVIL",   "D_ULTIMA",
    "D_READ_M", "D_DM2TTL", "D_DM2INT", "D_E1M1",   "D_E1M2",   "D_E1M3",   "D_E1M4",   "D_E1M5",
    "D_E1M6",   "D_E1M7",   "D_E1M8",   "D_E1M9",   "D_E2M1",   "D_E2M2",   "D_E2M3",   "D_E2M4",
    "D_E2M5",   "D_E2M6",   "D_E2M7",   "D_E2M8",   "D_E2M9",   "D_E3M1",   "D_E3M2",   "D_E3M3",
    "D_E3M4",   "D_E3M5",   "D_E3M6",   "D_E3M7",   "D_E3M8",   "D_E3M9",   "D_INTER",  "D_INTRO",
    "D_VICTOR", "D_INTROA"};

// A name as one 64-bit key: its 8 bytes, least significant first, zero after the text.
constexpr uint64_t nameKey(const unsigned char* name) {
  uint64_t key = 0;
  for (int i = kNameSize - 1; i >= 0; --i) key = (key << 8) | name[i];
  return key;
}

constexpr uint64_t textKey(const char* text) {
  uint64_t key = 0;
  int length = 0;
  while (length < kNameSize && text[length] != '\0') ++length;
  for (int i = length - 1; i >= 0; --i) key = (key << 8) | static_cast<unsigned char>(text[i]);
  return key;
}

// An open-addressing hash set of the stock music keys, built at compile time, so that the
// test per directory entry is one multiplication and a probe or two.
constexpr int kMusicSlotBits = 8;
constexpr int kMusicSlots = 1 << kMusicSlotBits;
constexpr uint64_t kHashMultiplier = 0x9E3779B97F4A7C15ull;

constexpr int slotOf(uint64_t key) {
  return static_cast<int>((key * kHashMultiplier) >> (64 - kMusicSlotBits));
}

constexpr std::array<uint64_t, kMusicSlots> buildMusicSet() {
  std::array<uint64_t, kMusicSlots> slots{};  // 0 marks an empty slot; no name has key 0
  for (const char* name : stockMusicNames) {
    uint64_t key = textKey(name);
    int slot = slotOf(key);
    while (slots[slot] != 0) slot = (slot + 1) % kMusicSlots;
    slots[slot] = key;
  }
  return slots;
}

constexpr std::array<uint64_t, kMusicSlots> kMusicSet = buildMusicSet();

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The index in episodeMaps of a name E1M1 ... E3M9, or -1.
int episodeMapIndex(const unsigned char* name) {
  if (name[0] != 'E' || name[2] != 'M' || name[4] != '\0') return -1;
  if (name[1] < '1' || name[1] > '0' + kEpisodeCount) return -1;
  if (name[3] < '1' || name[3] > '9') return -1;
  return (name[1] - '1') * kMapsPerEpisode + (name[3] - '1');
}

// The index in levelMaps of a name MAP01 ... MAP32, or -1.
int levelMapIndex(const unsigned char* name) {
  if (name[0] != 'M' || name[1] != 'A' || name[2] != 'P' || name[5] != '\0') return -1;
  if (!isDigit(name[3]) || !isDigit(name[4])) return -1;
  int number = (name[3] - '0') * 10 + (name[4] - '0');
  return number >= 1 && number <= kLevelMapCount ? number - 1 : -1;
}

bool isThingsName(const unsigned char* name) {
  static const unsigned char kThings[kNameSize] = {'T', 'H', 'I', 'N', 'G', 'S', 0, 0};
  for (int i = 0; i < kNameSize; ++i) {
    if (name[i] != kThings[i]) return false;
  }
  return true;
}

}  // namespace

bool isStockMusicName(const unsigned char name[8]) {
  if (name[0] != 'D' || name[1] != '_') return false;
  uint64_t key = nameKey(name);
  for (int slot = slotOf(key); kMusicSet[slot] != 0; slot = (slot + 1) % kMusicSlots) {
    if (kMusicSet[slot] == key) return true;
  }
  return false;
}

void deriveDisplayName(const char* path, WadFacts& facts) {
  const char* start = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') start = p + 1;
  }
  int length = 0;
  for (; length < kDisplayNameLength && start[length] != '\0'; ++length) {
    char c = start[length];
    facts.wadDisplayName[length] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  facts.wadDisplayName[length] = '\0';
}

Outcome openWadFile(const char* path, platform::FileHandle& handle, WadStream& stream) {
  platform::EntryStatus status;
  if (platform::openForReading(path, platform::LinkRule::follow, handle, status) != 0 ||
      status.kind != platform::EntryKind::regular) {
    return Outcome::wadNotOpened;
  }
  attachFile(stream, handle.fd, status.size);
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
  return Outcome::done;
}

Outcome openWad(const char* path, platform::FileHandle& handle, WadStream& stream,
                WadFacts& facts) {
  Outcome outcome = openWadFile(path, handle, stream);
  if (outcome != Outcome::done) return outcome;
  deriveDisplayName(path, facts);
  return readHeader(stream, facts);
}

void scanDirectory(WadStream& stream, WadFacts& facts) {
  for (bool& flag : facts.episodeMaps) flag = false;
  for (bool& flag : facts.levelMaps) flag = false;
  seekTo(stream, facts.directoryOffset);
  for (uint32_t index = 0; index < facts.lumpCount; ++index) {
    // An entry that starts at or past the end reads as 0xFF bytes and records nothing, so the
    // walk ends there whatever the header claims.
    uint64_t entryStart = facts.directoryOffset + static_cast<uint64_t>(index) * kEntrySize;
    if (startsPastEnd(stream, entryStart)) break;
    skipBytes(stream, kEntryFieldsSize);
    unsigned char name[kNameSize];
    bool ended = false;
    for (unsigned char& byte : name) {
      byte = readByte(stream);
      // Only the text before the first zero byte is the name.
      if (byte == 0) ended = true;
      if (ended) byte = 0;
    }
    if (isThingsName(name)) {
      skipBytes(stream, -kEntrySize);
      facts.thingsOffset = readLittleEndian32(stream);
      facts.thingsSize = readLittleEndian32(stream);
      skipBytes(stream, kNameSize);
    }
    int episode = episodeMapIndex(name);
    if (episode >= 0) facts.episodeMaps[episode] = true;
    int level = levelMapIndex(name);
    if (level >= 0) facts.levelMaps[level] = true;
    if (isStockMusicName(name)) ++facts.musicCount;
    if (name[0] == 'D' && name[1] == 'S') ++facts.soundCount;
  }
}
