#include "wad_description/wad_survey.h"

#include "wad_description/things_census.h"
#include "wad_description/wad_census.h"

Outcome surveyWad(WadStream& stream, WadFacts& facts) {
  Outcome header = readHeader(stream, facts);
  if (header != Outcome::done) return header;
  scanDirectory(stream, facts);
  countThings(stream, facts);
  return Outcome::done;
}
