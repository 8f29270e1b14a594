// The converter's parsing functions: the columns of each export's lines, JSON strings, the
// written line breaks of DESCRIPT.ION, UTF-8 to code page 437, and the listing's first line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_listing/code_page.h"
#include "board_listing/enigma_list.h"
#include "board_listing/export_lines.h"
#include "board_listing/listing_writer.h"
#include "board_listing/mystic_list.h"
#include "board_listing/synchronet_json.h"
#include "board_listing/synchronet_list.h"
#include "board_listing/wwiv_list.h"

namespace {

using Lines = std::vector<std::string>;

TEST(ExportLines, LineEndsAndTheBytesNoBoardWrites) {
  struct Case {
    std::string bytes;
    Lines lines;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a\nb\n", {"a", "b"}, ""},
      {"a\r\nb", {"a", "b"}, ""},
      {"\n\n", {"", ""}, ""},
      {"a\r\r\n", {}, "line 1: the byte 0x0D"},
      {"a\nb\rc\n", {}, "line 2: the byte 0x0D"},
      {std::string("a\n\0", 3), {}, "line 2: the byte 0x00"},
      {"a\x1A\n", {}, "line 1: the byte 0x1A"},
      {"tab\there, escape \x1B[1m, smiley \x01\n", {"tab\there, escape \x1B[1m, smiley \x01"}, ""},
  };
  for (const Case& testCase : cases) {
    Conversion conversion;
    std::vector<ExportLine> lines = splitLines(testCase.bytes, ControlBytes::textual, conversion);
    EXPECT_EQ(conversion.error.substr(0, testCase.error.size()), testCase.error) << testCase.bytes;
    if (!testCase.error.empty()) continue;
    Lines texts;
    for (const ExportLine& line : lines) texts.push_back(line.text);
    EXPECT_EQ(texts, testCase.lines) << testCase.bytes;
  }
  Conversion strict;
  splitLines("ok\nby \x01Someone\n", ControlBytes::none, strict);
  EXPECT_EQ(strict.error.substr(0, 20), "line 2: the byte 0x0");
}

TEST(ExportLines, NumbersInTheirFields) {
  std::string digits;
  EXPECT_TRUE(parseRightAlignedNumber("     48213", false, digits));
  EXPECT_EQ(digits, "48213");
  EXPECT_TRUE(parseRightAlignedNumber("  1,234,567", true, digits));
  EXPECT_EQ(digits, "1234567");
  for (const char* field : {"          ", " 12 34", "  12a", "1,234"}) {
    EXPECT_FALSE(parseRightAlignedNumber(field, false, digits)) << field;
  }
  EXPECT_FALSE(parseRightAlignedNumber("    ,123", true, digits));
  EXPECT_FALSE(parseRightAlignedNumber("    123,", true, digits));
  EXPECT_TRUE(isShortDate("12/24/26"));
  EXPECT_FALSE(isShortDate("12-24-26"));
  EXPECT_FALSE(isShortDate("2026-12-24"));
  size_t count = 0;
  EXPECT_TRUE(parseCount("000123", count));
  EXPECT_EQ(count, 123u);
  EXPECT_FALSE(parseCount("1234567890", count));
  EXPECT_FALSE(parseCount("", count));
  EXPECT_FALSE(parseCount("-1", count));
}

TEST(SynchronetList, FooterLine) {
  size_t count = 0;
  EXPECT_TRUE(parseSynchronetFooter("57K bytes in 3 files", count));
  EXPECT_EQ(count, 3u);
  EXPECT_TRUE(parseSynchronetFooter("0 bytes in 0 files", count));
  EXPECT_EQ(count, 0u);
  for (const char* line : {"bytes in 3 files", "57K bytes in files", "57 K bytes in 3 files",
                           "57K bytes in 3 files.", "KEEP.ZIP bytes in 3 filesx"}) {
    EXPECT_FALSE(parseSynchronetFooter(line, count)) << line;
  }
}

TEST(MysticList, SizeLine) {
  ListedFile file;
  ASSERT_TRUE(parseMysticSizeLine("      1,234,567  12/24/26  First line", file));
  EXPECT_EQ(file.size, "1234567");
  EXPECT_EQ(file.date, "12/24/26");
  EXPECT_EQ(file.description, Lines{"First line"});
  for (const char* line : {"            100  12/24/26  ", "            100  12/24/26"}) {
    ListedFile bare;
    EXPECT_TRUE(parseMysticSizeLine(line, bare)) << line;
    EXPECT_TRUE(bare.description.empty()) << line;
  }
  for (const char* line : {"           100  12/24/26  text", "            100  12-24-26  text",
                           "            100  12/24/26 text", "  x         100  12/24/26  text"}) {
    ListedFile bad;
    EXPECT_FALSE(parseMysticSizeLine(line, bad)) << line;
  }
}

TEST(WwivList, FileLineAndAreaLine) {
  struct Case {
    std::string line;
    bool parsed;
    std::string name;
    Lines description;
  };
  const std::vector<Case> cases = {
      {"#1   keep.zip     First line", true, "keep.zip", {"First line"}},
      {"#999 keep.zip     First line", true, "keep.zip", {"First line"}},
      // A number of four digits widens its field by one.
      {"#1000 keep.zip     First line", true, "keep.zip", {"First line"}},
      {"#12  12345678.123 First line", true, "12345678.123", {"First line"}},
      {"#2   bare.zip", true, "bare.zip", {}},
      {"#2   bare.zip     ", true, "bare.zip", {}},
      {"#3                ", true, "", {}},
      {"#1 keep.zip     First line", false, "", {}},
      {"#    keep.zip     First line", false, "", {}},
      {"keep.zip", false, "", {}},
  };
  for (const Case& testCase : cases) {
    ListedFile file;
    EXPECT_EQ(parseWwivFileLine(testCase.line, file), testCase.parsed) << testCase.line;
    if (!testCase.parsed) continue;
    EXPECT_EQ(file.name, testCase.name) << testCase.line;
    EXPECT_EQ(file.description, testCase.description) << testCase.line;
  }
  size_t count = 0;
  EXPECT_TRUE(parseWwivAreaLine("File Area: Doom (Episode 1) (42 files)", count));
  EXPECT_EQ(count, 42u);
  EXPECT_FALSE(parseWwivAreaLine("File Area: Doom (42 file)", count));
  EXPECT_FALSE(parseWwivAreaLine("Area: Doom (42 files)", count));
}

TEST(SynchronetJson, StringsAndTheirEscapes) {
  struct Case {
    std::string json;
    std::string value;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"\"plain\"", "plain", ""},
      {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\/\b\f\n\r\t", ""},
      {"\"\\u0000\\u001b\\u00FE\"", std::string("\0\x1B\xFE", 3), ""},
      {"\"raw \xFE byte\"", "raw \xFE byte", ""},
      {"\"\\u0100\"", "", "line 1: a \\u escape beyond the byte values"},
      {"\"\\x41\"", "", "line 1: 'x' where"},
      {"\"\\u12zz\"", "", "line 1: 'z' where"},
      {"\"\\u12\"", "", "line 1: the export ends in the middle of the list"},
      {"\"open", "", "line 1: the export ends in the middle of the list"},
      {"\"a\nb\"", "", "line 1: the byte 0x0A where"},
  };
  for (const Case& testCase : cases) {
    JsonCursor cursor;
    cursor.text = &testCase.json;
    std::string value;
    Conversion conversion;
    bool read = readJsonString(cursor, value, conversion);
    EXPECT_EQ(read, testCase.error.empty()) << testCase.json;
    EXPECT_EQ(conversion.error.substr(0, testCase.error.size()), testCase.error) << testCase.json;
    if (read) {
      EXPECT_EQ(value, testCase.value) << testCase.json;
    }
  }
  std::string overlong = "\"" + std::string(5002, 'x') + "\"";
  JsonCursor cursor;
  cursor.text = &overlong;
  std::string value;
  Conversion conversion;
  EXPECT_FALSE(readJsonString(cursor, value, conversion));
  EXPECT_EQ(conversion.error.substr(0, 37), "line 1: a string longer than any Sync");
}

TEST(SynchronetJson, DescriptionLines) {
  EXPECT_EQ(descriptionLines("a\r\nb\r\n"), (Lines{"a", "b"}));
  EXPECT_EQ(descriptionLines("a\nb"), (Lines{"a", "b"}));
  EXPECT_EQ(descriptionLines("a\r\n\r\nb"), (Lines{"a", "", "b"}));
  EXPECT_EQ(descriptionLines(""), Lines{});
}

TEST(SynchronetJson, FieldsInAnyOrderAndValuesPassedOver) {
  const std::string json =
      "[{\"from\": {\"ip\": [1, 2.5e3, true, null]}, \"size\": 77, \"extdesc\": "
      "\"\\nFirst\\r\\nSecond\", \"name\": \"A.ZIP\", \"desc\": \"First Second\"},\n"
      " {\"name\": \"B.ZIP\", \"desc\": \"Only line\", \"size\": 1.5}]";
  Conversion conversion = readSynchronetJson(json);
  EXPECT_EQ(conversion.error, "");
  ASSERT_EQ(conversion.files.size(), 2u);
  EXPECT_EQ(conversion.files[0].name, "A.ZIP");
  EXPECT_EQ(conversion.files[0].size, "77");
  EXPECT_EQ(conversion.files[0].description, (Lines{"First", "Second"}));
  EXPECT_EQ(conversion.files[1].line, 2u);
  EXPECT_EQ(conversion.files[1].description, Lines{"Only line"});
  EXPECT_EQ(conversion.files[1].size, "");
  EXPECT_EQ(readSynchronetJson("[] x").error, "line 1: text after the end of the JSON list");
  std::string deep =
      "[{\"name\": \"A\", \"x\": " + std::string(20, '[') + std::string(20, ']') + "}]";
  EXPECT_EQ(readSynchronetJson(deep).error,
            "line 1: values nested deeper than a Synchronet list has them");
}

TEST(EnigmaList, WrittenLineBreaks) {
  bool complete = false;
  EXPECT_EQ(splitEscapedLines("a\\nb\\n", complete), (Lines{"a", "b"}));
  EXPECT_TRUE(complete);
  EXPECT_EQ(splitEscapedLines("a\\n\\nb\\n", complete), (Lines{"a", "", "b"}));
  EXPECT_TRUE(complete);
  EXPECT_EQ(splitEscapedLines("a\\nb", complete), (Lines{"a", "b"}));
  EXPECT_FALSE(complete);
  EXPECT_EQ(splitEscapedLines("", complete), Lines{});
  EXPECT_TRUE(complete);
}

TEST(EnigmaList, DescriptionCutByTheBoardIsKeptAndSaidSo) {
  Conversion conversion = readEnigmaDescriptIon("\"A.ZIP\" one\\ntwo\x04?\r\n");
  EXPECT_EQ(conversion.error, "");
  ASSERT_EQ(conversion.files.size(), 1u);
  EXPECT_EQ(conversion.files[0].description, (Lines{"one", "two"}));
  ASSERT_EQ(conversion.notices.size(), 1u);
  EXPECT_EQ(conversion.notices[0],
            "line 1: A.ZIP: its description does not end with a line break, as ENiGMA writes "
            "it; kept as it stands, its last line may have been cut by the board");
}

TEST(EnigmaList, ATemplateListThatCutAGeneratedDescriptionIsSaidSo) {
  const std::string rule(79, '-');
  const std::string header = rule +
                             "\r\nBoard File Base List Export - Generated now\r\n\r\n"
                             "Search Criteria:\r\n  Area : A\r\n  Terms: \r\n  Tags : \r\n\r\n"
                             "Total Files: 2 / 1 KB\r\n" +
                             rule + "\r\n\r\n";
  Conversion conversion =
      readEnigmaTemplateList(header +
                             "KEEP.ZIP               12345     \xE2\x96\xA0 WAD Filename    : "
                             "KEEP.WAD\r\n"
                             "README.TXT               300     One line\r\n");
  EXPECT_EQ(conversion.error, "");
  ASSERT_EQ(conversion.files.size(), 2u);
  EXPECT_EQ(conversion.notices,
            Lines{"line 12: KEEP.ZIP: only the first line of its generated description is in the "
                  "export (ENiGMA versions from 2026-04-23 on cut multi-line descriptions in this "
                  "template), so quillor cannot tell its game: use the DESCRIPT.ION export"});
}

TEST(EnigmaList, TemplateFileLine) {
  struct Case {
    std::string line;
    bool parsed;
    std::string name;
    std::string size;
    size_t descriptionStart;
  };
  const std::vector<Case> cases = {
      {"KEEP.ZIP               12345     First", true, "KEEP.ZIP", "12345", 33},
      {"FOURTEEN__.ZIP             1     ", true, "FOURTEEN__.ZIP", "1", 33},
      // A longer name pushes the size field along.
      {"A_LONGER_NAME_2024.ZIP         12345     First", true, "A_LONGER_NAME_2024.ZIP", "12345",
       41},
      {"MY MAPS 2.ZIP              7     First", true, "MY MAPS 2.ZIP", "7", 33},
      {"KEEP.ZIP               12345    First", false, "", "", 0},
      {"KEEP.ZIP                         First", false, "", "", 0},
      {"               12345     First", false, "", "", 0},
  };
  for (const Case& testCase : cases) {
    ListedFile file;
    size_t start = 0;
    EXPECT_EQ(parseTemplateFileLine(testCase.line, file, start), testCase.parsed) << testCase.line;
    if (!testCase.parsed) continue;
    EXPECT_EQ(file.name, testCase.name) << testCase.line;
    EXPECT_EQ(file.size, testCase.size) << testCase.line;
    EXPECT_EQ(start, testCase.descriptionStart) << testCase.line;
  }
}

TEST(CodePage, Utf8ToCodePage437) {
  struct Case {
    std::string utf8;
    Utf8Outcome outcome;
    std::string text;
    uint32_t unmapped;
  };
  const std::vector<Case> cases = {
      {"plain ASCII", Utf8Outcome::converted, "plain ASCII", 0},
      {"\xE2\x96\xA0 \xE2\x88\x99 \xE2\x88\x9A \xE2\x94\x80 \xC3\xA9 \xC2\xA0",
       Utf8Outcome::converted, "\xFE \xF9 \xFB \xC4 \x82 \xFF", 0},
      {"\xE2\x82\xAC and \xF0\x9F\x98\x80", Utf8Outcome::unmappable, "? and ?", 0x20AC},
      {"\xC0\xAF", Utf8Outcome::malformed, "", 0},          // an overlong '/'
      {"\xED\xA0\x80", Utf8Outcome::malformed, "", 0},      // a surrogate
      {"\xF4\x90\x80\x80", Utf8Outcome::malformed, "", 0},  // beyond U+10FFFF
      {"\xE2\x96", Utf8Outcome::malformed, "", 0},          // cut short
      {"\xFE", Utf8Outcome::malformed, "", 0},              // code page 437 as it is
  };
  for (const Case& testCase : cases) {
    Utf8Conversion converted = utf8ToCodePage437(testCase.utf8);
    EXPECT_EQ(converted.outcome, testCase.outcome) << testCase.utf8;
    if (testCase.outcome == Utf8Outcome::malformed) continue;
    EXPECT_EQ(converted.text, testCase.text) << testCase.utf8;
    EXPECT_EQ(converted.unmappedCharacter, testCase.unmapped) << testCase.utf8;
  }
  EXPECT_EQ(utf8ToCodePage437("ab\xC3(").malformedAt, 2u);
}

TEST(ListingWriter, FirstLineAndSkippedNames) {
  ListedFile full;
  full.name = "KEEP.ZIP";
  full.size = "12345";
  full.date = "12/22/26";
  EXPECT_EQ(firstLinePrefix(full), "KEEP.ZIP          12345 12/22/26 ");
  ListedFile noDate = full;
  noDate.date.clear();
  EXPECT_EQ(firstLinePrefix(noDate), "KEEP.ZIP          12345          ");
  ListedFile longName = full;
  longName.name = "THIRTEEN.ZIP1";
  EXPECT_EQ(firstLinePrefix(longName), "THIRTEEN.ZIP1" + std::string(20, ' '));
  ListedFile hugeSize = full;
  hugeSize.size = "12345678901";
  EXPECT_EQ(firstLinePrefix(hugeSize), "KEEP.ZIP" + std::string(25, ' '));

  Conversion conversion;
  ListedFile exact;
  exact.name = std::string(33, 'N');
  exact.description = {"first", "", "third"};
  exact.line = 4;
  ListedFile tooLong;
  tooLong.name = std::string(34, 'L');
  tooLong.line = 9;
  conversion.files = {exact, tooLong};
  EXPECT_EQ(writeListing(conversion, "WWIV file list"),
            "WWIV file list, converted by board-listing\r\n" + exact.name + "first\r\n" +
                std::string(33, ' ') + "\r\n" + std::string(33, ' ') + "third\r\n");
  EXPECT_EQ(conversion.notices,
            Lines{"line 9: skipped " + tooLong.name +
                  ": its name is longer than 33 characters, so its description cannot start "
                  "in column 34"});
}

}  // namespace
