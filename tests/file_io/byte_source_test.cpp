// The shared byte source: the same bytes at an offset or in order, from a file or from memory,
// however short the reads of memory are cut.
#include "file_io/byte_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/test_files.h"

namespace {

const std::string kBytes = "0123456789";

const unsigned char* bytesOf(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// Everything readNext gives, read `capacity` bytes at a time.
std::string readInOrder(file_io::ByteSource source, size_t capacity) {
  std::string all;
  unsigned char buffer[16];
  size_t got = 0;
  do {
    EXPECT_EQ(file_io::readNext(source, buffer, capacity, got), 0);
    all.append(reinterpret_cast<char*>(buffer), got);
  } while (got > 0);
  return all;
}

// What readAt gives at `offset`, up to `capacity` bytes.
std::string readThere(const file_io::ByteSource& source, uint64_t offset, size_t capacity) {
  unsigned char buffer[16];
  size_t got = 0;
  EXPECT_EQ(file_io::readAt(source, offset, buffer, capacity, got), 0);
  return std::string(reinterpret_cast<char*>(buffer), got);
}

TEST(ByteSource, MemoryGivesTheSameBytesInOrderAndAtOffsetsInReadsOfAnySize) {
  for (size_t mostPerRead : {0, 1, 3, 10, 11}) {
    file_io::ByteSource source = file_io::memorySource(bytesOf(kBytes), kBytes.size(), mostPerRead);
    for (size_t capacity : {1, 4, 16}) {
      EXPECT_EQ(readInOrder(source, capacity), kBytes) << mostPerRead << " " << capacity;
    }
    size_t cut = mostPerRead == 0 ? 4 : std::min<size_t>(mostPerRead, 4);
    EXPECT_EQ(readThere(source, 2, 4), kBytes.substr(2, cut)) << mostPerRead;
    EXPECT_EQ(readThere(source, 10, 4), "") << mostPerRead;
    EXPECT_EQ(readThere(source, 1000, 4), "") << mostPerRead;
  }
}

TEST(ByteSource, AFileIsReadAtOffsetsWhereverItsPositionStands) {
  test_support::ScratchDirectory scratch;
  std::string path = scratch.file("LIST.DAT");
  test_support::writeFile(path, kBytes);
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  file_io::ByteSource source = file_io::descriptorSource(fd);
  EXPECT_EQ(readThere(source, 6, 16), "6789");
  EXPECT_EQ(readInOrder(source, 3), kBytes);  // readAt moved nothing
  EXPECT_EQ(readThere(source, 0, 2), "01");
  EXPECT_EQ(readInOrder(source, 3), "");  // in order, the file stays at its end
  close(fd);
}

}  // namespace
