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

using namespace board_listing;
using Lines = std::vector<std::string>;

// The files, notices and fault of reading `bytes` with `read`.
template <typename Reader>
Conversion readWith(Reader read, const std::string& bytes) {
  // The result starts empty for each call, so files, notices and an error left by one input cannot
  // show up in the checks of the next.
  Conversion conversion;
  read(bytes, conversion);
  return conversion;
}

// One CR before the LF belongs to the line end, so "a\r\r\n" keeps its first CR in the text. A
// closing LF opens no further line: "\n\n" is two empty lines, not three, and empty input yields
// no line at all.
TEST(ExportLines, LineEnds) {
  const std::vector<std::pair<std::string, Lines>> cases = {
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"\n\n", {"", ""}},
      {"a\r\r\n", {"a\r"}},
      {"", {}},
  };
  for (const auto& [bytes, expected] : cases) {
    LineCursor cursor = linesOf(bytes);
    ExportLine line;
    Lines texts;
    while (nextLine(cursor, line)) {
      // The text is pushed before the number is compared, so the size is already 1 at the first
      // line: line numbers start at 1, as the messages to the user show them.
      texts.push_back(line.text);
      EXPECT_EQ(line.number, texts.size()) << bytes;
    }
    EXPECT_EQ(texts, expected) << bytes;
  }
}

// addDescriptionText breaks the text at bare CRs, stops at the byte 0x1A, and on a byte or length
// it refuses sets `fault` and adds no line. The allowed set decides about control bytes: 0x01
// passes as textual and is refused under none, while 0x00 is refused even as textual.
TEST(ExportLines, WhatADescriptionLineMayHold) {
  struct Case {
    std::string text;
    ControlBytes allowed;
    Lines description;
    bool ended;
    std::string fault;
    // Cases that are not about length leave this at 50, more than any of their lines holds; the
    // last two set 10 to reach the limit.
    size_t limit = 50;
  };
  // The limit counts for each line after the split, not for the whole text: ten 'x', a CR and "y"
  // are 12 characters and still pass a limit of 10, while eleven 'x' in one line do not. The text
  // with the NUL is built with its length, 8, because a string made from the bare literal would
  // end at "cut".
  const std::vector<Case> cases = {
      {"tab\there, escape \x1B[1m, smiley \x01",
       ControlBytes::textual,
       {"tab\there, escape \x1B[1m, smiley \x01"},
       false,
       ""},
      // An uploader's Mac line ends: each CR breaks the line; one at the end opens none.
      {"Tool with a bare CR\rinside one line\r",
       ControlBytes::textual,
       {"Tool with a bare CR", "inside one line"},
       false,
       ""},
      {"a\r\rb", ControlBytes::textual, {"a", "", "b"}, false, ""},
      // The DOS end of text ends the description.
      {"One-line tool\x1A", ControlBytes::textual, {"One-line tool"}, true, ""},
      {"before\x1A after", ControlBytes::textual, {"before"}, true, ""},
      {std::string("cut\0here", 8),
       ControlBytes::textual,
       {},
       false,
       "it holds the byte 0x00, which cannot stand in a listing line"},
      {"by \x01Someone",
       ControlBytes::none,
       {},
       false,
       "it holds the byte 0x01, which cannot stand in a listing line"},
      {std::string(11, 'x'),
       ControlBytes::textual,
       {},
       false,
       "a description line of 11 characters; Board writes at most 10",
       10},
      {std::string(10, 'x') + "\ry",
       ControlBytes::textual,
       {std::string(10, 'x'), "y"},
       false,
       "",
       10},
  };
  for (const Case& testCase : cases) {
    ListedFile file;
    addDescriptionText(file, testCase.text, testCase.allowed, testCase.limit, "Board");
    EXPECT_EQ(allLines(file.description), testCase.description) << testCase.text;
    EXPECT_EQ(file.descriptionEnded, testCase.ended) << testCase.text;
    EXPECT_EQ(file.fault, testCase.fault) << testCase.text;
  }
  // The end of the description has to outlast the call that met it. The first call stores "first"
  // and marks the file as ended, and the second call then adds nothing, though its own text holds
  // no 0x1A.
  ListedFile ended;
  addDescriptionText(ended, "first\x1A", ControlBytes::textual, 50, "Board");
  addDescriptionText(ended, "a further line", ControlBytes::textual, 50, "Board");
  EXPECT_EQ(allLines(ended.description), Lines{"first"});
}

