// The survey of one WAD, in its fixed order: the header, the directory, the things.
#ifndef WAD_DESCRIPTION_WAD_SURVEY_H
#define WAD_DESCRIPTION_WAD_SURVEY_H

#include "wad_description/outcome.h"
#include "wad_description/wad_facts.h"
#include "wad_description/wad_stream.h"

namespace briska {

// Reads the header of the WAD on `stream`, walks its directory, counts the starts of its
// census map into `facts` (whose display name, and any game the add-on states, the caller sets)
// and decides its game (decideGame). Stops after the header when the WAD cannot be described,
// with that outcome.
Outcome surveyWad(WadStream& stream, WadFacts& facts);

}  // namespace briska

#endif
