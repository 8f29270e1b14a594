// Keeping the earlier description below the generated one.
#ifndef WAD_DESCRIPTION_DESCRIPTION_CARRY_OVER_H
#define WAD_DESCRIPTION_DESCRIPTION_CARRY_OVER_H

#include <cstddef>
#include <cstdint>

#include "file_io/byte_source.h"
#include "wad_description/description_file.h"
#include "wad_description/description_writer.h"
#include "wad_description/outcome.h"

namespace briska {

extern const char separatorLine[];  // as written, with its line break as one LF
extern const size_t kSeparatorLineLength;

// Reads a DOS text file the way a text-mode stream does: every CR is dropped, the first Ctrl-Z
// ends the data, and an end-of-file indicator is set when a read needs one more character and
// none is left. A read error is kept and makes every later read return nothing.
struct PieceReader {
  static constexpr size_t kBufferSize = 4096;

  file_io::ByteSource source;
  uint64_t bufferStart = 0;  // file offset of buffer[0]
  size_t bufferLength = 0;
  size_t bufferPosition = 0;
  bool endOfFile = false;
  int error = 0;
  unsigned char buffer[kBufferSize];
};

// A piece holds at most 79 characters of one line, its line break included when it fits.
constexpr size_t kPieceCapacity = 79;

// Reads `source` from its start, with the end-of-file indicator and the error cleared.
void attach(PieceReader& reader, const file_io::ByteSource& source);

// Reads the next piece into `piece` (room for kPieceCapacity bytes) and returns its length;
// 0 when nothing was read (the end of the data, or an error).
size_t readPiece(PieceReader& reader, char* piece);

// Goes back to the start of the data and clears the end-of-file indicator (not an error).
void rewind(PieceReader& reader);

// Copies the earlier description from `reader` to the sink: everything below the separator
// when it was made by this program, otherwise all of it below a new separator line. Returns
// Outcome::previousNotRead on a read error and Outcome::temporaryNotWritten on a write error.
Outcome carryOver(PieceReader& reader, DescriptionSink& sink);

// Appends the earlier description (when there is a regular one) to the sink, then puts
// BRISKA.TMP in place of FILE_ID.DIZ (replaceDescription). Outcome::done only when the new
// description is in place.
Outcome carryOverPreviousDescription(DescriptionSink& sink, PreviousDescription& previous);

}  // namespace briska

#endif
