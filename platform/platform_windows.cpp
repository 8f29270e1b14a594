// Windows implementation of the platform unit.
//
// Paths arrive as bytes in the ANSI code page, as the command line gives them, and go to the
// wide-character calls, which take paths of any length the file system allows. The descriptors
// that the rest of the programs see are C runtime descriptors over Windows handles; every read
// and write goes to the handle itself, never through the runtime's text mode, so bytes pass
// unchanged. Every file is opened with all three sharing modes, so that the programs' own open
// handles never stand in the way of a rename and other readers are never locked out.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/identity.h"
#include "platform/locks.h"
#include "platform/paths.h"
#include "platform/replace.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "platform/test_seams.h"

namespace platform {

const int kErrorNotFound = ERROR_FILE_NOT_FOUND;
// Windows reports a file used as a directory on the way as a path that is not there.
const int kErrorNotDirectory = ERROR_PATH_NOT_FOUND;
// Opening a directory as a file is refused as access denied.
const int kErrorIsDirectory = ERROR_ACCESS_DENIED;
const int kErrorNameTooLong = ERROR_FILENAME_EXCED_RANGE;
const int kErrorAlreadyExists = ERROR_FILE_EXISTS;
const int kErrorNoSpace = ERROR_DISK_FULL;
const int kErrorTooManyLinks = ERROR_CANT_RESOLVE_FILENAME;

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Lets CreateFileW open a directory too, so that it can be reported as one.
constexpr DWORD kOpenAnyEntry = FILE_FLAG_BACKUP_SEMANTICS;
constexpr unsigned kReadOnlyBits = 0444;
constexpr unsigned kReadWriteBits = 0666;
constexpr unsigned kWriteBits = 0222;
// ReadFile and WriteFile take at most a DWORD of bytes at a time; a gigabyte keeps well inside.
constexpr size_t kLargestTransfer = size_t{1} << 30;

// The bytes one ReadFile or WriteFile call moves of the `length` still to go.
DWORD transferSize(size_t length) {
  return static_cast<DWORD>(length < kLargestTransfer ? length : kLargestTransfer);
}

// A path in UTF-16. The programs' paths are at most 4095 bytes, and a byte of the ANSI code
// page is never more than one UTF-16 unit; the rest leaves room for "\*".
constexpr int kWidePathCapacity = 4104;
struct WidePath {
  wchar_t text[kWidePathCapacity];
};

int widen(const char* path, WidePath& wide) {
  if (::MultiByteToWideChar(CP_ACP, 0, path, -1, wide.text, kWidePathCapacity) != 0) return 0;
  DWORD error = ::GetLastError();
  return error == ERROR_INSUFFICIENT_BUFFER ? kErrorNameTooLong : static_cast<int>(error);
}

// The Windows error code of the call that just failed, as the platform's error number.
int lastError() { return static_cast<int>(::GetLastError()); }

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// Hands an open handle to a C runtime descriptor in binary mode.
int adopt(HANDLE file, int accessFlag, FileHandle& handle) {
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
bool isNameSurrogate(HANDLE file, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  FILE_ATTRIBUTE_TAG_INFO tag;
  if (!::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag)) return false;
  return IsReparseTagNameSurrogate(tag.ReparseTag) != 0;
}

// Fills in the status of a disk entry from its attributes and size.
void describeEntry(DWORD attributes, DWORD sizeHigh, DWORD sizeLow, bool isLink,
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
int describe(HANDLE file, EntryStatus& status) {
  status = EntryStatus();
  DWORD type = ::GetFileType(file);
  if (type != FILE_TYPE_DISK) {
    if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) return lastError();
    status.kind = EntryKind::other;
    status.permissionBits = kReadWriteBits;
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file, &info)) return lastError();
  describeEntry(info.dwFileAttributes, info.nFileSizeHigh, info.nFileSizeLow,
                isNameSurrogate(file, info.dwFileAttributes), status);
  return 0;
}

