// The calendar where the machine is: the local date of a moment, for lists that show a file's
// date as the board's own list would.
#ifndef PLATFORM_CLOCK_H
#define PLATFORM_CLOCK_H

#include <cstdint>

namespace platform {

struct LocalDate {
  int year = 0;   // as 2026
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};

// The date where the machine is (its time zone) of the moment `seconds` after 1970-01-01 UTC;
// false when the platform cannot tell it. The time zone is looked up once per process, not per
// call.
bool localDateOf(int64_t seconds, LocalDate& date);

}  // namespace platform

#endif
