#include "wad_description/wad_stream.h"

#include "platform/platform.h"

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
  if (stream.fd < 0) {
    for (size_t i = 0; i < wanted; ++i) stream.buffer[i] = stream.memory[position + i];
    stream.windowLength = wanted;
    return true;
  }
  size_t got = 0;
  int error = platform::readAt(stream.fd, position, stream.buffer, wanted, got);
  stream.windowLength = got;
  if (error != 0 || got == 0) {
    stream.size = position;
    return false;
  }
  return true;
}

}  // namespace

void attachFile(WadStream& stream, int fd, uint64_t size) {
  stream.fd = fd;
  stream.memory = nullptr;
  stream.size = size;
  stream.windowStart = 0;
  stream.windowLength = 0;
  stream.cursor = 0;
}

void attachMemory(WadStream& stream, const unsigned char* bytes, size_t size) {
  stream.fd = -1;
  stream.memory = bytes;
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