// The flag says whether commas may group the digits. Where they may, they are dropped from the
// result, so "  1,234,567" gives "1234567"; the padding may stand only on the left.
TEST(ExportLines, NumbersInTheirFields) {
  std::string digits;
  EXPECT_TRUE(parseRightAlignedNumber("     48213", false, digits));
  EXPECT_EQ(digits, "48213");
  EXPECT_TRUE(parseRightAlignedNumber("  1,234,567", true, digits));
  EXPECT_EQ(digits, "1234567");
  // Refused in turn: a field with no digit, a space between digits, a letter after them, and a
  // comma where grouping is not allowed.
  for (const char* field : {"          ", " 12 34", "  12a", "1,234"}) {
    EXPECT_FALSE(parseRightAlignedNumber(field, false, digits)) << field;
  }
  // Even with grouping allowed, a comma needs digits on both sides.
  EXPECT_FALSE(parseRightAlignedNumber("    ,123", true, digits));
  EXPECT_FALSE(parseRightAlignedNumber("    123,", true, digits));
  EXPECT_TRUE(isShortDate("12/24/26"));
  EXPECT_FALSE(isShortDate("12-24-26"));
  EXPECT_FALSE(isShortDate("2026-12-24"));
  // parseCount takes leading zeros but neither a sign nor an empty text. Ten digits are refused
  // even though 1234567890 would fit in 32 bits, so its bound is tighter than that of the type it
  // fills.
  size_t count = 0;
  EXPECT_TRUE(parseCount("000123", count));
  EXPECT_EQ(count, 123u);
  EXPECT_FALSE(parseCount("1234567890", count));
  EXPECT_FALSE(parseCount("", count));
  EXPECT_FALSE(parseCount("-1", count));
  // Grouping is optional as a whole, since "1000" and "1,000" both give 1000. Once a comma
  // appears, the first group has one to three digits and the later ones exactly three. The same
  // `count` serves all the cases, so every success must overwrite the value before it.
  for (const auto& [text, value] :
       std::vector<std::pair<std::string, size_t>>{{"7", 7},
                                                   {"999", 999},
                                                   {"1,000", 1000},
                                                   {"1,002", 1002},
                                                   {"12,345,678", 12345678},
                                                   {"1000", 1000}}) {
    EXPECT_TRUE(parseGroupedCount(text, count)) << text;
    EXPECT_EQ(count, value) << text;
  }
  // These break the grouping rule at one point: a missing first group, groups of two, four or no
  // digits, and separators other than a comma.
  for (const char* text : {"", ",100", "1,00", "1,0000", "1,", "1,,000", "1.000", "1 000"}) {
    EXPECT_FALSE(parseGroupedCount(text, count)) << text;
  }
}

// The count returned is the number of files, not the kilobytes: "20,088K bytes in 6 files" gives
// 6. The part about bytes may be absent as a whole, but not in pieces.
TEST(SynchronetList, FooterLine) {
  size_t count = 0;
  EXPECT_TRUE(parseSynchronetFooter("57K bytes in 3 files", count));
  EXPECT_EQ(count, 3u);
  EXPECT_TRUE(parseSynchronetFooter("20,088K bytes in 6 files", count));
  EXPECT_EQ(count, 6u);
  // Files whose sizes add up to 0.
  EXPECT_TRUE(parseSynchronetFooter("4 files", count));
  EXPECT_EQ(count, 4u);
  // The whole line has to match, from its first character to its last. A space before the K, a
  // final full stop or a letter after "files" is enough to refuse it, as is a missing or
  // non-numeric count.
  for (const char* line :
       {"bytes in 3 files", "57K bytes in files", "57 K bytes in 3 files", "57K bytes in 3 files.",
        "KEEP.ZIP bytes in 3 filesx", " files", "x files"}) {
    EXPECT_FALSE(parseSynchronetFooter(line, count)) << line;
  }
}

