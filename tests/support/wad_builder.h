// Builds WAD files in memory for the tests: a 12-byte header, the lumps' data, and a directory
// of 16-byte entries at the end.
#ifndef TESTS_SUPPORT_WAD_BUILDER_H
#define TESTS_SUPPORT_WAD_BUILDER_H

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct Lump {
  std::string name;  // up to 8 bytes; shorter names are padded with zero bytes
  std::string data;
};

// A WAD with the given signature ("PWAD", "IWAD" or anything else) and lumps in order.
std::string buildWad(const std::vector<Lump>& lumps, const std::string& signature = "PWAD");

// A THINGS lump of one 10-byte record per thing type, positions, angle and flags zero.
std::string thingsLump(const std::vector<uint16_t>& thingTypes);

// A THINGS lump in Hexen format: one 20-byte record per thing type (the type in bytes 10 and
// 11), every other field zero.
std::string hexenThingsLump(const std::vector<uint16_t>& thingTypes);

// Marker lumps (no data) for map names such as "MAP01" or "E1M1".
std::vector<Lump> markers(const std::vector<std::string>& names);

// Little-endian bytes of a 16- or 32-bit number.
std::string littleEndian16(uint16_t value);
std::string littleEndian32(uint32_t value);

}  // namespace test_support

#endif
