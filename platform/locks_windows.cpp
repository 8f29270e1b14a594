// Windows implementation of platform/locks.h: the writer's lock, the directory's lock and the
// process number.
#include <windows.h>

#include <cwchar>

#include "platform/locks.h"
#include "platform/windows_calls.h"

namespace platform {

namespace {

// The byte that a temporary file's writer keeps locked: far beyond any data, so that the lock
// never stands in the way of reading the file.
constexpr DWORD kWriterLockOffsetLow = 0xFFFFFFFE;
constexpr DWORD kWriterLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kWriterLockLength = 1;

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

// The mutex of a directory is named after its volume and its file index, which every path to
// it (any case, a mapped drive, a short name) shares. The global namespace reaches processes of
// every logon, services included, as the nodes of a board may run under several.
constexpr wchar_t kLockNameFormat[] = L"Global\\BRISKA-DESCRIPTION-%08lX-%08lX%08lX";
constexpr int kLockNameCapacity = 64;

}  // namespace

unsigned long processNumber() { return ::GetCurrentProcessId(); }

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
