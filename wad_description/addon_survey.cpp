#include "wad_description/addon_survey.h"

#include <cstring>

#include "file_io/byte_source.h"
#include "wad_description/ascii_case.h"
#include "wad_description/wad_census.h"
#include "wad_description/wad_survey.h"

namespace briska {

namespace {

// The run's records for reading a PK3: the walk over its central directory apart from the
// reads of its entries, an entry read whole, and the survey of a WAD read from it.
WadStream directoryStream;
WadStream entryStream;
alignas(64) unsigned char entryBytes[kEntryCapacity];
ZipEntry entry;
WadFacts part;
bool fileHoldsMaps = false;                     // the file being surveyed adds a map
unsigned char gameinfoText[kGameinfoCapacity];  // a WAD's GAMEINFO lump

// What the game's file system makes of an entry, once its common folder and filter are taken
// off.
enum class EntryRole : uint8_t {
  none,      // hidden, or in another game's filter folder
  root,      // a lump as in a WAD
  gameinfo,  // the root lump GAMEINFO
  mapWad,    // maps/NAME.wad
  wad,       // a WAD of its own
  music,
  sound,
};

// The definition lumps (and maps/) by which the game knows a mod whose files stand in one common
// folder.
constexpr const char* kDefinitionNames[] = {
    "mapinfo", "zmapinfo", "umapinfo", "gameinfo", "sndinfo",  "sndseq",  "sbarinfo", "menudef",
    "gldefs",  "animdefs", "decorate", "zscript",  "iwadinfo", "complvl", "terrain",  "maps/",
};

// The filter folders of Doom's and of Heretic's family: the game's own names, and the IWAD
// names (doom.id.doom2...) whose parts the game tries in turn.
constexpr const char* kDoomFilters[] = {"game-doom", "game-doomchex", "game-doomstrifechex"};
constexpr const char* kHereticFilters[] = {"game-heretic", "game-raven"};
constexpr char kDoomIwadFilter[] = "doom";
constexpr char kHereticIwadFilter[] = "heretic";
constexpr char kFilterFolder[] = "filter/";
constexpr char kMapsFolder[] = "maps/";
constexpr char kMusicFolder[] = "music/";
constexpr char kSoundsFolder[] = "sounds/";
constexpr char kWadExtension[] = ".wad";

constexpr uint64_t kGameinfoKey = 0x4F464E49454D4147ull;  // "GAMEINFO"

// A name as text with a length, not zero-terminated.
struct Span {
  const char* text = nullptr;
  size_t length = 0;
};

bool startsWith(Span name, const char* prefix, size_t prefixLength) {
  return name.length >= prefixLength && std::memcmp(name.text, prefix, prefixLength) == 0;
}

template <size_t N>
bool startsWith(Span name, const char (&prefix)[N]) {
  return startsWith(name, prefix, N - 1);
}

bool endsWith(Span name, const char* tail, size_t tailLength) {
  return name.length >= tailLength &&
         std::memcmp(name.text + name.length - tailLength, tail, tailLength) == 0;
}

bool equals(Span name, const char* text) {
  size_t length = std::strlen(text);
  return name.length == length && std::memcmp(name.text, text, length) == 0;
}

const char* findByte(Span name, char c) {
  return static_cast<const char*>(std::memchr(name.text, c, name.length));
}

Span spanOf(const ZipEntry& zipEntry) { return Span{zipEntry.name, zipEntry.nameLength}; }

// -1, 0 or 1 as `a` sorts before, with or after `b`, byte by byte.
int compareNames(const char* a, size_t aLength, const char* b, size_t bLength) {
  size_t common = aLength < bLength ? aLength : bLength;
  int order = std::memcmp(a, b, common);
  if (order != 0) return order < 0 ? -1 : 1;
  if (aLength == bLength) return 0;
  return aLength < bLength ? -1 : 1;
}

// The family of a filter folder's name: 1 Doom's, 2 Heretic's, 0 another game's.
constexpr int kNoFamily = 0;
constexpr int kDoomFamily = 1;
constexpr int kHereticFamily = 2;
constexpr int kOtherFamily = 3;  // of a stated game whose filters neither family's are

// True when `name` is the IWAD filter `game` or one of its dotted names ("doom", "doom.id.doom2").
bool isIwadFilter(Span name, const char* game) {
  size_t length = std::strlen(game);
  return startsWith(name, game, length) && (name.length == length || name.text[length] == '.');
}

// The family of the filter folder `name`: kDoomFamily, kHereticFamily or kNoFamily.
int familyOfFilter(Span name) {
  for (const char* filter : kDoomFilters) {
    if (equals(name, filter)) return kDoomFamily;
  }
  for (const char* filter : kHereticFilters) {
    if (equals(name, filter)) return kHereticFamily;
  }
  if (isIwadFilter(name, kDoomIwadFilter)) return kDoomFamily;
  if (isIwadFilter(name, kHereticIwadFilter)) return kHereticFamily;
  return kNoFamily;
}

// What the layout of one PK3 makes of its names.
struct Pk3Layout {
  size_t strippedLength = 0;  // of the common folder taken off every name
  char folder[kZipNameCapacity + 1] = {};
  char baseName[kZipNameCapacity + 1] = {};  // the PK3's file name without its extension
  size_t baseNameLength = 0;
  int statedFamily = kNoFamily;  // of the game that GAMEINFO names
};

Pk3Layout layout;

// The PK3's base name, lower-cased, from its path.
void setBaseName(const char* path, Pk3Layout& pk3) {
  const char* start = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') start = p + 1;
  }
  size_t length = std::strlen(start);
  const char* dot = std::strrchr(start, '.');
  if (dot != nullptr) length = static_cast<size_t>(dot - start);
  if (length > kZipNameCapacity) length = kZipNameCapacity;
  for (size_t i = 0; i < length; ++i) pk3.baseName[i] = lowerCase(start[i]);
  pk3.baseNameLength = length;
}

// The name as the game sees it: the common folder taken off, and a filter folder of Doom's or
// Heretic's family (of the stated one's, when GAMEINFO names the game) taken off too. False
// for a name in another game's filter folder.
bool effectiveName(const ZipEntry& zipEntry, const Pk3Layout& pk3, Span& name) {
  name = spanOf(zipEntry);
  name.text += pk3.strippedLength;
  name.length -= pk3.strippedLength;
  if (!startsWith(name, kFilterFolder)) return true;
  Span rest{name.text + sizeof kFilterFolder - 1, name.length - (sizeof kFilterFolder - 1)};
  const char* slash = findByte(rest, '/');
  if (slash == nullptr) return false;
  Span filter{rest.text, static_cast<size_t>(slash - rest.text)};
  int family = familyOfFilter(filter);
  if (family == kNoFamily) return false;
  if (pk3.statedFamily != kNoFamily && family != pk3.statedFamily) return false;
  name.text = slash + 1;
  name.length = static_cast<size_t>(rest.text + rest.length - name.text);
  return name.length > 0;
}

// A .wad name whose first ".wad" ends it, as the game tests embedded WADs.
bool isWadName(Span name) {
  for (size_t i = 0; i + sizeof kWadExtension - 1 <= name.length; ++i) {
    if (std::memcmp(name.text + i, kWadExtension, sizeof kWadExtension - 1) == 0) {
      return i + sizeof kWadExtension - 1 == name.length;
    }
  }
  return false;
}

// What the game makes of the entry of effective name `name` in the PK3 of layout `pk3`.
EntryRole roleOf(Span name, const Pk3Layout& pk3) {
  const char* slash = findByte(name, '/');
  if (slash == nullptr) {
    if (isWadName(name)) return EntryRole::wad;
    return lumpNameKey(name.text, name.length) == kGameinfoKey ? EntryRole::gameinfo
                                                               : EntryRole::root;
  }
  if (startsWith(name, kMusicFolder)) return EntryRole::music;
  if (startsWith(name, kSoundsFolder)) return EntryRole::sound;
  Span rest{slash + 1, static_cast<size_t>(name.text + name.length - slash - 1)};
  bool inMaps = startsWith(name, kMapsFolder);
  bool inOwnFolder = static_cast<size_t>(slash - name.text) == pk3.baseNameLength &&
                     std::memcmp(name.text, pk3.baseName, pk3.baseNameLength) == 0;
  if (findByte(rest, '/') != nullptr) return EntryRole::none;
  if (inMaps && endsWith(rest, kWadExtension, sizeof kWadExtension - 1)) return EntryRole::mapWad;
  if (inOwnFolder && isWadName(name)) return EntryRole::wad;
  return EntryRole::none;
}

// True when `name` is a definition lump (or in maps/) right in the folder of the first
// `folderLength` bytes of `folder`, or ends in a definition lump's name anywhere.
bool holdsDefinition(Span name, const char* folder, size_t folderLength) {
  if (!startsWith(name, folder, folderLength)) return false;
  Span inFolder{name.text + folderLength, name.length - folderLength};
  for (const char* lump : kDefinitionNames) {
    size_t length = std::strlen(lump);
    if (startsWith(inFolder, lump, length) || endsWith(name, lump, length)) return true;
  }
  return false;
}

// One common top folder is taken off every name when the first name in sorted order lies in
// a folder, every name lies in it (or in that name's top folder), none stands in filter/, and a
// definition lump or maps/ is among them.
void findCommonFolder(WadStream& stream, const ZipDirectory& directory, Pk3Layout& pk3) {
  pk3.strippedLength = 0;
  ZipCursor cursor;
  bool damaged = false;
  // The first name in sorted order.
  char* first = pk3.folder;
  size_t firstLength = 0;
  bool any = false;
  startZipWalk(directory, cursor);
  while (nextZipEntry(stream, cursor, entry, damaged)) {
    if (isFolderEntry(entry)) continue;
    if (startsWith(spanOf(entry), kFilterFolder)) return;
    if (!any || compareNames(entry.name, entry.nameLength, first, firstLength) < 0) {
      std::memcpy(first, entry.name, entry.nameLength);
      firstLength = entry.nameLength;
      any = true;
    }
  }
  if (!any) return;
  Span firstName{first, firstLength};
  const char* lastSlash = nullptr;
  for (size_t i = 0; i < firstLength; ++i) {
    if (first[i] == '/') lastSlash = first + i;
  }
  if (lastSlash == nullptr) return;  // a file at the top
  size_t deep = static_cast<size_t>(lastSlash - first) + 1;
  size_t top = static_cast<size_t>(findByte(firstName, '/') - first) + 1;
  // Each name is checked for a definition lump under the folder that is taken off: the first
  // name's own while every name lies in it, else its top folder.
  bool allDeep = true;
  bool allTop = true;
  bool deepDefinition = false;
  bool topDefinition = false;
  startZipWalk(directory, cursor);
  while (nextZipEntry(stream, cursor, entry, damaged)) {
    if (isFolderEntry(entry)) continue;
    Span name = spanOf(entry);
    allDeep = allDeep && startsWith(name, first, deep);
    allTop = allTop && startsWith(name, first, top);
    deepDefinition = deepDefinition || holdsDefinition(name, first, deep);
    topDefinition = topDefinition || holdsDefinition(name, first, top);
  }
  if (!(allDeep ? deepDefinition : allTop && topDefinition)) return;
  pk3.strippedLength = allDeep ? deep : top;
}

// Copies `name` into `out` of `capacity` characters (and its zero), each byte outside printable
// ASCII shown as '?'.
void copyShown(const char* name, size_t length, char* out, size_t capacity) {
  size_t count = length < capacity ? length : capacity;
  for (size_t i = 0; i < count; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    out[i] = c < 0x20 || c >= 0x7F ? '?' : static_cast<char>(c);
  }
  out[count] = '\0';
}

// Notes that the entry `zipEntry` of the file at `path` is left out for `problem`; past
// kMostNotes it is only counted.
void note(AddonSurvey& survey, EntryProblem problem, const char* path, const ZipEntry& zipEntry) {
  if (survey.noteCount == kMostNotes) {
    ++survey.notesLeftOut;
    return;
  }
  EntryNote& added = survey.notes[survey.noteCount++];
  added.problem = problem;
  WadFacts named;
  deriveDisplayName(path, named);
  std::memcpy(added.file, named.wadDisplayName, sizeof added.file);
  copyShown(zipEntry.name, zipEntry.nameLength, added.entry, kNoteNameLength);
}

// The problem noted for an entry whose read ended in `read` (not ZipRead::done).
EntryProblem problemOf(ZipRead read) {
  switch (read) {
    case ZipRead::unknownMethod:
      return EntryProblem::unknownMethod;
    case ZipRead::encrypted:
      return EntryProblem::encrypted;
    case ZipRead::tooLarge:
      return EntryProblem::tooLarge;
    case ZipRead::done:
    case ZipRead::damaged:
      break;
  }
  return EntryProblem::damaged;
}

// Reads the current entry whole into entryBytes, within what is left of the run's budget;
// notes and returns false when it cannot.
bool readEntry(WadStream& stream, const char* path, AddonSurvey& survey, size_t& size) {
  uint64_t left = kReadBudget - survey.bytesRead;
  size_t capacity = left < kEntryCapacity ? static_cast<size_t>(left) : kEntryCapacity;
  ZipRead read = readZipEntry(stream, entry, entryBytes, capacity, size);
  survey.bytesRead += size;
  if (read == ZipRead::done) return true;
  note(survey, problemOf(read), path, entry);
  return false;
}

// True when `rank` comes at or after `current` in load order, or nothing is `taken` yet.
bool isLater(const LoadRank& rank, bool taken, const LoadRank& current) {
  if (!taken) return true;
  if (rank.file != current.file) return rank.file > current.file;
  if (rank.group != current.group) return rank.group > current.group;
  return compareNames(rank.name, rank.nameLength, current.name, current.nameLength) >= 0;
}

// Takes the game that the GAMEINFO text of `size` bytes states, when it is the latest GAMEINFO
// in load order so far: the game reads the last one loaded, and one without an IWAD key takes
// an earlier statement back.
void takeStatement(const unsigned char* text, size_t size, const LoadRank& rank,
                   AddonSurvey& survey) {
  if (!isLater(rank, survey.statementTaken, survey.statement)) return;
  char iwad[kIwadNameCapacity + 1];
  bool named = findIwadName(text, size, iwad);
  survey.facts.statedGame = named ? gameOfIwadName(iwad, std::strlen(iwad)) : Game::none;
  survey.statement = rank;
  survey.statementTaken = true;
}

// Reads the GAMEINFO lump of the WAD just surveyed into `part` from `wad`, the first
// kGameinfoCapacity bytes of it.
void readWadGameinfo(WadStream& wad, const LoadRank& rank, AddonSurvey& survey) {
  if (part.gameinfoSize == 0) return;
  size_t wanted = part.gameinfoSize < kGameinfoCapacity ? part.gameinfoSize : kGameinfoCapacity;
  size_t got = 0;
  seekTo(wad, part.gameinfoOffset);
  while (got < wanted) {
    const unsigned char* bytes = nullptr;
    size_t count = takeBytes(wad, wanted - got, bytes);
    if (count == 0) break;  // the lump runs past the file's end: what the file holds of it
    std::memcpy(gameinfoText + got, bytes, count);
    got += count;
  }
  takeStatement(gameinfoText, got, rank, survey);
}

// Takes the census of `wad` when its map is the latest in load order so far.
void takeCensus(const WadFacts& wad, const LoadRank& rank, AddonSurvey& survey) {
  if (!isLater(rank, survey.censusTaken, survey.census)) return;
  WadFacts& facts = survey.facts;
  for (int player = 0; player < kPlayerCount; ++player) {
    facts.playerStartSeen[player] = wad.playerStartSeen[player];
  }
  facts.playerStartCount = wad.playerStartCount;
  facts.deathmatchStartCount = wad.deathmatchStartCount;
  facts.thingsOffset = wad.thingsOffset;
  facts.thingsSize = wad.thingsSize;
  facts.thingsIndex = wad.thingsIndex;
  facts.thingsFormat = wad.thingsFormat;
  survey.census = rank;
  survey.censusTaken = true;
}

// Adds a whole WAD (a file given, or one embedded in a PK3): its maps, lumps and evidence; its
// census when it holds a map.
void addWholeWad(const WadFacts& wad, const LoadRank& rank, AddonSurvey& survey) {
  WadFacts& facts = survey.facts;
  bool holdsMap = false;
  for (int i = 0; i < kEpisodeMapCount; ++i) {
    facts.episodeMaps[i] = facts.episodeMaps[i] || wad.episodeMaps[i];
    holdsMap = holdsMap || wad.episodeMaps[i];
  }
  for (int i = 0; i < kLevelMapCount; ++i) {
    facts.levelMaps[i] = facts.levelMaps[i] || wad.levelMaps[i];
    holdsMap = holdsMap || wad.levelMaps[i];
  }
  facts.lumpCount += wad.lumpCount;
  facts.directoryOffset = wad.directoryOffset;
  facts.musicCount += wad.musicCount;
  facts.soundCount += wad.soundCount;
  facts.hereticMusicCount += wad.hereticMusicCount;
  facts.hereticSoundCount += wad.hereticSoundCount;
  addNameEvidence(wad.evidence, facts.evidence);
  addThingEvidence(wad.evidence, facts.evidence);
  fileHoldsMaps = fileHoldsMaps || holdsMap;
  if (holdsMap || wad.thingsSize > 0) takeCensus(wad, rank, survey);
}

// Surveys entryBytes as a WAD into `part`; notes and returns false when they are none.
bool surveyEntryWad(size_t size, const char* path, AddonSurvey& survey) {
  part = WadFacts();
  attach(entryStream, file_io::memorySource(entryBytes, size), size);
  Outcome outcome = surveyWad(entryStream, part);
  if (outcome == Outcome::done) return true;
  note(survey, outcome == Outcome::invalidSignature ? EntryProblem::notWad : EntryProblem::badWad,
       path, entry);
  return false;
}

// Sets `rank` to the place in load order of the entry `name` of group `group` in file `file`.
void setRank(LoadRank& rank, uint32_t file, uint8_t group, Span name) {
  rank.file = file;
  rank.group = group;
  rank.nameLength = name.length;
  std::memcpy(rank.name, name.text, name.length);
}

constexpr uint8_t kMapGroup = 0;
constexpr uint8_t kWadGroup = 1;

// Reads the last GAMEINFO at the top in sorted order, and with it the family whose filters
// count. The game reads GAMEINFO before it knows the game, with no filter folder taken in.
void readGameinfo(WadStream& stream, const ZipDirectory& directory, const char* path,
                  AddonSurvey& survey) {
  ZipCursor cursor;
  bool damaged = false;
  ZipCursor chosen;
  bool found = false;
  char chosenName[kZipNameCapacity + 1];
  size_t chosenLength = 0;
  startZipWalk(directory, cursor);
  for (ZipCursor before = cursor; nextZipEntry(stream, cursor, entry, damaged); before = cursor) {
    if (isFolderEntry(entry)) continue;
    Span name = spanOf(entry);
    name.text += layout.strippedLength;
    name.length -= layout.strippedLength;
    if (roleOf(name, layout) != EntryRole::gameinfo) continue;
    if (found && compareNames(name.text, name.length, chosenName, chosenLength) < 0) continue;
    chosen = before;
    found = true;
    std::memcpy(chosenName, name.text, name.length);
    chosenLength = name.length;
  }
  if (!found || !nextZipEntry(stream, chosen, entry, damaged)) return;
  size_t size = 0;
  if (!readEntry(stream, path, survey, size)) return;
  // The PK3's own lumps come before its maps and the WADs it holds.
  LoadRank rank;
  setRank(rank, survey.filesSurveyed, kMapGroup, Span{"", 0});
  takeStatement(entryBytes, size, rank, survey);
  Game stated = survey.facts.statedGame;
  if (stated == Game::heretic) layout.statedFamily = kHereticFamily;
  if (stated == Game::doom || stated == Game::doomTwo) layout.statedFamily = kDoomFamily;
  if (stated == Game::hexen || stated == Game::strife) layout.statedFamily = kOtherFamily;
}

// Reads and adds the current entry, a map WAD (maps/NAME.wad: the map NAME, its things'
// evidence and census) or a WAD of its own.
void addEntryWad(WadStream& stream, EntryRole role, Span name, const char* path,
                 AddonSurvey& survey) {
  size_t size = 0;
  if (!readEntry(stream, path, survey, size) || !surveyEntryWad(size, path, survey)) return;
  LoadRank rank;
  if (role == EntryRole::wad) {
    setRank(rank, survey.filesSurveyed, kWadGroup, name);
    addWholeWad(part, rank, survey);
    readWadGameinfo(entryStream, rank, survey);
    return;
  }
  if (markMapName(lumpNameKey(name.text, name.length), survey.facts)) fileHoldsMaps = true;
  addThingEvidence(part.evidence, survey.facts.evidence);
  setRank(rank, survey.filesSurveyed, kMapGroup, name);
  takeCensus(part, rank, survey);
}

Outcome surveyPk3(WadStream& stream, const char* path, AddonSurvey& survey) {
  attach(directoryStream, stream.source, stream.size);
  ZipDirectory directory;
  if (!findZipDirectory(directoryStream, directory)) return Outcome::invalidZipDirectory;
  // A directory whose entries do not fit it is refused whole, as the game refuses it.
  ZipCursor cursor;
  bool damaged = false;
  startZipWalk(directory, cursor);
  while (nextZipEntry(directoryStream, cursor, entry, damaged)) {
  }
  if (damaged) return Outcome::invalidZipDirectory;

  layout = Pk3Layout();
  setBaseName(path, layout);
  findCommonFolder(directoryStream, directory, layout);
  readGameinfo(directoryStream, directory, path, survey);
  startZipWalk(directory, cursor);
  while (nextZipEntry(directoryStream, cursor, entry, damaged)) {
    Span name;
    if (isFolderEntry(entry) || !effectiveName(entry, layout, name)) continue;
    EntryRole role = roleOf(name, layout);
    switch (role) {
      case EntryRole::root:
        countLumpName(lumpNameKey(name.text, name.length), survey.facts);
        break;
      case EntryRole::music:
        countMusicEntry(lumpNameKey(name.text, name.length), survey.facts);
        break;
      case EntryRole::sound:
        countSoundEntry(lumpNameKey(name.text, name.length), survey.facts);
        break;
      case EntryRole::mapWad:
      case EntryRole::wad:
        addEntryWad(stream, role, name, path, survey);
        break;
      case EntryRole::gameinfo:
      case EntryRole::none:
        break;
    }
  }
  return Outcome::done;
}

}  // namespace

