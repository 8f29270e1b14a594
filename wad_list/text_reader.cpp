#include "wad_list/text_reader.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/console_output.h"

namespace {

// A chain of symbolic links longer than this is taken for a loop.
constexpr int kMaxLinkHops = 40;
// Names tried for the temporary file before the run gives up.
constexpr unsigned kTemporaryAttempts = 100;
constexpr char kTemporaryPrefix[] = "QUILLOR-";
constexpr char kTemporaryNumberSeparator[] = "-";
constexpr char kTemporarySuffix[] = ".TMP";

constexpr int kRuntimeNumberDigits = 3;
constexpr int kLocationDigits = 4;
constexpr unsigned kHexDigitBits = 4;
constexpr unsigned kHexDigitMask = 0xF;
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr size_t kMaxDecimalDigits = 20;  // enough for every 64-bit number
constexpr unsigned kDecimalBase = 10;
constexpr char kPaddingDigit[] = "0";

constexpr char kLineEnd[] = "\r\n";
constexpr char kRuntimeErrorText[] = "Runtime error ";
constexpr char kRuntimeErrorAt[] = " at ";
constexpr char kRuntimeErrorGroupSeparator[] = ":";
constexpr char kRuntimeErrorEnd[] = ".";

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

// Writes the decimal digits of `value` to `out` and returns how many; no terminating zero.
size_t formatDecimal(uint64_t value, char* out) {
  char reversed[kMaxDecimalDigits];
  size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + value % kDecimalBase);
    value /= kDecimalBase;
  } while (value != 0);
  for (size_t i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  return count;
}

// Copies the `length` characters of `path` into `out` with a terminating zero. A path the
// platform could not take whole is refused rather than cut, since a cut path may name another,
// existing file.
RuntimeError copyPath(char (&out)[kPathBufferSize], const char* path, size_t length,
                      CodeLocation where) {
  if (length > kMaxPathLength) return platformFailure(platform::kErrorNameTooLong, nullptr, where);
  if (std::memchr(path, '\0', length) != nullptr) {
    return platformFailure(platform::kErrorInvalidArgument, nullptr, where);
  }
  std::memcpy(out, path, length);
  out[length] = '\0';
  return kNoError;
}

// Makes at least one byte available in the reader's window unless the input is exhausted.
RuntimeError fill(TextReader& reader, bool& available, CodeLocation where) {
  if (reader.position < reader.length) {
    available = true;
    return kNoError;
  }
  available = false;
  if (reader.inputExhausted) return kNoError;
  size_t got = 0;
  size_t capacity = TextReader::kBufferSize;
  if (reader.refillCapacity > 0 && reader.refillCapacity < capacity) {
    capacity = reader.refillCapacity;
  }
  int error = platform::readSome(reader.fd, reader.buffer, capacity, got);
  if (error != 0) return platformFailure(error, nullptr, where);
  reader.window = reader.buffer;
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
  reader.fd = -1;
  reader.window = reader.buffer;
  reader.position = 0;
  reader.length = 0;
  reader.inputExhausted = true;
  reader.path[0] = '\0';
}

// Follows `path` through symbolic links to the entry that a write would reach, and reports
// what that entry is. A relative link target counts from the link's own directory.
RuntimeError resolveLinks(char (&path)[kPathBufferSize], platform::EntryStatus& status,
                          CodeLocation where) {
  for (int hop = 0;; ++hop) {
    int error = platform::statusOf(path, platform::LinkRule::doNotFollow, status);
    if (error != 0) return platformFailure(error, path, where);
    if (status.kind != platform::EntryKind::symbolicLink) return kNoError;
    if (hop == kMaxLinkHops) return platformFailure(platform::kErrorTooManyLinks, path, where);
    char target[kPathBufferSize];
    error = platform::readLinkTarget(path, target, sizeof target);
    if (error != 0) return platformFailure(error, path, where);
    size_t keep = platform::isAbsolutePath(target) ? 0 : platform::directoryPartLength(path);
    size_t targetLength = std::strlen(target);
    if (keep + targetLength > kMaxPathLength) {
      return platformFailure(platform::kErrorNameTooLong, path, where);
    }
    std::memcpy(path + keep, target, targetLength + 1);
  }
}

// A path being put together; `length` counts every character appended, so that a path too
// long for the buffer shows as longer than kMaxPathLength.
struct PathText {
  char text[kPathBufferSize];
  size_t length = 0;
};

