#include "wad_description/description_carry_over.h"

#include <cstring>

namespace briska {

const char separatorLine[] =
    "\xC4\xC4Original DIZ:\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\n";
const size_t kSeparatorLineLength = sizeof separatorLine - 1;

namespace {

constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kEndOfText = 0x1A;  // Ctrl-Z ends a DOS text file's data
constexpr int kNoCharacter = -1;

void resetBuffer(PieceReader& reader, uint64_t offset) {
  reader.bufferStart = offset;
  reader.bufferLength = 0;
  reader.bufferPosition = 0;
}

bool fillBuffer(PieceReader& reader) {
  uint64_t offset = reader.bufferStart + reader.bufferLength;
  resetBuffer(reader, offset);
  reader.error = file_io::readAt(reader.source, offset, reader.buffer, PieceReader::kBufferSize,
                                 reader.bufferLength);
  return reader.error == 0 && reader.bufferLength > 0;
}

// The next character with every CR dropped, or kNoCharacter at the end of the data (which
// sets the end-of-file indicator) or after an error.
int nextCharacter(PieceReader& reader) {
  while (true) {
    if (reader.error != 0) return kNoCharacter;
    if (reader.bufferPosition == reader.bufferLength && !fillBuffer(reader)) {
      if (reader.error == 0) reader.endOfFile = true;
      return kNoCharacter;
    }
    unsigned char byte = reader.buffer[reader.bufferPosition];
    if (byte == kEndOfText) {
      reader.endOfFile = true;  // not consumed: the data ends here for every later read
      return kNoCharacter;
    }
    ++reader.bufferPosition;
    if (byte != kCarriageReturn) return byte;
  }
}

bool isTrailer(const char* piece, size_t length) {
  return length == kTrailerLineLength && std::memcmp(piece, trailerLine, length) == 0;
}

}  // namespace

void attach(PieceReader& reader, const file_io::ByteSource& source) {
  reader.source = source;
  reader.endOfFile = false;
  reader.error = 0;
  resetBuffer(reader, 0);
}

size_t readPiece(PieceReader& reader, char* piece) {
  size_t length = 0;
  while (length < kPieceCapacity) {
    int c = nextCharacter(reader);
    if (c == kNoCharacter) break;
    piece[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  // After an error the piece being read is lost, as every later one.
  return reader.error == 0 ? length : 0;
}

void rewind(PieceReader& reader) {
  resetBuffer(reader, 0);
  reader.endOfFile = false;
}

Outcome carryOver(PieceReader& reader, DescriptionSink& sink) {
  char piece[kPieceCapacity];
  bool trailerFound = false;
  for (size_t length; (length = readPiece(reader, piece)) > 0;) {
    if (isTrailer(piece, length)) {
      readPiece(reader, piece);  // the separator line that the earlier run wrote
      trailerFound = true;
      break;
    }
  }
  if (reader.error != 0) return Outcome::previousNotRead;
  // Without a trailer, the whole earlier file is the author's description.
  if (!trailerFound) rewind(reader);
  // After a trailer the separator is written only when something may follow it.
  if (!reader.endOfFile) emit(sink, separatorLine, kSeparatorLineLength);
  for (size_t length; (length = readPiece(reader, piece)) > 0;) {
    emit(sink, piece, length);
    if (sink.file.text.output.error != 0) return Outcome::temporaryNotWritten;
  }
  return reader.error == 0 ? Outcome::done : Outcome::previousNotRead;
}

Outcome carryOverPreviousDescription(DescriptionSink& sink, PreviousDescription& previous) {
  platform::FileHandle handle;
  Outcome outcome = openPreviousDescription(previous, handle);
  if (outcome != Outcome::done) return outcome;
  if (handle.isOpen()) {
    static PieceReader reader;
    attach(reader, file_io::descriptorSource(handle.fd));
    outcome = carryOver(reader, sink);
    if (outcome != Outcome::done) return outcome;
    // Closed before the rename: Windows renames nothing over a file that is open.
    platform::closeFile(handle);
  }
  return replaceDescription(sink.file, previous);
}

}  // namespace briska
