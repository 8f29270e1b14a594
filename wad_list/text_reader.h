// Reading DOS text files for the list builder.
//
// A TextReader reads lines: a line ends at CR LF (one line end), at a bare CR or at a bare LF,
// and a Ctrl-Z byte or the physical end of the input ends the data. It reads a byte source (a
// file, standard input, or bytes in memory) through a fixed buffer.
//
// Every operation that can fail returns a RuntimeError with the code location of the call site
// that the caller names.
#ifndef WAD_LIST_TEXT_READER_H
#define WAD_LIST_TEXT_READER_H

#include <cstddef>

#include "file_io/byte_source.h"
#include "platform/files.h"
#include "wad_list/runtime_error.h"
#include "wad_list/short_string.h"

namespace quillor {

constexpr char kCarriageReturn = '\x0D';
constexpr char kLineFeed = '\x0A';
constexpr char kEndOfData = '\x1A';  // Ctrl-Z

struct TextReader {
  static constexpr size_t kBufferSize = 65536;

  platform::FileHandle file;     // the file this reader opened, if any
  file_io::ByteSource source;    // where refills come from
  size_t position = 0;           // next byte in `buffer`
  size_t length = 0;             // bytes in `buffer`
  bool inputExhausted = true;    // no refill can give more bytes
  bool onStandardInput = false;  // the reader reads standard input
  // Standard input has ended (its end or a Ctrl-Z was found); kept by every open and attach.
  bool standardInputEnded = false;
  char path[kPathBufferSize] = {};  // the file's path, for error numbers
  unsigned char buffer[kBufferSize];
};

// Opens the existing file at the `length` characters of `path` for reading; an empty path
// reads standard input. Links are followed. A directory is refused as access denied. Standard
// input is read once: once a reader found its end, a later empty path reads no data at all,
// so that what follows a Ctrl-Z never depends on how much an earlier read took in.
RuntimeError open(TextReader& reader, const char* path, size_t length, CodeLocation where);

// Reads `source` from where it stands, through the buffer; the reader owns nothing of it.
void attachSource(TextReader& reader, const file_io::ByteSource& source);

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

// `result` is true when no character remains or the next one is Ctrl-Z; on standard input,
// that is its end for the whole run.
RuntimeError atEnd(TextReader& reader, bool& result, CodeLocation where);

// `result` is true when the next character ends the line (CR or LF) or the data ends.
RuntimeError atLineEnd(TextReader& reader, bool& result, CodeLocation where);

// Closes the file; a reader on standard input or memory just lets go of it.
RuntimeError close(TextReader& reader, CodeLocation where);

}  // namespace quillor

#endif
