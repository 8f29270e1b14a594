// The survey of an add-on: one or more files, each a WAD or a PK3 (a ZIP file laid out as the
// game loads it), read in load order into one WadFacts record.
//
// A PK3 is read as the game's file system reads it: entry names lower-cased; one common top
// folder stripped when it holds a definition lump or maps/ and no file stands at the top;
// filter/NAME/ folders taken only for Doom's and Heretic's families (only the stated one's when
// GAMEINFO names the game); maps/NAME.wad a map named NAME, its first lump the map header
// whatever it is called, whose things count for the game and the census; a .wad at the top, or
// in a folder named like the PK3, a WAD of its own loaded after the PK3; music/ and sounds/
// entries new music and sounds by their lump names; root entries lumps as in a WAD; the game
// from GAMEINFO's IWAD key where it names one (the last GAMEINFO loaded, a WAD's lump too).
#ifndef WAD_DESCRIPTION_ADDON_SURVEY_H
#define WAD_DESCRIPTION_ADDON_SURVEY_H

#include <cstddef>
#include <cstdint>

#include "wad_description/gameinfo.h"
#include "wad_description/outcome.h"
#include "wad_description/wad_facts.h"
#include "wad_description/wad_stream.h"
#include "wad_description/zip_archive.h"

namespace briska {

// The most entries of a PK3 that are read whole (map WADs, embedded WADs, GAMEINFO): bytes of
// one entry, and of all of them in a run.
constexpr size_t kEntryCapacity = size_t{64} << 20;
constexpr uint64_t kReadBudget = uint64_t{512} << 20;
// The most bytes of a WAD's GAMEINFO lump that are read.
constexpr size_t kGameinfoCapacity = 65536;

// Why an entry of a PK3 was left out.
enum class EntryProblem : uint8_t {
  unknownMethod,  // compressed by a method other than Deflate
  encrypted,
  tooLarge,  // more than kEntryCapacity, or past the run's kReadBudget
  damaged,   // its data or CRC does not match its directory entry
  notWad,    // a map or embedded WAD whose bytes are no WAD (a ZIP, say)
  badWad,    // a WAD whose directory lies beyond its end
};

constexpr int kMostNotes = 8;
constexpr size_t kNoteNameLength = 60;

// One entry left out: the file it is in (as the WAD Filename line shows names) and the entry's
// name as it stands in the ZIP, each control byte or byte past ASCII shown as '?'.
struct EntryNote {
  EntryProblem problem = EntryProblem::damaged;
  char file[kDisplayNameLength + 1] = {};
  char entry[kNoteNameLength + 1] = {};
};

// Where the census map stands in load order: the file, then maps/ WADs before embedded WADs,
// then the entry's name in the order the game sorts them.
struct LoadRank {
  uint32_t file = 0;
  uint8_t group = 0;
  char name[kZipNameCapacity + 1] = {};
  size_t nameLength = 0;
};

struct AddonSurvey {
  WadFacts facts;  // the add-on's, of every file; statedGame from the last GAMEINFO loaded
  uint32_t filesSurveyed = 0;
  // The file the WAD Filename line names: the largest one that holds maps, the first such when
  // equal; the first file when none has maps.
  const char* namedPath = nullptr;
  uint64_t namedSize = 0;
  bool namedHoldsMaps = false;
  bool censusTaken = false;
  LoadRank census;
  // Where the GAMEINFO that states the game (facts.statedGame) stands in load order.
  bool statementTaken = false;
  LoadRank statement;
  uint64_t bytesRead = 0;  // of entries, against kReadBudget
  EntryNote notes[kMostNotes];
  int noteCount = 0;
  uint32_t notesLeftOut = 0;  // entries left out beyond kMostNotes
};

// Surveys the file `path` on `stream` (a WAD, or a PK3 by its first bytes) as the next file of
// the add-on. A file that cannot be described (not a WAD or ZIP, a WAD directory beyond its
// end, a ZIP without a sound central directory) ends with that outcome and adds nothing.
Outcome surveyFile(WadStream& stream, const char* path, AddonSurvey& survey);

// After the last file: decides the game (GAMEINFO's statement, else the evidence) and sets the
// name the description shows.
void finishSurvey(AddonSurvey& survey);

}  // namespace briska

#endif
