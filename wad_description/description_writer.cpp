#include "wad_description/description_writer.h"

#include <cstring>

namespace briska {

const char trailerLine[] = "\xFE Described by BRISKA v1.1b\n";
const size_t kTrailerLineLength = sizeof trailerLine - 1;

namespace {

// Labels are 20 characters wide, so that every value starts at the 21st character: column 54
// of a board listing that shows the description from column 34.
constexpr char kFileNameLabel[] = "\xFE WAD Filename    : ";
constexpr char kVersionLabel[] = "\xFE Version         : ";
constexpr char kDeathmatchLabel[] = "\xFE Deathmatch Play : ";
constexpr char kCooperativeLabel[] = "\xFE Cooperative     : ";
constexpr char kMusicLabel[] = "\xFE New Music       : ";
constexpr char kSoundLabel[] = "\xFE New Sounds      : ";
constexpr char kEpisodeReplacesLabel[] = "\xFE Replaces        : ";
constexpr char kLevelReplacesLabel[] = "\xFE Replaces        : > ";
constexpr char kEpisodeContinuation[] = "\n\xFE >> ";
constexpr char kLevelContinuation[] = "\n\xFE > ";
constexpr char kPlayerLabel[] = "\xFE Player:";
constexpr char kDoomOne[] = "DOOM I\n";
constexpr char kDoomTwo[] = "DOOM ][\n";
constexpr char kDoomTwoBelow[] = "\xFE                   DOOM ][\n";  // under the first value
// One line whatever the markers: its 'C' stands in column 60 of a board listing.
constexpr char kHeretic[] = "HERETIC\n";
constexpr char kHexen[] = "HEXEN\n";
constexpr char kStrife[] = "STRIFE\n";
constexpr char kNo[] = "No\n";
constexpr char kYes[] = "Yes\n";
constexpr char kTickedBox[] = "\xF9[\xFB]";  // after the player's digit
constexpr char kEmptyBox[] = "\xF9[ ]";

constexpr char kStartsUnit[] = " starts";
constexpr char kNewUnit[] = " new";

constexpr uint32_t kStartsForYes = 4;
constexpr uint32_t kLumpsForYes = 1;
// A replaces line holds names until its column counter, which starts at 3, reaches the limit.
constexpr int kReplacesFirstColumn = 3;
constexpr int kEpisodeColumnLimit = 7;
constexpr int kLevelColumnLimit = 6;

// A short piece of text being put together before it is emitted.
struct Piece {
  char text[128];
  size_t length = 0;
};

void append(Piece& piece, const char* text, size_t length) {
  for (size_t i = 0; i < length && piece.length < sizeof piece.text; ++i) {
    piece.text[piece.length++] = text[i];
  }
}

template <size_t N>
void append(Piece& piece, const char (&literal)[N]) {
  append(piece, literal, N - 1);
}

void appendNumber(Piece& piece, uint32_t value) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) append(piece, &digits[--count], 1);
}

void emitPiece(DescriptionSink& sink, const Piece& piece) { emit(sink, piece.text, piece.length); }

template <size_t N>
void emitLiteral(DescriptionSink& sink, const char (&literal)[N]) {
  emit(sink, literal, N - 1);
}

// "Yes, N <unit>" when `count` reaches `least`, else "No".
void emitCountAnswer(DescriptionSink& sink, const char* label, uint32_t count, uint32_t least,
                     const char* unit) {
  Piece piece;
  append(piece, label, std::strlen(label));
  if (count >= least) {
    append(piece, "Yes, ");
    appendNumber(piece, count);
    append(piece, unit, std::strlen(unit));
    append(piece, "\n");
  } else {
    append(piece, kNo);
  }
  emitPiece(sink, piece);
}

void emitVersion(DescriptionSink& sink, Game game, bool hasEpisodeMaps, bool hasLevelMaps) {
  emitLiteral(sink, kVersionLabel);
  switch (game) {
    case Game::heretic:
      emitLiteral(sink, kHeretic);
      return;
    case Game::hexen:
      emitLiteral(sink, kHexen);
      return;
    case Game::strife:
      emitLiteral(sink, kStrife);
      return;
    case Game::doom:
      emitLiteral(sink, kDoomOne);
      return;
    case Game::doomTwo:
      emitLiteral(sink, kDoomTwo);
      return;
    case Game::none:
      break;
  }
  if (hasEpisodeMaps == hasLevelMaps) {
    emitLiteral(sink, kDoomOne);
    emitLiteral(sink, kDoomTwoBelow);
  } else if (hasEpisodeMaps) {
    emitLiteral(sink, kDoomOne);
  } else {
    emitLiteral(sink, kDoomTwo);
  }
}

// The layout of one kind of replaces line: its label, the start of each continuation line,
// the column counter's limit, and how its map names are written.
struct ReplacesLayout {
  const char* label;
  const char* continuation;
  int columnLimit;
  bool episodeNames;  // E1M1 ... E9M9, else MAP01 ... MAP99
};

constexpr ReplacesLayout kEpisodeLayout = {kEpisodeReplacesLabel, kEpisodeContinuation,
                                           kEpisodeColumnLimit, true};
