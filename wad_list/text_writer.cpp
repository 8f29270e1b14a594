#include "wad_list/text_writer.h"

#include <cstdint>
#include <cstring>

#include "platform/errors.h"
#include "platform/locks.h"
#include "platform/paths.h"
#include "platform/replace.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace quillor {

namespace {

// A chain of symbolic links longer than this is taken for a loop.
constexpr int kMaxLinkHops = 40;
// Names tried for the temporary file before the run gives up.
constexpr unsigned kTemporaryAttempts = 100;
constexpr char kTemporaryPrefix[] = "QUILLOR-";
constexpr char kTemporaryNumberSeparator[] = "-";
constexpr char kTemporarySuffix[] = ".TMP";
constexpr char kCurrentDirectory[] = ".";
constexpr unsigned long kDecimalBase = 10;

constexpr int kRuntimeNumberDigits = 3;
constexpr int kLocationDigits = 4;
constexpr unsigned kHexDigitBits = 4;
constexpr unsigned kHexDigitMask = 0xF;
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kPaddingDigit[] = "0";

constexpr char kLineEnd[] = "\r\n";
constexpr char kRuntimeErrorText[] = "Runtime error ";
constexpr char kRuntimeErrorAt[] = " at ";
constexpr char kRuntimeErrorGroupSeparator[] = ":";
constexpr char kRuntimeErrorEnd[] = ".";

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

// Ends the path with its terminating zero; false when it grew longer than kMaxPathLength.
bool finishPath(PathText& path) {
  if (path.length > kMaxPathLength) return false;
  path.text[path.length] = '\0';
  return true;
}

// The digits at `text` up to the first character that is not one, as a number; `count` is how
// many there were (0 when there were none or too many for a process number).
unsigned long parseDigits(const char* text, size_t& count) {
  constexpr size_t kMostDigits = 9;  // any process number, and no overflow
  unsigned long value = 0;
  count = 0;
  while (text[count] >= '0' && text[count] <= '9') {
    if (count == kMostDigits) {
      count = 0;
      return 0;
    }
    value = value * kDecimalBase + static_cast<unsigned long>(text[count] - '0');
    ++count;
  }
  return value;
}

// When `name` has the form of a temporary file name, "QUILLOR-", the process number, "-", the
// attempt number and ".TMP", gives the process number.
bool isTemporaryName(const char* name, unsigned long& processNumber) {
  constexpr size_t kPrefixLength = sizeof kTemporaryPrefix - 1;
  constexpr size_t kSeparatorLength = sizeof kTemporaryNumberSeparator - 1;
  if (std::strncmp(name, kTemporaryPrefix, kPrefixLength) != 0) return false;
  const char* at = name + kPrefixLength;
  size_t digits = 0;
  processNumber = parseDigits(at, digits);
  if (digits == 0) return false;
  at += digits;
  if (std::strncmp(at, kTemporaryNumberSeparator, kSeparatorLength) != 0) return false;
  at += kSeparatorLength;
  parseDigits(at, digits);
  if (digits == 0) return false;
  return std::strcmp(at + digits, kTemporarySuffix) == 0;
}

// Removes the temporary files that runs killed outright left in the directory of
// `writer.targetPath`: those of the temporary-name form whose writer is gone. The files of
// runs still writing stay. Nothing here stops the run: a file that cannot be removed is left.
void removeStaleTemporaries(const TextWriter& writer) {
  size_t directoryLength = platform::directoryPartLength(writer.targetPath);
  PathText directory;
  appendTo(directory, writer.targetPath, directoryLength);
  if (directoryLength == 0) appendTo(directory, kCurrentDirectory, sizeof kCurrentDirectory - 1);
  if (!finishPath(directory)) return;
  platform::DirectoryListing listing;
  if (platform::openDirectory(directory.text, listing) != 0) return;
  int error = 0;
  while (const char* name = platform::nextEntryName(listing, error)) {
    unsigned long processNumber = 0;
    if (!isTemporaryName(name, processNumber)) continue;
    PathText stale;
    appendTo(stale, writer.targetPath, directoryLength);
    appendTo(stale, name, std::strlen(name));
    if (!finishPath(stale)) continue;
    bool removed = false;
    (void)platform::removeIfWriterGone(stale.text, processNumber, removed);
  }
}

// Names `writer.temporaryPath` for removal by an interrupt, or (null) no longer.
void nameForInterrupt(const TextWriter& writer, const char* path) {
  if (writer.interruptSlot >= 0) platform::removeOnInterrupt(writer.interruptSlot, path);
}

// Lets go of the temporary file once it is renamed or removed, or was never made: the interrupt
// no longer names it, and the writer no longer holds its path.
void forgetTemporary(TextWriter& writer) {
  nameForInterrupt(writer, nullptr);
  writer.temporaryPath[0] = '\0';
}

// Creates the temporary file that will replace `writer.targetPath`, in the same directory so
// that the final rename stays on one file system, after removing what killed runs left there.
// The name is given to the interrupt before the file exists, so that no moment passes in
// which an interrupt could leave the file behind. `plan` says what else the new file gets.
RuntimeError createTemporary(TextWriter& writer, file_io::ReplacementPlan plan,
                             CodeLocation where) {
  removeStaleTemporaries(writer);
  size_t directoryLength = platform::directoryPartLength(writer.targetPath);
  char process[kMaxDecimalDigits];
  size_t processDigits = formatDecimal(platform::processNumber(), process);
  plan.targetPath = writer.targetPath;
  plan.temporaryPath = writer.temporaryPath;
  // A name that is taken stays: another run's, or one left by a run whose number this system
  // gave again. Without the writer's lock (a file system that has none) the process number
  // alone tells other runs that this writer is alive.
  plan.temporaryName = file_io::TemporaryName::mustBeNew;
  plan.holdWriterLock = true;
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
    if (!finishPath(name)) return platformFailure(platform::kErrorNameTooLong, nullptr, where);
    // The slot is cleared while the path changes, so that an interrupt never sees half a name.
    nameForInterrupt(writer, nullptr);
    std::memcpy(writer.temporaryPath, name.text, name.length + 1);
    nameForInterrupt(writer, writer.temporaryPath);
    int error = file_io::startReplacement(writer.file, plan);
    if (error == 0) {
      writer.target = WriterTarget::replacement;
      return kNoError;
    }
    forgetTemporary(writer);
    // A name that is taken is passed over.
    if (error != platform::kErrorAlreadyExists) return platformFailure(error, name.text, where);
  }
  return platformFailure(platform::kErrorAlreadyExists, nullptr, where);
}

