// The carry-over of an earlier description, read from memory and captured from the console.
#include "wad_description/description_carry_over.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/description_text.h"
#include "tests/support/test_files.h"

using namespace briska;

namespace {

using test_support::cp437;

// The line break belongs to the string, so a case can cut its last two characters off to get a
// trailer line that does not count as a trailer.
const std::string kTrailer =
    cp437(test_support::descriptionLine(test_support::DescriptionLine::trailer) + "\r\n");
const std::string kSeparator = test_support::separatorText();

struct Carried {
  Outcome outcome;
  std::string console;
};

// Runs the carry-over of `earlier` into a sink whose console is captured; the sink's file is
// `fileFd` (none by default).
Carried carryOverText(const std::string& earlier, int fileFd = -1) {
  // Reader and sink are static and keep their state between calls, so the console stream, the file
  // and the source are all set anew before carryOver runs.
  static PieceReader reader;
  static DescriptionSink sink;
  char* captured = nullptr;
  size_t capturedSize = 0;
  sink.console.stream = open_memstream(&captured, &capturedSize);
  // A descriptor passed in is handed over to the sink, and callers do not close it. Without one,
  // the file is abandoned so that nothing adopted by an earlier call is written to.
  if (fileFd >= 0) {
    file_io::adoptDescriptor(sink.file.text, fileFd);
  } else {
    file_io::abandon(sink.file.text);
  }
  // The size is passed along with the pointer, so NUL bytes in the text count as data.
  attach(reader, file_io::memorySource(reinterpret_cast<const unsigned char*>(earlier.data()),
                                       earlier.size()));
  Carried result;
  result.outcome = carryOver(reader, sink);
  // Finishing comes only after a good copy, so a failure of the copy itself stays the reported
  // outcome, and one that shows only at the last flush is still caught.
  if (result.outcome == Outcome::done) result.outcome = finishTemporary(sink.file);
  // open_memstream sets the pointer and size reliably only on a flush or close, so the stream is
  // closed before they are read. The buffer is then the caller's to free.
  std::fclose(sink.console.stream);
  sink.console.stream = nullptr;
  result.console.assign(captured, capturedSize);
  std::free(captured);
  return result;
}

TEST(CarryOver, KeepsTheAuthorsTextAndDropsAnEarlierGeneratedBlock) {
  const std::string x79(79, 'x');
  const std::string y100(100, 'y');
  // Once a trailer is found, it, the text before it and the next piece are dropped, since that
  // piece is normally the old separator. A piece ends at a line break or after 79 characters: of
  // 100 y's after a trailer, 79 go and 21 are carried. If the data ends within that dropped piece,
  // as with "xyz", not even a separator is written. A trailer is recognised at the start of a
  // piece, so one that follows 79 x's counts although it stands in mid-line.
  struct Case {
    const char* what;
    std::string earlier;
    std::string carried;  // what follows the generated block
  } cases[] = {
      {"foreign text", "a\r\nb\r\nc\r\n", kSeparator + "a\r\nb\r\nc\r\n"},
      {"empty file", "", kSeparator},
      {"generated from an author's text", "gen\r\n" + kTrailer + kSeparator + "author\r\n",
       kSeparator + "author\r\n"},
      {"generated from an empty file", "gen\r\n" + kTrailer + kSeparator, kSeparator},
      {"nothing after the trailer", "gen\r\n" + kTrailer, ""},
      {"only the trailer", kTrailer, ""},
      {"trailer without a line break", "gen\r\n" + kTrailer.substr(0, kTrailer.size() - 2),
       kSeparator + "gen\r\n" + kTrailer.substr(0, kTrailer.size() - 2)},
      {"short last line after the trailer", kTrailer + "xyz", ""},
      {"79 characters after the trailer", kTrailer + x79 + "\r\nmore\r\n",
       kSeparator + "\r\nmore\r\n"},
      {"long line", y100 + "\r\n", kSeparator + y100 + "\r\n"},
      {"trailer text at position 80 of a line", x79 + kTrailer + "after\r\nkept\r\n",
       kSeparator + "kept\r\n"},
      {"long line after a trailer inside foreign text",
       "foreign\r\n" + kTrailer + y100 + "\r\nend\r\n",
       kSeparator + std::string(21, 'y') + "\r\nend\r\n"},
      {"Ctrl-Z ends the data",
       "a\r\n\x1A"
       "b\r\n",
       kSeparator + "a\r\n"},
      {"bare line feeds", "a\nb\n", kSeparator + "a\r\nb\r\n"},
      {"bare carriage return dropped", "a\rb\r\n", kSeparator + "ab\r\n"},
      {"NUL bytes kept", std::string("a\0b\r\n\0\r\n", 8),
       kSeparator + std::string("a\0b\r\n\0\r\n", 8)},
      {"percent signs copied", "100% %s %d %n\r\n", kSeparator + "100% %s %d %n\r\n"},
      {"no line break at the end", "last", kSeparator + "last"},
  };
  for (const Case& c : cases) {
    Carried result = carryOverText(c.earlier);
    EXPECT_EQ(result.outcome, Outcome::done) << c.what;
    EXPECT_EQ(result.console, c.carried) << c.what;
  }
}

TEST(CarryOver, RunningTwiceEqualsRunningOnce) {
  std::string author = "Keep - a small keep\r\nBy the author\r\n";
  Carried once = carryOverText(author);
  // Rebuilds the file a first run leaves: a generated block ending in the trailer, then the
  // separator and the author's text. The second run must replace that separator, not add another.
  std::string firstFile = "gen\r\n" + kTrailer + once.console;
  Carried twice = carryOverText(firstFile);
  EXPECT_EQ(twice.console, once.console);
}

TEST(PieceReader, ReadsPiecesOf79CharactersAndKeepsTheEndOfFileIndicator) {
  static PieceReader reader;
  // The 80 a's are one more than a piece holds, so the last one comes with the line break as a
  // second piece, its carriage return dropped.
  std::string text = std::string(80, 'a') + "\r\nb";
  attach(reader,
         file_io::memorySource(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
  char piece[kPieceCapacity];
  EXPECT_EQ(readPiece(reader, piece), 79u);
  EXPECT_FALSE(reader.endOfFile);
  EXPECT_EQ(readPiece(reader, piece), 2u);  // "a\n"
  EXPECT_EQ(std::string(piece, 2), "a\n");
  EXPECT_FALSE(reader.endOfFile);
  EXPECT_EQ(readPiece(reader, piece), 1u);  // "b", then the data ends
  EXPECT_TRUE(reader.endOfFile);
  // Reading on after the end gives an empty piece, not "b" once more.
  EXPECT_EQ(readPiece(reader, piece), 0u);
  // Rewinding must clear the indicator as well as go back to the first byte; the next read again
  // gives 79 a's.
  rewind(reader);
  EXPECT_FALSE(reader.endOfFile);
  EXPECT_EQ(readPiece(reader, piece), 79u);
}

TEST(CarryOver, AReadErrorIsReportedAsAnUnreadableDescription) {
  test_support::ScratchDirectory scratch;
  // Opening a directory read-only succeeds, so the failure comes from the read, not from the open.
  int directory = open(scratch.path.c_str(), O_RDONLY);
  ASSERT_GE(directory, 0);
  static PieceReader reader;
  static DescriptionSink sink;
  attach(reader, file_io::descriptorSource(directory));  // reading a directory fails
  EXPECT_EQ(carryOver(reader, sink), Outcome::previousNotRead);
  close(directory);
}

TEST(CarryOver, AFailedWriteIsReported) {
  // /dev/full opens normally but fails each write for lack of space.
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  // Small text fails at the final flush, large text already during the copy.
  EXPECT_EQ(carryOverText("small\r\n", full).outcome, Outcome::temporaryNotWritten);
  // Opened again because the first descriptor went to the sink with the call above.
  full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  EXPECT_EQ(carryOverText(std::string(100000, 'z'), full).outcome, Outcome::temporaryNotWritten);
}

}  // namespace