constexpr ReplacesLayout kLevelLayout = {kLevelReplacesLabel, kLevelContinuation, kLevelColumnLimit,
                                         false};

// "E1M1 " ... "E9M9 " for an episodeMaps index.
void appendEpisodeName(Piece& piece, int index) {
  append(piece, "E");
  appendNumber(piece, static_cast<uint32_t>(index / kMapsPerEpisode + 1));
  append(piece, "M");
  appendNumber(piece, static_cast<uint32_t>(index % kMapsPerEpisode + 1));
  append(piece, " ");
}

// "MAP01 " ... "MAP99 " for a levelMaps index: two digits with a leading zero.
void appendLevelName(Piece& piece, int index) {
  int number = index + 1;
  char digits[] = {static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10)};
  append(piece, "MAP");
  append(piece, digits, sizeof digits);
  append(piece, " ");
}

// The names of the set `flags` in index order, a line break and a continuation whenever the
// column counter reaches the layout's limit.
void emitReplaces(DescriptionSink& sink, const ReplacesLayout& layout, const bool* flags,
                  int flagCount) {
  emit(sink, layout.label, std::strlen(layout.label));
  int column = kReplacesFirstColumn;
  for (int index = 0; index < flagCount; ++index) {
    if (!flags[index]) continue;
    if (++column >= layout.columnLimit) {
      emit(sink, layout.continuation, std::strlen(layout.continuation));
      column = 1;
    }
    Piece name;
    if (layout.episodeNames) {
      appendEpisodeName(name, index);
    } else {
      appendLevelName(name, index);
    }
    emitPiece(sink, name);
  }
  emitLiteral(sink, "\n");
}

void emitPlayers(DescriptionSink& sink, const WadFacts& facts) {
  Piece piece;
  append(piece, kPlayerLabel);
  for (int player = 0; player < kPlayerCount; ++player) {
    append(piece, " ");
    appendNumber(piece, static_cast<uint32_t>(player + 1));
    if (facts.playerStartSeen[player]) {
      append(piece, kTickedBox);
    } else {
      append(piece, kEmptyBox);
    }
  }
  append(piece, "\n");
  emitPiece(sink, piece);
}

}  // namespace

void emitLine(DescriptionSink& sink, const char* consoleText, size_t consoleLength,
              const char* fileText, size_t fileLength) {
  writeConsole(sink.console, consoleText, consoleLength);
  writeTemporary(sink.file, fileText, fileLength);
}

void emit(DescriptionSink& sink, const char* text, size_t length) {
  emitLine(sink, text, length, text, length);
}

Outcome writeDescription(const WadFacts& facts, DescriptionSink& sink) {
  bool hasEpisodeMaps = anySet(facts.episodeMaps, kEpisodeMapCount);
  bool hasLevelMaps = anySet(facts.levelMaps, kLevelMapCount);
  bool hasMaps = hasEpisodeMaps || hasLevelMaps;

  // On the console an empty line opens the block; the file starts with the name line.
  Piece nameLine;
  append(nameLine, "\n");
  append(nameLine, kFileNameLabel);
  append(nameLine, facts.wadDisplayName, std::strlen(facts.wadDisplayName));
  append(nameLine, "\n");
  emitLine(sink, nameLine.text, nameLine.length, nameLine.text + 1, nameLine.length - 1);

  emitVersion(sink, facts.game, hasEpisodeMaps, hasLevelMaps);
  if (hasMaps) {
    emitCountAnswer(sink, kDeathmatchLabel, facts.deathmatchStartCount, kStartsForYes, kStartsUnit);
    Piece cooperative;
    append(cooperative, kCooperativeLabel);
    if (facts.playerStartCount >= kStartsForYes) {
      append(cooperative, kYes);
    } else {
      append(cooperative, kNo);
    }
    emitPiece(sink, cooperative);
  }
  // Heretic's own music and sounds stand for a Heretic WAD's new ones; a PK3's music and
  // sounds folders hold new ones of any game.
  bool heretic = facts.game == Game::heretic;
  uint32_t music = facts.folderMusicCount + (heretic ? facts.hereticMusicCount : facts.musicCount);
  uint32_t sounds = facts.folderSoundCount + (heretic ? facts.hereticSoundCount : facts.soundCount);
  emitCountAnswer(sink, kMusicLabel, music, kLumpsForYes, kNewUnit);
  emitCountAnswer(sink, kSoundLabel, sounds, kLumpsForYes, kNewUnit);
  if (hasEpisodeMaps) emitReplaces(sink, kEpisodeLayout, facts.episodeMaps, kEpisodeMapCount);
  if (hasLevelMaps) emitReplaces(sink, kLevelLayout, facts.levelMaps, kLevelMapCount);
  if (hasMaps) emitPlayers(sink, facts);

  // On the console an empty line closes the block as one opened it.
  Piece trailer;
  append(trailer, trailerLine, kTrailerLineLength);
  append(trailer, "\n");
  emitLine(sink, trailer.text, trailer.length, trailer.text, kTrailerLineLength);
  return sink.file.text.output.error == 0 ? Outcome::done : Outcome::temporaryNotWritten;
}

}  // namespace briska
