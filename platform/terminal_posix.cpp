// POSIX implementation of platform/terminal.h: what the terminal on standard output shows.
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/terminal.h"

namespace platform {

bool standardOutputShowsUtf8() {
  if (::isatty(STDOUT_FILENO) != 1) return false;
  // The locale is consulted only for this question; the programs themselves work in "C".
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = ::nl_langinfo(CODESET);
    utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  } else {
    // A locale that is named but not installed still tells what the terminal expects.
    static const char* const kLocaleVariables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* name : kLocaleVariables) {
      const char* value = std::getenv(name);
      if (value == nullptr || *value == '\0') continue;
      utf8 = std::strstr(value, "UTF-8") != nullptr || std::strstr(value, "utf8") != nullptr ||
             std::strstr(value, "UTF8") != nullptr || std::strstr(value, "utf-8") != nullptr;
      break;
    }
  }
  std::setlocale(LC_CTYPE, "C");
  return utf8;
}

}  // namespace platform
