// The computer's local date.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace kx::platform {

struct LocalDate {
  int year;   // e.g. 2026
  int month;  // 1 to 12
  int day;    // 1 to 31
};

// A moment on the local clock, to the millisecond.
struct LocalTime {
  LocalDate date;
  int hour;         // 0 to 23
  int minute;       // 0 to 59
  int second;       // 0 to 60 (a leap second)
  int millisecond;  // 0 to 999
};

// Now in the local time zone.
LocalTime NowLocal();

// Today in the local time zone.
LocalDate TodayLocal();

// The local date at a moment given as seconds since the epoch.
LocalDate LocalDateAt(std::time_t when);

// Parses "YYYY-MM-DD" (a real calendar date); nullopt for anything else.
std::optional<LocalDate> ParseIsoDate(const std::string& text);

}  // namespace kx::platform
