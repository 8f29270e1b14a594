#include "wad_list/error_report.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace quillor;

constexpr CodeLocation kHere = {0x00AB, 0x0CDE};

std::string shown(const std::string& path) {
  char area[256];
  auto writer = std::make_unique<TextWriter>();
  attachMemory(*writer, area, sizeof area);
  EXPECT_FALSE(failed(writeVisiblePath(*writer, path.data(), path.size(), kHere)));
  EXPECT_FALSE(failed(flush(*writer, kHere)));
  return std::string(area, writer->memoryLength);
}

TEST(ErrorReport, ShowsAPathAsItIsOnlyWhenEveryCharacterShows) {
  struct Case {
    std::string path;
    std::string shown;
  };
  const Case cases[] = {
      {"AREA1.LST", "AREA1.LST"},
      {"/srv/bbs/lists/DOOM 2.LST", "/srv/bbs/lists/DOOM 2.LST"},
      {"C:\\BBS\\\"Q\".LST", "C:\\BBS\\\"Q\".LST"},
      {"\xFE"
       "CP437.LST",
       "\xFE"
       "CP437.LST"},
      {"AREA1.LST ", "\"AREA1.LST \""},
      {" AREA1.LST", "\" AREA1.LST\""},
      {" ", "\" \""},
      {"A\tB.LST", "\"A\\x09B.LST\""},
      {"END\x7F", "\"END\\x7F\""},
      {"\x1B[2J ", "\"\\x1B[2J \""},
      {"C:\\BBS\\A.LST ", "\"C:\\\\BBS\\\\A.LST \""},
      {"say \"hi\" ", "\"say \\\"hi\\\" \""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(c.path), c.shown) << testing::PrintToString(c.path);
  }
}

}  // namespace
