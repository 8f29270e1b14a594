#include "wad_description/wad_survey.h"

#include "wad_description/things_census.h"
#include "wad_description/wad_census.h"

namespace briska {

namespace {

// The things of the maps before the census map, read apart from the directory's window, so
// that the walk over the directory and the reads of the things do not take turns at refilling
// one window.
WadStream thingsStream;

}  // namespace

Outcome surveyWad(WadStream& stream, WadFacts& facts) {
  Outcome header = readHeader(stream, facts);
  if (header != Outcome::done) return header;
  scanDirectory(stream, facts);
  countThings(stream, facts);
  // The other maps' things can only change the verdict while the game is not settled.
  if (!gameSettled(facts.evidence, facts.statedGame)) {
    attach(thingsStream, stream.source, stream.size);
    examineMaps(stream, thingsStream, facts);
  }
  facts.game =
      decideGame(facts.evidence, anySet(facts.levelMaps, kLevelMapCount), facts.statedGame);
  return Outcome::done;
}

}  // namespace briska
