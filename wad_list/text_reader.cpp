#include "wad_list/text_reader.h"

#include <cstdint>
#include <cstring>

#include "platform/errors.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillor {

namespace {

inline bool endsLine(unsigned char byte) {
  return byte == static_cast<unsigned char>(kCarriageReturn) ||
         byte == static_cast<unsigned char>(kLineFeed);
}

inline bool stopsText(unsigned char byte) {
  return endsLine(byte) || byte == static_cast<unsigned char>(kEndOfData);
}

// Eight bytes at a time: a word with each of its bytes set to `byte`.
constexpr uint64_t kEveryLowBit = 0x0101010101010101ull;
constexpr uint64_t kEveryHighBit = 0x8080808080808080ull;
constexpr size_t kWordSize = sizeof(uint64_t);
constexpr unsigned kBitsPerByte = 8;

// The eight bytes at `bytes` as one word, the first byte lowest, on a machine of either byte
// order; compilers make it one load on a little-endian machine and a load and a byte swap on a
// big-endian one.
inline uint64_t littleEndianWord(const unsigned char* bytes) {
  uint64_t word = 0;
  for (size_t i = 0; i < kWordSize; ++i)
    word |= static_cast<uint64_t>(bytes[i]) << (i * kBitsPerByte);
  return word;
}

constexpr uint64_t repeated(char byte) { return kEveryLowBit * static_cast<unsigned char>(byte); }

// The high bit of every byte of `word` that equals the repeated byte in `pattern`. The lowest
// bit set is exact: a false mark can only stand above a byte that matched.
inline uint64_t bytesEqual(uint64_t word, uint64_t pattern) {
  uint64_t difference = word ^ pattern;
  return (difference - kEveryLowBit) & ~difference & kEveryHighBit;
}

// The number of bytes at `bytes`, at most `count`, before the first CR, LF or Ctrl-Z. Listing
// lines are long runs of ordinary characters, so the scan tests eight bytes per step.
inline size_t textRunLength(const unsigned char* bytes, size_t count) {
  size_t at = 0;
#if defined(__SSE2__)
  // Sixteen bytes per step where the processor compares them at once.
  constexpr size_t kVectorSize = sizeof(__m128i);
  const __m128i carriageReturns = _mm_set1_epi8(kCarriageReturn);
  const __m128i lineFeeds = _mm_set1_epi8(kLineFeed);
  const __m128i endsOfData = _mm_set1_epi8(kEndOfData);
  for (; at + kVectorSize <= count; at += kVectorSize) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    __m128i stops = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, carriageReturns), _mm_cmpeq_epi8(chunk, lineFeeds)),
        _mm_cmpeq_epi8(chunk, endsOfData));
    int mask = _mm_movemask_epi8(stops);
    if (mask != 0) return at + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; at + kWordSize <= count; at += kWordSize) {
    uint64_t word = littleEndianWord(bytes + at);
    uint64_t stops = bytesEqual(word, repeated(kCarriageReturn)) |
                     bytesEqual(word, repeated(kLineFeed)) | bytesEqual(word, repeated(kEndOfData));
    if (stops != 0) return at + static_cast<size_t>(__builtin_ctzll(stops)) / kBitsPerByte;
  }
  while (at < count && !stopsText(bytes[at])) ++at;
  return at;
}

// Makes at least one byte available in the reader's buffer unless the input is exhausted.
RuntimeError fill(TextReader& reader, bool& available, CodeLocation where) {
  if (reader.position < reader.length) {
    available = true;
    return kNoError;
  }
  available = false;
  if (reader.inputExhausted) return kNoError;
  size_t got = 0;
  int error = file_io::readNext(reader.source, reader.buffer, TextReader::kBufferSize, got);
  if (error != 0) return platformFailure(error, nullptr, where);
  reader.position = 0;
  reader.length = got;
  if (got == 0) {
    reader.inputExhausted = true;
  } else {
    available = true;
  }
  return kNoError;
}

void resetReader(TextReader& reader) {
  reader.source = file_io::ByteSource{};
  reader.onStandardInput = false;
  reader.position = 0;
  reader.length = 0;
  reader.inputExhausted = true;
  reader.path[0] = '\0';
}

}  // namespace

RuntimeError open(TextReader& reader, const char* path, size_t length, CodeLocation where) {
  resetReader(reader);
  if (length == 0) {
    if (!reader.standardInputEnded)
      attachSource(reader, file_io::descriptorSource(platform::kStandardInput));
    reader.onStandardInput = true;
    return kNoError;
  }
  RuntimeError error = copyPath(reader.path, path, length, where);
  if (failed(error)) return error;
  platform::EntryStatus status;
  int openError =
      platform::openForReading(reader.path, platform::LinkRule::follow, reader.file, status);
  if (openError == 0 && status.kind == platform::EntryKind::directory) {
    openError = platform::kErrorIsDirectory;
  }
  if (openError != 0) {
    platform::closeFile(reader.file);
    return platformFailure(openError, reader.path, where);
  }
  reader.source = file_io::descriptorSource(reader.file.fd);
  reader.inputExhausted = false;
  return kNoError;
}

