/*
 * Assembles WAD images as byte strings, with integers split by shifts so that the host's byte
 * order plays no part. buildWad gathers data and directory side by side in one pass, then writes
 * the header once both sizes are known. The lump makers supply its input.
 */
#include "tests/support/wad_builder.h"

namespace test_support {

std::string littleEndian16(uint16_t value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string littleEndian32(uint32_t value) {
  return littleEndian16(static_cast<uint16_t>(value & 0xFFFF)) +
         littleEndian16(static_cast<uint16_t>(value >> 16));
}

std::string buildWad(const std::vector<Lump>& lumps, const std::string& signature) {
  const uint32_t kHeaderSize = 12;
  std::string data;
  std::string directory;
  for (const Lump& lump : lumps) {
    uint32_t offset = kHeaderSize + static_cast<uint32_t>(data.size());
    data += lump.data;
    std::string name = lump.name.substr(0, 8);
    name.resize(8, '\0');
    // An empty lump gets offset 0. With lumps of 0, 100 and 4 bytes the offsets are 0, 12 and 112,
    // and the directory starts at 116.
    directory += littleEndian32(lump.data.empty() ? 0 : offset) +
                 littleEndian32(static_cast<uint32_t>(lump.data.size())) + name;
  }
  return signature.substr(0, 4) + littleEndian32(static_cast<uint32_t>(lumps.size())) +
         littleEndian32(kHeaderSize + static_cast<uint32_t>(data.size())) + data + directory;
}

std::string thingsLump(const std::vector<uint16_t>& thingTypes) {
  std::string lump;
  for (uint16_t type : thingTypes) {
    lump += std::string(6, '\0') + littleEndian16(type) + std::string(2, '\0');
  }
  return lump;
}

std::string hexenThingsLump(const std::vector<uint16_t>& thingTypes) {
  std::string lump;
  for (uint16_t type : thingTypes) {
    lump += std::string(10, '\0') + littleEndian16(type) + std::string(8, '\0');
  }
  return lump;
}

std::vector<Lump> markers(const std::vector<std::string>& names) {
  std::vector<Lump> lumps;
  for (const std::string& name : names) lumps.push_back({name, ""});
  return lumps;
}

}  // namespace test_support
