// Reading a ZIP file (a PK3): its central directory, ZIP64 records included, and the data of
// the few entries that are read, stored or compressed with Deflate (through zlib). Nothing here
// allocates; zlib keeps its own inflate state, allocated by zlib's default allocator for the
// length of one entry's read.
#ifndef WAD_DESCRIPTION_ZIP_ARCHIVE_H
#define WAD_DESCRIPTION_ZIP_ARCHIVE_H

#include <cstddef>
#include <cstdint>

#include "wad_description/wad_stream.h"

namespace briska {

// The most bytes of an entry's name that are kept; a longer name is cut and marked so.
constexpr size_t kZipNameCapacity = 1024;

// Where the central directory lies, from the end record (or its ZIP64 counterpart).
struct ZipDirectory {
  uint64_t offset = 0;
  uint64_t size = 0;
  uint64_t entryCount = 0;
};

// One central directory entry. The name is lower-cased, as the game's file system takes it.
struct ZipEntry {
  char name[kZipNameCapacity + 1] = {};  // zero-terminated
  size_t nameLength = 0;
  bool nameCut = false;  // the name was longer than kZipNameCapacity
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc = 0;
  uint64_t compressedSize = 0;
  uint64_t size = 0;
  uint64_t localOffset = 0;
};

// The walk over the central directory.
struct ZipCursor {
  uint64_t position = 0;  // of the next entry
  uint64_t end = 0;       // of the directory
  uint64_t index = 0;     // entries read so far
  uint64_t count = 0;     // entries the end record announces
};

// How reading one entry's data ended.
enum class ZipRead {
  done,
  unknownMethod,  // neither stored nor Deflate
  encrypted,
  tooLarge,  // more than the buffer holds
  damaged,   // the local header, the compressed data or the CRC does not match
};

// True when the stream's first bytes are those of a ZIP file: a local header, or the end record
// of an empty archive.
bool startsLikeZip(WadStream& stream);

// Finds the end record within the last 64 KB of the file (the last one there whose comment
// ends at the file's end, else the last one), follows it to the ZIP64 end record where its
// fields say so, and checks that the directory lies inside the file. False when there is no end
// record or the directory it names cannot be inside the file.
bool findZipDirectory(WadStream& stream, ZipDirectory& directory);

// Starts a walk over `directory`.
void startZipWalk(const ZipDirectory& directory, ZipCursor& cursor);

// Reads the next central directory entry into `entry`. False at the directory's end (as many
// entries as announced, or the directory's bytes used up); sets `damaged` when an entry's
// signature or length does not fit the directory, which ends the walk as well.
bool nextZipEntry(WadStream& stream, ZipCursor& cursor, ZipEntry& entry, bool& damaged);

// True for the directory entries that stand for folders, which hold no data.
bool isFolderEntry(const ZipEntry& entry);

// Reads the data of `entry` through `stream` into `buffer` of `capacity` bytes, sets `got` to
// its size and checks its CRC. Never writes more than `capacity` bytes, whatever the entry
// claims.
ZipRead readZipEntry(WadStream& stream, const ZipEntry& entry, unsigned char* buffer,
                     size_t capacity, size_t& got);

}  // namespace briska

#endif
