/*
 * Assembles an archive as one string: prefix, each member's local header and data, the central
 * directory, then the end records. buildZip goes over the members once and grows the file and the
 * directory side by side, so each directory entry can note where its local header began. Claimed
 * sizes and CRCs replace the computed ones unchecked, which lets a test build an archive that
 * contradicts its data.
 */
#include "tests/support/zip_builder.h"

#include <zlib.h>

#include <stdexcept>

#include "tests/support/wad_builder.h"

namespace test_support {

namespace {

// The low half goes first: 0x100000002 gives the bytes 02 00 00 00 01 00 00 00.
std::string littleEndian64(uint64_t value) {
  return littleEndian32(static_cast<uint32_t>(value)) +
         littleEndian32(static_cast<uint32_t>(value >> 32));
}

uint32_t crcOf(const std::string& data) {
  uLong crc = crc32(0L, Z_NULL, 0);
  return static_cast<uint32_t>(
      crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

}  // namespace

std::string deflateRaw(const std::string& data) {
  z_stream deflater{};
  // Negative window bits make zlib leave out its header and checksum, as a ZIP member needs.
  if (deflateInit2(&deflater, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // Room for the worst case lets one deflate call with Z_FINISH reach the end; the unused tail is
  // cut off afterwards.
  std::string out(deflateBound(&deflater, static_cast<uLong>(data.size())) + 16, '\0');
  deflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  deflater.avail_in = static_cast<uInt>(data.size());
  deflater.next_out = reinterpret_cast<Bytef*>(&out[0]);
  deflater.avail_out = static_cast<uInt>(out.size());
  int status = deflate(&deflater, Z_FINISH);
  out.resize(out.size() - deflater.avail_out);
  deflateEnd(&deflater);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
  return out;
}

std::string buildZip(const std::vector<ZipMember>& members, const ZipOptions& options) {
  const uint32_t kUnset32 = 0xFFFFFFFF;
  std::string file = options.prefix;
  std::string directory;
  for (const ZipMember& member : members) {
    std::string stored = member.method == 8 ? deflateRaw(member.data) : member.data;
    // Counted from the start of the string, prefix included: after a 10-byte prefix the first
    // member's offset is 10.
    uint64_t offset = file.size();
    // A claimed size goes into the directory alone, as the local header keeps the length of the
    // data; a claimed CRC goes into both.
    uint64_t size =
        member.claimedSize >= 0 ? static_cast<uint64_t>(member.claimedSize) : member.data.size();
    uint32_t crc =
        member.claimedCrc >= 0 ? static_cast<uint32_t>(member.claimedCrc) : crcOf(member.data);
    std::string extra;
    if (options.zip64) {
      // 24 is the length of the three 8-byte numbers that follow; the directory entry's 32-bit
      // fields hold kUnset32 to send a reader to them.
      extra = littleEndian16(1) + littleEndian16(24) + littleEndian64(size) +
              littleEndian64(stored.size()) + littleEndian64(offset);
    }
    file += "PK\x03\x04" + littleEndian16(20) + littleEndian16(member.flags) +
            littleEndian16(member.method) + littleEndian32(0) + littleEndian32(crc) +
            littleEndian32(static_cast<uint32_t>(stored.size())) +
            littleEndian32(static_cast<uint32_t>(member.data.size())) +
            littleEndian16(static_cast<uint16_t>(member.name.size())) + littleEndian16(0) +
            member.name + stored;
    directory += "PK\x01\x02" + littleEndian16(20) + littleEndian16(20) +
                 littleEndian16(member.flags) + littleEndian16(member.method) + littleEndian32(0) +
                 littleEndian32(crc) +
                 littleEndian32(options.zip64 ? kUnset32 : static_cast<uint32_t>(stored.size())) +
                 littleEndian32(options.zip64 ? kUnset32 : static_cast<uint32_t>(size)) +
                 littleEndian16(static_cast<uint16_t>(member.name.size())) +
                 littleEndian16(static_cast<uint16_t>(extra.size())) + littleEndian16(0) +
                 littleEndian16(0) + littleEndian16(0) + littleEndian32(0) +
                 littleEndian32(options.zip64 ? kUnset32 : static_cast<uint32_t>(offset)) +
                 member.name + extra;
  }
  uint64_t directoryOffset = file.size();
  file += directory;
  if (options.zip64) {
    uint64_t recordOffset = file.size();
    // 44 counts the bytes after this length field: 2 + 2 + 4 + 4, then four numbers of 8.
    file += "PK\x06\x06" + littleEndian64(44) + littleEndian16(45) + littleEndian16(45) +
            littleEndian32(0) + littleEndian32(0) + littleEndian64(members.size()) +
            littleEndian64(members.size()) + littleEndian64(directory.size()) +
            littleEndian64(directoryOffset);
    file += "PK\x06\x07" + littleEndian32(0) + littleEndian64(recordOffset) + littleEndian32(1);
    // Counts, size and offset with all bits set tell a reader to take them from the ZIP64 record,
    // which the locator just above points to.
    file += "PK\x05\x06" + littleEndian16(0) + littleEndian16(0) + littleEndian16(0xFFFF) +
            littleEndian16(0xFFFF) + littleEndian32(kUnset32) + littleEndian32(kUnset32) +
            littleEndian16(static_cast<uint16_t>(options.comment.size())) + options.comment;
    return file;
  }
  uint16_t count = static_cast<uint16_t>(members.size());
  file += "PK\x05\x06" + littleEndian16(0) + littleEndian16(0) + littleEndian16(count) +
          littleEndian16(count) + littleEndian32(static_cast<uint32_t>(directory.size())) +
          littleEndian32(static_cast<uint32_t>(directoryOffset)) +
          littleEndian16(static_cast<uint16_t>(options.comment.size())) + options.comment;
  return file;
}

}  // namespace test_support
