// A buffered, read-only byte stream over a WAD file or over WAD bytes in memory. Every byte
// at or past the end of the data reads as 0xFF, the value an exhausted stream yields; reading
// never fails.
#ifndef WAD_DESCRIPTION_WAD_STREAM_H
#define WAD_DESCRIPTION_WAD_STREAM_H

#include <cstddef>
#include <cstdint>

// The value of every byte read at or beyond the end of the data.
constexpr unsigned char kPastEndByte = 0xFF;

struct WadStream {
  static constexpr size_t kBufferSize = 65536;

  int fd = -1;                            // the file, or -1 for bytes in memory
  const unsigned char* memory = nullptr;  // the bytes, when there is no file
  uint64_t size = 0;                      // bytes in the data
  uint64_t position = 0;                  // offset of the next byte to read
  uint64_t bufferStart = 0;               // offset of buffer[0] in the data
  size_t bufferLength = 0;                // valid bytes in buffer
  unsigned char buffer[kBufferSize];
};

// Reads the open file `fd` of `size` bytes from its start. The stream does not own `fd`.
void attachFile(WadStream& stream, int fd, uint64_t size);

// Reads `size` bytes at `bytes`, which must outlive the stream's use.
void attachMemory(WadStream& stream, const unsigned char* bytes, size_t size);

// Fills the buffer around the current position; returns false when nothing can be read there.
bool refillBuffer(WadStream& stream);

// The next byte, 0xFF past the end.
inline unsigned char readByte(WadStream& stream) {
  uint64_t offset = stream.position - stream.bufferStart;
  if (stream.position < stream.bufferStart || offset >= stream.bufferLength) {
    if (!refillBuffer(stream)) {
      ++stream.position;
      return kPastEndByte;
    }
    offset = stream.position - stream.bufferStart;
  }
  ++stream.position;
  return stream.buffer[offset];
}

// Little-endian numbers, assembled one byte at a time, least significant byte first.
uint16_t readLittleEndian16(WadStream& stream);
uint32_t readLittleEndian32(WadStream& stream);

// Moves to `offset` from the start; offsets past the end are allowed and read as 0xFF.
inline void seekTo(WadStream& stream, uint64_t offset) { stream.position = offset; }

// Moves `distance` bytes forward (or back, when negative) from the current position.
inline void skipBytes(WadStream& stream, int64_t distance) {
  stream.position = static_cast<uint64_t>(static_cast<int64_t>(stream.position) + distance);
}

// True when a record starting at `offset` would lie wholly beyond the data.
inline bool startsPastEnd(const WadStream& stream, uint64_t offset) {
  return offset >= stream.size;
}

#endif
