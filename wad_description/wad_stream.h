// A buffered, read-only byte stream over a WAD file or over WAD bytes in memory. Every byte
// at or past the end of the data reads as 0xFF, the value an exhausted stream yields; reading
// never fails.
//
// The stream keeps a window of the data in its buffer and a cursor in it, so that reading a
// byte inside the window is one comparison, one load and one increment. Seeks and skips only
// move the cursor; the window is refilled when a read finds the cursor outside it.
#ifndef WAD_DESCRIPTION_WAD_STREAM_H
#define WAD_DESCRIPTION_WAD_STREAM_H

#include <cstddef>
#include <cstdint>

#include "file_io/byte_source.h"

namespace briska {

// The value of every byte read at or beyond the end of the data.
constexpr unsigned char kPastEndByte = 0xFF;

struct WadStream {
  static constexpr size_t kBufferSize = 65536;

  file_io::ByteSource source;
  uint64_t size = 0;  // bytes in the data
  // The window: the first `windowLength` bytes of `buffer`, which hold the data from
  // `windowStart` on.
  uint64_t windowStart = 0;
  uint64_t windowLength = 0;
  // The next byte to read is at offset windowStart + cursor of the data. The sum is taken
  // modulo 2^64, so a cursor moved back before the window wraps to a value beyond its length
  // and still names the right offset.
  uint64_t cursor = 0;
  unsigned char buffer[kBufferSize];
};

// Reads `size` bytes of `source` from its start. The stream does not own the source's file. A
// read that gives fewer bytes than asked for makes a shorter window; the bytes are the same.
void attach(WadStream& stream, const file_io::ByteSource& source, uint64_t size);

// The offset of the next byte to read.
inline uint64_t positionOf(const WadStream& stream) { return stream.windowStart + stream.cursor; }

// Reads the byte at the cursor when it lies outside the window: refills the window there, or
// gives 0xFF past the end. Moves the cursor one byte on either way.
unsigned char readByteOutsideWindow(WadStream& stream);

// The next byte, 0xFF past the end.
inline unsigned char readByte(WadStream& stream) {
  if (stream.cursor < stream.windowLength) return stream.buffer[stream.cursor++];
  return readByteOutsideWindow(stream);
}

// Little-endian numbers, assembled one byte at a time, least significant byte first.
inline uint16_t readLittleEndian16(WadStream& stream) {
  uint16_t low = readByte(stream);
  uint16_t high = readByte(stream);
  return static_cast<uint16_t>(low | (high << 8));
}

inline uint32_t readLittleEndian32(WadStream& stream) {
  uint32_t value = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    value |= static_cast<uint32_t>(readByte(stream)) << shift;
  }
  return value;
}

// A little-endian 64-bit number: its eight bytes taken from the window at once when it holds
// them, else one at a time.
inline uint64_t readLittleEndian64(WadStream& stream) {
  constexpr uint64_t kBytes = 8;
  uint64_t value = 0;
  if (stream.cursor < stream.windowLength && stream.windowLength - stream.cursor >= kBytes) {
    const unsigned char* bytes = stream.buffer + stream.cursor;
    for (uint64_t i = 0; i < kBytes; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    stream.cursor += kBytes;
    return value;
  }
  for (uint64_t i = 0; i < kBytes; ++i) value |= static_cast<uint64_t>(readByte(stream)) << (8 * i);
  return value;
}

// Moves to `offset` from the start; offsets past the end are allowed and read as 0xFF.
inline void seekTo(WadStream& stream, uint64_t offset) {
  stream.cursor = offset - stream.windowStart;
}

// Moves `distance` bytes forward (or back, when negative) from the current position.
inline void skipBytes(WadStream& stream, int64_t distance) {
  stream.cursor += static_cast<uint64_t>(distance);
}

// Hands out the bytes from the cursor on as they stand in the window, refilled when the cursor
// lies outside it: sets `bytes` to the first and returns how many there are, at most `limit`,
// and moves the cursor past them. 0 at or past the end of the data. The bytes stay valid until
// the next read of the stream.
size_t takeBytes(WadStream& stream, uint64_t limit, const unsigned char*& bytes);

// True when a record starting at `offset` would lie wholly beyond the data.
inline bool startsPastEnd(const WadStream& stream, uint64_t offset) {
  return offset >= stream.size;
}

}  // namespace briska

#endif
