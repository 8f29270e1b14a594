#include "wad_description/description_carry_over.h"

#include <cstring>

const char kDescriptionName[] = "FILE_ID.DIZ";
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
  reader.error = readSourceAt(reader.source, offset, reader.buffer, PieceReader::kBufferSize,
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

char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (lowerCase(*a) != lowerCase(*b)) return false;
  }
  return *a == *b;
}

bool byteOrderBefore(const char* a, const char* b) {
  return std::strcmp(a, b) < 0;  // strcmp compares as unsigned char
}

void attach(PieceReader& reader, const ByteSource& source) {
  reader.source = source;
  reader.endOfFile = false;
  reader.error = 0;
  resetBuffer(reader, 0);
}

}  // namespace

void attachFile(PieceReader& reader, int fd) { attach(reader, fileSource(fd)); }

void attachMemory(PieceReader& reader, const unsigned char* bytes, size_t size) {
  attach(reader, memorySource(bytes, size));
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
    if (sink.fileError != 0) return Outcome::temporaryNotWritten;
  }
  return reader.error == 0 ? Outcome::done : Outcome::previousNotRead;
}

void findPreviousDescription(PreviousDescription& previous) {
  previous.found = false;
  previous.statusError = 0;
  platform::EntryStatus status;
  int error = platform::statusOf(kDescriptionName, platform::LinkRule::doNotFollow, status);
  if (error != 0 || status.kind != platform::EntryKind::missing) {
    previous.found = true;
    std::strcpy(previous.name, kDescriptionName);
    previous.status = status;
    previous.statusError = error;
    return;
  }
  platform::DirectoryListing listing;
  if (platform::openDirectory(".", listing) != 0) return;
  while (const char* name = platform::nextEntryName(listing, error)) {
    if (!equalIgnoringCase(name, kDescriptionName)) continue;
    if (previous.found && !byteOrderBefore(name, previous.name)) continue;
    previous.found = true;
    std::strcpy(previous.name, name);  // it has the length of kDescriptionName
  }
  if (previous.found) {
    previous.statusError =
        platform::statusOf(previous.name, platform::LinkRule::doNotFollow, previous.status);
  }
}

Outcome carryOverPreviousDescription(DescriptionSink& sink, PreviousDescription& previous) {
  findPreviousDescription(previous);
  // An entry whose status cannot be read may still hold a description: it must not be lost.
  if (previous.found && previous.statusError != 0) return Outcome::previousNotRead;
  // Only a regular file is read, never through a link; anything else counts as absent.
  if (previous.found && previous.status.kind == platform::EntryKind::regular) {
    platform::FileHandle handle;
    platform::EntryStatus opened;
    int error =
        platform::openForReading(previous.name, platform::LinkRule::doNotFollow, handle, opened);
    if (error == 0 && opened.kind == platform::EntryKind::regular) {
      static PieceReader reader;
      attachFile(reader, handle.fd);
      Outcome outcome = carryOver(reader, sink);
      if (outcome != Outcome::done) return outcome;
    } else if (error != 0 && error != platform::kErrorNotFound &&
               error != platform::kErrorTooManyLinks) {
      return Outcome::previousNotRead;  // there, but unreadable: it must not be lost
    }
  }
  Outcome finished = finishTemporary(sink);
  if (finished != Outcome::done) return finished;

  if (previous.found && previous.status.kind == platform::EntryKind::regular &&
      platform::isReadOnly(previous.status)) {
    return Outcome::notReplaced;
  }
  if (platform::replaceFile(kTemporaryName, kDescriptionName) != 0) return Outcome::notReplaced;
  // Only FILE_ID.DIZ remains: an earlier description under another case goes.
  if (previous.found && std::strcmp(previous.name, kDescriptionName) != 0) {
    platform::removeFile(previous.name);
  }
  return Outcome::done;
}
