// Writing DOS text for the list builder, and the run-time error line that ends a failed run.
//
// A TextWriter writes text with CR LF line ends to standard output, to bytes in memory, or to a
// file, through the shared text file unit (file_io/text_file.h). A regular file is replaced as
// a whole: the text goes to a new temporary file beside it, which close() flushes to the disk
// and renames over the file, so that a run that stops early leaves the earlier file as it was.
//
// Every operation that can fail returns a RuntimeError with the code location of the call site
// that the caller names.
#ifndef WAD_LIST_TEXT_WRITER_H
#define WAD_LIST_TEXT_WRITER_H

#include <cstddef>
#include <cstdint>

#include "file_io/text_file.h"
#include "platform/files.h"
#include "wad_list/runtime_error.h"
#include "wad_list/short_string.h"

namespace quillor {

enum class WriterTarget { closed, standardStream, memory, deviceFile, replacement };

struct TextWriter {
  WriterTarget target = WriterTarget::closed;
  file_io::TextFile file;                    // the output, and the device or temporary file
  char targetPath[kPathBufferSize] = {};     // the file written, links followed
  char temporaryPath[kPathBufferSize] = {};  // the new file that replaces it
  // The slot of platform::removeOnInterrupt that names the temporary file while it exists, so
  // that an interrupted run leaves nothing behind; -1 for none. Kept by every attach and create.
  int interruptSlot = -1;
};

// Makes `writer` write to standard output, which it never closes. On a terminal that shows
// UTF-8 the code page 437 text is shown as UTF-8; elsewhere its bytes go out unchanged.
void attachStandardOutput(TextWriter& writer);

// Makes `writer` write to standard error, which it never closes, the bytes unchanged.
void attachStandardError(TextWriter& writer);

// Makes `writer` write into the `capacity` bytes at `area`; a write beyond them fails as a full
// disk. The bytes written so far are `writer.file.output.memory[0 .. memoryLength)` once
// flushed.
void attachMemory(TextWriter& writer, char* area, size_t capacity);

// Follows `path` through symbolic links to the entry that a write would reach, as create()
// does, and reports what that entry is (kind `missing` where the write would create it). A
// relative link target counts from the link's own directory.
RuntimeError resolveLinks(char (&path)[kPathBufferSize], platform::EntryStatus& status,
                          CodeLocation where);

// Starts writing the file at the `length` characters of `path` (not empty). A symbolic link is
// followed to the file it leads to. A device or FIFO is opened and written directly, without
// waiting for a FIFO's reader (a FIFO without one is refused). Otherwise a new temporary file in
// the same directory receives the text until close(); the temporary files that killed runs
// left in that directory are removed first, and the new one is named for removal by an
// interrupt while it exists. An existing file that cannot be opened for writing, or a
// directory, is refused as creating it would be.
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

// Writes the `length` bytes of `text` and CR LF.
RuntimeError writeLine(TextWriter& writer, const char* text, size_t length, CodeLocation where);

template <size_t N>
RuntimeError writeLine(TextWriter& writer, const char (&literal)[N], CodeLocation where) {
  return writeLine(writer, literal, N - 1, where);
}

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

}  // namespace quillor

#endif
