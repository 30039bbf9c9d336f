/*
 * Shifts times between the 1904 and 2001 epochs by one constant. Each function checks its pointers
 * first and works in double, and the way back to integers tests the range before any output is
 * written.
 */
#include "platform/DateTimeUtils.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kTwoTo32 = 4294967296.0;
constexpr double kTwoTo48 = 281474976710656.0;
}  // namespace

OSStatus UCConvertUTCDateTimeToCFAbsoluteTime(const UTCDateTime* date, CFAbsoluteTime* out) {
  if (!date || !out) return paramErr;
  double since1904 = double(date->highSeconds) * kTwoTo32 + double(date->lowSeconds) + date->fraction / 65536.0;
  *out = since1904 - kCFAbsoluteTimeIntervalSince1904;
  return noErr;
}

OSStatus UCConvertCFAbsoluteTimeToSeconds(CFAbsoluteTime time, Uint32* seconds) {
  if (!seconds) return paramErr;
  // Flooring comes before the tests, so half a second before 1904 gives -1 and an underflow, not
  // second 0.
  double since1904 = std::floor(time + kCFAbsoluteTimeIntervalSince1904);
  // NaN fails both comparisons, so it needs its own test before the cast to Uint32.
  if (std::isnan(since1904) || since1904 >= kTwoTo32) return kUTCOverflowErr;
  if (since1904 < 0) return kUTCUnderflowErr;
  *seconds = Uint32(since1904);
  return noErr;
}

OSStatus UCConvertSecondsToCFAbsoluteTime(Uint32 seconds, CFAbsoluteTime* out) {
  if (!out) return paramErr;
  *out = double(seconds) - kCFAbsoluteTimeIntervalSince1904;
  return noErr;
}

OSStatus UCConvertCFAbsoluteTimeToUTCDateTime(CFAbsoluteTime time, UTCDateTime* out) {
  if (!out) return paramErr;
  double since1904 = time + kCFAbsoluteTimeIntervalSince1904;
  if (std::isnan(since1904) || since1904 >= kTwoTo48) return kUTCOverflowErr;
  if (since1904 < 0) return kUTCUnderflowErr;
  double whole = std::floor(since1904);
  Uint64 secs = Uint64(whole);
  // 4294967301 seconds split into high 1 and low 5.
  out->highSeconds = Uint16(secs >> 32);
  out->lowSeconds = Uint32(secs);
  out->fraction = Uint16(std::min(65535.0, std::floor((since1904 - whole) * 65536.0)));
  return noErr;
}
