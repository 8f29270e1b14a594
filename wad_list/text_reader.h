// Reading and writing DOS text files for the list builder, and the run-time errors that stop it.
//
// A TextReader reads lines: a line ends at CR LF (one line end), at a bare CR or at a bare LF,
// and a Ctrl-Z byte or the physical end of the input ends the data. It reads from a file, from
// standard input, or from bytes in memory, through a fixed buffer.
//
// A TextWriter writes text with CR LF line ends to standard output, to bytes in memory, or to a
// file. A regular file is replaced as a whole: the text goes to a new temporary file beside it,
// which close() flushes to the disk and renames over the file, so that a run that stops early
// leaves the earlier file as it was.
//
// Every operation that can fail returns a RuntimeError: the error number that the program ends
// with, and the code location of the call site that the caller names.
#ifndef WAD_LIST_TEXT_READER_H
#define WAD_LIST_TEXT_READER_H

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "wad_list/short_string.h"

// The longest path that the list builder reads and opens.
constexpr size_t kMaxPathLength = 4095;
constexpr size_t kPathBufferSize = kMaxPathLength + 1;  // with its terminating zero

constexpr char kCarriageReturn = '\x0D';
constexpr char kLineFeed = '\x0A';
constexpr char kEndOfData = '\x1A';  // Ctrl-Z

// The run-time error numbers that the program gives on its own; any other platform error keeps
// the platform's number.
constexpr int kRuntimeFileNotFound = 2;
constexpr int kRuntimePathNotFound = 3;
constexpr int kRuntimeTooManyOpenFiles = 4;
constexpr int kRuntimeAccessDenied = 5;
constexpr int kRuntimeDiskWriteError = 101;

// Where the program stopped: a unit number and a call-site number within it, shown as two
// groups of four upper-case hexadecimal digits.
struct CodeLocation {
  uint16_t unit = 0;
  uint16_t site = 0;
};

struct [[nodiscard]] RuntimeError {
  int number = 0;  // 0: no error
  CodeLocation where;
};

inline bool failed(const RuntimeError& error) { return error.number != 0; }

constexpr RuntimeError kNoError = {};

// The run-time error number for the platform error `platformError`. `directoryExists` tells
// whether the directory that would hold the file exists; it decides between "file not found"
// and "path not found" when the platform only says that an entry is missing.
int runtimeErrorNumber(int platformError, bool directoryExists);

// The run-time error for `platformError` at `where`; `path` (may be null) is the file the
// failed call was about, used as runtimeErrorNumber says.
RuntimeError platformFailure(int platformError, const char* path, CodeLocation where);

struct TextReader {
  static constexpr size_t kBufferSize = 65536;

  platform::FileHandle file;              // the file this reader opened, if any
  int fd = -1;                            // where refills come from; -1 for memory or closed
  const unsigned char* window = nullptr;  // the bytes at hand: the buffer, or the memory
  size_t position = 0;                    // next byte in `window`
  size_t length = 0;                      // bytes in `window`
  bool inputExhausted = true;             // no refill can give more bytes
  // The most bytes one refill asks for, at most kBufferSize. Smaller refills give the same text
  // and only end the window more often, which lets a test put a window end anywhere.
  size_t refillCapacity = kBufferSize;
  char path[kPathBufferSize] = {};  // the file's path, for error numbers
  unsigned char buffer[kBufferSize];
};

// Opens the existing file at the `length` characters of `path` for reading; an empty path
// reads standard input. Links are followed. A directory is refused as access denied.
RuntimeError open(TextReader& reader, const char* path, size_t length, CodeLocation where);

// Reads the `size` bytes at `bytes`, which must stay in place while the reader uses them.
void attachMemory(TextReader& reader, const unsigned char* bytes, size_t size);

// Reads the open descriptor `fd` through the buffer, as much as each read gives; the reader does
// not own `fd`.
void attachDescriptor(TextReader& reader, int fd);

// Reads characters up to, not including, the next CR, LF or Ctrl-Z, at most `capacity` of
// them, into `cells`; `got` is how many. At the end of the data it reads nothing.
RuntimeError readCharacters(TextReader& reader, char* cells, size_t capacity, size_t& got,
                            CodeLocation where);

// Reads the rest of the current line, at most N characters, into `target` by the rules of
// assignment: at the end of the data its length becomes 0 and its cells stay as they were. The
// line end is not consumed.
template <size_t N>
RuntimeError readString(TextReader& reader, ShortString<N>& target, CodeLocation where) {
  size_t got = 0;
  RuntimeError error = readCharacters(reader, target.cells, N, got, where);
  target.length = got;
  return error;
}

