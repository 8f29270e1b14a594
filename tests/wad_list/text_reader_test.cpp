/*
 * Drives a text reader over in-memory bytes and real files, checking where lines end, what stays
 * unread after each call and which numbers a failed open gives. Most tests attach bytes through
 * MemoryInput, then read with small helpers that also expect each call to succeed. Reading a line
 * takes readString first and skipLine second, and linesOf repeats that pair until the end of the
 * data. Later tests vary the refill size and compare readLine with the two-step form.
 */
#include "wad_list/text_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace {

using namespace quillor;
using test_support::ScratchDirectory;
using test_support::writeFile;

// Passed to every reader call as the place to report. The open failure test checks that both
// fields come back in the error.
constexpr CodeLocation kHere = {0x00AB, 0x0CDE};

// The source is given a pointer into `bytes`, so the string is kept as a member. It is declared
// before `reader` and therefore destroyed after it.
struct MemoryInput {
  std::string bytes;
  std::unique_ptr<TextReader> reader = std::make_unique<TextReader>();

  // Each refill takes at most `mostPerRead` bytes (0: a whole buffer).
  explicit MemoryInput(const std::string& text, size_t mostPerRead = 0) : bytes(text) {
    attachSource(*reader,
                 file_io::memorySource(reinterpret_cast<const unsigned char*>(bytes.data()),
                                       bytes.size(), mostPerRead));
  }
};

template <size_t N>
std::string valueOf(const ShortString<N>& text) {
  return std::string(text.cells, text.length);
}

// Uses EXPECT because GoogleTest's ASSERT macros return without a value and so cannot stand in a
// function that returns one.
bool ended(TextReader& reader) {
  bool result = false;
  EXPECT_FALSE(failed(atEnd(reader, result, kHere)));
  return result;
}

char nextChar(TextReader& reader) {
  char character = 0;
  EXPECT_FALSE(failed(readChar(reader, character, kHere)));
  return character;
}

// Both calls are needed: readString leaves the line end unread, so without skipLine the next read
// would stop at once with an empty string. The caller supplies `line`, which lets tests inspect
// its old cells afterwards.
template <size_t N>
std::string readLineInto(TextReader& reader, ShortString<N>& line) {
  EXPECT_FALSE(failed(readString(reader, line, kHere)));
  EXPECT_FALSE(failed(skipLine(reader, kHere)));
  return valueOf(line);
}

// Every line of `reader` until the end of its data, each cut to 255 characters.
std::vector<std::string> linesOf(TextReader& reader) {
  std::vector<std::string> lines;
  ShortString<255> line;
  while (!ended(reader)) lines.push_back(readLineInto(reader, line));
  return lines;
}

TEST(TextReader, EndsLinesAtCrLfAtBareCrAndAtBareLf) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // A CR directly followed by LF is one end, but LF CR is two, so "one\n\rtwo" has an empty line
  // in the middle. A final line end adds no empty line, and Ctrl-Z ends the data whatever follows.
  // The row with a NUL gives its length of 10, since the literal would otherwise be cut at the
  // NUL. Literals are split after \x1A where the next letter would be taken as another hex digit.
  const Case cases[] = {
      {"", {}},
      {"\r\n", {""}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\rtwo\r", {"one", "two"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\r\n\ntwo", {"one", "", "two"}},
      {"one\n\rtwo", {"one", "", "two"}},
      {"one\r\r\ntwo", {"one", "", "two"}},
      {"no line end", {"no line end"}},
      {std::string("nul\0and\xFF\r\n", 10), {std::string("nul\0and\xFF", 8)}},
      {"before\x1A"
       "after\r\n",
       {"before"}},
      {"\x1A"
       "after",
       {}},
      {"last\r\n\x1A\r\n", {"last"}},
  };
  for (const Case& c : cases) {
    MemoryInput input(c.bytes);
    EXPECT_EQ(linesOf(*input.reader), c.lines) << testing::PrintToString(c.bytes);
  }
}

