// The description of the master list itself: file_id.diz in the current directory, a fixed text
// and the number of entries the run listed.
#ifndef WAD_LIST_LIST_DESCRIPTION_H
#define WAD_LIST_LIST_DESCRIPTION_H

#include <cstdint>

#include "wad_list/runtime_error.h"
#include "wad_list/text_writer.h"

namespace quillor {

// The master list's description, in the current directory.
constexpr char kListDescriptionName[] = "file_id.diz";

// Writes file_id.diz in the current directory through `file`, replacing an earlier one as a
// whole, and closes it. Its last line gives `entryCount`.
RuntimeError writeListDescription(TextWriter& file, int64_t entryCount);

}  // namespace quillor

#endif
