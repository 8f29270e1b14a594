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
  // The other maps' things can only change the verdict while the Doom evidence is not settled.
  if (!doomEvidenceSettled(facts)) {
    attach(thingsStream, stream.source, stream.size);
    examineMaps(stream, thingsStream, facts);
  }
  // Heretic has no level markers, but a UDMF map that names Heretic's namespace says whose
  // things its numbers are, wherever it stands.
  bool doomEvidence = doomEvidenceSettled(facts) ||
                      (anySet(facts.levelMaps, kLevelMapCount) && !facts.hereticNamespaceSeen);
  bool hereticEvidence = facts.hereticNameSeen || facts.hereticThingSeen || facts.hereticMapSeen ||
                         facts.hereticNamespaceSeen;
  facts.heretic = hereticEvidence && !doomEvidence;
  return Outcome::done;
}

}  // namespace briska
