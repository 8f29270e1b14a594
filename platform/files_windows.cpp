// Windows implementation of platform/files.h: opening, looking at and reading files and
// directories.
#include <windows.h>

#include <cstring>
#include <cwchar>

#include "platform/files.h"
#include "platform/windows_calls.h"

namespace platform {

const int kStandardInput = 0;
const int kStandardOutput = 1;
const int kStandardError = 2;

namespace {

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

int statusOfOpenFile(int fd, EntryStatus& status) {
  HANDLE file = handleOf(fd);
  if (file == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  return describe(file, status);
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

}  // namespace platform