void resetWriter(TextWriter& writer) {
  nameForInterrupt(writer, nullptr);
  writer.target = WriterTarget::closed;
  file_io::detach(writer.file.output);
  writer.targetPath[0] = '\0';
  writer.temporaryPath[0] = '\0';
}

// The first failure of the writer's output since the last one taken, as the error of the call
// at `where`; the output is ready for more writes afterwards.
RuntimeError takeFailure(TextWriter& writer, CodeLocation where) {
  int error = writer.file.output.error;
  writer.file.output.error = 0;
  return error == 0 ? kNoError : platformFailure(error, nullptr, where);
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

void attachStandardOutput(TextWriter& writer) {
  resetWriter(writer);
  writer.target = WriterTarget::standardStream;
  if (platform::standardOutputShowsUtf8()) {
    file_io::attachDescriptorAsUtf8(writer.file.output, platform::kStandardOutput);
  } else {
    file_io::attachDescriptor(writer.file.output, platform::kStandardOutput);
  }
}

void attachStandardError(TextWriter& writer) {
  resetWriter(writer);
  writer.target = WriterTarget::standardStream;
  file_io::attachDescriptor(writer.file.output, platform::kStandardError);
}

void attachMemory(TextWriter& writer, char* area, size_t capacity) {
  resetWriter(writer);
  writer.target = WriterTarget::memory;
  file_io::attachMemory(writer.file.output, area, capacity);
}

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
      int openError = file_io::openDirectly(writer.file, writer.targetPath);
      if (openError != 0) return platformFailure(openError, writer.targetPath, where);
      writer.target = WriterTarget::deviceFile;
      return kNoError;
    }
    case platform::EntryKind::regular: {
      // Truncating the file in place would have failed here; so does replacing it.
      int writeError = platform::checkWritable(writer.targetPath);
      if (writeError != 0) return platformFailure(writeError, writer.targetPath, where);
      // The new file keeps the earlier one's permission bits.
      file_io::ReplacementPlan plan;
      plan.setPermissionBits = true;
      plan.permissionBits = status.permissionBits;
      return createTemporary(writer, plan, where);
    }
    case platform::EntryKind::missing:
    case platform::EntryKind::symbolicLink:
      break;
  }
  return createTemporary(writer, file_io::ReplacementPlan(), where);
}

RuntimeError flush(TextWriter& writer, CodeLocation where) {
  file_io::flushOutput(writer.file.output);
  return takeFailure(writer, where);
}

RuntimeError writeText(TextWriter& writer, const char* text, size_t length, CodeLocation where) {
  file_io::writeBytes(writer.file.output, text, length);
  return takeFailure(writer, where);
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

RuntimeError writeLine(TextWriter& writer, const char* text, size_t length, CodeLocation where) {
  RuntimeError error = writeText(writer, text, length, where);
  if (failed(error)) return error;
  return endLine(writer, where);
}

RuntimeError close(TextWriter& writer, CodeLocation where) {
  RuntimeError error = flush(writer, where);
  if (failed(error)) return error;
  switch (writer.target) {
    case WriterTarget::closed:
    case WriterTarget::standardStream:
    case WriterTarget::memory:
      break;
    case WriterTarget::deviceFile:
    case WriterTarget::replacement: {
      int stepError = file_io::finishWriting(writer.file);
      if (stepError != 0) return platformFailure(stepError, nullptr, where);
      stepError = file_io::putInPlace(writer.file);
      if (stepError != 0) return platformFailure(stepError, writer.targetPath, where);
      if (writer.target == WriterTarget::replacement) forgetTemporary(writer);
      break;
    }
  }
  writer.target = WriterTarget::closed;
  file_io::detach(writer.file.output);
  return kNoError;
}

void discard(TextWriter& writer) {
  file_io::abandon(writer.file);
  if (writer.target == WriterTarget::replacement) forgetTemporary(writer);
  writer.target = WriterTarget::closed;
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

}  // namespace quillor
