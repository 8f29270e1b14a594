#include "board_listing/listed_file.h"

void failAt(Conversion& conversion, size_t line, const std::string& what) {
  if (failed(conversion)) return;
  conversion.error = line == 0 ? what : "line " + std::to_string(line) + ": " + what;
}

void skipFile(Conversion& conversion, size_t line, const std::string& name,
              const std::string& why) {
  conversion.notices.push_back("line " + std::to_string(line) + ": skipped " + name + ": " + why);
}