Outcome surveyFile(WadStream& stream, const char* path, AddonSurvey& survey) {
  fileHoldsMaps = false;
  Outcome outcome;
  if (startsLikeZip(stream)) {
    outcome = surveyPk3(stream, path, survey);
  } else {
    part = WadFacts();
    outcome = surveyWad(stream, part);
    if (outcome == Outcome::done) {
      LoadRank rank;
      setRank(rank, survey.filesSurveyed, kMapGroup, Span{"", 0});
      addWholeWad(part, rank, survey);
      readWadGameinfo(stream, rank, survey);
    }
  }
  if (outcome != Outcome::done) return outcome;
  bool named = survey.namedPath == nullptr ||
               (fileHoldsMaps && (!survey.namedHoldsMaps || stream.size > survey.namedSize));
  if (named) {
    survey.namedPath = path;
    survey.namedSize = stream.size;
    survey.namedHoldsMaps = fileHoldsMaps;
  }
  ++survey.filesSurveyed;
  return Outcome::done;
}

void finishSurvey(AddonSurvey& survey) {
  WadFacts& facts = survey.facts;
  facts.game =
      decideGame(facts.evidence, anySet(facts.levelMaps, kLevelMapCount), facts.statedGame);
  if (survey.namedPath != nullptr) deriveDisplayName(survey.namedPath, facts);
}

}  // namespace briska
