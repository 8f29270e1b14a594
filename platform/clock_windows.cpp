// Windows implementation of platform/clock.h.
#include <ctime>

#include "platform/clock.h"

namespace platform {

namespace {

constexpr int kFirstYear = 1900;

}  // namespace

bool localDateOf(int64_t seconds, LocalDate& date) {
  std::time_t moment = static_cast<std::time_t>(seconds);
  // Where time_t is narrower than 64 bits, a moment changed by the cast is refused, leaving `date`
  // untouched.
  if (static_cast<int64_t>(moment) != seconds) return false;
  std::tm local = {};
  if (localtime_s(&local, &moment) != 0) return false;
  date.year = local.tm_year + kFirstYear;
  // tm_mon counts from 0, so December's 11 becomes 12.
  date.month = local.tm_mon + 1;
  date.day = local.tm_mday;
  return true;
}

}  // namespace platform