// Reads a line as readCharacters does and then skips the rest of it with its line end, as
// skipLine does: a read error names `readAt`, an error while skipping `skipAt`.
RuntimeError readLine(TextReader& reader, char* cells, size_t capacity, size_t& got,
                      CodeLocation readAt, CodeLocation skipAt);

// readString followed by skipLine.
template <size_t N>
RuntimeError readLine(TextReader& reader, ShortString<N>& target, CodeLocation readAt,
                      CodeLocation skipAt) {
  size_t got = 0;
  RuntimeError error = readLine(reader, target.cells, N, got, readAt, skipAt);
  target.length = got;
  return error;
}

// Returns the next character and consumes it; CR and LF are characters like any other. At the
// end of the data (a Ctrl-Z or the end of the input) it gives Ctrl-Z and consumes nothing.
RuntimeError readChar(TextReader& reader, char& character, CodeLocation where);

// Consumes the rest of the current line and one line end (CR LF, CR or LF). It stops before a
// Ctrl-Z and does nothing at the end of the data.
RuntimeError skipLine(TextReader& reader, CodeLocation where);

// `result` is true when no character remains or the next one is Ctrl-Z.
RuntimeError atEnd(TextReader& reader, bool& result, CodeLocation where);

// `result` is true when the next character ends the line (CR or LF) or the data ends.
RuntimeError atLineEnd(TextReader& reader, bool& result, CodeLocation where);

// Closes the file; a reader on standard input or memory just lets go of it.
RuntimeError close(TextReader& reader, CodeLocation where);

enum class WriterTarget { closed, standardOutput, memory, deviceFile, replacement };

struct TextWriter {
  static constexpr size_t kBufferSize = 65536;

  WriterTarget target = WriterTarget::closed;
  platform::FileHandle file;  // the device or the temporary file
  int fd = -1;
  char* memory = nullptr;  // the area of a memory writer
  size_t memoryCapacity = 0;
  size_t memoryLength = 0;
  bool showAsUtf8 = false;       // standard output is a terminal that shows UTF-8
  bool keepPermissions = false;  // the replaced file existed: its bits go to the new one
  unsigned permissionBits = 0;
  char targetPath[kPathBufferSize] = {};     // the file written, links followed
  char temporaryPath[kPathBufferSize] = {};  // the new file that replaces it
  size_t pending = 0;                        // bytes waiting in `buffer`
  char buffer[kBufferSize];
};

// Makes `writer` write to standard output, which it never closes. On a terminal that shows
// UTF-8 the code page 437 text is shown as UTF-8; elsewhere its bytes go out unchanged.
void attachStandardOutput(TextWriter& writer);

// Makes `writer` write into the `capacity` bytes at `area`; a write beyond them fails as a full
// disk. The bytes written so far are `writer.memory[0 .. memoryLength)` once flushed.
void attachMemory(TextWriter& writer, char* area, size_t capacity);

// Starts writing the file at the `length` characters of `path` (not empty). A symbolic link is
// followed to the file it leads to. A device or FIFO is opened and written directly; otherwise
// a new temporary file in the same directory receives the text until close(). An existing file
// that cannot be opened for writing, or a directory, is refused as creating it would be.
RuntimeError create(TextWriter& writer, const char* path, size_t length, CodeLocation where);

// Writes the `length` bytes of `text`.
RuntimeError writeText(TextWriter& writer, const char* text, size_t length, CodeLocation where);

template <size_t N>
RuntimeError writeText(TextWriter& writer, const char (&literal)[N], CodeLocation where) {
  return writeText(writer, literal, N - 1, where);
}

// Writes the value of `text`: its first `length` characters.
template <size_t N>
RuntimeError writeString(TextWriter& writer, const ShortString<N>& text, CodeLocation where) {
  return writeText(writer, text.cells, text.length, where);
}

// Writes `number` in decimal, with a leading minus when negative and no padding.
RuntimeError writeNumber(TextWriter& writer, int64_t number, CodeLocation where);

// Writes CR LF.
RuntimeError endLine(TextWriter& writer, CodeLocation where);

// Passes every waiting byte on to the writer's target.
RuntimeError flush(TextWriter& writer, CodeLocation where);

// Flushes and finishes: a replacement is synced to the disk, given the earlier file's
// permission bits and renamed over it. A writer on standard output leaves it open.
RuntimeError close(TextWriter& writer, CodeLocation where);

// Abandons a writer after a failure: the waiting bytes are dropped, and a temporary file is
// closed and removed, so the file it was to replace stays as it was.
void discard(TextWriter& writer);

// Writes "Runtime error NNN at UUUU:SSSS." and CR LF: the number as three decimal digits, the
// location as two groups of four upper-case hexadecimal digits.
RuntimeError writeRuntimeError(TextWriter& writer, const RuntimeError& error, CodeLocation where);

#endif
