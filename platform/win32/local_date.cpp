#include "platform/win32/windows_api.h"

#include "platform/local_date.h"

namespace kx::platform {
namespace {

LocalDate DateOf(const SYSTEMTIME& time) { return LocalDate{time.wYear, time.wMonth, time.wDay}; }

// 100-nanosecond intervals from 1601-01-01 (FILETIME) to 1970-01-01.
constexpr ULONGLONG kEpochInFileTime = 116444736000000000ULL;

}  // namespace

LocalDate LocalDateAt(std::time_t when) {
  const ULONGLONG ticks = kEpochInFileTime + static_cast<ULONGLONG>(when) * 10000000ULL;
  FILETIME utc{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME universal{};
  SYSTEMTIME local{};
  // The zone's rules for that date (summer time included), not today's offset.
  if (!::FileTimeToSystemTime(&utc, &universal) ||
      !::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) {
    return DateOf(universal);
  }
  return DateOf(local);
}

LocalTime NowLocal() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return LocalTime{DateOf(now), now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

LocalDate TodayLocal() { return NowLocal().date; }

}  // namespace kx::platform
