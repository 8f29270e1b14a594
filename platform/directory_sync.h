// The step of a replacement that makes a POSIX rename last: the sync of the directory it
// changed. replaceFile (replace_posix.cpp) calls it; it has a source of its own,
// directory_sync_posix.cpp, so that a test program can link its own in its place, to see which
// directory is synced or to make the sync fail (tests/platform/sync_seam.cpp). Windows has
// none: its rename writes through.
#ifndef PLATFORM_DIRECTORY_SYNC_H
#define PLATFORM_DIRECTORY_SYNC_H

namespace platform {

// Flushes the directory `directory` (its directory part with the slash, or "." for the current
// one) to the disk, so that a rename within it lasts. A directory that cannot be read, or a file
// system that cannot sync a directory, has nothing more to give: 0.
int syncDirectory(const char* directory);

}  // namespace platform

#endif
