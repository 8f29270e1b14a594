#include "wad_description/game_verdict.h"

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

constexpr char lowerCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when the `length` bytes of `text` are `name` in any case.
bool sameName(const char* text, size_t length, const char* name) {
  size_t i = 0;
  for (; i < length; ++i) {
    if (name[i] == '\0' || lowerCase(text[i]) != name[i]) return false;
  }
  return name[i] == '\0';
}

}  // namespace

void recordMapEvidence(uint8_t kinds, MapNamespace space, GameEvidence& evidence) {
  if ((kinds & kThingHereticOnly) != 0) evidence.hereticThingSeen = true;
  if ((kinds & kThingDoomOnly) != 0) evidence.doomThingSeen = true;
  if ((kinds & kThingOther) != 0 && (kinds & kThingNotHeretic) == 0) {
    evidence.hereticMapSeen = true;
  }
  if (space == MapNamespace::heretic) evidence.hereticNamespaceSeen = true;
  if (space == MapNamespace::doom) evidence.doomNamespaceSeen = true;
}

bool gameSettled(const GameEvidence& evidence, Game stated) {
  return stated != Game::none || evidence.doomMusicSeen || evidence.doomSoundSeen ||
         evidence.dehackedSeen || evidence.doomThingSeen || evidence.doomNamespaceSeen;
}

Game decideGame(const GameEvidence& evidence, bool levelMarkers, Game stated) {
  if (stated != Game::none) return stated;
  // Heretic has no level markers, but a UDMF map that names Heretic's namespace says whose
  // things its numbers are, wherever it stands.
  bool doomEvidence =
      gameSettled(evidence, stated) || (levelMarkers && !evidence.hereticNamespaceSeen);
  bool hereticEvidence = evidence.hereticNameSeen || evidence.hereticThingSeen ||
                         evidence.hereticMapSeen || evidence.hereticNamespaceSeen;
  return hereticEvidence && !doomEvidence ? Game::heretic : Game::none;
}

Game gameOfIwadName(const char* name, size_t length) {
  for (const IwadName& iwad : kIwadNames) {
    if (sameName(name, length, iwad.name)) return iwad.game;
  }
  return Game::none;
}

}  // namespace briska
