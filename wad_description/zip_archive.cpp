#include "wad_description/zip_archive.h"

#include <zlib.h>

#include <cstring>

#include "wad_description/ascii_case.h"

namespace briska {

namespace {

constexpr uint32_t kLocalSignature = 0x04034B50;      // "PK\3\4"
constexpr uint32_t kCentralSignature = 0x02014B50;    // "PK\1\2"
constexpr uint32_t kEndSignature = 0x06054B50;        // "PK\5\6"
constexpr uint32_t kEnd64Signature = 0x06064B50;      // "PK\6\6"
constexpr uint32_t kLocator64Signature = 0x07064B50;  // "PK\6\7"

constexpr uint64_t kEndRecordSize = 22;
constexpr uint64_t kEndCommentLengthOffset = 20;
constexpr uint64_t kLongestComment = 0xFFFF;
constexpr uint64_t kLocator64Size = 20;
constexpr uint64_t kEnd64RecordSize = 56;
constexpr uint64_t kCentralEntrySize = 46;
constexpr uint64_t kLocalHeaderSize = 30;
constexpr uint64_t kLocalNameLengthOffset = 26;

constexpr uint16_t kUnset16 = 0xFFFF;
constexpr uint32_t kUnset32 = 0xFFFFFFFF;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint16_t kEncryptedFlag = 0x0001;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflate = 8;
constexpr int kRawDeflateWindowBits = -15;  // Deflate data with no zlib header

constexpr uint32_t signatureAt(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The ZIP64 end record that the locator before the end record at `endPosition` points to:
// fills `directory` from it. False when there is none.
bool readZip64End(WadStream& stream, uint64_t endPosition, ZipDirectory& directory) {
  if (endPosition < kLocator64Size) return false;
  seekTo(stream, endPosition - kLocator64Size);
  if (readLittleEndian32(stream) != kLocator64Signature) return false;
  skipBytes(stream, 4);  // the disk of the ZIP64 end record
  uint64_t recordOffset = readLittleEndian64(stream);
  if (recordOffset > endPosition - kLocator64Size ||
      endPosition - kLocator64Size - recordOffset < kEnd64RecordSize) {
    return false;
  }
  seekTo(stream, recordOffset);
  if (readLittleEndian32(stream) != kEnd64Signature) return false;
  skipBytes(stream, 8 + 2 + 2 + 4 + 4 + 8);  // record size, versions, disks, entries on disk
  directory.entryCount = readLittleEndian64(stream);
  directory.size = readLittleEndian64(stream);
  directory.offset = readLittleEndian64(stream);
  // The directory ends where the ZIP64 end record begins.
  return directory.offset <= recordOffset && directory.size <= recordOffset - directory.offset;
}

// Takes the fields of a ZIP64 extra block of `length` bytes: each 64-bit value stands there only
// for a field whose 32-bit value is unset, in the order size, compressed size, local offset.
void readZip64Extra(WadStream& stream, uint64_t length, ZipEntry& entry, uint32_t size32,
                    uint32_t compressed32, uint32_t offset32) {
  uint64_t left = length;
  if (size32 == kUnset32 && left >= 8) {
    entry.size = readLittleEndian64(stream);
    left -= 8;
  }
  if (compressed32 == kUnset32 && left >= 8) {
    entry.compressedSize = readLittleEndian64(stream);
    left -= 8;
  }
  if (offset32 == kUnset32 && left >= 8) {
    entry.localOffset = readLittleEndian64(stream);
    left -= 8;
  }
  skipBytes(stream, static_cast<int64_t>(left));
}

// Reads `length` name bytes into the entry, lower-cased, '\' taken as '/' (as the game's file
// system does), cut at kZipNameCapacity.
void readName(WadStream& stream, uint64_t length, ZipEntry& entry) {
  entry.nameLength = 0;
  entry.nameCut = length > kZipNameCapacity;
  for (uint64_t i = 0; i < length; ++i) {
    unsigned char c = lowerCase(readByte(stream));
    if (entry.nameLength == kZipNameCapacity) continue;
    if (c == '\\') c = '/';
    entry.name[entry.nameLength++] = static_cast<char>(c);
  }
  entry.name[entry.nameLength] = '\0';
}

// Copies a stored entry's `size` bytes from the stream's position.
ZipRead copyStored(WadStream& stream, uint64_t size, unsigned char* buffer, size_t& got) {
  got = 0;
  while (got < size) {
    const unsigned char* bytes = nullptr;
    size_t count = takeBytes(stream, size - got, bytes);
    if (count == 0) return ZipRead::damaged;
    std::memcpy(buffer + got, bytes, count);
    got += count;
  }
  return ZipRead::done;
}

// Inflates the `compressedSize` bytes of Deflate data from the stream's position into at most
// `capacity` bytes of `buffer`.
ZipRead inflateEntry(WadStream& stream, uint64_t compressedSize, unsigned char* buffer,
                     size_t capacity, size_t& got) {
  got = 0;
  z_stream inflater;
  std::memset(&inflater, 0, sizeof inflater);  // zlib's own allocator (zalloc, zfree unset)
  if (inflateInit2(&inflater, kRawDeflateWindowBits) != Z_OK) return ZipRead::damaged;
  inflater.next_out = buffer;
  inflater.avail_out = static_cast<uInt>(capacity);
  uint64_t left = compressedSize;
  ZipRead result = ZipRead::damaged;
  for (;;) {
    if (inflater.avail_in == 0 && left > 0) {
      const unsigned char* bytes = nullptr;
      size_t count = takeBytes(stream, left, bytes);
      if (count == 0) break;  // the file ends before the data
      left -= count;
      inflater.next_in = const_cast<unsigned char*>(bytes);
      inflater.avail_in = static_cast<uInt>(count);
    }
    int status = inflate(&inflater, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      result = ZipRead::done;
      break;
    }
    if (status == Z_OK) continue;
    // No progress: the output is full, or the input ran out before the stream's end.
    if (status == Z_BUF_ERROR && inflater.avail_out == 0) result = ZipRead::tooLarge;
    if (status == Z_BUF_ERROR && inflater.avail_in == 0 && left > 0) continue;
    break;
  }
  got = capacity - inflater.avail_out;
  inflateEnd(&inflater);
  return result;
}

}  // namespace

bool startsLikeZip(WadStream& stream) {
  seekTo(stream, 0);
  unsigned char bytes[4];
  for (unsigned char& byte : bytes) byte = readByte(stream);
  uint32_t signature = signatureAt(bytes);
  return signature == kLocalSignature || signature == kEndSignature;
}

bool findZipDirectory(WadStream& stream, ZipDirectory& directory) {
  if (stream.size < kEndRecordSize) return false;
  uint64_t tail = kEndRecordSize + kLongestComment;
  uint64_t start = stream.size > tail ? stream.size - tail : 0;
  // The last end record whose comment reaches the file's end exactly, else the last one: the
  // bytes are read once, the last 22 kept in a ring.
  unsigned char ring[kEndRecordSize];
  uint64_t found = 0;
  bool foundAny = false;
  bool foundExact = false;
  seekTo(stream, start);
  for (uint64_t position = start; position < stream.size; ++position) {
    ring[position % kEndRecordSize] = readByte(stream);
    if (position < start + kEndRecordSize - 1) continue;
    uint64_t recordStart = position - (kEndRecordSize - 1);
    unsigned char head[4];
    for (uint64_t i = 0; i < 4; ++i) head[i] = ring[(recordStart + i) % kEndRecordSize];
    if (signatureAt(head) != kEndSignature) continue;
    uint64_t commentAt = recordStart + kEndCommentLengthOffset;
    uint64_t commentLength = ring[commentAt % kEndRecordSize] |
                             static_cast<uint64_t>(ring[(commentAt + 1) % kEndRecordSize]) << 8;
    bool exact = recordStart + kEndRecordSize + commentLength == stream.size;
    if (exact || !foundExact) {
      found = recordStart;
      foundAny = true;
      foundExact = foundExact || exact;
    }
  }
  if (!foundAny) return false;
  seekTo(stream, found + 4 + 2 + 2);  // past the signature and the two disk numbers
  uint16_t entriesOnDisk = readLittleEndian16(stream);
  uint16_t entries = readLittleEndian16(stream);
  uint32_t size = readLittleEndian32(stream);
  uint32_t offset = readLittleEndian32(stream);
  bool wide =
      entriesOnDisk == kUnset16 || entries == kUnset16 || size == kUnset32 || offset == kUnset32;
  if (wide && readZip64End(stream, found, directory)) return true;
  directory.entryCount = entries;
  directory.size = size;
  directory.offset = offset;
  return directory.offset <= found && directory.size <= found - directory.offset;
}

void startZipWalk(const ZipDirectory& directory, ZipCursor& cursor) {
  cursor.position = directory.offset;
  cursor.end = directory.offset + directory.size;
  cursor.index = 0;
  cursor.count = directory.entryCount;
}

bool nextZipEntry(WadStream& stream, ZipCursor& cursor, ZipEntry& entry, bool& damaged) {
  damaged = false;
  if (cursor.index >= cursor.count) return false;
  damaged = true;
  if (cursor.end - cursor.position < kCentralEntrySize) return false;
  seekTo(stream, cursor.position);
  if (readLittleEndian32(stream) != kCentralSignature) return false;
  skipBytes(stream, 2 + 2);  // versions made by and needed
  entry.flags = readLittleEndian16(stream);
  entry.method = readLittleEndian16(stream);
  skipBytes(stream, 2 + 2);  // time and date
  entry.crc = readLittleEndian32(stream);
  uint32_t compressed32 = readLittleEndian32(stream);
  uint32_t size32 = readLittleEndian32(stream);
  uint64_t nameLength = readLittleEndian16(stream);
  uint64_t extraLength = readLittleEndian16(stream);
  uint64_t commentLength = readLittleEndian16(stream);
  skipBytes(stream, 2 + 2 + 4);  // disk, internal and external attributes
  uint32_t offset32 = readLittleEndian32(stream);
  uint64_t length = kCentralEntrySize + nameLength + extraLength + commentLength;
  if (cursor.end - cursor.position < length) return false;
  entry.compressedSize = compressed32;
  entry.size = size32;
  entry.localOffset = offset32;
  readName(stream, nameLength, entry);
  // The extra blocks: a ZIP64 block gives the sizes and offset too large for 32 bits.
  uint64_t extraLeft = extraLength;
  while (extraLeft >= 4) {
    uint16_t id = readLittleEndian16(stream);
    uint64_t blockLength = readLittleEndian16(stream);
    extraLeft -= 4;
    if (blockLength > extraLeft) break;
    extraLeft -= blockLength;
    if (id == kZip64ExtraId) {
      readZip64Extra(stream, blockLength, entry, size32, compressed32, offset32);
    } else {
      skipBytes(stream, static_cast<int64_t>(blockLength));
    }
  }
  cursor.position += length;
  ++cursor.index;
  damaged = false;
  return true;
}

bool isFolderEntry(const ZipEntry& entry) {
  return entry.nameLength == 0 ||
         (entry.name[entry.nameLength - 1] == '/' && entry.size == 0 && !entry.nameCut);
}

ZipRead readZipEntry(WadStream& stream, const ZipEntry& entry, unsigned char* buffer,
                     size_t capacity, size_t& got) {
  got = 0;
  if ((entry.flags & kEncryptedFlag) != 0) return ZipRead::encrypted;
  if (entry.method != kMethodStored && entry.method != kMethodDeflate) {
    return ZipRead::unknownMethod;
  }
  if (entry.size > capacity) return ZipRead::tooLarge;
  if (entry.localOffset > stream.size || stream.size - entry.localOffset < kLocalHeaderSize) {
    return ZipRead::damaged;
  }
  seekTo(stream, entry.localOffset);
  if (readLittleEndian32(stream) != kLocalSignature) return ZipRead::damaged;
  seekTo(stream, entry.localOffset + kLocalNameLengthOffset);
  uint64_t nameLength = readLittleEndian16(stream);
  uint64_t extraLength = readLittleEndian16(stream);
  uint64_t dataStart = entry.localOffset + kLocalHeaderSize + nameLength + extraLength;
  if (dataStart > stream.size || stream.size - dataStart < entry.compressedSize) {
    return ZipRead::damaged;
  }
  seekTo(stream, dataStart);
  ZipRead result;
  if (entry.method == kMethodStored) {
    if (entry.compressedSize != entry.size) return ZipRead::damaged;
    result = copyStored(stream, entry.size, buffer, got);
  } else {
    result = inflateEntry(stream, entry.compressedSize, buffer, capacity, got);
  }
  if (result != ZipRead::done) return result;
  uLong crc = crc32(0L, Z_NULL, 0);
  // crc32 takes at most a uInt at a time.
  constexpr size_t kCrcStep = size_t{1} << 30;
  for (size_t done = 0; done < got; done += kCrcStep) {
    size_t step = got - done < kCrcStep ? got - done : kCrcStep;
    crc = crc32(crc, buffer + done, static_cast<uInt>(step));
  }
  if (got != entry.size || crc != entry.crc) return ZipRead::damaged;
  return ZipRead::done;
}

}  // namespace briska
