// Clock, time zone and date formatting, standing in for the frameworks' date
// services. Local times are those of the C library's zone (TZ); texts use the
// C locale, so their names are plain English ASCII.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Seconds since 1970 UTC: the system clock, or the fixed moment set below.
int64_t CurrentUnixTime();
// Fixes the clock at `unixTime` for repeatable runs; nullopt restores the
// system clock.
void SetFixedClock(std::optional<int64_t> unixTime);

// The system time zone's offset from GMT, in seconds east, at the current
// moment (CurrentUnixTime); 0 when the C library cannot tell.
long SecondsFromGMT();

enum class DateStyle { kShort, kLong, kFull };

// The local date of `unixTime` without a time part:
//   kShort "3/5/24", kLong "March 5, 2024", kFull "Tuesday, March 5, 2024".
// Empty when the time cannot be broken down into a local date.
std::string FormatLocalDate(int64_t unixTime, DateStyle style);
// The local time of day, "HH:mm:ss" or "HH:mm" on a 24-hour clock; empty as
// above.
std::string FormatLocalTime(int64_t unixTime, bool withSeconds);

}  // namespace platform
