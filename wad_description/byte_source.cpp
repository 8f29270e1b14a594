/*
 * Serves positioned reads from a file descriptor or a memory block through one function, with the
 * descriptor's sign choosing between them.
 */
#include "wad_description/byte_source.h"

#include <cstring>

#include "platform/files.h"

ByteSource fileSource(int fd) {
  ByteSource source;
  source.fd = fd;
  return source;
}

ByteSource memorySource(const unsigned char* bytes, size_t size, size_t readLimit) {
  ByteSource source;
  source.memory = bytes;
  source.memorySize = size;
  source.memoryReadLimit = readLimit;
  return source;
}

int readSourceAt(const ByteSource& source, uint64_t offset, unsigned char* buffer, size_t capacity,
                 size_t& got) {
  if (source.fd >= 0) return platform::readAt(source.fd, offset, buffer, capacity, got);
  if (source.memoryReadLimit > 0 && source.memoryReadLimit < capacity) {
    capacity = source.memoryReadLimit;
  }
  // An offset at or past the end leaves 0 instead of wrapping the unsigned subtraction. With 10
  // bytes, offset 8 and capacity 4, got is 2.
  uint64_t left = offset < source.memorySize ? source.memorySize - offset : 0;
  got = left < capacity ? static_cast<size_t>(left) : capacity;
  if (got > 0) std::memcpy(buffer, source.memory + offset, got);
  return 0;
}
