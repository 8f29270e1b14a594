// FILE_ID.DIZ and its temporary file BRISKA.TMP in the current directory: creating and writing
// the temporary file, finding and opening the earlier description, and putting the new one in
// its place (or removing it, when it could not be finished). From taking BRISKA.TMP to the
// rename a run holds the directory's lock, so that runs side by side in one directory take
// turns, and each finds the description that the one before it left.
#ifndef WAD_DESCRIPTION_DESCRIPTION_FILE_H
#define WAD_DESCRIPTION_DESCRIPTION_FILE_H

#include <cstddef>

#include "file_io/text_file.h"
#include "platform/files.h"
#include "platform/locks.h"
#include "wad_description/outcome.h"

namespace briska {

extern const char kUploadDescriptionName[];     // "FILE_ID.DIZ"
extern const char kDescriptionTemporaryName[];  // "BRISKA.TMP"

// How long a run waits for another run in the same directory to finish its replacement.
constexpr unsigned kLockWaitMilliseconds = 30000;

// BRISKA.TMP while it is written, through the shared text file unit: writes are buffered and
// checked, the first failure is kept in `text.output.error` and the file gets nothing more.
struct TemporaryFile {
  platform::DirectoryLock lock;  // held from createTemporary to the rename or the removal
  file_io::TextFile text;        // not open discards what is written
};

// Takes the directory's lock, then replaces any existing BRISKA.TMP (a file or a link, never
// followed) by a new, empty one. Outcome::temporaryNotCreated when either fails; a lock that
// another run holds for longer than kLockWaitMilliseconds counts as a failure.
// Outcome::lockNameTaken when a directory stands under the lock file's name.
Outcome createTemporary(TemporaryFile& file);

// Writes text to the file as DOS text, each line break as CR LF.
void writeTemporary(TemporaryFile& file, const char* text, size_t length);

// Writes out what is buffered, flushes the file to disk and closes it; reports
// Outcome::temporaryNotWritten when any write, the flush, the sync or the close failed.
Outcome finishTemporary(TemporaryFile& file);

// Closes and removes an unfinished BRISKA.TMP, so that FILE_ID.DIZ stays as it was and nothing
// new is left, and releases the lock.
void dropTemporary(TemporaryFile& file);

// The entry that holds the earlier description: FILE_ID.DIZ, or else the first of its other
// spellings in byte order (its letters in either case) that names an entry. Each spelling is
// looked up by its name, so that a directory that may be searched but not listed (a drop box)
// gives up its earlier description as any other.
struct PreviousDescription {
  bool found = false;
  char name[256] = {};
  platform::EntryStatus status;  // of the entry itself, links not followed
  int statusError = 0;           // nonzero when the entry is there but its status is unknown
};

// Looks for the earlier description in the current directory.
void findPreviousDescription(PreviousDescription& previous);

// Finds the earlier description and opens it into `handle` when it is a regular file (never
// through a link); anything else counts as absent and leaves `handle` closed. An entry that is
// there but cannot be read gives Outcome::previousNotRead: it must not be lost.
Outcome openPreviousDescription(PreviousDescription& previous, platform::FileHandle& handle);

// Finishes BRISKA.TMP and renames it over FILE_ID.DIZ; afterwards only FILE_ID.DIZ remains of
// the earlier description's names. Releases the lock. Outcome::done only when the new
// description is in place; a read-only earlier description is not replaced
// (Outcome::notReplaced).
Outcome replaceDescription(TemporaryFile& file, const PreviousDescription& previous);

}  // namespace briska

#endif
