// The generated description: every piece goes first to the console and then to the temporary
// file BRISKA.TMP, both as DOS text (each line break written as CR LF).
#ifndef WAD_DESCRIPTION_DESCRIPTION_WRITER_H
#define WAD_DESCRIPTION_DESCRIPTION_WRITER_H

#include <cstddef>

#include "console/console_output.h"
#include "wad_description/description_file.h"
#include "wad_description/outcome.h"
#include "wad_description/wad_facts.h"

namespace briska {

// The last line of every generated block, by which a later run recognises its own output.
// As read back from a text file, with its line break as one LF.
extern const char trailerLine[];
extern const size_t kTrailerLineLength;

// The pair of outputs every piece is sent to. Writes to the file are checked (the file keeps
// its first failure); console writes are not.
struct DescriptionSink {
  ConsoleOutput console;  // standard output; without a stream the console text is dropped
  TemporaryFile file;     // BRISKA.TMP
};

// Sends `consoleText` to the console and `fileText` to the file, each line break as CR LF.
void emitLine(DescriptionSink& sink, const char* consoleText, size_t consoleLength,
              const char* fileText, size_t fileLength);

// The same text to both outputs.
void emit(DescriptionSink& sink, const char* text, size_t length);

// Writes the generated description for `facts` to the sink: the console and the open BRISKA.TMP,
// which stays open for the carry-over.
Outcome writeDescription(const WadFacts& facts, DescriptionSink& sink);

}  // namespace briska

#endif
