// What the Windows units of platform/ share. Paths arrive as bytes in the ANSI code page, as the
// command line gives them, and go to the wide-character calls, which take paths of any length
// the file system allows. The descriptors that the rest of the programs see are C runtime
// descriptors over Windows handles; every read and write goes to the handle itself, never
// through the runtime's text mode, so bytes pass unchanged. Every file is opened with all three
// sharing modes, so that the programs' own open handles never stand in the way of a rename and
// other readers are never locked out. Only platform/'s Windows sources include it.
#ifndef PLATFORM_WINDOWS_CALLS_H
#define PLATFORM_WINDOWS_CALLS_H

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/errors.h"
#include "platform/files.h"

namespace platform {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Lets CreateFileW open a directory too, so that it can be reported as one.
constexpr DWORD kOpenAnyEntry = FILE_FLAG_BACKUP_SEMANTICS;
constexpr unsigned kReadOnlyBits = 0444;
constexpr unsigned kReadWriteBits = 0666;
constexpr unsigned kWriteBits = 0222;
// ReadFile and WriteFile take at most a DWORD of bytes at a time; a gigabyte keeps well inside.
constexpr size_t kLargestTransfer = size_t{1} << 30;

// The bytes one ReadFile or WriteFile call moves of the `length` still to go.
inline DWORD transferSize(size_t length) {
  return static_cast<DWORD>(length < kLargestTransfer ? length : kLargestTransfer);
}

// A path in UTF-16. The programs' paths are at most 4095 bytes, and a byte of the ANSI code
// page is never more than one UTF-16 unit; the rest leaves room for "\*".
constexpr int kWidePathCapacity = 4104;

struct WidePath {
  wchar_t text[kWidePathCapacity];
};

// Puts `path`, in the ANSI code page, into `wide` as UTF-16. Returns 0, kErrorNameTooLong for
// a path too long for it, or the Windows error code of the conversion.
inline int widen(const char* path, WidePath& wide) {
  if (::MultiByteToWideChar(CP_ACP, 0, path, -1, wide.text, kWidePathCapacity) != 0) return 0;
  DWORD error = ::GetLastError();
  return error == ERROR_INSUFFICIENT_BUFFER ? kErrorNameTooLong : static_cast<int>(error);
}

// The Windows error code of the call that just failed, as the platform's error number.
inline int lastError() { return static_cast<int>(::GetLastError()); }

// The Windows handle behind the C runtime's descriptor `fd` (INVALID_HANDLE_VALUE for none).
inline HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// Hands an open handle to a C runtime descriptor in binary mode.
inline int adopt(HANDLE file, int accessFlag, FileHandle& handle) {
  int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), accessFlag | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(file);
    return ERROR_TOO_MANY_OPEN_FILES;
  }
  handle.fd = fd;
  return 0;
}

// True when the open entry is a symbolic link or a junction: a reparse point that stands for
// another name. Other reparse points (deduplicated or cloud files) are plain files to a reader.
inline bool isNameSurrogate(HANDLE file, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  FILE_ATTRIBUTE_TAG_INFO tag;
  if (!::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag)) return false;
  return IsReparseTagNameSurrogate(tag.ReparseTag) != 0;
}

// Fills in the status of a disk entry from its attributes and size.
inline void describeEntry(DWORD attributes, DWORD sizeHigh, DWORD sizeLow, bool isLink,
                          EntryStatus& status) {
  if (isLink) {
    status.kind = EntryKind::symbolicLink;
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    status.kind = EntryKind::directory;
  } else {
    status.kind = EntryKind::regular;
  }
  status.size = (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow;
  status.permissionBits =
      (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? kReadOnlyBits : kReadWriteBits;
}

// What the open entry `file` is: a disk file, directory or link, or (console, pipe, the NUL
// device) something else.
inline int describe(HANDLE file, EntryStatus& status) {
  status = EntryStatus();
  DWORD type = ::GetFileType(file);
  if (type != FILE_TYPE_DISK) {
    if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) return lastError();
    status.kind = EntryKind::other;
    status.isFifo = type == FILE_TYPE_PIPE;
    status.permissionBits = kReadWriteBits;
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file, &info)) return lastError();
  describeEntry(info.dwFileAttributes, info.nFileSizeHigh, info.nFileSizeLow,
                isNameSurrogate(file, info.dwFileAttributes), status);
  return 0;
}

// A handle that is closed when it goes out of scope, for the calls that never hand it on.
struct ScopedHandle {
  HANDLE value = INVALID_HANDLE_VALUE;

  ScopedHandle() = default;
  ~ScopedHandle() {
    if (value != INVALID_HANDLE_VALUE) ::CloseHandle(value);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
};

}  // namespace platform

#endif