void appendTo(PathText& path, const char* text, size_t count) {
  if (path.length + count <= kMaxPathLength) std::memcpy(path.text + path.length, text, count);
  path.length += count;
}

// Creates the temporary file that will replace `writer.targetPath`, in the same directory so
// that the final rename stays on one file system.
RuntimeError createTemporary(TextWriter& writer, CodeLocation where) {
  size_t directoryLength = platform::directoryPartLength(writer.targetPath);
  char process[kMaxDecimalDigits];
  size_t processDigits = formatDecimal(platform::processNumber(), process);
  for (unsigned attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    char attemptText[kMaxDecimalDigits];
    size_t attemptDigits = formatDecimal(attempt, attemptText);
    PathText name;
    appendTo(name, writer.targetPath, directoryLength);
    appendTo(name, kTemporaryPrefix, sizeof kTemporaryPrefix - 1);
    appendTo(name, process, processDigits);
    appendTo(name, kTemporaryNumberSeparator, sizeof kTemporaryNumberSeparator - 1);
    appendTo(name, attemptText, attemptDigits);
    appendTo(name, kTemporarySuffix, sizeof kTemporarySuffix - 1);
    if (name.length > kMaxPathLength) {
      return platformFailure(platform::kErrorNameTooLong, nullptr, where);
    }
    name.text[name.length] = '\0';
    int error = platform::createExclusive(name.text, writer.file);
    if (error == 0) {
      std::memcpy(writer.temporaryPath, name.text, name.length + 1);
      writer.fd = writer.file.fd;
      writer.target = WriterTarget::replacement;
      return kNoError;
    }
    // A name that is taken (by another run, or left by one that was killed) is passed over.
    if (error != platform::kErrorAlreadyExists) return platformFailure(error, name.text, where);
  }
  return platformFailure(platform::kErrorAlreadyExists, nullptr, where);
}

void resetWriter(TextWriter& writer) {
  writer.target = WriterTarget::closed;
  writer.fd = -1;
  writer.memory = nullptr;
  writer.memoryCapacity = 0;
  writer.memoryLength = 0;
  writer.keepPermissions = false;
  writer.permissionBits = 0;
  writer.targetPath[0] = '\0';
  writer.temporaryPath[0] = '\0';
  writer.pending = 0;
}

RuntimeError writeHex(TextWriter& writer, uint16_t value, CodeLocation where) {
  char digits[kLocationDigits];
  for (int i = kLocationDigits - 1; i >= 0; --i) {
    digits[i] = kHexDigits[value & kHexDigitMask];
    value = static_cast<uint16_t>(value >> kHexDigitBits);
  }
  return writeText(writer, digits, kLocationDigits, where);
}

}  // namespace

int runtimeErrorNumber(int platformError, bool directoryExists) {
  switch (platform::classifyError(platformError)) {
    case platform::ErrorClass::fileMissing:
      return directoryExists ? kRuntimeFileNotFound : kRuntimePathNotFound;
    case platform::ErrorClass::pathMissing:
      return kRuntimePathNotFound;
    case platform::ErrorClass::noHandle:
      return kRuntimeTooManyOpenFiles;
    case platform::ErrorClass::accessDenied:
      return kRuntimeAccessDenied;
    case platform::ErrorClass::deviceFull:
      return kRuntimeDiskWriteError;
    case platform::ErrorClass::other:
      break;
  }
  return platformError;
}

RuntimeError platformFailure(int platformError, const char* path, CodeLocation where) {
  bool directoryExists = path == nullptr || platform::directoryOfPathExists(path);
  RuntimeError error;
  error.number = runtimeErrorNumber(platformError, directoryExists);
  error.where = where;
  return error;
}

RuntimeError open(TextReader& reader, const char* path, size_t length, CodeLocation where) {
  resetReader(reader);
  if (length == 0) {
    attachDescriptor(reader, platform::kStandardInput);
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
  reader.fd = reader.file.fd;
  reader.inputExhausted = false;
  return kNoError;
}

void attachDescriptor(TextReader& reader, int fd) {
  resetReader(reader);
  reader.fd = fd;
  reader.inputExhausted = false;
}

void attachMemory(TextReader& reader, const unsigned char* bytes, size_t size) {
  resetReader(reader);
  reader.window = bytes;
  reader.length = size;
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
    const unsigned char* bytes = reader.window + reader.position;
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
    const unsigned char* bytes = reader.window + position;
    size_t run = textRunLength(bytes, inWindow);
    // A CR at the window's end may have its LF in the next refill.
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
  if (!available || reader.window[reader.position] == static_cast<unsigned char>(kEndOfData)) {
    character = kEndOfData;
    return kNoError;
  }
  character = static_cast<char>(reader.window[reader.position++]);
  return kNoError;
}

RuntimeError skipLine(TextReader& reader, CodeLocation where) {
  for (;;) {
    bool available = false;
    RuntimeError error = fill(reader, available, where);
    if (failed(error) || !available) return error;
    // The tail of a long line is passed over in the buffer, never copied.
    const unsigned char* bytes = reader.window;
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
      if (available && reader.window[reader.position] == static_cast<unsigned char>(kLineFeed)) {
        ++reader.position;
      }
    }
    return kNoError;
  }
}