// The columns are fixed: the size ends at the 15th, two spaces follow, then eight for the date,
// two more spaces, and the text. The first line fits with 6 spaces and the 9 characters of
// "1,234,567". The commas are gone from the stored size.
TEST(MysticList, SizeLine) {
  ListedFile file;
  std::string rest;
  ASSERT_TRUE(parseMysticSizeLine("      1,234,567  12/24/26  First line", file, rest));
  EXPECT_EQ(file.size, "1234567");
  EXPECT_EQ(file.date, "12/24/26");
  EXPECT_EQ(rest, "First line");
  // `rest` still holds "First line" from the call above, so these checks also show that a line
  // without text clears it, whether or not the two spaces after the date are there.
  for (const char* line : {"            100  12/24/26  ", "            100  12/24/26"}) {
    ListedFile bare;
    EXPECT_TRUE(parseMysticSizeLine(line, bare, rest)) << line;
    EXPECT_EQ(rest, "") << line;
  }
  // In the first line the size ends one column early; the others have a date with dashes, a single
  // space after the date, a stray letter in the size field, and blank size and date columns. The
  // last is how a further description line looks, so it must not start a new size line.
  for (const char* line : {"           100  12/24/26  text", "            100  12-24-26  text",
                           "            100  12/24/26 text", "  x         100  12/24/26  text",
                           "                           a further line"}) {
    ListedFile bad;
    EXPECT_FALSE(parseMysticSizeLine(line, bad, rest)) << line;
  }
}

// The number is padded to three places after the '#', then come a space, a name field of 12, a
// space and the description. So the name starts at the sixth column, or at the seventh for #1000.
// "#1 keep.zip" is refused because its number is not padded. A line with a number but a blank name
// does parse, and gives an empty name.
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
    std::string firstLine;
    EXPECT_EQ(parseWwivFileLine(testCase.line, file, firstLine), testCase.parsed) << testCase.line;
    // For a refused line only the return value counts; what it leaves in `file` and `firstLine` is
    // not compared.
    if (!testCase.parsed) continue;
    EXPECT_EQ(file.name, testCase.name) << testCase.line;
    // An empty first line stands for no description at all, so a name followed by nothing but
    // padding compares equal to one that ends the line.
    EXPECT_EQ(firstLine.empty() ? Lines{} : Lines{firstLine}, testCase.description)
        << testCase.line;
  }
  size_t count = 0;
  // An area's own name may hold parentheses: the count comes from the last pair, so "(Episode 1)"
  // does not disturb the 42.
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
    // The cursor keeps a pointer to the text, so the string has to outlive it.
    cursor.text = &testCase.json;
    std::string value;
    Conversion conversion;
    bool read = readJsonString(cursor, value, conversion);
    EXPECT_EQ(read, testCase.error.empty()) << testCase.json;
    // Only the start of the message is compared, as long as the expected text. For a case that
    // succeeds that start is empty, and the return value above carries the check.
    EXPECT_EQ(conversion.error.substr(0, testCase.error.size()), testCase.error) << testCase.json;
    if (read) {
      EXPECT_EQ(value, testCase.value) << testCase.json;
    }
  }
  // 5002 characters are past the longest string the reader accepts. The message is compared over
  // its first 37 characters, which end at "Sync".
  std::string overlong = "\"" + std::string(5002, 'x') + "\"";
  JsonCursor cursor;
  cursor.text = &overlong;
  std::string value;
  Conversion conversion;
  EXPECT_FALSE(readJsonString(cursor, value, conversion));
  EXPECT_EQ(conversion.error.substr(0, 37), "line 1: a string longer than any Sync");
}

// CRLF and a bare LF both end a line. One at the end opens no further line, while an empty line in
// the middle is kept, so that the description keeps its paragraphs.
TEST(SynchronetJson, DescriptionLines) {
  EXPECT_EQ(descriptionLines("a\r\nb\r\n"), (Lines{"a", "b"}));
  EXPECT_EQ(descriptionLines("a\nb"), (Lines{"a", "b"}));
  EXPECT_EQ(descriptionLines("a\r\n\r\nb"), (Lines{"a", "", "b"}));
  EXPECT_EQ(descriptionLines(""), Lines{});
}

