// Where briska's readers take their bytes from: an open file, or bytes in memory (which lets
// the survey and the carry-over run without a file).
#ifndef WAD_DESCRIPTION_BYTE_SOURCE_H
#define WAD_DESCRIPTION_BYTE_SOURCE_H

#include <cstddef>
#include <cstdint>

struct ByteSource {
  int fd = -1;                            // the file, or -1 for bytes in memory
  const unsigned char* memory = nullptr;  // the bytes, when there is no file
  uint64_t memorySize = 0;
};

ByteSource fileSource(int fd);
ByteSource memorySource(const unsigned char* bytes, size_t size);

// Reads up to `capacity` bytes at `offset` into `buffer`; `got` is short or 0 at the end.
// Returns the platform's error number of a failed read, 0 otherwise.
int readSourceAt(const ByteSource& source, uint64_t offset, unsigned char* buffer, size_t capacity,
                 size_t& got);

#endif
