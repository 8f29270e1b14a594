/*
 * Pins down how a path is shown to the operator: each case goes through writeVisiblePath into a
 * small memory area, and the text read back must be the bare path or a quoted, escaped form of it.
 */
#include "wad_list/error_report.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/wad_list/memory_output.h"

namespace {

using namespace quillor;
using memory_output::MemoryOutput;

constexpr CodeLocation kHere = {0x00AB, 0x0CDE};

std::string shown(const std::string& path) {
  MemoryOutput output;
  EXPECT_FALSE(failed(writeVisiblePath(*output.writer, path.data(), path.size(), kHere)));
  return output.text();
}

TEST(ErrorReport, ShowsAPathAsItIsOnlyWhenEveryCharacterShows) {
  struct Case {
    std::string path;
    std::string shown;
  };
  // A space at either end or a control byte brings on the quotes, and only inside them are
  // backslashes and quotes escaped.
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
