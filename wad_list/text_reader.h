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
#include <cstdint>

#include "file_io/byte_source.h"
#include "platform/files.h"
#include "wad_list/runtime_error.h"
#include "wad_list/short_string.h"

namespace quillor {

constexpr char kCarriageReturn = '\x0D';
constexpr char kLineFeed = '\x0A';
constexpr char kEndOfData = '\x1A';  // Ctrl-Z

// The bytes of the buffer that one word of its stop map stands for.
constexpr size_t kStopMapWordBits = 64;

struct TextReader {
  static constexpr size_t kBufferSize = 65536;

  platform::FileHandle file;   // the file this reader opened, if any
  file_io::ByteSource source;  // where refills come from
  size_t position = 0;         // next byte in `buffer`
  size_t length = 0;           // bytes in `buffer`
  // The stop map of the bytes in `buffer`, made once per refill for takeBufferedLine: bit k of
  // word w is set when byte 64w + k may end a line (it is Ctrl-Z or lower).
  bool stopMapReady = false;
  // A file is read no further than the size it had when it was opened: `bytesLeft` more bytes
  // when `bounded`.
  bool bounded = false;
  uint64_t bytesLeft = 0;
  bool inputExhausted = true;    // no refill can give more bytes
  bool onStandardInput = false;  // the reader reads standard input
  // The file opened is a device, neither a regular file nor a FIFO: the caller decides, before
  // reading it, whether to read it at all.
  bool onDevice = false;
  // Standard input has ended (its end or a Ctrl-Z was found); kept by every open and attach.
  bool standardInputEnded = false;
  char path[kPathBufferSize] = {};  // the file's path, for error numbers
  unsigned char buffer[kBufferSize];
  uint64_t stopMap[kBufferSize / kStopMapWordBits];
};

// Opens the existing file at the `length` characters of `path` for reading; an empty path
// reads standard input. Links are followed. A directory is refused as access denied. A regular
// file is read no further than the size it had when it was opened, so that a file whose size
// says nothing of its data (a /proc file, of size 0, that may never end) reads as empty; a
// device is opened, and `onDevice` tells. Standard input is read once: once a reader found its
// end, a later empty path reads no data at all, so that what follows a Ctrl-Z never depends on
// how much an earlier read took in.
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

// Makes the stop map of the bytes in the reader's buffer.
void mapStops(TextReader& reader);

// Takes the next line when it lies whole in the buffer, its line end included, and it is not
// the end of the data: `text` and `length` then give all of its characters, which stay in the
// buffer until the next call on the reader, and the line and its line end are consumed.
// Otherwise it returns false and consumes nothing; atEnd and readLine then take the line.
// Together, the two give what atEnd followed by readLine gives, without copying the line. The
// line end is found in the stop map, so each byte of a long listing is looked at once; the
// function is inline, as a listing's lines are taken by the million.
inline bool takeBufferedLine(TextReader& reader, const char*& text, size_t& length) {
  if (!reader.stopMapReady) mapStops(reader);
  const size_t position = reader.position;
  const size_t end = reader.length;
  const size_t words = (end + kStopMapWordBits - 1) / kStopMapWordBits;
  size_t word = position / kStopMapWordBits;
  if (word >= words) return false;
  uint64_t mask = reader.stopMap[word] & (~uint64_t{0} << (position % kStopMapWordBits));
  size_t stop = 0;
  for (;;) {
    while (mask == 0) {
      // No line end in the buffer: the general way decides.
      if (++word == words) return false;
      mask = reader.stopMap[word];
    }
    stop = word * kStopMapWordBits + static_cast<size_t>(__builtin_ctzll(mask));
    unsigned char byte = reader.buffer[stop];
    if (byte == static_cast<unsigned char>(kCarriageReturn) ||
        byte == static_cast<unsigned char>(kLineFeed)) {
      break;
    }
    // The end of the data is for the general way too.
    if (byte == static_cast<unsigned char>(kEndOfData)) return false;
    mask &= mask - 1;  // a control byte that ends nothing
  }
  size_t next = stop + 1;
  if (reader.buffer[stop] == static_cast<unsigned char>(kCarriageReturn)) {
    // A CR at the buffer's end may have its LF in the next refill.
    if (next == end) return false;
    if (reader.buffer[next] == static_cast<unsigned char>(kLineFeed)) ++next;
  }
  text = reinterpret_cast<const char*>(reader.buffer + position);
  length = stop - position;
  reader.position = next;
  return true;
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
