// Where the programs' readers take their bytes from: an open descriptor, or bytes in memory,
// which lets tests and fuzzers read without a file. A source is read in one of two modes:
// - at an offset (readAt), for a file that is read here and there, such as a WAD's directory
//   and lumps or an earlier description read again from its start;
// - in order (readNext), for input that can only be read once from where it stands, such as
//   standard input, a FIFO or a listing read line by line.
// Bytes in memory may be handed out in short reads of a chosen size, as a file or a pipe may
// give them, so that tests and fuzzers can show that no reader depends on how its reads are
// cut.
#ifndef FILE_IO_BYTE_SOURCE_H
#define FILE_IO_BYTE_SOURCE_H

#include <cstddef>
#include <cstdint>

namespace file_io {

struct ByteSource {
  int fd = -1;                            // the descriptor, or -1 for bytes in memory
  const unsigned char* memory = nullptr;  // the bytes, when there is no descriptor
  uint64_t memorySize = 0;
  uint64_t memoryOffset = 0;  // the next byte in memory that readNext hands out
  size_t mostPerRead = 0;     // the most bytes one read of memory gives; 0 for no limit
};

// Reads the open descriptor `fd`, which the source does not own.
ByteSource descriptorSource(int fd);

// Reads the `size` bytes at `bytes`, which must stay in place while the source is read, at
// most `mostPerRead` of them at a time (0: as many as asked for).
ByteSource memorySource(const unsigned char* bytes, size_t size, size_t mostPerRead = 0);

// Reads up to `capacity` bytes at `offset` into `buffer`, whatever was read before; `got` is
// short or 0 at the end. Returns the platform's error number of a failed read, 0 otherwise.
int readAt(const ByteSource& source, uint64_t offset, unsigned char* buffer, size_t capacity,
           size_t& got);

// Reads up to `capacity` bytes into `buffer` from where the last readNext stopped (a
// descriptor: from its current position); `got` is 0 at the end. Returns the platform's error
// number of a failed read, 0 otherwise.
int readNext(ByteSource& source, unsigned char* buffer, size_t capacity, size_t& got);

}  // namespace file_io

#endif
