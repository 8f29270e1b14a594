// Writing DOS text and putting a file in place, for every program.
//
// A TextOutput is a buffer in front of where the bytes go: an open descriptor (as they are, or
// shown as UTF-8 on a terminal that wants it), an area of memory, or nowhere. It keeps the
// first failure and writes nothing after it, so that a caller may write a whole text and look
// once at the end.
//
// A TextFile is a TextOutput together with the file it writes: either a replacement, where a
// new temporary file beside the target takes the text and is renamed over the target only at
// the end (flushed, synced, closed, renamed, and on POSIX the directory synced), so that a run
// that stops early leaves the earlier file as it was; or a device or FIFO, written directly.
// Each program decides how its temporary file is named and which lock guards it, and passes
// that in a ReplacementPlan.
//
// Replacing a file, as briska (FILE_ID.DIZ), quillor (its list and file_id.diz) and
// board-listing (--output FILE) do:
//
//   file_io::TextFile file;                      // program-lifetime: it holds a 64 KB buffer
//   file_io::ReplacementPlan plan;
//   plan.targetPath = "FILES.LST";
//   plan.temporaryPath = "FILES.LST.TMP";        // in the target's directory
//   int error = file_io::startReplacement(file, plan);  // kErrorAlreadyExists: name taken
//   if (error == 0) {
//     file_io::writeBytes(file.output, bytes, count);  // or writeDosText; as often as needed
//     error = file_io::finishFile(file);         // 0: the new file is in place
//   }
//   if (error != 0) file_io::abandon(file);      // the target stays as it was
//
// briska takes a directory lock first and takes over its temporary name (TemporaryName);
// quillor tries numbered names and has the temporary carry a writer's lock.
//
// Errors are the platform's own error numbers (platform/errors.h); 0 means success.
#ifndef FILE_IO_TEXT_FILE_H
#define FILE_IO_TEXT_FILE_H

#include <cstddef>

#include "platform/files.h"

namespace file_io {

enum class OutputSink { nowhere, descriptor, descriptorAsUtf8, memory };

struct TextOutput {
  static constexpr size_t kBufferSize = 65536;

  OutputSink sink = OutputSink::nowhere;
  int fd = -1;             // the descriptor of the two descriptor sinks, never closed here
  char* memory = nullptr;  // the area of the memory sink
  size_t memoryCapacity = 0;
  size_t memoryLength = 0;  // the bytes placed in `memory` so far
  int error = 0;            // the first failure; once set, nothing more is written
  size_t pending = 0;       // bytes waiting in `buffer`
  char buffer[kBufferSize];
};

// Points `output` at the open descriptor `fd`, which it never closes: the bytes go out as they
// are. The error and waiting bytes of any earlier use are dropped.
void attachDescriptor(TextOutput& output, int fd);

// As attachDescriptor, but each code page 437 byte goes out as its UTF-8 character: for a
// terminal that shows UTF-8 (platform/terminal.h).
void attachDescriptorAsUtf8(TextOutput& output, int fd);

// Points `output` at the `capacity` bytes at `area`; a write beyond them fails as a full disk
// (kErrorNoSpace) after placing what fits. `memoryLength` counts the bytes placed once flushed.
void attachMemory(TextOutput& output, char* area, size_t capacity);

// Points `output` nowhere: what is written is dropped.
void detach(TextOutput& output);

// Writes the `length` bytes at `bytes` as they are.
void writeBytes(TextOutput& output, const char* bytes, size_t length);

// Writes the `length` bytes of `text` with each line break (LF) as CR LF.
void writeDosText(TextOutput& output, const char* text, size_t length);

// Passes every waiting byte on; returns the first failure of this output, 0 when none.
int flushOutput(TextOutput& output);

// What stands under the temporary file's name when a replacement starts.
enum class TemporaryName {
  takeOver,  // removed first (never followed): a lock the caller holds makes the name its own
  mustBeNew  // left alone: startReplacement fails with kErrorAlreadyExists, and the caller
             // tries its next name
};

// How one replacement goes; each program fills one in. The paths must stay in place, unchanged,
// until the replacement is finished or abandoned.
struct ReplacementPlan {
  const char* targetPath = nullptr;     // the file to replace; it need not exist
  const char* temporaryPath = nullptr;  // the new file, in the target's directory
  TemporaryName temporaryName = TemporaryName::mustBeNew;
  // The new file carries platform::holdWriterLock while it is written, so that another run
  // can tell that its writer is alive (platform/locks.h).
  bool holdWriterLock = false;
  // The new file gets `permissionBits` before it is renamed (the earlier file's, say); else it
  // keeps those a new file gets.
  bool setPermissionBits = false;
  unsigned permissionBits = 0;
};

enum class FileKind { none, replacement, direct };

// A text file being written, and its output. Not copyable; keep it for the program's lifetime.
struct TextFile {
  TextOutput output;
  platform::FileHandle handle;  // the temporary file or the device, while open
  FileKind kind = FileKind::none;
  ReplacementPlan plan;  // of a replacement
  bool temporaryExists = false;
};

// Creates the temporary file of `plan` (exclusively, never through a link) and points
// `file.output` at it. On failure nothing is left under the temporary name that this call made.
// Like openDirectly and adoptDescriptor, it abandons any earlier use of `file` first.
int startReplacement(TextFile& file, const ReplacementPlan& plan);

// Opens the device or FIFO `path` for writing directly (it cannot be renamed over; a FIFO
// without a reader is refused at once) and points `file.output` at it.
int openDirectly(TextFile& file, const char* path);

// Writes into the open descriptor `fd` directly, as openDirectly would after opening it; the
// file owns `fd` from now on (for tests and fuzzers, which make their own files).
void adoptDescriptor(TextFile& file, int fd);

// Finishes writing: flushes, and closes the file (a replacement's temporary given its
// permission bits and synced to the disk first). A replacement's temporary stays in place for
// putInPlace or abandon. Returns the first failure of the writes, the sync or the close.
int finishWriting(TextFile& file);

// Renames a replacement's finished temporary over its target (platform::replaceFile: the new
// name is on the disk when it returns). Returns the rename's failure, after which the
// temporary is still there for abandon.
int putInPlace(TextFile& file);

// finishWriting and then, for a replacement, putInPlace: the usual end of a text file.
int finishFile(TextFile& file);

// Abandons the file after a failure: the waiting bytes are dropped, the file is closed and a
// replacement's temporary removed, so that the target stays as it was. Safe to call at any
// point, and again.
void abandon(TextFile& file);

}  // namespace file_io

#endif