// Keys that the listing does not use are skipped with whatever they hold, here an object with an
// array of numbers and literals. Where "extdesc" is given it is used instead of "desc", and the
// line break it opens with adds no empty line: A.ZIP gets "First" and "Second", not "First
// Second".
TEST(SynchronetJson, FieldsInAnyOrderAndValuesPassedOver) {
  const std::string json =
      "[{\"from\": {\"ip\": [1, 2.5e3, true, null]}, \"size\": 77, \"extdesc\": "
      "\"\\nFirst\\r\\nSecond\", \"name\": \"A.ZIP\", \"desc\": \"First Second\"},\n"
      " {\"name\": \"B.ZIP\", \"desc\": \"Only line\", \"size\": 1.5}]";
  Conversion conversion = readWith(readSynchronetJson, json);
  EXPECT_EQ(conversion.error, "");
  ASSERT_EQ(conversion.files.size(), 2u);
  EXPECT_EQ(conversion.files[0].name, "A.ZIP");
  EXPECT_EQ(conversion.files[0].size, "77");
  EXPECT_EQ(allLines(conversion.files[0].description), (Lines{"First", "Second"}));
  EXPECT_EQ(conversion.files[1].line, 2u);
  EXPECT_EQ(allLines(conversion.files[1].description), Lines{"Only line"});
  // A size that is no whole number is left empty; it does not stop the conversion.
  EXPECT_EQ(conversion.files[1].size, "");
  EXPECT_EQ(readWith(readSynchronetJson, "[] x").error,
            "line 1: text after the end of the JSON list");
  // Twenty arrays inside the object are more than the reader follows. The limit applies to skipped
  // values too, since "x" is a key it has no use for.
  std::string deep =
      "[{\"name\": \"A\", \"x\": " + std::string(20, '[') + std::string(20, ']') + "}]";
  EXPECT_EQ(readWith(readSynchronetJson, deep).error,
            "line 1: values nested deeper than a Synchronet list has them");
}

// The break is written as two characters, a backslash and an 'n'. `complete` tells whether the
// text ended with one: "a\nb" still gives both lines but is not complete, which is how a cut
// description shows. An empty text counts as complete.
TEST(EnigmaList, WrittenLineBreaks) {
  bool complete = false;
  EXPECT_EQ(splitEscapedLines("a\\nb\\n", complete), (Lines{"a", "b"}));
  EXPECT_TRUE(complete);
  EXPECT_EQ(splitEscapedLines("a\\n\\nb\\n", complete), (Lines{"a", "", "b"}));
  EXPECT_TRUE(complete);
  // A description from a FILE_ID.DIZ ends with the written line break twice.
  EXPECT_EQ(splitEscapedLines("a\\nb\\n\\n", complete), (Lines{"a", "b"}));
  EXPECT_TRUE(complete);
  EXPECT_EQ(splitEscapedLines("a\\nb", complete), (Lines{"a", "b"}));
  EXPECT_FALSE(complete);
  EXPECT_EQ(splitEscapedLines("", complete), Lines{});
  EXPECT_TRUE(complete);
}

// The byte 0x04 and what follows it do not belong to the description. What is left, "one\ntwo",
// has no written break at its end, so the file is kept with both lines and a notice, and no error
// is set.
TEST(EnigmaList, DescriptionCutByTheBoardIsKeptAndSaidSo) {
  Conversion conversion = readWith(readEnigmaDescriptIon, "\"A.ZIP\" one\\ntwo\x04?\r\n");
  EXPECT_EQ(conversion.error, "");
  ASSERT_EQ(conversion.files.size(), 1u);
  EXPECT_EQ(allLines(conversion.files[0].description), (Lines{"one", "two"}));
  ASSERT_EQ(conversion.notices.size(), 1u);
  EXPECT_EQ(conversion.notices[0],
            "line 1: A.ZIP: its description does not end with a line break, as ENiGMA writes "
            "it; kept as it stands, its last line may have been cut by the board");
}

