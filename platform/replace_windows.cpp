// Windows implementation of platform/replace.h: creating, writing, syncing and replacing files.
#include <windows.h>

#include "platform/replace.h"
#include "platform/test_seams.h"
#include "platform/windows_calls.h"

namespace platform {

int createExclusive(const char* path, FileHandle& handle) {
  WidePath wide;
  int error = widen(path, wide);
  if (error != 0) return error;
  // CREATE_NEW fails on any existing name, a link included, so it never writes through one.
  HANDLE file = ::CreateFileW(wide.text, GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD failure = ::GetLastError();
    return failure == ERROR_ALREADY_EXISTS ? kErrorAlreadyExists : static_cast<int>(failure);
  }
  return adopt(file, _O_WRONLY, handle);
}

int openForWritingDirectly(const char* path, FileHandle& handle) {
  WidePath wide;
  int error = widen(path, wide);
  if (error != 0) return error;
  HANDLE file = ::CreateFileW(wide.text, GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastError();
  // A disk file (one that appeared meanwhile) starts empty, as O_TRUNC makes it on POSIX;
  // devices have no end to set.
  if (::GetFileType(file) == FILE_TYPE_DISK && !::SetEndOfFile(file)) {
    int failure = lastError();
    ::CloseHandle(file);
    return failure;
  }
  return adopt(file, _O_WRONLY, handle);
}

int checkWritable(const char* path) {
  WidePath wide;
  int error = widen(path, wide);
  if (error != 0) return error;
  ScopedHandle entry;
  entry.value = ::CreateFileW(wide.text, GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  return entry.value == INVALID_HANDLE_VALUE ? lastError() : 0;
}

int writeAll(int fd, const void* data, size_t length) {
  HANDLE file = handleOf(fd);
  if (file == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  const char* bytes = static_cast<const char*>(data);
  while (length > 0) {
    DWORD wanted = transferSize(length);
    DWORD written = 0;
    if (!::WriteFile(file, bytes, wanted, &written, nullptr)) return lastError();
    if (written == 0) return kErrorNoSpace;
    bytes += written;
    length -= written;
  }
  return 0;
}

int syncFile(int fd) {
  HANDLE file = handleOf(fd);
  if (file == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  // Consoles, pipes and devices have nothing to flush.
  if (::GetFileType(file) != FILE_TYPE_DISK) return 0;
  return ::FlushFileBuffers(file) ? 0 : lastError();
}

int setPermissionBits(int fd, unsigned permissionBits) {
  HANDLE file = handleOf(fd);
  if (file == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  FILE_BASIC_INFO basic;
  if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
    return lastError();
  }
  DWORD attributes = basic.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL);
  if ((permissionBits & kWriteBits) == 0) {
    attributes |= FILE_ATTRIBUTE_READONLY;
  } else {
    attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  }
  if (attributes == basic.FileAttributes) return 0;
  // A file with no other attribute must say so with FILE_ATTRIBUTE_NORMAL.
  basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  return ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) ? 0 : lastError();
}

const bool kReplaceSyncsDirectory = false;

int replaceFile(const char* from, const char* to) {
  WidePath wideFrom;
  WidePath wideTo;
  int error = widen(from, wideFrom);
  if (error == 0) error = widen(to, wideTo);
  if (error != 0) return error;
  // Within one volume this is a single rename that replaces the existing file, as rename()
  // does on POSIX; MOVEFILE_WRITE_THROUGH returns only once the change is on the disk.
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (::MoveFileExW(wideFrom.text, wideTo.text, flags)) return 0;
  DWORD failure = ::GetLastError();
  if (failure != ERROR_ACCESS_DENIED) return static_cast<int>(failure);
  // Windows refuses to rename over a file with the read-only attribute, where POSIX replaces
  // any file that the directory lets it replace: the attribute is lifted for the rename and
  // put back when the rename still fails. The new file brings its own attributes.
  DWORD attributes = ::GetFileAttributesW(wideTo.text);
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) !=
          FILE_ATTRIBUTE_READONLY) {
    return static_cast<int>(failure);
  }
  DWORD writable = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if (!::SetFileAttributesW(wideTo.text, writable != 0 ? writable : FILE_ATTRIBUTE_NORMAL)) {
    return static_cast<int>(failure);
  }
  if (::MoveFileExW(wideFrom.text, wideTo.text, flags)) return 0;
  failure = ::GetLastError();
  ::SetFileAttributesW(wideTo.text, attributes);
  return static_cast<int>(failure);
}

int removeFile(const char* path) {
  WidePath wide;
  int error = widen(path, wide);
  if (error != 0) return error;
  // DeleteFileW removes a symbolic link itself, never its target.
  return ::DeleteFileW(wide.text) ? 0 : lastError();
}

}  // namespace platform