// The line scan tests many bytes per step, in a word whose byte order follows the machine's:
// every stop byte at every place of a long line, behind bytes one bit away from it (and the
// same with the high bit set), ends the line exactly there, and only the first stop counts.
TEST(TextReader, FindsTheFirstStopByteAtEveryPlaceOfALongLine) {
  constexpr size_t kLineLength = 40;
  const char stops[] = {'\r', '\n', '\x1A'};
  for (char stop : stops) {
    // For '\r' (0x0D) these are 0x0C and 0x8D. None of the six neighbours is itself a stop byte,
    // so a line that ends early is a false match.
    for (char near : {static_cast<char>(stop ^ 0x01), static_cast<char>(stop ^ 0x80)}) {
      for (size_t at = 0; at < kLineLength; ++at) {
        std::string bytes(kLineLength, near);
        bytes[at] = stop;
        // Adds a later stop as a decoy. With `at` 3 the line must have 3 characters, not 39.
        if (at + 1 < kLineLength) bytes[kLineLength - 1] = stop;
        MemoryInput input(bytes);
        ShortString<255> line;
        ASSERT_FALSE(failed(readString(*input.reader, line, kHere)));
        EXPECT_EQ(valueOf(line), std::string(at, near))
            << "stop " << int(stop) << " after " << at << " bytes " << int(near);
      }
    }
  }
}

TEST(TextReader, ReadStringStopsBeforeTheLineEnd) {
  for (std::string lineEnd : {"\r\n", "\r", "\n"}) {
    MemoryInput input("abc" + lineEnd + "next");
    ShortString<79> line;
    ASSERT_FALSE(failed(readString(*input.reader, line, kHere)));
    EXPECT_EQ(valueOf(line), "abc");
    // For CR LF the CR is still unread too, so the whole pair is left to skipLine.
    EXPECT_EQ(nextChar(*input.reader), lineEnd[0]);
  }
}

TEST(TextReader, ReadCharReturnsCrAndLfAsCharacters) {
  MemoryInput input("\r\n\nx");
  EXPECT_EQ(nextChar(*input.reader), '\r');
  EXPECT_EQ(nextChar(*input.reader), '\n');
  EXPECT_EQ(nextChar(*input.reader), '\n');
  EXPECT_EQ(nextChar(*input.reader), 'x');
  // With the data used up, readChar succeeds and gives Ctrl-Z, the same character that marks an
  // end inside the data.
  EXPECT_EQ(nextChar(*input.reader), '\x1A');
  EXPECT_TRUE(ended(*input.reader));
}

TEST(TextReader, ReadCharStaysAtACtrlZ) {
  MemoryInput input(
      "a\x1A"
      "b");
  EXPECT_EQ(nextChar(*input.reader), 'a');
  EXPECT_TRUE(ended(*input.reader));
  EXPECT_EQ(nextChar(*input.reader), '\x1A');
  // The second read gives Ctrl-Z again, so the reader has not moved past it and 'b' is never
  // reached.
  EXPECT_EQ(nextChar(*input.reader), '\x1A');
  EXPECT_TRUE(ended(*input.reader));
}

TEST(TextReader, ALongLineKeepsItsStartAndSkipLineDropsTheRest) {
  std::string longLine;
  for (int i = 0; i < 100; ++i) longLine += static_cast<char>('a' + i % 26);
  MemoryInput input(longLine + "\r\nnext\r\n");
  ShortString<79> line;
  // readString stores 79 of the 100 letters. The other 21 are still in the reader until skipLine
  // drops them along with the CR LF.
  EXPECT_EQ(readLineInto(*input.reader, line), longLine.substr(0, 79));
  EXPECT_EQ(readLineInto(*input.reader, line), "next");
  EXPECT_TRUE(ended(*input.reader));
}

TEST(TextReader, AnEmptyLineReadsAsNothingAndSkipLineConsumesItsEnd) {
  MemoryInput input("\r\nx\r\n");
  ShortString<79> line;
  ASSERT_FALSE(failed(readString(*input.reader, line, kHere)));
  EXPECT_EQ(line.length, 0u);
  EXPECT_EQ(nextChar(*input.reader), '\r');

  // A fresh reader is needed because the check above has already consumed the CR.
  MemoryInput again("\r\nx\r\n");
  ASSERT_FALSE(failed(readString(*again.reader, line, kHere)));
  ASSERT_FALSE(failed(skipLine(*again.reader, kHere)));
  EXPECT_EQ(nextChar(*again.reader), 'x');
}

