/*
 * Breaks Unix times down into local calendar fields and formats them as English text. The
 * formatters and the offset query share one helper that refuses times without usable fields. The
 * clock is the system's unless a flag and a moment, both atomic, fix it.
 */
#include "platform/Dates.h"

#include <atomic>
#include <cstdio>
#include <ctime>

namespace platform {
namespace {

std::atomic<bool> gClockFixed{false};
std::atomic<int64_t> gFixedTime{0};

const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

bool BreakDown(int64_t unixTime, std::tm& tm) {
  time_t t = static_cast<time_t>(unixTime);
  if (static_cast<int64_t>(t) != unixTime) return false;
  // localtime_r need not read TZ itself; tzset makes a changed zone take effect.
  tzset();
  if (!localtime_r(&t, &tm)) return false;
  // Month and weekday index the name tables, so they are checked here once for both formatters.
  return tm.tm_mon >= 0 && tm.tm_mon < 12 && tm.tm_wday >= 0 && tm.tm_wday < 7;
}

}  // namespace

int64_t CurrentUnixTime() {
  if (gClockFixed.load()) return gFixedTime.load();
  return static_cast<int64_t>(std::time(nullptr));
}

void SetFixedClock(std::optional<int64_t> unixTime) {
  // The moment is stored before the flag, so a reader that sees the clock newly fixed finds its
  // time in place.
  gFixedTime.store(unixTime.value_or(0));
  gClockFixed.store(unixTime.has_value());
}

long SecondsFromGMT() {
  std::tm tm{};
  if (!BreakDown(CurrentUnixTime(), tm)) return 0;
  return tm.tm_gmtoff;
}

std::string FormatLocalDate(int64_t unixTime, DateStyle style) {
  std::tm tm{};
  if (!BreakDown(unixTime, tm)) return {};
  long long year = 1900LL + tm.tm_year;
  char text[96];
  switch (style) {
    case DateStyle::kFull:
      std::snprintf(text, sizeof text, "%s, %s %d, %lld", kDays[tm.tm_wday], kMonths[tm.tm_mon], tm.tm_mday, year);
      break;
    case DateStyle::kLong:
      std::snprintf(text, sizeof text, "%s %d, %lld", kMonths[tm.tm_mon], tm.tm_mday, year);
      break;
    case DateStyle::kShort: {
      long long yy = year % 100;
      // The remainder takes the sign of the year: year -1 gives -1, which becomes 99.
      if (yy < 0) yy += 100;
      std::snprintf(text, sizeof text, "%d/%d/%02lld", tm.tm_mon + 1, tm.tm_mday, yy);
      break;
    }
  }
  return text;
}

std::string FormatLocalTime(int64_t unixTime, bool withSeconds) {
  std::tm tm{};
  if (!BreakDown(unixTime, tm)) return {};
  char text[32];
  if (withSeconds)
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  else
    std::snprintf(text, sizeof text, "%02d:%02d", tm.tm_hour, tm.tm_min);
  return text;
}

}  // namespace platform
