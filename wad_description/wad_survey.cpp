#include "wad_description/wad_survey.h"

#include "wad_description/dehacked_patch.h"
#include "wad_description/things_census.h"
#include "wad_description/wad_census.h"

namespace briska {

namespace {

// The DEHACKED patch and the things of the maps before the census map, read apart from the
// directory's window, so that the walk over the directory and these reads do not take turns at
// refilling one window.
WadStream thingsStream;

}  // namespace

Outcome surveyWad(WadStream& stream, WadFacts& facts) {
  Outcome header = readHeader(stream, facts);
  if (header != Outcome::done) return header;
  scanDirectory(stream, facts);
  attach(thingsStream, stream.source, stream.size);
  examinePatch(thingsStream, facts);
  countThings(stream, facts);
  // The other maps' things can only change the verdict while the game is not settled.
  if (!gameSettled(facts.evidence, facts.statedGame)) {
    examineMaps(stream, thingsStream, facts);
  }
  facts.game =
      decideGame(facts.evidence, anySet(facts.levelMaps, kLevelMapCount), facts.statedGame);
  return Outcome::done;
}

}  // namespace briska
