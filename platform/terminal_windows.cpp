// Windows implementation of platform/terminal.h: what the console on standard output shows.
#include <windows.h>

#include "platform/terminal.h"

namespace platform {

bool standardOutputShowsUtf8() {
  // A console shows bytes in its output code page: code page 437, the usual one of a console,
  // shows the programs' text as it is; only a UTF-8 console needs it converted.
  DWORD mode;
  if (!::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return false;
  return ::GetConsoleOutputCP() == CP_UTF8;
}

}  // namespace platform