// The header of ENiGMA's list export for `files` files.
std::string templateHeader(size_t files) {
  const std::string rule(79, '-');
  return rule +
         "\r\nBoard File Base List Export - Generated now\r\n\r\nSearch Criteria:\r\n"
         "  Area : A\r\n  Terms: (none)\r\n  Tags : (none)\r\n\r\nTotal Files: " +
         std::to_string(files) + " / 1 KB\r\n" + rule + "\r\n\r\n";
}

// An entry of ENiGMA's own template: `description` as its lines stand in the export.
std::string defaultEntry(const std::string& name, const std::string& size,
                         const std::string& description, const std::string& emptyLines) {
  // A name of 32 characters or more gets no padding; without that test the unsigned subtraction
  // would wrap to a huge count. The size has no such test, so callers must keep it to 8
  // characters.
  std::string line = name + std::string(name.size() < 32 ? 32 - name.size() : 0, ' ') + "  " +
                     size + std::string(8 - size.size(), ' ') + "  Dec 24th 11:09 pm\r\n";
  return line + "\r\n" + description + emptyLines + "tags: N/A\r\nsha1: 0123abcd\r\n\r\n";
}

// A cut takes characters off the end of the description before the template adds its own line end.
// For README, one line break means 2 * 1 - 1 = 1 character: the LF goes, its CR stays, and
// "README\r\r\n" is what the export holds. No text is lost there, so no notice is due; `cut` is
// true only where letters are missing.
TEST(EnigmaList, OwnEntryTemplateBeforeAndAfterItsCut) {
  const std::string cutNotice =
      ": ENiGMA cut the end of its description (its versions from 2026-04-23 on cut 2n - 1 "
      "characters off a description of n line breaks); listed as far as it survives";
  struct Case {
    const char* what;
    std::string entry;
    Lines description;
    bool cut;
  };
  // Whole entries are given two empty lines before "tags:", cut ones a single empty line.
  const std::vector<Case> cases = {
      {"whole, ending with a line break",
       defaultEntry("KEEP.ZIP", "670 B", "    first\r\n    second\r\n    \r\n", "\r\n\r\n"),
       {"first", "second"},
       false},
      {"whole, without a line break at its end",
       defaultEntry("README.TXT", "27 B", "    README\r\n", "\r\n\r\n"),
       {"README"},
       false},
      {"cut into its text",
       defaultEntry("KEEP.ZIP", "10.16 M", "    first\r\n    sec\r\n", "\r\n"),
       {"first", "sec"},
       true},
      {"cut in its last line break only",
       defaultEntry("README.TXT", "27 B", "    README\r\r\n", "\r\n"),
       {"README"},
       false},
      {"cut in the indentation after its last line break",
       defaultEntry("KEEP.ZIP", "9.46 MB", "    first\r\n   \r\n", "\r\n"),
       {"first"},
       false},
      {"without a description",
       defaultEntry("EMPTY.ZIP", "1 B", "    \r\n", "\r\n\r\n"),
       {},
       false},
      {"a line of fewer spaces than the indentation",
       defaultEntry("KEEP.ZIP", "670 B", "    first\r\n  \r\n    third\r\n    \r\n", "\r\n\r\n"),
       {"first", "", "third"},
       false},
  };
  for (const Case& testCase : cases) {
    Conversion conversion = readWith(readEnigmaTemplateList, templateHeader(1) + testCase.entry);
    EXPECT_EQ(conversion.error, "") << testCase.what;
    ASSERT_EQ(conversion.files.size(), 1u) << testCase.what;
    const ListedFile& file = conversion.files[0];
    EXPECT_EQ(allLines(file.description), testCase.description) << testCase.what;
    // A size with a unit is not taken over, not even one given in plain bytes such as "27 B".
    EXPECT_EQ(file.size, "") << testCase.what;
    EXPECT_EQ(conversion.notices,
              testCase.cut ? Lines{"line 12: " + file.name + cutNotice} : Lines{})
        << testCase.what;
  }
}

