#include "wad_description/game_verdict.h"

#include "wad_description/ascii_case.h"

namespace briska {

namespace {

// The IWAD file names by which an add-on names its game.
struct IwadName {
  const char* name;
  Game game;
};

constexpr IwadName kIwadNames[] = {
    {"doom.wad", Game::doom},       {"doom1.wad", Game::doom},
    {"doomu.wad", Game::doom},      {"freedoom1.wad", Game::doom},
    {"doom2.wad", Game::doomTwo},   {"plutonia.wad", Game::doomTwo},
    {"tnt.wad", Game::doomTwo},     {"freedoom2.wad", Game::doomTwo},
    {"heretic.wad", Game::heretic}, {"hexen.wad", Game::hexen},
    {"strife1.wad", Game::strife},
};

// True when the `length` bytes of `text` are `name` in any case.
bool sameName(const char* text, size_t length, const char* name) {
  size_t i = 0;
  for (; i < length; ++i) {
    if (name[i] == '\0' || lowerCase(text[i]) != name[i]) return false;
  }
  return name[i] == '\0';
}

// Heretic's episodes as its ports name their levels: the five of its IWAD and the hidden
// sixth.
constexpr int kHereticEpisodeCount = 6;

}  // namespace

void recordMapEvidence(uint16_t kinds, MapNamespace space, bool doomRecords,
                       GameEvidence& evidence) {
  if ((kinds & kThingHereticOnly) != 0) evidence.hereticThingSeen = true;
  if ((kinds & kThingDoomOnly) != 0) evidence.doomThingSeen = true;
  if ((kinds & kThingOther) != 0 && (kinds & kThingNotHeretic) == 0) {
    evidence.hereticMapSeen = true;
  }
  if ((kinds & kThingDoomOwn) != 0) evidence.doomOwnThingSeen = true;
  if ((kinds & kThingHereticOwn) != 0) evidence.hereticOwnThingSeen = true;
  // Hexen reads no map in Doom's records, so that a number of its own there is some other
  // thing, such as a port's or a mod's.
  if ((kinds & kThingHexenOwn) != 0 && !doomRecords) evidence.hexenOwnThingSeen = true;
  if ((kinds & kThingStrifeOwn) != 0) evidence.strifeOwnThingSeen = true;
  switch (space) {
    case MapNamespace::doom:
      evidence.doomNamespaceSeen = true;
      break;
    case MapNamespace::heretic:
      evidence.hereticNamespaceSeen = true;
      break;
    case MapNamespace::hexen:
      evidence.hexenNamespaceSeen = true;
      break;
    case MapNamespace::strife:
      evidence.strifeNamespaceSeen = true;
      break;
    case MapNamespace::unnamed:
    case MapNamespace::other:
      break;
  }
}

static_assert(sizeof(GameEvidence) == 15,
              "every flag of the evidence is gathered by addThingEvidence or addNameEvidence");

void addThingEvidence(const GameEvidence& from, GameEvidence& into) {
  into.hereticThingSeen = into.hereticThingSeen || from.hereticThingSeen;
  into.hereticMapSeen = into.hereticMapSeen || from.hereticMapSeen;
  into.doomThingSeen = into.doomThingSeen || from.doomThingSeen;
  into.doomOwnThingSeen = into.doomOwnThingSeen || from.doomOwnThingSeen;
  into.hereticOwnThingSeen = into.hereticOwnThingSeen || from.hereticOwnThingSeen;
  into.hexenOwnThingSeen = into.hexenOwnThingSeen || from.hexenOwnThingSeen;
  into.strifeOwnThingSeen = into.strifeOwnThingSeen || from.strifeOwnThingSeen;
  into.doomNamespaceSeen = into.doomNamespaceSeen || from.doomNamespaceSeen;
  into.hereticNamespaceSeen = into.hereticNamespaceSeen || from.hereticNamespaceSeen;
  into.hexenNamespaceSeen = into.hexenNamespaceSeen || from.hexenNamespaceSeen;
  into.strifeNamespaceSeen = into.strifeNamespaceSeen || from.strifeNamespaceSeen;
}

void addNameEvidence(const GameEvidence& from, GameEvidence& into) {
  into.doomMusicSeen = into.doomMusicSeen || from.doomMusicSeen;
  into.dehackedSeen = into.dehackedSeen || from.dehackedSeen;
  into.doomSharedNameSeen = into.doomSharedNameSeen || from.doomSharedNameSeen;
  into.hereticNameSeen = into.hereticNameSeen || from.hereticNameSeen;
}

bool gameSettled(const GameEvidence& evidence, Game stated) {
  return stated != Game::none || evidence.doomMusicSeen || evidence.dehackedSeen ||
         evidence.doomOwnThingSeen || evidence.doomNamespaceSeen;
}

Game decideGame(const GameEvidence& evidence, bool levelMarkers, Game stated) {
  if (stated != Game::none) return stated;
  if (gameSettled(evidence, stated)) return Game::none;
  bool hexen = evidence.hexenOwnThingSeen || evidence.hexenNamespaceSeen;
  bool strife = evidence.strifeOwnThingSeen || evidence.strifeNamespaceSeen;
  bool heretic = evidence.hereticOwnThingSeen || evidence.hereticNamespaceSeen;
  if (hexen && !strife && !heretic) return Game::hexen;
  if (strife && !hexen && !heretic) return Game::strife;
  // Heretic has no level markers, but a UDMF map that names Heretic's namespace says whose
  // things its numbers are, wherever it stands, and so does a thing that only Heretic has:
  // Heretic maps for today's ports are named MAPxx.
  bool levelVeto = levelMarkers && !evidence.hereticNamespaceSeen && !evidence.hereticThingSeen;
  bool doomEvidence = evidence.doomSharedNameSeen || evidence.doomThingSeen || levelVeto;
  bool hereticEvidence = evidence.hereticNameSeen || evidence.hereticThingSeen ||
                         evidence.hereticMapSeen || evidence.hereticNamespaceSeen;
  return hereticEvidence && !doomEvidence ? Game::heretic : Game::none;
}

bool isHereticStringName(const char* key, size_t length) {
  constexpr char kPrefix[] = "hhustr_e";
  constexpr size_t kPrefixLength = sizeof kPrefix - 1;
  constexpr size_t kNameLength = kPrefixLength + 3;  // and "1m1"
  if (length != kNameLength || !sameName(key, kPrefixLength, kPrefix)) return false;
  char episode = key[kPrefixLength];
  char separator = lowerCase(key[kPrefixLength + 1]);
  char map = key[kPrefixLength + 2];
  return episode >= '1' && episode <= '0' + kHereticEpisodeCount && separator == 'm' &&
         map >= '1' && map <= '9';
}

Game gameOfIwadName(const char* name, size_t length) {
  for (const IwadName& iwad : kIwadNames) {
    if (sameName(name, length, iwad.name)) return iwad.game;
  }
  return Game::none;
}

}  // namespace briska