// The status of an entry that cannot be opened even for its attributes (no access to it, or
// held open without sharing), as its directory records it: such an entry is there, and must
// never be taken for a missing one. A reparse point counts as a link here, since its tag
// cannot be read without opening it; with LinkRule::follow nothing is known of its target.
int statusFromDirectory(const WidePath& wide, LinkRule rule, EntryStatus& status) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(wide.text, GetFileExInfoStandard, &data)) return lastError();
  bool isReparsePoint = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (isReparsePoint && rule == LinkRule::follow) return ERROR_ACCESS_DENIED;
  describeEntry(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow, isReparsePoint,
                status);
  return 0;
}

DWORD linkFlags(LinkRule rule) {
  return rule == LinkRule::doNotFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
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

// The directory listing in use: the programs list one directory at a time, so one record for
// the process's lifetime holds the search and the name last returned.
struct ListingRecord {
  HANDLE search = INVALID_HANDLE_VALUE;
  bool inUse = false;
  bool entryPending = false;  // `found` holds an entry not yet returned
  WIN32_FIND_DATAW found;
  char name[MAX_PATH * 4];  // room for a name in a multibyte ANSI code page
};
ListingRecord listingRecord;

}  // namespace

FileHandle::~FileHandle() {
  if (fd >= 0) ::_close(fd);
}

int closeFile(FileHandle& handle) {
  if (handle.fd < 0) return 0;
  int fd = handle.fd;
  handle.fd = -1;
  // Closing the descriptor closes its handle; when that fails, the runtime keeps the Windows
  // code in _doserrno.
  _doserrno = 0;
  if (::_close(fd) == 0) return 0;
  return _doserrno != 0 ? static_cast<int>(_doserrno) : ERROR_INVALID_HANDLE;
}

bool isReadOnly(const EntryStatus& status) { return (status.permissionBits & kWriteBits) == 0; }

int statusOf(const char* path, LinkRule rule, EntryStatus& status) {
  status = EntryStatus();
  WidePath wide;
  int error = widen(path, wide);
  if (error != 0) return error;
  ScopedHandle entry;
  // No access beyond the attributes is asked for: this works on files that others hold open.
  entry.value = ::CreateFileW(wide.text, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              kOpenAnyEntry | linkFlags(rule), nullptr);
  if (entry.value == INVALID_HANDLE_VALUE) {
    DWORD failure = ::GetLastError();
    // A missing directory on the way means a missing entry too, as ENOENT does on POSIX.
    if (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND) return 0;
    if (failure == ERROR_ACCESS_DENIED || failure == ERROR_SHARING_VIOLATION) {
      return statusFromDirectory(wide, rule, status);
    }
    return static_cast<int>(failure);
  }
  return describe(entry.value, status);
}