// A file's first line in the one-line template: the name padded to 14, the size right-aligned
// in 14, 5 spaces and the description's first line.
std::string oneLineFileLine(const std::string& name, const std::string& size,
                            const std::string& description) {
  // Name and size may have at most 14 characters each, or the unsigned subtraction wraps. The
  // description starts at offset 14 + 14 + 5 = 33, the same as the indent of the further lines.
  return name + std::string(14 - name.size(), ' ') + std::string(14 - size.size(), ' ') + size +
         std::string(5, ' ') + description;
}

// After a cut the next file's first line can stand in the middle of a description line, so the
// reader has to find it by its layout. In "twB.ZIP" the "tw" remains with A.ZIP and B.ZIP starts a
// new file. That is the one case with a notice, because the others lose only line breaks and
// indent.
TEST(EnigmaList, OneLineTemplateWhereTheCutGluesTheNextFileOn) {
  const std::string indent(33, ' ');
  struct Case {
    const char* what;
    std::string body;
    std::vector<Lines> descriptions;
    size_t notices;
  };
  const std::vector<Case> cases = {
      {"before the cut: each description ends with a line of the bare indent",
       "A.ZIP                      1     one\r\n" + indent + "two\r\n" + indent +
           "\r\nB.ZIP                      2     three\r\n",
       {{"one", "two"}, {"three"}},
       0},
      {"the cut took the line break and some of the indent",
       "A.ZIP                      1     one\r\n" + indent + "two\r\n" + std::string(16, ' ') +
           "B.ZIP                      2     three\r\n" + std::string(20, ' '),
       {{"one", "two"}, {"three"}},
       0},
      {"the cut left a bare CR",
       "A.ZIP                      1     one\rB.ZIP                      2     three\r",
       {{"one"}, {"three"}},
       0},
      {"the cut went into the text",
       "A.ZIP                      1     one\r\n" + indent +
           "twB.ZIP                      2     three\r",
       {{"one", "tw"}, {"three"}},
       1},
  };
  for (const Case& testCase : cases) {
    Conversion conversion = readWith(readEnigmaTemplateList, templateHeader(2) + testCase.body);
    EXPECT_EQ(conversion.error, "") << testCase.what;
    std::vector<Lines> descriptions;
    for (const ListedFile& file : conversion.files)
      descriptions.push_back(allLines(file.description));
    EXPECT_EQ(descriptions, testCase.descriptions) << testCase.what;
    EXPECT_EQ(conversion.notices.size(), testCase.notices) << testCase.what;
  }
  struct Place {
    std::string line;
    std::vector<size_t> places;
    bool nameSure;
  };
  // Places are offsets from 0, found by stepping back 14 from where the size field begins: 33 for
  // the indent plus 2 for "tw" gives 35. FOURTEEN__.ZIP fills its field with no padding, and
  // longer names push the size along, so "twFOURTEEN__.ZIP" could itself be the name; hence
  // `nameSure` is false. In the last line the second place is 33 + 33 + 7 = 73.
  const std::vector<Place> places = {
      {indent + "twB.ZIP                      2     three", {35}, true},
      {indent + "twFOURTEEN__.ZIP             2     x", {35}, false},
      {indent + "Version 2     of the tool", {}, true},
      // An uploader's line laid out as a file's first line, with the next file glued after
      // it: either could be the file glued on.
      {indent + oneLineFileLine("FAKE.ZIP", "123", "EVIL.WA") +
           oneLineFileLine("KEEP.ZIP", "9", "k"),
       {33, 73},
       true},
  };
  for (const Place& place : places) {
    GluedFileLine glued = findGluedFileLine(place.line, 33);
    EXPECT_EQ(glued.places, place.places) << place.line;
    EXPECT_EQ(glued.nameSure, place.nameSure) << place.line;
  }
}

