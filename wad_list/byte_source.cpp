/*
 * Hands out bytes in order from an open descriptor or a block of memory. A non-negative fd selects
 * the descriptor; otherwise memoryOffset marks how far the block has been read.
 */
#include "wad_list/byte_source.h"

#include <cstring>

#include "platform/files.h"

namespace quillor {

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

int readSome(ByteSource& source, unsigned char* buffer, size_t capacity, size_t& got) {
  if (source.fd >= 0) return platform::readSome(source.fd, buffer, capacity, got);
  size_t left = source.memorySize - source.memoryOffset;
  // With 10 bytes left, a capacity of 8 and mostPerRead 3, got goes from 8 to 3. Once nothing is
  // left it is 0, which signals the end.
  got = left < capacity ? left : capacity;
  if (source.mostPerRead > 0 && got > source.mostPerRead) got = source.mostPerRead;
  if (got > 0) std::memcpy(buffer, source.memory + source.memoryOffset, got);
  source.memoryOffset += got;
  return 0;
}

}  // namespace quillor
