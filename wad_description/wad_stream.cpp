#include "wad_description/wad_stream.h"

namespace briska {

namespace {

// Makes the window hold the data from `position` on; returns false when nothing can be read
// there. A file that shrank or cannot be read ends at `position`: the rest reads as past the
// end, and no further read is tried.
bool refillWindow(WadStream& stream, uint64_t position) {
  if (position >= stream.size) return false;
  uint64_t left = stream.size - position;
  size_t wanted =
      left < WadStream::kBufferSize ? static_cast<size_t>(left) : WadStream::kBufferSize;
  stream.windowStart = position;
  stream.cursor = 0;
  size_t got = 0;
  int error = file_io::readAt(stream.source, position, stream.buffer, wanted, got);
  stream.windowLength = got;
  if (error != 0 || got == 0) {
    stream.size = position;
    return false;
  }
  return true;
}

}  // namespace

void attach(WadStream& stream, const file_io::ByteSource& source, uint64_t size) {
  stream.source = source;
  stream.size = size;
  stream.windowStart = 0;
  stream.windowLength = 0;
  stream.cursor = 0;
}

unsigned char readByteOutsideWindow(WadStream& stream) {
  if (!refillWindow(stream, positionOf(stream))) {
    ++stream.cursor;
    return kPastEndByte;
  }
  return stream.buffer[stream.cursor++];
}

size_t takeBytes(WadStream& stream, uint64_t limit, const unsigned char*& bytes) {
  if (stream.cursor >= stream.windowLength && !refillWindow(stream, positionOf(stream))) return 0;
  uint64_t inWindow = stream.windowLength - stream.cursor;
  size_t count = static_cast<size_t>(inWindow < limit ? inWindow : limit);
  bytes = stream.buffer + stream.cursor;
  stream.cursor += count;
  return count;
}

}  // namespace briska
