// The line on standard error that says which file a run failed on and why: it follows every
// run-time error line, and the "File Not Found.  [ABORTING]" of a missing LIST.DAT. Standard
// output stays as it is; this line is for the operator who reads the event's log.
#ifndef WAD_LIST_ERROR_REPORT_H
#define WAD_LIST_ERROR_REPORT_H

#include <cstddef>

#include "wad_list/list_settings.h"
#include "wad_list/runtime_error.h"
#include "wad_list/text_writer.h"

namespace quillor {

// Writes "quillor: ", the file that the failed call site of `error` works on, ": ", the
// reason in the platform's words, and a line end, to `errors`. A path is shown as LIST.DAT
// gives it (see writeVisiblePath); an empty destination is "standard output", an empty listing
// path "standard input". `listingSlot` is the listing being scanned (from 0). A failure of
// file_id.diz also says that the master list was written, since that comes first. A write
// failure of `errors` itself goes unreported.
void writeFailureReport(TextWriter& errors, const RuntimeError& error, const ListConfig& config,
                        size_t listingSlot);

// Writes "quillor: LIST.DAT not found in ", the current directory, and a line end.
void writeSettingsMissingReport(TextWriter& errors);

// Writes the `length` bytes of `path` as they are when each of them shows: no control
// character, and no space at either end. Otherwise the path stands in double quotes, with a
// control character written as \xNN and a double quote or backslash after a backslash.
RuntimeError writeVisiblePath(TextWriter& writer, const char* path, size_t length,
                              CodeLocation where);

}  // namespace quillor

#endif
