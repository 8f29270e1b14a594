// Keeping the earlier description below the generated one, and putting BRISKA.TMP in place of
// FILE_ID.DIZ.
#ifndef WAD_DESCRIPTION_DESCRIPTION_CARRY_OVER_H
#define WAD_DESCRIPTION_DESCRIPTION_CARRY_OVER_H

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "wad_description/byte_source.h"
#include "wad_description/description_writer.h"
#include "wad_description/wad_facts.h"

extern const char kDescriptionName[];  // "FILE_ID.DIZ"
extern const char separatorLine[];     // as written, with its line break as one LF
extern const size_t kSeparatorLineLength;

// Reads a DOS text file the way a text-mode stream does: every CR is dropped, the first Ctrl-Z
// ends the data, and an end-of-file indicator is set when a read needs one more character and
// none is left. A read error is kept and makes every later read return nothing.
struct PieceReader {
  static constexpr size_t kBufferSize = 4096;

  ByteSource source;
  uint64_t bufferStart = 0;  // file offset of buffer[0]
  size_t bufferLength = 0;
  size_t bufferPosition = 0;
  bool endOfFile = false;
  int error = 0;
  unsigned char buffer[kBufferSize];
};

// A piece holds at most 79 characters of one line, its line break included when it fits.
constexpr size_t kPieceCapacity = 79;

void attachFile(PieceReader& reader, int fd);
void attachMemory(PieceReader& reader, const unsigned char* bytes, size_t size);

// Reads the next piece into `piece` (room for kPieceCapacity bytes) and returns its length;
// 0 when nothing was read (the end of the data, or an error).
size_t readPiece(PieceReader& reader, char* piece);

// Goes back to the start of the data and clears the end-of-file indicator (not an error).
void rewind(PieceReader& reader);

// Copies the earlier description from `reader` to the sink: everything below the separator
// when it was made by this program, otherwise all of it below a new separator line. Returns
// Outcome::previousNotRead on a read error and Outcome::temporaryNotWritten on a write error.
Outcome carryOver(PieceReader& reader, DescriptionSink& sink);

// The entry that holds the earlier description: FILE_ID.DIZ, or else the first entry in byte
// order whose name equals it ignoring case.
struct PreviousDescription {
  bool found = false;
  char name[256] = {};
  platform::EntryStatus status;  // of the entry itself, links not followed
  int statusError = 0;           // nonzero when the entry is there but its status is unknown
};

// Looks for the earlier description in the current directory.
void findPreviousDescription(PreviousDescription& previous);

// Appends the earlier description (when there is a regular one) to the sink, finishes
// BRISKA.TMP and renames it over FILE_ID.DIZ. Outcome::done only when the new description is
// in place; a read-only earlier description is not replaced (Outcome::notReplaced).
Outcome carryOverPreviousDescription(DescriptionSink& sink, PreviousDescription& previous);

#endif
