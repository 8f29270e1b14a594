// How a phase of the run ended. Every failure but `notReplaced` stops the run; main turns each
// into its console message and exit status.
#ifndef WAD_DESCRIPTION_OUTCOME_H
#define WAD_DESCRIPTION_OUTCOME_H

namespace briska {

enum class Outcome {
  done,
  wadNotOpened,         // the WAD path names nothing readable, or no regular file
  invalidSignature,     // neither IWAD nor PWAD
  invalidDirectory,     // the directory would end beyond the end of the file
  invalidZipDirectory,  // a ZIP file without an end record, or whose central directory is damaged
  temporaryNotCreated,  // BRISKA.TMP could not be created, or the directory's lock taken
  lockNameTaken,        // a directory stands under the name of the lock file, BRISKA.LCK
  temporaryNotWritten,  // a write, flush, sync or close of BRISKA.TMP failed
  previousNotRead,      // the earlier description exists but could not be read
  notReplaced,          // FILE_ID.DIZ is read-only or the rename failed; BRISKA.TMP stays
};

}  // namespace briska

#endif
