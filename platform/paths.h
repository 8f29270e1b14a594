// Paths as the platform spells them: their directory part, whether they count from the current
// directory, and the current directory itself.
#ifndef PLATFORM_PATHS_H
#define PLATFORM_PATHS_H

#include <cstddef>

namespace platform {

// The length of the directory part of `path`, its last separator included (on Windows also a
// drive prefix such as "C:"); 0 for a bare name.
size_t directoryPartLength(const char* path);

// True when `path` does not count from the current directory (on Windows: it starts at a root,
// a drive or a network share).
bool isAbsolutePath(const char* path);

// True when the directory that would hold `path` exists (the current directory for a bare
// name). Tells a missing file from a missing directory after an open failed.
bool directoryOfPathExists(const char* path);

// Writes the current directory into the `capacity` bytes at `path`, zero-terminated.
int currentDirectory(char* path, size_t capacity);

}  // namespace platform

#endif