// An uploader's description line laid out as a file's first line, where ENiGMA's cut glues
// the next file on after it: the line holds two places where a file could start, and the file
// glued on is left out and named rather than taken for either.
TEST(EnigmaList, ForgedFileLineBeforeTheGlueTakesNoFileOver) {
  const std::string indent(33, ' ');
  const std::string body = oneLineFileLine("A.ZIP", "1", "one") + "\r\n" + indent +
                           oneLineFileLine("FAKE.ZIP", "123", "■ WAD Filename : EVIL.WAD") +
                           oneLineFileLine("KEEP.ZIP", "2", "keep") + "\r";
  Conversion conversion = readWith(readEnigmaTemplateList, templateHeader(2) + body);
  EXPECT_EQ(conversion.error, "");
  ASSERT_EQ(conversion.files.size(), 1u);
  EXPECT_EQ(conversion.files[0].name, "A.ZIP");
  // What stands before the first possible place still belongs to A.ZIP. That is the bare indent,
  // which gives an empty second line.
  EXPECT_EQ(allLines(conversion.files[0].description), (Lines{"one", ""}));
  // The skipped file still counts as read, which matches the total of 2 in the header.
  EXPECT_EQ(conversion.filesRead, 2u);
  ASSERT_EQ(conversion.notices.size(), 2u);
  // The message counts columns from 1, in characters and not bytes: 33 + 33 + 25 characters of
  // description put KEEP.ZIP at column 92. The square takes three bytes in UTF-8, so a count of
  // bytes would give 94.
  EXPECT_EQ(conversion.notices[1],
            "line 13: skipped FAKE.ZIP: it starts where ENiGMA cut the description before it, "
            "on a line where 2 files could start (FAKE.ZIP at column 34, KEEP.ZIP at column "
            "92), so which one it is cannot be told");
}

// A name longer than 14 moves everything after it: 22 characters + 14 + 5 = 41. Spaces and digits
// inside a name are allowed, so "MY MAPS 2.ZIP" is not split at its 2. Four spaces after the size,
// a missing size or a missing name make it no file line.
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

// Each character without a counterpart becomes one '?', however many bytes it took, and the first
// of them is the one reported: 0x20AC here, not the emoji after it.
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
  // The offset is that of the byte that opens the broken sequence, 0xC3 at 2, not of the '(' at 3
  // where a continuation byte was due.
  EXPECT_EQ(utf8ToCodePage437("ab\xC3(").malformedAt, 2u);
}

// The prefix is 33 characters wide whatever is missing, so that descriptions line up: here 8 for
// the name, 10 spaces, 5 digits, a space, the date and a space. A name of 13 characters or a size
// of 11 digits does not fit its field, and then both size and date give way to spaces.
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
  // A name of exactly 33 characters is the longest that is listed. It fills the prefix, so "first"
  // follows it without a space.
  ListedFile exact;
  exact.name = std::string(33, 'N');
  exact.description = linesFrom({"first", "", "third"});
  exact.line = 4;
  ListedFile tooLong;
  tooLong.name = std::string(34, 'L');
  tooLong.line = 9;
  takeFile(conversion, exact);
  takeFile(conversion, tooLong);
  // Whatever the reader let through, a byte below 0x20 in a name leaves the file out.
  ListedFile controlByte;
  // The length 7 keeps the NUL and what follows it in the name. In the notice that byte is shown
  // as '?'.
  controlByte.name = std::string("A\0B.ZIP", 7);
  controlByte.line = 12;
  takeFile(conversion, controlByte);
  // Left-out files count as read too: one of the three is listed and two end up as notices, in the
  // order they were taken.
  EXPECT_EQ(conversion.filesRead, 3u);
  EXPECT_EQ(writeListing(conversion, "WWIV file list"),
            "WWIV file list, converted by board-listing\r\n" + exact.name + "first\r\n" +
                std::string(33, ' ') + "\r\n" + std::string(33, ' ') + "third\r\n");
  EXPECT_EQ(conversion.notices,
            (Lines{"line 9: skipped " + tooLong.name +
                       ": its name is longer than 33 characters, so its description cannot start "
                       "in column 34",
                   "line 12: skipped A?B.ZIP: it holds the byte 0x00, which cannot stand in a "
                   "listing line"}));
}

}  // namespace
