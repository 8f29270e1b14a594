#include "wad_description/wad_stream.h"

#include "platform/platform.h"

void attachFile(WadStream& stream, int fd, uint64_t size) {
  stream.fd = fd;
  stream.memory = nullptr;
  stream.size = size;
  stream.position = 0;
  stream.bufferStart = 0;
  stream.bufferLength = 0;
}

void attachMemory(WadStream& stream, const unsigned char* bytes, size_t size) {
  stream.fd = -1;
  stream.memory = bytes;
  stream.size = size;
  stream.position = 0;
  stream.bufferStart = 0;
  stream.bufferLength = 0;
}

bool refillBuffer(WadStream& stream) {
  if (stream.position >= stream.size) return false;
  stream.bufferStart = stream.position;
  uint64_t left = stream.size - stream.position;
  size_t wanted =
      left < WadStream::kBufferSize ? static_cast<size_t>(left) : WadStream::kBufferSize;
  if (stream.fd < 0) {
    for (size_t i = 0; i < wanted; ++i) stream.buffer[i] = stream.memory[stream.position + i];
    stream.bufferLength = wanted;
    return true;
  }
  size_t got = 0;
  int error = platform::readAt(stream.fd, stream.position, stream.buffer, wanted, got);
  stream.bufferLength = got;
  if (error != 0 || got == 0) {
    // A file that shrank or cannot be read ends here: the rest reads as past the end, and no
    // further read is tried.
    stream.size = stream.position;
    return false;
  }
  return true;
}

uint16_t readLittleEndian16(WadStream& stream) {
  uint16_t low = readByte(stream);
  uint16_t high = readByte(stream);
  return static_cast<uint16_t>(low | (high << 8));
}

uint32_t readLittleEndian32(WadStream& stream) {
  uint32_t value = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    value |= static_cast<uint32_t>(readByte(stream)) << shift;
  }
  return value;
}
