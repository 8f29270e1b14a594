// The console text on a terminal that shows UTF-8, and unchanged everywhere else.
#include "console/console_output.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "tests/support/run_program.h"
#include "tests/support/test_files.h"
#include "tests/support/wad_builder.h"

namespace {

using test_support::cp437;
using test_support::RunOptions;
using test_support::RunResult;

// The C library's own code page 437 table, as the reference.
std::string libraryUtf8(unsigned char byte) {
  iconv_t convert = iconv_open("UTF-8", "CP437");
  EXPECT_NE(convert, reinterpret_cast<iconv_t>(-1));
  char in[1] = {static_cast<char>(byte)};
  char out[8];
  char* inPointer = in;
  char* outPointer = out;
  size_t inLeft = 1, outLeft = sizeof out;
  iconv(convert, &inPointer, &inLeft, &outPointer, &outLeft);
  iconv_close(convert);
  return std::string(out, sizeof out - outLeft);
}

// The UTF-8 form of code page 437 text, by the table under test.
std::string shown(const std::string& text) {
  std::string result;
  for (char c : text) {
    char utf8[3];
    result.append(utf8, codePage437ToUtf8(static_cast<unsigned char>(c), utf8));
  }
  return result;
}

TEST(CodePage437, EveryByteBecomesItsUnicodeCharacter) {
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    if (byte == 0x7F) continue;  // the library maps DEL to a house glyph; it stays DEL here
    char utf8[3];
    std::string ours(utf8, codePage437ToUtf8(static_cast<unsigned char>(byte), utf8));
    EXPECT_EQ(ours, libraryUtf8(static_cast<unsigned char>(byte))) << "byte " << byte;
  }
  EXPECT_EQ(shown("\xFE\xF9\xFB\xC4"), "\u25A0\u2219\u221A\u2500");
  EXPECT_EQ(shown("\r\n\t\x1A"), "\r\n\t\x1A");  // control characters pass as they are
}

RunResult onTerminal(const std::string& program, const std::string& directory,
                     const std::string& locale) {
  RunOptions options;
  options.terminalOutput = true;
  options.environment = {"LC_ALL=" + locale, "LANG=" + locale};
  return test_support::runProgram(program, {"E.WAD"}, directory, options);
}

TEST(Console, ATerminalThatShowsUtf8GetsUtf8AndEverythingElseTheBytes) {
  SKIP_FOR_WINDOWS_PROGRAMS(
      "Wine's console host draws on a terminal with cursor control sequences of its own");
  if (!test_support::terminalsHere()) return;
  test_support::ScratchDirectory directory;
  test_support::writeFile(directory.file("E.WAD"), test_support::buildWad({}));
  RunResult piped =
      test_support::runProgram(test_support::briskaProgram(), {"E.WAD"}, directory.path);
  ASSERT_EQ(piped.status, 0);
  ASSERT_NE(piped.output.find('\xFE'), std::string::npos);

  RunResult utf8 = onTerminal(test_support::briskaProgram(), directory.path, "C.UTF-8");
  EXPECT_EQ(utf8.status, 0);
  EXPECT_EQ(utf8.output, shown(piped.output));
  EXPECT_NE(utf8.output.find("\u25A0 BRISKA v1.1b."), std::string::npos);
  // The file itself stays code page 437.
  EXPECT_EQ(test_support::readFile(directory.file("FILE_ID.DIZ")).substr(0, 1), "\xFE");

  RunResult plain = onTerminal(test_support::briskaProgram(), directory.path, "C");
  EXPECT_EQ(plain.output, piped.output);

  // quillor echoes LIST.DAT; its code page 437 bytes are shown the same way.
  test_support::writeFile(directory.file("LIST.DAT"),
                          cp437(test_support::dosLines({"\u25A0LIST\x82.LST", "NO", "0"})));
  RunResult listPiped =
      test_support::runProgram(test_support::quillorProgram(), {}, directory.path);
  ASSERT_EQ(listPiped.status, 0);
  RunResult listUtf8 = onTerminal(test_support::quillorProgram(), directory.path, "C.UTF-8");
  EXPECT_EQ(listUtf8.status, 0);
  EXPECT_EQ(listUtf8.output, shown(listPiped.output));
  EXPECT_NE(listUtf8.output.find("Destination = \u25A0LIST\u00E9.LST\r\n"), std::string::npos);
}

}  // namespace