TEST(TextReader, AtTheEndReadStringEmptiesTheStringButKeepsItsCells) {
  MemoryInput input("");
  ShortString<79> line;
  // Gives the cells known contents, so the test can tell an emptied length from erased cells.
  assign(line, "DOOM", 4);
  ASSERT_FALSE(failed(readString(*input.reader, line, kHere)));
  EXPECT_EQ(line.length, 0u);
  EXPECT_EQ(std::string(line.cells, 4), "DOOM");
  ASSERT_FALSE(failed(skipLine(*input.reader, kHere)));
  EXPECT_TRUE(ended(*input.reader));
}

TEST(TextReader, ALineShorterThanTheOldValueKeepsTheOldCellsBeyondIt) {
  MemoryInput input(std::string(60, 'o') + "\r\nabc\r\n");
  ShortString<79> line;
  readLineInto(*input.reader, line);
  EXPECT_EQ(readLineInto(*input.reader, line), "abc");
  // `cells` is indexed from 0, so index 3 is the first cell after "abc", and 60 - 3 = 57 old
  // characters remain.
  EXPECT_EQ(std::string(line.cells + 3, 57), std::string(57, 'o'));
}

TEST(TextReader, AtLineEndTellsTheEndOfALine) {
  struct Case {
    std::string bytes;
    bool atLineEnd;
  };
  // The end of the data and Ctrl-Z count as line ends too. The NUL case is built by count, because
  // a plain "\0" literal would make an empty string.
  for (const Case& c : {Case{"", true}, Case{"\r", true}, Case{"\n", true}, Case{"\x1A", true},
                        Case{"x", false}, Case{" ", false}, Case{std::string(1, '\0'), false}}) {
    MemoryInput input(c.bytes);
    bool result = false;
    ASSERT_FALSE(failed(atLineEnd(*input.reader, result, kHere)));
    EXPECT_EQ(result, c.atLineEnd) << testing::PrintToString(c.bytes);
  }
}

// Reading from a file goes through the buffer in refills; a CR LF split between two refills is
// still one line end, and a line of several megabytes is passed over.
TEST(TextReader, ReadsAFileAcrossItsBufferRefills) {
  ScratchDirectory scratch;
  // One byte short of the buffer, so the CR is the last byte of the first full buffer and the LF
  // the first byte of the next.
  std::string firstLine(TextReader::kBufferSize - 1, 'x');
  std::string hugeLine(3 * 1024 * 1024, '\xFF');
  writeFile(scratch.file("listing"),
            firstLine + "\r\n" + "second\r\n" + hugeLine + "\n" + "after\r" + "last");
  auto reader = std::make_unique<TextReader>();
  std::string path = scratch.file("listing");
  ASSERT_FALSE(failed(open(*reader, path.data(), path.size(), kHere)));
  std::vector<std::string> lines = linesOf(*reader);
  // A split CR LF taken as two ends would give a sixth, empty line.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], firstLine.substr(0, 255));
  EXPECT_EQ(lines[1], "second");
  EXPECT_EQ(lines[2], hugeLine.substr(0, 255));
  EXPECT_EQ(lines[3], "after");
  EXPECT_EQ(lines[4], "last");
  EXPECT_FALSE(failed(close(*reader, kHere)));
}

