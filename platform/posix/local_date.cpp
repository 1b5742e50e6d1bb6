/*
 * Turns clock times into local calendar fields with localtime_r, which follows TZ. tm_year counts
 * from 1900 and tm_mon from 0, hence the +1900 and +1. NowLocal truncates nanoseconds to
 * milliseconds: 999,999,999 ns gives 999.
 */
#include <time.h>

#include "platform/local_date.h"

namespace kx::platform {

LocalDate LocalDateAt(std::time_t when) {
  std::tm parts{};
  localtime_r(&when, &parts);
  return LocalDate{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

LocalTime NowLocal() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm parts{};
  localtime_r(&now.tv_sec, &parts);
  return LocalTime{LocalDate{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday}, parts.tm_hour,
                   parts.tm_min, parts.tm_sec, static_cast<int>(now.tv_nsec / 1000000)};
}

LocalDate TodayLocal() { return LocalDateAt(std::time(nullptr)); }

}  // namespace kx::platform
