/*
 * Checks the text writer from two sides: the exact bytes it produces in memory, and how it
 * replaces files on disk. The memory tests write through an output and compare the collected text.
 * The replacement tests share a fixture that pairs a scratch directory with a writer, and run
 * create, write and then close or discard. They then inspect the directory, because stray
 * temporary files matter as much as the contents. Writes are buffered, so a failure may show only
 * at flush or close.
 */
#include "wad_list/text_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/wad_list/memory_output.h"

namespace {

using namespace quillor;
using memory_output::MemoryOutput;
using test_support::permissionBitsOf;
using test_support::readFile;
using test_support::ScratchDirectory;
using test_support::writeFile;

constexpr CodeLocation kHere = {0x00AB, 0x0CDE};

TEST(TextWriter, WritesNumbersInDecimalWithoutPadding) {
  struct Case {
    int64_t number;
    std::string text;
  };
  // The values straddle the signed 32-bit limit, so narrowing to 32 bits would show. INT64_MIN has
  // no positive counterpart in int64_t, so simply negating it before taking digits would overflow.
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
  // Cell 7 lies beyond the five characters that assign kept, so the '!' must not reach the output:
  // the length decides what is written, not the cells.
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
  // The error number is padded to three decimal digits, so 2 becomes 002, and each half of the
  // location to four uppercase hexadecimal digits, so 0x000C becomes 000C.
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
  // Five characters for a four-byte area still succeed here, since they are only buffered. The
  // flush reports 101 and leaves the four that fit.
  ASSERT_FALSE(failed(writeText(*writer, "12345", kHere)));
  RuntimeError error = flush(*writer, kHere);
  EXPECT_EQ(error.number, 101);
  EXPECT_EQ(std::string(area, writer->file.output.memoryLength), "1234");
}

// The writer's replacement of a file: a temporary file beside the target receives the text,
// and only close() puts it in place.
struct Replacement {
  // Declared before the writer, so it is destroyed after it and outlives any file the writer still
  // has open.
  ScratchDirectory scratch;
  std::unique_ptr<TextWriter> writer = std::make_unique<TextWriter>();

  RuntimeError create(const std::string& name) {
    std::string path = scratch.file(name);
    // The qualification is needed: inside the struct, plain create would find this member instead
    // of the writer's function.
    return quillor::create(*writer, path.data(), path.size(), kHere);
  }

  RuntimeError write(const std::string& text) {
    return writeText(*writer, text.data(), text.size(), kHere);
  }
};

TEST(TextWriterReplacement, ReplacesTheFileOnlyWhenClosed) {
  Replacement replacement;
  writeFile(replacement.scratch.file("MASTER.LST"), "old list\r\n");
  // Mode 0640 differs from the 0644 a new file gets under umask 022, so the later check can tell
  // kept bits from default ones.
  chmod(replacement.scratch.file("MASTER.LST").c_str(), 0640);
  ASSERT_FALSE(failed(replacement.create("MASTER.LST")));
  ASSERT_FALSE(failed(replacement.write("new list\r\n")));
  // Flushing moves the text out of the buffer, so the old contents seen next prove that it went to
  // another file. The two names counted are the target and the temporary file.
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
  // The umask belongs to the whole process, so the old one is put back afterwards. It covers both
  // create and close, and 0666 without 022 gives 0644.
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
  // lstat examines the link itself, where stat would follow it. MASTER.LST must still be a link,
  // with only the file at the chain's end replaced.
  ASSERT_EQ(lstat(scratch.file("MASTER.LST").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(test_support::directoryNames(scratch.file("lists")),
            (std::vector<std::string>{"real.lst", "relative"}));
}

TEST(TextWriterReplacement, ADanglingLinkGetsItsTargetCreated) {
  Replacement replacement;
  // The relative target is resolved from the link's own directory, so made.lst appears beside
  // MASTER.LST.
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
  // In order: a directory, a link loop, a missing parent directory and a plain file used as a
  // parent. One writer serves all four, so a refused create must leave it usable for the next.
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

  // On Linux, /dev/full opens normally but fails writes for lack of space. The short text stays
  // buffered, so the error appears only at close.
  std::string full = "/dev/full";
  ASSERT_FALSE(failed(create(*writer, full.data(), full.size(), kHere)));
  ASSERT_FALSE(failed(writeText(*writer, "lost\r\n", kHere)));
  EXPECT_EQ(close(*writer, kHere).number, 101);
}

}  // namespace