TEST(TextReader, TheRefillSizeChangesNothing) {
  // Line ends of every kind, a CR LF that a refill may split, an empty line, a long line and a
  // Ctrl-Z that ends the data before the last line.
  std::string text = "first\r\nsecond\rthird\n\r\n" + std::string(300, 'w') + "\r\n\r" +
                     "CR\rLF\nend\x1Aunread\r\n";
  // The temporary input lives until the end of this statement, so linesOf finishes before its
  // bytes are gone.
  std::vector<std::string> expected = linesOf(*MemoryInput(text).reader);
  ASSERT_EQ(expected.size(), 9u);
  // A refill of 1 splits every CR LF pair, while 299 ends one byte short of the 300-character
  // line's length.
  for (size_t refill : {1, 2, 3, 5, 64, 299}) {
    SCOPED_TRACE(refill);
    MemoryInput input(text, refill);
    EXPECT_EQ(linesOf(*input.reader), expected);
  }
}

TEST(TextReader, ReadLineReadsAsReadStringThenSkipLineDo) {
  // Lines of every length up to past the stored 79 characters, with every kind of line end,
  // over several buffer refills, so that lines and CR LF pairs straddle the refills.
  // The first CR LF pair is split by the first refill.
  std::string text = std::string(TextReader::kBufferSize - 1, 'x') + "\r\n";
  // A fixed seed produces the same text on every run.
  unsigned seed = 12345;
  const char* lineEnds[] = {"\r\n", "\r", "\n"};
  while (text.size() < 3 * TextReader::kBufferSize + 1000) {
    seed = seed * 1103515245u + 12345u;
    size_t length = (seed >> 16) % 200;
    // Characters run from 32 to 121, so no CR, LF or Ctrl-Z gets into a line by chance.
    for (size_t i = 0; i < length; ++i) text += static_cast<char>(' ' + (i * 7 + seed) % 90);
    // A bare CR followed by an empty line ending in LF merges into one CR LF. The readers are
    // therefore compared with each other, not with a count of generated lines.
    text += lineEnds[(seed >> 8) % 3];
  }
  text +=
      "tail\x1A"
      "after the end";
  ScratchDirectory scratch;
  std::string path = scratch.file("listing");
  writeFile(path, text);
  auto fused = std::make_unique<TextReader>();
  auto stepwise = std::make_unique<TextReader>();
  ASSERT_FALSE(failed(open(*fused, path.data(), path.size(), kHere)));
  ASSERT_FALSE(failed(open(*stepwise, path.data(), path.size(), kHere)));
  ShortString<79> fusedLine, stepwiseLine;
  size_t count = 0;
  // The stepwise reader sets the pace. The fused one must not end sooner, and the check after the
  // loop shows that it does not end later.
  while (!ended(*stepwise)) {
    ASSERT_FALSE(ended(*fused)) << "line " << count;
    ASSERT_FALSE(failed(readLine(*fused, fusedLine, kHere, kHere)));
    ASSERT_EQ(valueOf(fusedLine), readLineInto(*stepwise, stepwiseLine)) << "line " << count;
    ++count;
  }
  EXPECT_TRUE(ended(*fused));
  EXPECT_GT(count, 1000u);
  EXPECT_EQ(valueOf(fusedLine), "tail");
}

TEST(TextReader, OpenFailuresGiveTheirRuntimeErrorNumbers) {
  ScratchDirectory scratch;
  writeFile(scratch.file("plain"), "x");
  ASSERT_EQ(mkdir(scratch.file("folder").c_str(), 0755), 0);
  struct Case {
    std::string path;
    int number;
  };
  // A file used as a directory gives 3, like a directory that is missing. On Linux 36 is
  // ENAMETOOLONG and 22 is EINVAL. The last path states its length of 5 so that the NUL stays
  // inside it.
  const Case cases[] = {
      {scratch.file("missing"), 2},
      {scratch.file("nowhere/missing"), 3},
      {scratch.file("plain/missing"), 3},
      {scratch.file("folder"), 5},
      {std::string(kMaxPathLength + 1, 'n'), 36},
      {std::string("pl\0in", 5), 22},
  };
  for (const Case& c : cases) {
    auto reader = std::make_unique<TextReader>();
    RuntimeError error = open(*reader, c.path.data(), c.path.size(), kHere);
    EXPECT_EQ(error.number, c.number) << c.path.substr(0, 80);
    EXPECT_EQ(error.where.unit, kHere.unit);
    EXPECT_EQ(error.where.site, kHere.site);
  }
}

}  // namespace