RuntimeError atEnd(TextReader& reader, bool& result, CodeLocation where) {
  bool available = false;
  RuntimeError error = fill(reader, available, where);
  result = !available || reader.window[reader.position] == static_cast<unsigned char>(kEndOfData);
  return error;
}

RuntimeError atLineEnd(TextReader& reader, bool& result, CodeLocation where) {
  bool available = false;
  RuntimeError error = fill(reader, available, where);
  result = !available || stopsText(reader.window[reader.position]);
  return error;
}

RuntimeError close(TextReader& reader, CodeLocation where) {
  int error = platform::closeFile(reader.file);
  resetReader(reader);
  return error == 0 ? kNoError : platformFailure(error, nullptr, where);
}

void attachStandardOutput(TextWriter& writer) {
  resetWriter(writer);
  writer.target = WriterTarget::standardOutput;
  writer.fd = platform::kStandardOutput;
  writer.showAsUtf8 = platform::standardOutputShowsUtf8();
}

void attachMemory(TextWriter& writer, char* area, size_t capacity) {
  resetWriter(writer);
  writer.target = WriterTarget::memory;
  writer.memory = area;
  writer.memoryCapacity = capacity;
}

RuntimeError create(TextWriter& writer, const char* path, size_t length, CodeLocation where) {
  resetWriter(writer);
  RuntimeError error = copyPath(writer.targetPath, path, length, where);
  if (failed(error)) return error;
  platform::EntryStatus status;
  error = resolveLinks(writer.targetPath, status, where);
  if (failed(error)) return error;
  switch (status.kind) {
    case platform::EntryKind::directory:
      return platformFailure(platform::kErrorIsDirectory, writer.targetPath, where);
    case platform::EntryKind::other: {
      // A device or FIFO cannot be renamed over; it takes the text as it comes.
      int openError = platform::openForWritingDirectly(writer.targetPath, writer.file);
      if (openError != 0) return platformFailure(openError, writer.targetPath, where);
      writer.fd = writer.file.fd;
      writer.target = WriterTarget::deviceFile;
      return kNoError;
    }
    case platform::EntryKind::regular: {
      // Truncating the file in place would have failed here; so does replacing it.
      int writeError = platform::checkWritable(writer.targetPath);
      if (writeError != 0) return platformFailure(writeError, writer.targetPath, where);
      writer.keepPermissions = true;
      writer.permissionBits = status.permissionBits;
      return createTemporary(writer, where);
    }
    case platform::EntryKind::missing:
    case platform::EntryKind::symbolicLink:
      break;
  }
  return createTemporary(writer, where);
}

namespace {

// Writes the first `count` buffered bytes as UTF-8, a part at a time.
RuntimeError writeAsUtf8(TextWriter& writer, size_t count, CodeLocation where) {
  constexpr size_t kPart = 4096;
  constexpr size_t kLongestCharacter = 3;
  char shown[kPart * kLongestCharacter];
  for (size_t start = 0; start < count; start += kPart) {
    size_t end = count - start < kPart ? count : start + kPart;
    size_t length = 0;
    for (size_t i = start; i < end; ++i) {
      length += codePage437ToUtf8(static_cast<unsigned char>(writer.buffer[i]), shown + length);
    }
    int error = platform::writeAll(writer.fd, shown, length);
    if (error != 0) return platformFailure(error, nullptr, where);
  }
  return kNoError;
}

}  // namespace