void attachSource(TextReader& reader, const file_io::ByteSource& source) {
  resetReader(reader);
  reader.source = source;
  reader.inputExhausted = false;
}

RuntimeError readCharacters(TextReader& reader, char* cells, size_t capacity, size_t& got,
                            CodeLocation where) {
  got = 0;
  while (got < capacity) {
    bool available = false;
    RuntimeError error = fill(reader, available, where);
    if (failed(error)) return error;
    if (!available) break;
    size_t room = capacity - got;
    size_t inWindow = reader.length - reader.position;
    size_t run = room < inWindow ? room : inWindow;
    const unsigned char* bytes = reader.buffer + reader.position;
    size_t taken = textRunLength(bytes, run);
    std::memcpy(cells + got, bytes, taken);
    got += taken;
    reader.position += taken;
    if (taken < run) break;  // at a line end or at the end of the data
  }
  return kNoError;
}

RuntimeError readLine(TextReader& reader, char* cells, size_t capacity, size_t& got,
                      CodeLocation readAt, CodeLocation skipAt) {
  // Most lines lie whole in the buffer: one scan finds their end, the stored part is copied
  // once, and the line end is consumed at once. A line that runs past the buffer takes the
  // general way.
  size_t position = reader.position;
  size_t inWindow = reader.length - position;
  if (inWindow > 0) {
    const unsigned char* bytes = reader.buffer + position;
    size_t run = textRunLength(bytes, inWindow);
    // A CR at the buffer's end may have its LF in the next refill.
    bool lineEndKnown =
        run < inWindow &&
        (bytes[run] != static_cast<unsigned char>(kCarriageReturn) || run + 1 < inWindow);
    if (lineEndKnown) {
      got = run < capacity ? run : capacity;
      std::memcpy(cells, bytes, got);
      unsigned char stop = bytes[run];
      size_t consumed = run;
      if (stop != static_cast<unsigned char>(kEndOfData)) {
        ++consumed;
        if (stop == static_cast<unsigned char>(kCarriageReturn) &&
            bytes[run + 1] == static_cast<unsigned char>(kLineFeed)) {
          ++consumed;
        }
      }
      reader.position = position + consumed;
      return kNoError;
    }
  }
  RuntimeError error = readCharacters(reader, cells, capacity, got, readAt);
  if (failed(error)) return error;
  return skipLine(reader, skipAt);
}

RuntimeError readChar(TextReader& reader, char& character, CodeLocation where) {
  bool available = false;
  RuntimeError error = fill(reader, available, where);
  if (failed(error)) return error;
  if (!available || reader.buffer[reader.position] == static_cast<unsigned char>(kEndOfData)) {
    character = kEndOfData;
    return kNoError;
  }
  character = static_cast<char>(reader.buffer[reader.position++]);
  return kNoError;
}

RuntimeError skipLine(TextReader& reader, CodeLocation where) {
  for (;;) {
    bool available = false;
    RuntimeError error = fill(reader, available, where);
    if (failed(error) || !available) return error;
    // The tail of a long line is passed over in the buffer, never copied.
    const unsigned char* bytes = reader.buffer;
    size_t at =
        reader.position + textRunLength(bytes + reader.position, reader.length - reader.position);
    reader.position = at;
    if (at == reader.length) continue;
    unsigned char stop = bytes[at];
    if (stop == static_cast<unsigned char>(kEndOfData)) return kNoError;
    ++reader.position;
    if (stop == static_cast<unsigned char>(kCarriageReturn)) {
      // CR LF is one line end, even when the LF only arrives with the next refill.
      error = fill(reader, available, where);
      if (failed(error)) return error;
      if (available && reader.buffer[reader.position] == static_cast<unsigned char>(kLineFeed)) {
        ++reader.position;
      }
    }
    return kNoError;
  }
}

RuntimeError atEnd(TextReader& reader, bool& result, CodeLocation where) {
  bool available = false;
  RuntimeError error = fill(reader, available, where);
  result = !available || reader.buffer[reader.position] == static_cast<unsigned char>(kEndOfData);
  if (result && reader.onStandardInput) reader.standardInputEnded = true;
  return error;
}

RuntimeError atLineEnd(TextReader& reader, bool& result, CodeLocation where) {
  bool available = false;
  RuntimeError error = fill(reader, available, where);
  result = !available || stopsText(reader.buffer[reader.position]);
  return error;
}

RuntimeError close(TextReader& reader, CodeLocation where) {
  int error = platform::closeFile(reader.file);
  resetReader(reader);
  return error == 0 ? kNoError : platformFailure(error, nullptr, where);
}

}  // namespace quillor
