/*
 * Both reads choose by the descriptor: zero or above goes to the platform, anything else to one
 * shared copy from memory. Only readNext moves memoryOffset, so a readAt in between does not
 * disturb its place in memory.
 */
#include "file_io/byte_source.h"

#include <cstring>

#include "platform/files.h"

namespace file_io {

namespace {

// Copies up to `capacity` bytes of memory at `offset`, at most `mostPerRead` of them.
size_t copyFromMemory(const ByteSource& source, uint64_t offset, unsigned char* buffer,
                      size_t capacity) {
  if (source.mostPerRead > 0 && source.mostPerRead < capacity) capacity = source.mostPerRead;
  // Comparing first keeps the unsigned subtraction from wrapping: offset 12 in 10 bytes leaves 0,
  // which reads as the end.
  uint64_t left = offset < source.memorySize ? source.memorySize - offset : 0;
  // The cast loses nothing, since `left` is then below a size_t.
  size_t got = left < capacity ? static_cast<size_t>(left) : capacity;
  if (got > 0) std::memcpy(buffer, source.memory + offset, got);
  return got;
}

}  // namespace

ByteSource descriptorSource(int fd) {
  ByteSource source;
  source.fd = fd;
  return source;
}

ByteSource memorySource(const unsigned char* bytes, size_t size, size_t mostPerRead) {
  ByteSource source;
  source.memory = bytes;
  source.memorySize = size;
  source.mostPerRead = mostPerRead;
  return source;
}

int readAt(const ByteSource& source, uint64_t offset, unsigned char* buffer, size_t capacity,
           size_t& got) {
  if (source.fd >= 0) return platform::readAt(source.fd, offset, buffer, capacity, got);
  got = copyFromMemory(source, offset, buffer, capacity);
  return 0;
}

int readNext(ByteSource& source, unsigned char* buffer, size_t capacity, size_t& got) {
  if (source.fd >= 0) return platform::readSome(source.fd, buffer, capacity, got);
  got = copyFromMemory(source, source.memoryOffset, buffer, capacity);
  // Advances by the bytes copied, not those asked for: 10 bytes with mostPerRead 4 come as 4, 4,
  // 2, then 0.
  source.memoryOffset += got;
  return 0;
}

}  // namespace file_io