RuntimeError flush(TextWriter& writer, CodeLocation where) {
  size_t count = writer.pending;
  if (count == 0) return kNoError;
  writer.pending = 0;
  switch (writer.target) {
    case WriterTarget::closed:
      return kNoError;
    case WriterTarget::memory: {
      size_t room = writer.memoryCapacity - writer.memoryLength;
      size_t placed = count < room ? count : room;
      std::memcpy(writer.memory + writer.memoryLength, writer.buffer, placed);
      writer.memoryLength += placed;
      if (placed < count) return platformFailure(platform::kErrorNoSpace, nullptr, where);
      return kNoError;
    }
    case WriterTarget::standardOutput:
      if (writer.showAsUtf8) return writeAsUtf8(writer, count, where);
      break;
    case WriterTarget::deviceFile:
    case WriterTarget::replacement:
      break;
  }
  int error = platform::writeAll(writer.fd, writer.buffer, count);
  return error == 0 ? kNoError : platformFailure(error, nullptr, where);
}

RuntimeError writeText(TextWriter& writer, const char* text, size_t length, CodeLocation where) {
  while (length > 0) {
    if (writer.pending == TextWriter::kBufferSize) {
      RuntimeError error = flush(writer, where);
      if (failed(error)) return error;
    }
    size_t room = TextWriter::kBufferSize - writer.pending;
    size_t taken = length < room ? length : room;
    std::memcpy(writer.buffer + writer.pending, text, taken);
    writer.pending += taken;
    text += taken;
    length -= taken;
  }
  return kNoError;
}

RuntimeError writeNumber(TextWriter& writer, int64_t number, CodeLocation where) {
  char text[kMaxDecimalDigits + 1];
  size_t length = 0;
  // The magnitude is taken in unsigned arithmetic, so that the most negative number works.
  uint64_t magnitude = static_cast<uint64_t>(number);
  if (number < 0) {
    text[length++] = '-';
    magnitude = 0 - magnitude;
  }
  length += formatDecimal(magnitude, text + length);
  return writeText(writer, text, length, where);
}

RuntimeError endLine(TextWriter& writer, CodeLocation where) {
  return writeText(writer, kLineEnd, where);
}

RuntimeError close(TextWriter& writer, CodeLocation where) {
  RuntimeError error = flush(writer, where);
  if (failed(error)) return error;
  switch (writer.target) {
    case WriterTarget::closed:
    case WriterTarget::standardOutput:
    case WriterTarget::memory:
      break;
    case WriterTarget::deviceFile: {
      int closeError = platform::closeFile(writer.file);
      if (closeError != 0) return platformFailure(closeError, nullptr, where);
      break;
    }
    case WriterTarget::replacement: {
      int stepError = 0;
      if (writer.keepPermissions) {
        stepError = platform::setPermissionBits(writer.fd, writer.permissionBits);
      }
      // The data must be on the disk before the new name points at it.
      if (stepError == 0) stepError = platform::syncFile(writer.fd);
      if (stepError == 0) stepError = platform::closeFile(writer.file);
      if (stepError != 0) return platformFailure(stepError, nullptr, where);
      stepError = platform::replaceFile(writer.temporaryPath, writer.targetPath);
      if (stepError != 0) return platformFailure(stepError, writer.targetPath, where);
      writer.temporaryPath[0] = '\0';
      break;
    }
  }
  writer.target = WriterTarget::closed;
  writer.fd = -1;
  return kNoError;
}

void discard(TextWriter& writer) {
  writer.pending = 0;
  if (writer.target == WriterTarget::replacement) {
    platform::closeFile(writer.file);
    platform::removeFile(writer.temporaryPath);
    writer.temporaryPath[0] = '\0';
  } else if (writer.target == WriterTarget::deviceFile) {
    platform::closeFile(writer.file);
  }
  writer.target = WriterTarget::closed;
  writer.fd = -1;
}

RuntimeError writeRuntimeError(TextWriter& writer, const RuntimeError& error, CodeLocation where) {
  char digits[kMaxDecimalDigits + kRuntimeNumberDigits];
  size_t count = formatDecimal(static_cast<uint64_t>(error.number), digits);
  RuntimeError result = writeText(writer, kRuntimeErrorText, where);
  for (size_t padding = count; !failed(result) && padding < kRuntimeNumberDigits; ++padding) {
    result = writeText(writer, kPaddingDigit, where);
  }
  if (!failed(result)) result = writeText(writer, digits, count, where);
  if (!failed(result)) result = writeText(writer, kRuntimeErrorAt, where);
  if (!failed(result)) result = writeHex(writer, error.where.unit, where);
  if (!failed(result)) result = writeText(writer, kRuntimeErrorGroupSeparator, where);
  if (!failed(result)) result = writeHex(writer, error.where.site, where);
  if (!failed(result)) result = writeText(writer, kRuntimeErrorEnd, where);
  if (!failed(result)) result = endLine(writer, where);
  return result;
}
