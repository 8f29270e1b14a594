// Where briska's readers take their bytes from: an open file, or bytes in memory (which lets
// the survey and the carry-over run without a file). Bytes in memory may be handed out in
// short reads of a chosen size, as a file may give them, so that tests and fuzzers can show
// that no reader depends on how its reads are cut.
#ifndef WAD_DESCRIPTION_BYTE_SOURCE_H
#define WAD_DESCRIPTION_BYTE_SOURCE_H

#include <cstddef>
#include <cstdint>

struct ByteSource {
  int fd = -1;                            // the file, or -1 for bytes in memory
  const unsigned char* memory = nullptr;  // the bytes, when there is no file
  uint64_t memorySize = 0;
  size_t memoryReadLimit = 0;  // the most bytes one read of memory gives; 0 for no limit
};

ByteSource fileSource(int fd);

// The `size` bytes at `bytes`, which must outlive every read; each read gives at most
// `readLimit` bytes (0: as many as asked for).
ByteSource memorySource(const unsigned char* bytes, size_t size, size_t readLimit = 0);

// Reads up to `capacity` bytes at `offset` into `buffer`; `got` is short or 0 at the end.
// Returns the platform's error number of a failed read, 0 otherwise.
int readSourceAt(const ByteSource& source, uint64_t offset, unsigned char* buffer, size_t capacity,
                 size_t& got);

#endif
