// POSIX implementation of platform/clock.h.
#include <ctime>

#include "platform/clock.h"

namespace platform {

namespace {

constexpr int kFirstYear = 1900;

}  // namespace

bool localDateOf(int64_t seconds, LocalDate& date) {
  // localtime_r reads the time zone once; localtime looks at it again on every call.
  std::time_t moment = static_cast<std::time_t>(seconds);
  if (static_cast<int64_t>(moment) != seconds) return false;
  std::tm local = {};
  if (localtime_r(&moment, &local) == nullptr) return false;
  date.year = local.tm_year + kFirstYear;
  date.month = local.tm_mon + 1;
  date.day = local.tm_mday;
  return true;
}

}  // namespace platform