int openForReading(const char* path, LinkRule rule, FileHandle& handle, EntryStatus& status) {
  WidePath wide;
  int error = widen(path, wide);
  if (error != 0) return error;
  // Opening a named pipe does not wait for its writer on Windows, so nothing else is needed
  // to keep the open from blocking.
  HANDLE file = ::CreateFileW(wide.text, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              kOpenAnyEntry | linkFlags(rule), nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastError();
  error = adopt(file, _O_RDONLY, handle);
  if (error != 0) return error;
  error = describe(file, status);
  if (error != 0) return error;
  // With the link itself opened, the open is refused as O_NOFOLLOW refuses it on POSIX.
  if (status.kind == EntryKind::symbolicLink) {
    closeFile(handle);
    return kErrorTooManyLinks;
  }
  return 0;
}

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

int readSome(int fd, unsigned char* buffer, size_t capacity, size_t& got) {
  got = 0;
  HANDLE file = handleOf(fd);
  if (file == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  DWORD wanted = transferSize(capacity);
  DWORD read = 0;
  if (!::ReadFile(file, buffer, wanted, &read, nullptr)) {
    DWORD failure = ::GetLastError();
    // A pipe whose writer has gone is at its end, not broken.
    if (failure == ERROR_BROKEN_PIPE || failure == ERROR_HANDLE_EOF) return 0;
    return static_cast<int>(failure);
  }
  got = read;
  return 0;
}

int readAt(int fd, uint64_t offset, unsigned char* buffer, size_t capacity, size_t& got) {
  got = 0;
  HANDLE file = handleOf(fd);
  if (file == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  while (got < capacity) {
    uint64_t at = offset + got;
    OVERLAPPED where = {};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD wanted = transferSize(capacity - got);
    DWORD read = 0;
    if (!::ReadFile(file, buffer + got, wanted, &read, &where)) {
      // A read that starts at or past the end fails with this code instead of reading 0.
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return lastError();
    }
    if (read == 0) break;
    got += read;
  }
  return 0;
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
SyncSeam syncSeam;

int replaceFile(const char* from, const char* to) {
  WidePath wideFrom;
  WidePath wideTo;
  int error = widen(from, wideFrom);
  if (error == 0) error = widen(to, wideTo);
  if (error != 0) return error;
  // Within one volume this is a single rename that replaces the existing file, as rename()
  // does on POSIX; MOVEFILE_WRITE_THROUGH returns only once the change is on the disk.
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (::MoveFileExW(wideFrom.text, wideTo.text, flags)) {
    ++syncSeam.durableReplacements;
    return 0;
  }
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
  if (::MoveFileExW(wideFrom.text, wideTo.text, flags)) {
    ++syncSeam.durableReplacements;
    return 0;
  }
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

namespace {

// The parts of a reparse point's data (REPARSE_DATA_BUFFER, which the SDK keeps in a driver
// header): a little-endian tag, then for links and junctions the offsets and lengths in bytes
// of two names in the path buffer. Symbolic links have a flags word before that buffer.
constexpr size_t kTagOffset = 0;
constexpr size_t kSubstituteNameOffset = 8;
constexpr size_t kSubstituteNameLength = 10;
constexpr size_t kPrintNameOffset = 12;
constexpr size_t kPrintNameLength = 14;
constexpr size_t kSymbolicLinkPathBuffer = 20;
constexpr size_t kJunctionPathBuffer = 16;
constexpr size_t kReparseDataCapacity = MAXIMUM_REPARSE_DATA_BUFFER_SIZE;
// The prefix of an NT path ("\??\C:\..."), which the substitute name carries.
constexpr wchar_t kNtPathPrefix[] = L"\\??\\";
constexpr size_t kNtPathPrefixLength = 4;

uint32_t littleEndian32(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

uint16_t littleEndian16(const unsigned char* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// The reparse data of the link being read; program-lifetime, as it is large for the stack.
unsigned char reparseData[kReparseDataCapacity];

}  // namespace

int readLinkTarget(const char* path, char* target, size_t capacity) {
  WidePath wide;
  int error = widen(path, wide);
  if (error != 0) return error;
  ScopedHandle link;
  link.value = ::CreateFileW(wide.text, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                             kOpenAnyEntry | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (link.value == INVALID_HANDLE_VALUE) return lastError();
  DWORD length = 0;
  if (!::DeviceIoControl(link.value, FSCTL_GET_REPARSE_POINT, nullptr, 0, reparseData,
                         sizeof reparseData, &length, nullptr)) {
    return lastError();
  }
  uint32_t tag = littleEndian32(reparseData + kTagOffset);
  size_t pathBuffer;
  if (tag == IO_REPARSE_TAG_SYMLINK) {
    pathBuffer = kSymbolicLinkPathBuffer;
  } else if (tag == IO_REPARSE_TAG_MOUNT_POINT) {
    pathBuffer = kJunctionPathBuffer;
  } else {
    return ERROR_NOT_A_REPARSE_POINT;
  }
  // The name shown to users is the plain path; when a link has none, the substitute name
  // without its NT prefix is.
  size_t nameOffset = littleEndian16(reparseData + kPrintNameOffset);
  size_t nameLength = littleEndian16(reparseData + kPrintNameLength);
  if (nameLength == 0) {
    nameOffset = littleEndian16(reparseData + kSubstituteNameOffset);
    nameLength = littleEndian16(reparseData + kSubstituteNameLength);
  }
  if (pathBuffer + nameOffset + nameLength > length || nameLength % sizeof(wchar_t) != 0) {
    return ERROR_INVALID_REPARSE_DATA;
  }
  static wchar_t name[kReparseDataCapacity / sizeof(wchar_t) + 1];
  size_t units = nameLength / sizeof(wchar_t);
  std::memcpy(name, reparseData + pathBuffer + nameOffset, nameLength);
  name[units] = L'\0';
  const wchar_t* shown = name;
  if (units >= kNtPathPrefixLength &&
      std::memcmp(name, kNtPathPrefix, kNtPathPrefixLength * sizeof(wchar_t)) == 0) {
    shown += kNtPathPrefixLength;
  }
  int bytes = ::WideCharToMultiByte(CP_ACP, 0, shown, -1, target, static_cast<int>(capacity),
                                    nullptr, nullptr);
  if (bytes == 0) {
    return ::GetLastError() == ERROR_INSUFFICIENT_BUFFER ? kErrorNameTooLong : lastError();
  }
  return 0;
}

DirectoryListing::~DirectoryListing() {
  if (handle == nullptr) return;
  ListingRecord& record = *static_cast<ListingRecord*>(handle);
  if (record.search != INVALID_HANDLE_VALUE) ::FindClose(record.search);
  record.search = INVALID_HANDLE_VALUE;
  record.inUse = false;
}

int openDirectory(const char* path, DirectoryListing& listing) {
  if (listingRecord.inUse) return ERROR_TOO_MANY_OPEN_FILES;
  WidePath wide;
  int error = widen(path, wide);
  if (error != 0) return error;
  size_t length = std::wcslen(wide.text);
  if (length + 3 > kWidePathCapacity) return kErrorNameTooLong;
  // Every entry of the directory: "PATH\*".
  if (length > 0 && wide.text[length - 1] != L'\\' && wide.text[length - 1] != L'/') {
    wide.text[length++] = L'\\';
  }
  wide.text[length++] = L'*';
  wide.text[length] = L'\0';
  HANDLE search = ::FindFirstFileExW(wide.text, FindExInfoBasic, &listingRecord.found,
                                     FindExSearchNameMatch, nullptr, 0);
  bool empty = false;
  if (search == INVALID_HANDLE_VALUE) {
    // The root of a drive can be empty: it has no "." and "..".
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) return lastError();
    empty = true;
  }
  listingRecord.search = search;
  listingRecord.inUse = true;
  listingRecord.entryPending = !empty;
  listing.handle = &listingRecord;
  return 0;
}

const char* nextEntryName(DirectoryListing& listing, int& error) {
  error = 0;
  if (listing.handle == nullptr) return nullptr;
  ListingRecord& record = *static_cast<ListingRecord*>(listing.handle);
  if (!record.entryPending) {
    if (record.search == INVALID_HANDLE_VALUE) return nullptr;
    if (!::FindNextFileW(record.search, &record.found)) {
      if (::GetLastError() != ERROR_NO_MORE_FILES) error = lastError();
      return nullptr;
    }
  }
  record.entryPending = false;
  // A name that the ANSI code page cannot show comes out with '?' in its place, which
  // matches no name the programs look for.
  if (::WideCharToMultiByte(CP_ACP, 0, record.found.cFileName, -1, record.name, sizeof record.name,
                            nullptr, nullptr) == 0) {
    error = lastError();
    return nullptr;
  }
  return record.name;
}

void prepareProcess() {
  // Windows has no SIGPIPE: a write to a closed pipe fails on its own. A drive without a disk
  // or a crash must not open a dialog box that waits for someone at the board's console.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  // The runtime's text mode would write CR LF for every LF of text that already ends its
  // lines with CR LF; the programs write their bytes as they are.
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
}

bool standardOutputShowsUtf8() {
  // A console shows bytes in its output code page: code page 437, the usual one of a console,
  // shows the programs' text as it is; only a UTF-8 console needs it converted.
  DWORD mode;
  if (!::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return false;
  return ::GetConsoleOutputCP() == CP_UTF8;
}

unsigned long processNumber() { return ::GetCurrentProcessId(); }

ErrorClass classifyError(int error) {
  // The Windows codes of these are the DOS error numbers that the list builder reports.
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return ErrorClass::fileMissing;
    case ERROR_PATH_NOT_FOUND:
      return ErrorClass::pathMissing;
    case ERROR_TOO_MANY_OPEN_FILES:
      return ErrorClass::noHandle;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return ErrorClass::accessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
      return ErrorClass::deviceFull;
    default:
      return ErrorClass::other;
  }
}

size_t directoryPartLength(const char* path) {
  size_t length = 0;
  for (size_t i = 0; path[i] != '\0'; ++i) {
    // Both slashes separate directories; "C:" ends a drive prefix ("C:NAME" is NAME in the
    // current directory of drive C).
    if (path[i] == '\\' || path[i] == '/' || (i == 1 && path[i] == ':')) length = i + 1;
  }
  return length;
}

bool isAbsolutePath(const char* path) {
  if (path[0] == '\\' || path[0] == '/') return true;  // a root or a network share
  bool letter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
  return letter && path[1] == ':';
}

bool directoryOfPathExists(const char* path) {
  size_t length = directoryPartLength(path);
  if (length == 0) return true;
  char directory[kWidePathCapacity];
  if (length >= sizeof directory) return false;
  std::memcpy(directory, path, length);
  directory[length] = '\0';
  WidePath wide;
  if (widen(directory, wide) != 0) return false;
  DWORD attributes = ::GetFileAttributesW(wide.text);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

const int kStandardInput = 0;
const int kStandardOutput = 1;
const int kErrorInvalidArgument = ERROR_INVALID_NAME;

// ---------------------------------------------------------------------------------------------
// The list builder's file identity, interrupts, temporary-file writers and error words.

namespace {

// The byte that a temporary file's writer keeps locked: far beyond any data, so that the lock
// never stands in the way of reading the file.
constexpr DWORD kWriterLockOffsetLow = 0xFFFFFFFE;
constexpr DWORD kWriterLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kWriterLockLength = 1;

// The files an interrupt removes; the console's control handler runs in a thread of its own.
const char* volatile interruptPaths[kInterruptPathSlots];

int identityOfHandle(HANDLE file, FileIdentity& identity, bool& known) {
  known = false;
  if (::GetFileType(file) != FILE_TYPE_DISK) return 0;
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file, &info)) return lastError();
  identity.device = info.dwVolumeSerialNumber;
  identity.file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  known = true;
  return 0;
}

BOOL WINAPI removeFilesOnControlEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  for (const char* volatile& slot : interruptPaths) {
    const char* path = slot;
    if (path == nullptr) continue;
    WidePath wide;
    // The writer's own handle shares deletion, so the file goes once the process has ended.
    if (widen(path, wide) == 0) ::DeleteFileW(wide.text);
  }
  // As the console's default handler ends a process on these events.
  ::ExitProcess(STATUS_CONTROL_C_EXIT);
  return TRUE;
}

bool lockWriterByte(HANDLE file) {
  OVERLAPPED where = {};
  where.Offset = kWriterLockOffsetLow;
  where.OffsetHigh = kWriterLockOffsetHigh;
  return ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                      kWriterLockLength, 0, &where) != 0;
}

// True when a process numbered `processNumber` may still be running.
bool processMayRun(unsigned long processNumber) {
  HANDLE process =
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processNumber));
  if (process == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  bool running = !::GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
  ::CloseHandle(process);
  return running;
}

}  // namespace

int identityOf(const char* path, FileIdentity& identity, bool& known) {
  known = false;
  WidePath wide;
  int error = widen(path, wide);
  if (error != 0) return error;
  ScopedHandle entry;
  entry.value = ::CreateFileW(wide.text, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              kOpenAnyEntry, nullptr);
  if (entry.value == INVALID_HANDLE_VALUE) {
    DWORD failure = ::GetLastError();
    if (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND) return 0;
    return static_cast<int>(failure);
  }
  return identityOfHandle(entry.value, identity, known);
}

int identityOfOpenFile(int fd, FileIdentity& identity, bool& known) {
  known = false;
  HANDLE file = handleOf(fd);
  if (file == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  return identityOfHandle(file, identity, known);
}

void prepareInterrupts() { ::SetConsoleCtrlHandler(removeFilesOnControlEvent, TRUE); }

void removeOnInterrupt(int slot, const char* path) {
  if (slot >= 0 && slot < kInterruptPathSlots) interruptPaths[slot] = path;
}

// A process without a console of its own (as under a test runner) gets no console events, so
// the handler is run as the console would run it.
void raiseInterrupt() { removeFilesOnControlEvent(CTRL_C_EVENT); }

int holdWriterLock(int fd) {
  HANDLE file = handleOf(fd);
  if (file == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  return lockWriterByte(file) ? 0 : lastError();
}

int removeIfWriterGone(const char* path, unsigned long processNumber, bool& removed) {
  removed = false;
  if (processMayRun(processNumber)) return 0;
  WidePath wide;
  int error = widen(path, wide);
  if (error != 0) return error;
  ScopedHandle file;
  file.value = ::CreateFileW(wide.text, GENERIC_READ | DELETE, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file.value == INVALID_HANDLE_VALUE) {
    DWORD failure = ::GetLastError();
    return failure == ERROR_FILE_NOT_FOUND ? 0 : static_cast<int>(failure);
  }
  EntryStatus status;
  error = describe(file.value, status);
  if (error != 0 || status.kind != EntryKind::regular) return error;
  // A writer on another machine, or one whose number the system gave again, still holds its
  // lock.
  if (!lockWriterByte(file.value)) return 0;
  // Marked for deletion while this process holds the lock, so no writer can take it meanwhile.
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = TRUE;
  if (!::SetFileInformationByHandle(file.value, FileDispositionInfo, &disposition,
                                    sizeof disposition)) {
    return lastError();
  }
  removed = true;
  return 0;
}

void describeError(int error, char* text, size_t capacity) {
  DWORD length =
      ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(error), 0, text, static_cast<DWORD>(capacity), nullptr);
  if (length == 0) {
    std::snprintf(text, capacity, "error %d", error);
    return;
  }
  while (length > 0 && (text[length - 1] == '.' || text[length - 1] == '\r' ||
                        text[length - 1] == '\n' || text[length - 1] == ' ')) {
    --length;
  }
  text[length] = '\0';
}

int currentDirectory(char* path, size_t capacity) {
  DWORD length = ::GetCurrentDirectoryA(static_cast<DWORD>(capacity), path);
  if (length == 0) return lastError();
  return length < capacity ? 0 : kErrorNameTooLong;
}

const int kStandardError = 2;

// ---------------------------------------------------------------------------------------------
// The lock of a directory's description.

const int kErrorTimedOut = ERROR_TIMEOUT;

namespace {

// The mutex of a directory is named after its volume and its file index, which every path to
// it (any case, a mapped drive, a short name) shares. The global namespace reaches processes of
// every logon, services included, as the nodes of a board may run under several.
constexpr wchar_t kLockNameFormat[] = L"Global\\BRISKA-DESCRIPTION-%08lX-%08lX%08lX";
constexpr int kLockNameCapacity = 64;

}  // namespace

int lockCurrentDirectory(DirectoryLock& lock, unsigned waitMilliseconds) {
  HANDLE directory =
      ::CreateFileW(L".", 0, kShareAll, nullptr, OPEN_EXISTING, kOpenAnyEntry, nullptr);
  if (directory == INVALID_HANDLE_VALUE) return lastError();
  BY_HANDLE_FILE_INFORMATION information;
  BOOL known = ::GetFileInformationByHandle(directory, &information);
  int error = known ? 0 : lastError();
  ::CloseHandle(directory);
  if (!known) return error;
  wchar_t name[kLockNameCapacity];
  std::swprintf(name, kLockNameCapacity, kLockNameFormat, information.dwVolumeSerialNumber,
                information.nFileIndexHigh, information.nFileIndexLow);
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name);
  if (mutex == nullptr) return lastError();
  DWORD waited = ::WaitForSingleObject(mutex, waitMilliseconds);
  // An abandoned mutex was held by a run that ended without releasing it: it is ours now.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    lock.handle = mutex;
    return 0;
  }
  error = waited == WAIT_TIMEOUT ? kErrorTimedOut : lastError();
  ::CloseHandle(mutex);
  return error;
}

void unlockDirectory(DirectoryLock& lock) {
  if (lock.handle == nullptr) return;
  ::ReleaseMutex(static_cast<HANDLE>(lock.handle));
  ::CloseHandle(static_cast<HANDLE>(lock.handle));
  lock.handle = nullptr;
}

}  // namespace platform
