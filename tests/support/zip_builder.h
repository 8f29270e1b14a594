// Builds ZIP files (PK3s) in memory for the tests: local headers and data, the central
// directory, and the end record, with the members' data stored or compressed with Deflate.
#ifndef TESTS_SUPPORT_ZIP_BUILDER_H
#define TESTS_SUPPORT_ZIP_BUILDER_H

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct ZipMember {
  std::string name;
  std::string data;
  uint16_t method = 8;  // 8 Deflate, 0 stored; any other number stores the bytes under it
  uint16_t flags = 0;
  // When set, the central directory claims this uncompressed size (a ZIP bomb's lie).
  int64_t claimedSize = -1;
  // When set, the central directory's CRC is this one.
  int64_t claimedCrc = -1;
};

struct ZipOptions {
  bool zip64 = false;   // ZIP64 end records, and sizes and offsets in ZIP64 extra blocks
  std::string comment;  // the archive's comment after the end record
  std::string prefix;   // bytes before the first local header
};

// A ZIP file holding the members in order.
std::string buildZip(const std::vector<ZipMember>& members, const ZipOptions& options = {});

// The raw Deflate data of `data` (no zlib header), as ZIP stores it.
std::string deflateRaw(const std::string& data);

}  // namespace test_support

#endif
