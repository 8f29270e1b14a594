// Where the list builder's text reader takes its bytes from, in order: an open descriptor (a
// file, a FIFO or standard input), read as far as each read gives, or bytes in memory, which
// lets tests and fuzzers read text without a file.
#ifndef WAD_LIST_BYTE_SOURCE_H
#define WAD_LIST_BYTE_SOURCE_H

#include <cstddef>
#include <cstdint>

namespace quillor {

struct ByteSource {
  int fd = -1;  // the descriptor, or -1 for bytes in memory
  // A descriptor read no further than `bytesLeft` more bytes: a file is read up to the size it
  // had when it was opened.
  bool bounded = false;
  uint64_t bytesLeft = 0;
  const unsigned char* memory = nullptr;  // the bytes, when there is no descriptor
  size_t memorySize = 0;
  size_t memoryOffset = 0;  // the next byte in memory to hand out
  // The most bytes one read of memory gives (0: no limit). Smaller reads give the same bytes
  // and only end the reader's window more often, which lets a test or a fuzzer put a window end
  // anywhere.
  size_t mostPerRead = 0;
};

// Reads the open descriptor `fd`, which the source does not own.
ByteSource descriptorSource(int fd);

// Reads at most `size` bytes of the open descriptor `fd`, which the source does not own; once
// they are read, the source ends without reading the descriptor again.
ByteSource boundedDescriptorSource(int fd, uint64_t size);

// Reads the `size` bytes at `bytes`, which must stay in place while the source is read, at
// most `mostPerRead` of them at a time (0: as many as asked for).
ByteSource memorySource(const unsigned char* bytes, size_t size, size_t mostPerRead = 0);

// Reads up to `capacity` bytes into `buffer`; `got` is 0 at the end of the source. Returns the
// platform's error number of a failed read, 0 otherwise.
int readSome(ByteSource& source, unsigned char* buffer, size_t capacity, size_t& got);

}  // namespace quillor

#endif
