#include "wad_description/wad_survey.h"

#include "wad_description/things_census.h"
#include "wad_description/wad_census.h"

namespace briska {

Outcome surveyWad(WadStream& stream, WadFacts& facts) {
  Outcome header = readHeader(stream, facts);
  if (header != Outcome::done) return header;
  scanDirectory(stream, facts);
  countThings(stream, facts);
  // Heretic has no level markers, no Doom music and no "DS" sounds.
  bool doomEvidence =
      anySet(facts.levelMaps, kLevelMapCount) || facts.musicCount > 0 || facts.soundCount > 0;
  facts.heretic = (facts.hereticNameSeen || facts.hereticThingSeen) && !doomEvidence;
  return Outcome::done;
}

}  // namespace briska
