#include "wad_list/text_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace {

using test_support::readFile;
using test_support::ScratchDirectory;
using test_support::writeFile;

constexpr CodeLocation kHere = {0x00AB, 0x0CDE};

struct MemoryInput {
  std::string bytes;
  std::unique_ptr<TextReader> reader = std::make_unique<TextReader>();

  explicit MemoryInput(const std::string& text) : bytes(text) {
    attachMemory(*reader, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  }
};

template <size_t N>
std::string valueOf(const ShortString<N>& text) {
  return std::string(text.cells, text.length);
}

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
    for (char near : {static_cast<char>(stop ^ 0x01), static_cast<char>(stop ^ 0x80)}) {
      for (size_t at = 0; at < kLineLength; ++at) {
        std::string bytes(kLineLength, near);
        bytes[at] = stop;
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
    EXPECT_EQ(nextChar(*input.reader), lineEnd[0]);
  }
}

TEST(TextReader, ReadCharReturnsCrAndLfAsCharacters) {
  MemoryInput input("\r\n\nx");
  EXPECT_EQ(nextChar(*input.reader), '\r');
  EXPECT_EQ(nextChar(*input.reader), '\n');
  EXPECT_EQ(nextChar(*input.reader), '\n');
  EXPECT_EQ(nextChar(*input.reader), 'x');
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
  EXPECT_EQ(nextChar(*input.reader), '\x1A');
  EXPECT_TRUE(ended(*input.reader));
}

TEST(TextReader, ALongLineKeepsItsStartAndSkipLineDropsTheRest) {
  std::string longLine;
  for (int i = 0; i < 100; ++i) longLine += static_cast<char>('a' + i % 26);
  MemoryInput input(longLine + "\r\nnext\r\n");
  ShortString<79> line;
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

  MemoryInput again("\r\nx\r\n");
  ASSERT_FALSE(failed(readString(*again.reader, line, kHere)));
  ASSERT_FALSE(failed(skipLine(*again.reader, kHere)));
  EXPECT_EQ(nextChar(*again.reader), 'x');
}

TEST(TextReader, AtTheEndReadStringEmptiesTheStringButKeepsItsCells) {
  MemoryInput input("");
  ShortString<79> line;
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
  EXPECT_EQ(std::string(line.cells + 3, 57), std::string(57, 'o'));
}

TEST(TextReader, AtLineEndTellsTheEndOfALine) {
  struct Case {
    std::string bytes;
    bool atLineEnd;
  };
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
  std::string firstLine(TextReader::kBufferSize - 1, 'x');
  std::string hugeLine(3 * 1024 * 1024, '\xFF');
  writeFile(scratch.file("listing"),
            firstLine + "\r\n" + "second\r\n" + hugeLine + "\n" + "after\r" + "last");
  auto reader = std::make_unique<TextReader>();
  std::string path = scratch.file("listing");
  ASSERT_FALSE(failed(open(*reader, path.data(), path.size(), kHere)));
  std::vector<std::string> lines = linesOf(*reader);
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
  std::vector<std::string> expected = linesOf(*MemoryInput(text).reader);
  ASSERT_EQ(expected.size(), 9u);
  ScratchDirectory scratch;
  std::string path = scratch.file("listing");
  writeFile(path, text);
  for (size_t refill : {1, 2, 3, 5, 64, 299}) {
    SCOPED_TRACE(refill);
    auto reader = std::make_unique<TextReader>();
    ASSERT_FALSE(failed(open(*reader, path.data(), path.size(), kHere)));
    reader->refillCapacity = refill;
    EXPECT_EQ(linesOf(*reader), expected);
    EXPECT_FALSE(failed(close(*reader, kHere)));
  }
}

TEST(TextReader, ReadLineReadsAsReadStringThenSkipLineDo) {
  // Lines of every length up to past the stored 79 characters, with every kind of line end,
  // over several buffer refills, so that lines and CR LF pairs straddle the refills.
  // The first CR LF pair is split by the first refill.
  std::string text = std::string(TextReader::kBufferSize - 1, 'x') + "\r\n";
  unsigned seed = 12345;
  const char* lineEnds[] = {"\r\n", "\r", "\n"};
  while (text.size() < 3 * TextReader::kBufferSize + 1000) {
    seed = seed * 1103515245u + 12345u;
    size_t length = (seed >> 16) % 200;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>(' ' + (i * 7 + seed) % 90);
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

TEST(RuntimeErrorNumber, MapsPlatformErrorsToTheListBuildersNumbers) {
  struct Case {
    int platformError;
    bool directoryExists;
    int number;
  };
  const Case cases[] = {
      {ENOENT, true, 2},
      {ENOENT, false, 3},
      {ENOTDIR, true, 3},
      {EMFILE, true, 4},
      {ENFILE, true, 4},
      {EACCES, true, 5},
      {EPERM, true, 5},
      {EISDIR, true, 5},
      {EROFS, true, 5},
      {ENOSPC, true, 101},
      {EFBIG, true, 101},
      {EDQUOT, true, 101},
      {ENAMETOOLONG, true, ENAMETOOLONG},
      {ELOOP, true, ELOOP},
      {EPIPE, true, EPIPE},
      {EINVAL, true, EINVAL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runtimeErrorNumber(c.platformError, c.directoryExists), c.number)
        << c.platformError << (c.directoryExists ? " with its directory" : " without");
  }
}

struct MemoryOutput {
  char area[256] = {};
  std::unique_ptr<TextWriter> writer = std::make_unique<TextWriter>();

  MemoryOutput() { attachMemory(*writer, area, sizeof area); }

  std::string text() {
    EXPECT_FALSE(failed(flush(*writer, kHere)));
    return std::string(area, writer->memoryLength);
  }
};

TEST(TextWriter, WritesNumbersInDecimalWithoutPadding) {
  struct Case {
    int64_t number;
    std::string text;
  };
  for (const Case& c : {Case{0, "0"}, Case{7, "7"}, Case{-5, "-5"}, Case{32768, "32768"},
                        Case{2147483647, "2147483647"}, Case{2147483648LL, "2147483648"},
                        Case{INT64_MIN, "-9223372036854775808"}}) {
    MemoryOutput output;
    ASSERT_FALSE(failed(writeNumber(*output.writer, c.number, kHere)));
    EXPECT_EQ(output.text(), c.text);
  }
}

TEST(TextWriter, EndsLinesWithCrLf) {
  MemoryOutput output;
  ShortString<79> line;
  assign(line, "value and more", 5);
  setCell(line, 7, '!');
  ASSERT_FALSE(failed(writeString(*output.writer, line, kHere)));
  ASSERT_FALSE(failed(endLine(*output.writer, kHere)));
  EXPECT_EQ(output.text(), "value\r\n");
}

TEST(TextWriter, WritesTheRuntimeErrorLine) {
  struct Case {
    int number;
    CodeLocation where;
    std::string line;
  };
  const Case cases[] = {
      {2, {0x0003, 0x0001}, "Runtime error 002 at 0003:0001.\r\n"},
      {36, {0x0002, 0x000C}, "Runtime error 036 at 0002:000C.\r\n"},
      {101, {0xABCD, 0xEF01}, "Runtime error 101 at ABCD:EF01.\r\n"},
  };
  for (const Case& c : cases) {
    MemoryOutput output;
    RuntimeError error;
    error.number = c.number;
    error.where = c.where;
    ASSERT_FALSE(failed(writeRuntimeError(*output.writer, error, kHere)));
    EXPECT_EQ(output.text(), c.line);
  }
}

TEST(TextWriter, AWriteThatDoesNotFitFailsAsAFullDisk) {
  char area[4];
  auto writer = std::make_unique<TextWriter>();
  attachMemory(*writer, area, sizeof area);
  ASSERT_FALSE(failed(writeText(*writer, "12345", kHere)));
  RuntimeError error = flush(*writer, kHere);
  EXPECT_EQ(error.number, 101);
  EXPECT_EQ(std::string(area, writer->memoryLength), "1234");
}

// The writer's replacement of a file: a temporary file beside the target receives the text,
// and only close() puts it in place.
struct Replacement {
  ScratchDirectory scratch;
  std::unique_ptr<TextWriter> writer = std::make_unique<TextWriter>();

  RuntimeError create(const std::string& name) {
    std::string path = scratch.file(name);
    return ::create(*writer, path.data(), path.size(), kHere);
  }

  RuntimeError write(const std::string& text) {
    return writeText(*writer, text.data(), text.size(), kHere);
  }
};

mode_t permissionBitsOf(const std::string& path) {
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(TextWriterReplacement, ReplacesTheFileOnlyWhenClosed) {
  Replacement replacement;
  writeFile(replacement.scratch.file("MASTER.LST"), "old list\r\n");
  chmod(replacement.scratch.file("MASTER.LST").c_str(), 0640);
  ASSERT_FALSE(failed(replacement.create("MASTER.LST")));
  ASSERT_FALSE(failed(replacement.write("new list\r\n")));
  ASSERT_FALSE(failed(flush(*replacement.writer, kHere)));
  EXPECT_EQ(readFile(replacement.scratch.file("MASTER.LST")), "old list\r\n");
  EXPECT_EQ(test_support::directoryNames(replacement.scratch.path).size(), 2u);
  ASSERT_FALSE(failed(close(*replacement.writer, kHere)));
  EXPECT_EQ(readFile(replacement.scratch.file("MASTER.LST")), "new list\r\n");
  EXPECT_EQ(permissionBitsOf(replacement.scratch.file("MASTER.LST")), 0640u);
  EXPECT_EQ(test_support::directoryNames(replacement.scratch.path),
            std::vector<std::string>{"MASTER.LST"});
}

TEST(TextWriterReplacement, DiscardKeepsTheEarlierFileAndRemovesTheTemporaryOne) {
  Replacement replacement;
  writeFile(replacement.scratch.file("MASTER.LST"), "old list\r\n");
  ASSERT_FALSE(failed(replacement.create("MASTER.LST")));
  ASSERT_FALSE(failed(replacement.write(std::string(200000, 'n'))));
  discard(*replacement.writer);
  EXPECT_EQ(readFile(replacement.scratch.file("MASTER.LST")), "old list\r\n");
  EXPECT_EQ(test_support::directoryNames(replacement.scratch.path),
            std::vector<std::string>{"MASTER.LST"});
}

TEST(TextWriterReplacement, ANewFileGetsTheUsualPermissionBits) {
  Replacement replacement;
  mode_t mask = umask(022);
  ASSERT_FALSE(failed(replacement.create("NEW.LST")));
  ASSERT_FALSE(failed(close(*replacement.writer, kHere)));
  umask(mask);
  EXPECT_EQ(permissionBitsOf(replacement.scratch.file("NEW.LST")), 0644u);
}

TEST(TextWriterReplacement, FollowsSymbolicLinksToTheFileTheyLeadTo) {
  Replacement replacement;
  const ScratchDirectory& scratch = replacement.scratch;
  ASSERT_EQ(mkdir(scratch.file("lists").c_str(), 0755), 0);
  writeFile(scratch.file("lists/real.lst"), "old\r\n");
  // A chain: an absolute link to a relative one, which counts from its own directory.
  ASSERT_EQ(symlink("real.lst", scratch.file("lists/relative").c_str()), 0);
  ASSERT_EQ(symlink(scratch.file("lists/relative").c_str(), scratch.file("MASTER.LST").c_str()), 0);
  ASSERT_FALSE(failed(replacement.create("MASTER.LST")));
  ASSERT_FALSE(failed(replacement.write("new\r\n")));
  ASSERT_FALSE(failed(close(*replacement.writer, kHere)));
  EXPECT_EQ(readFile(scratch.file("lists/real.lst")), "new\r\n");
  struct stat info;
  ASSERT_EQ(lstat(scratch.file("MASTER.LST").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(test_support::directoryNames(scratch.file("lists")),
            (std::vector<std::string>{"real.lst", "relative"}));
}

TEST(TextWriterReplacement, ADanglingLinkGetsItsTargetCreated) {
  Replacement replacement;
  ASSERT_EQ(symlink("made.lst", replacement.scratch.file("MASTER.LST").c_str()), 0);
  ASSERT_FALSE(failed(replacement.create("MASTER.LST")));
  ASSERT_FALSE(failed(replacement.write("made\r\n")));
  ASSERT_FALSE(failed(close(*replacement.writer, kHere)));
  EXPECT_EQ(readFile(replacement.scratch.file("made.lst")), "made\r\n");
}

TEST(TextWriterReplacement, RefusesWhatCannotBeReplaced) {
  Replacement replacement;
  const ScratchDirectory& scratch = replacement.scratch;
  ASSERT_EQ(mkdir(scratch.file("folder").c_str(), 0755), 0);
  ASSERT_EQ(symlink("loop-b", scratch.file("loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", scratch.file("loop-b").c_str()), 0);
  writeFile(scratch.file("plain"), "");
  struct Case {
    std::string name;
    int number;
  };
  for (const Case& c : {Case{"folder", 5}, Case{"loop-a", 40}, Case{"missing/MASTER.LST", 3},
                        Case{"plain/MASTER.LST", 3}}) {
    EXPECT_EQ(replacement.create(c.name).number, c.number) << c.name;
  }
  EXPECT_EQ(test_support::directoryNames(scratch.path),
            (std::vector<std::string>{"folder", "loop-a", "loop-b", "plain"}));
}

TEST(TextWriterReplacement, WritesADeviceDirectly) {
  auto writer = std::make_unique<TextWriter>();
  std::string device = "/dev/null";
  ASSERT_FALSE(failed(create(*writer, device.data(), device.size(), kHere)));
  EXPECT_EQ(writer->target, WriterTarget::deviceFile);
  ASSERT_FALSE(failed(writeText(*writer, "gone\r\n", kHere)));
  EXPECT_FALSE(failed(close(*writer, kHere)));

  std::string full = "/dev/full";
  ASSERT_FALSE(failed(create(*writer, full.data(), full.size(), kHere)));
  ASSERT_FALSE(failed(writeText(*writer, "lost\r\n", kHere)));
  EXPECT_EQ(close(*writer, kHere).number, 101);
}

}  // namespace
