#include "file_io/text_file.h"

#include <cstring>

#include "console/console_output.h"
#include "platform/errors.h"
#include "platform/locks.h"
#include "platform/replace.h"

namespace file_io {

namespace {

// Code page 437 bytes converted to UTF-8 per write: each becomes at most three bytes.
constexpr size_t kUtf8Part = 4096;
constexpr size_t kLongestUtf8Character = 3;

void attach(TextOutput& output, OutputSink sink, int fd) {
  output.sink = sink;
  output.fd = fd;
  output.memory = nullptr;
  output.memoryCapacity = 0;
  output.memoryLength = 0;
  output.error = 0;
  output.pending = 0;
}

// Writes the first `count` buffered bytes as UTF-8, a part at a time.
int writeAsUtf8(const TextOutput& output, size_t count) {
  char shown[kUtf8Part * kLongestUtf8Character];
  for (size_t start = 0; start < count; start += kUtf8Part) {
    size_t end = count - start < kUtf8Part ? count : start + kUtf8Part;
    size_t length = 0;
    for (size_t i = start; i < end; ++i) {
      length += codePage437ToUtf8(static_cast<unsigned char>(output.buffer[i]), shown + length);
    }
    int error = platform::writeAll(output.fd, shown, length);
    if (error != 0) return error;
  }
  return 0;
}

// Places the first `count` buffered bytes in memory, as many as fit.
int placeInMemory(TextOutput& output, size_t count) {
  size_t room = output.memoryCapacity - output.memoryLength;
  size_t placed = count < room ? count : room;
  if (placed > 0) std::memcpy(output.memory + output.memoryLength, output.buffer, placed);
  output.memoryLength += placed;
  return placed < count ? platform::kErrorNoSpace : 0;
}

// Passes the `count` waiting bytes on to the sink; returns the failure.
int passOn(TextOutput& output, size_t count) {
  switch (output.sink) {
    case OutputSink::nowhere:
      return 0;
    case OutputSink::descriptor:
      return platform::writeAll(output.fd, output.buffer, count);
    case OutputSink::descriptorAsUtf8:
      return writeAsUtf8(output, count);
    case OutputSink::memory:
      return placeInMemory(output, count);
  }
  return 0;
}

void putByte(TextOutput& output, char byte) {
  if (output.pending == TextOutput::kBufferSize) flushOutput(output);
  if (output.error == 0) output.buffer[output.pending++] = byte;
}

// The file is done with: its output points nowhere, and it holds no file.
void release(TextFile& file) {
  detach(file.output);
  file.kind = FileKind::none;
  file.temporaryExists = false;
}

}  // namespace

void attachDescriptor(TextOutput& output, int fd) { attach(output, OutputSink::descriptor, fd); }

void attachDescriptorAsUtf8(TextOutput& output, int fd) {
  attach(output, OutputSink::descriptorAsUtf8, fd);
}

void attachMemory(TextOutput& output, char* area, size_t capacity) {
  attach(output, OutputSink::memory, -1);
  output.memory = area;
  output.memoryCapacity = capacity;
}

void detach(TextOutput& output) { attach(output, OutputSink::nowhere, -1); }

void writeBytes(TextOutput& output, const char* bytes, size_t length) {
  while (length > 0 && output.error == 0) {
    if (output.pending == TextOutput::kBufferSize) flushOutput(output);
    size_t room = TextOutput::kBufferSize - output.pending;
    size_t taken = length < room ? length : room;
    std::memcpy(output.buffer + output.pending, bytes, taken);
    output.pending += taken;
    bytes += taken;
    length -= taken;
  }
}

void writeDosText(TextOutput& output, const char* text, size_t length) {
  for (size_t i = 0; i < length && output.error == 0; ++i) {
    if (text[i] == '\n') putByte(output, '\r');
    putByte(output, text[i]);
  }
}

int flushOutput(TextOutput& output) {
  size_t count = output.pending;
  output.pending = 0;
  if (count > 0 && output.error == 0) output.error = passOn(output, count);
  return output.error;
}

int startReplacement(TextFile& file, const ReplacementPlan& plan) {
  abandon(file);
  // Whatever stands under a name taken over goes first, and the new file is created
  // exclusively, so that a link planted there cannot redirect the write.
  if (plan.temporaryName == TemporaryName::takeOver) platform::removeFile(plan.temporaryPath);
  int error = platform::createExclusive(plan.temporaryPath, file.handle);
  if (error != 0) return error;
  // Without the lock (a file system that has none) other runs see only the name.
  if (plan.holdWriterLock) (void)platform::holdWriterLock(file.handle.fd);
  file.plan = plan;
  file.kind = FileKind::replacement;
  file.temporaryExists = true;
  attachDescriptor(file.output, file.handle.fd);
  return 0;
}

int openDirectly(TextFile& file, const char* path) {
  abandon(file);
  platform::FileHandle opened;
  int error = platform::openForWritingDirectly(path, opened);
  if (error != 0) return error;
  adoptDescriptor(file, opened.fd);
  opened.fd = -1;  // the file owns it now
  return 0;
}

void adoptDescriptor(TextFile& file, int fd) {
  abandon(file);
  file.handle.fd = fd;
  file.kind = FileKind::direct;
  attachDescriptor(file.output, fd);
}

int finishWriting(TextFile& file) {
  int error = flushOutput(file.output);
  if (file.kind == FileKind::replacement && file.handle.isOpen()) {
    if (error == 0 && file.plan.setPermissionBits) {
      error = platform::setPermissionBits(file.handle.fd, file.plan.permissionBits);
    }
    // The data must be on the disk before the new name points at it.
    if (error == 0) error = platform::syncFile(file.handle.fd);
  }
  int closeError = platform::closeFile(file.handle);
  if (error == 0) error = closeError;
  detach(file.output);
  return error;
}

int putInPlace(TextFile& file) {
  if (file.kind != FileKind::replacement || !file.temporaryExists) return 0;
  int error = platform::replaceFile(file.plan.temporaryPath, file.plan.targetPath);
  if (error != 0) {
    // A sync that failed after the rename has left no temporary to remove.
    platform::EntryStatus status;
    int statusError =
        platform::statusOf(file.plan.temporaryPath, platform::LinkRule::doNotFollow, status);
    if (statusError != 0 || status.kind != platform::EntryKind::missing) return error;
  }
  release(file);
  return error;
}

int finishFile(TextFile& file) {
  int error = finishWriting(file);
  return error != 0 ? error : putInPlace(file);
}

void abandon(TextFile& file) {
  file.output.pending = 0;
  platform::closeFile(file.handle);
  if (file.kind == FileKind::replacement && file.temporaryExists) {
    platform::removeFile(file.plan.temporaryPath);
  }
  release(file);
}

}  // namespace file_io
