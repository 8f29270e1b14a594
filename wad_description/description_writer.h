// The generated description: every piece goes first to the console and then to the temporary
// file BRISKA.TMP, both as DOS text (each line break written as CR LF).
#ifndef WAD_DESCRIPTION_DESCRIPTION_WRITER_H
#define WAD_DESCRIPTION_DESCRIPTION_WRITER_H

#include <cstddef>

#include "console/console_output.h"
#include "platform/platform.h"
#include "wad_description/wad_facts.h"

extern const char kTemporaryName[];  // "BRISKA.TMP"

// The last line of every generated block, by which a later run recognises its own output.
// As read back from a text file, with its line break as one LF.
extern const char trailerLine[];
extern const size_t kTrailerLineLength;

// The pair of outputs every piece is sent to. Writes to the file are buffered and checked: the
// first failure is kept in `fileError` and the file gets nothing more. Console writes are not
// checked.
struct DescriptionSink {
  static constexpr size_t kBufferSize = 4096;

  ConsoleOutput console;      // standard output; without a stream the console text is dropped
  platform::FileHandle file;  // BRISKA.TMP; not open discards the file text
  int fileError = 0;
  size_t bufferLength = 0;
  unsigned char buffer[kBufferSize];
};

// Replaces any existing BRISKA.TMP (a file or a link, never followed) by a new, empty one.
Outcome createTemporary(DescriptionSink& sink);

// Sends `consoleText` to the console and `fileText` to the file, each line break as CR LF.
void emitLine(DescriptionSink& sink, const char* consoleText, size_t consoleLength,
              const char* fileText, size_t fileLength);

// The same text to both outputs.
void emit(DescriptionSink& sink, const char* text, size_t length);

// Writes text to the console only, each line break as CR LF.
void writeConsole(ConsoleOutput& console, const char* text, size_t length);

// Writes out what is buffered, flushes the file to disk and closes it; reports
// Outcome::temporaryNotWritten when any write, the flush, the sync or the close failed.
Outcome finishTemporary(DescriptionSink& sink);

// Writes the generated description for `facts` to the sink: the console and the open BRISKA.TMP,
// which stays open for the carry-over.
Outcome writeDescription(const WadFacts& facts, DescriptionSink& sink);

#endif
