// Conversions between the system's UTC date records, absolute times and
// seconds since 1904. All three count in UTC; no time zone is applied.
#pragma once

#include "platform/FileRefs.h"

// Seconds since 1 January 1904 00:00 UTC in 48 bits, and 1/65536 seconds.
struct UTCDateTime {
  Uint16 highSeconds;
  Uint32 lowSeconds;
  Uint16 fraction;
};

// Seconds since 1 January 2001 00:00 UTC.
using CFAbsoluteTime = double;
constexpr CFAbsoluteTime kCFAbsoluteTimeIntervalSince1904 = 3061152000.0;

constexpr OSStatus kUTCUnderflowErr = -8850;
constexpr OSStatus kUTCOverflowErr = -8851;

// Each writes its output only on noErr. paramErr for a null pointer.
OSStatus UCConvertUTCDateTimeToCFAbsoluteTime(const UTCDateTime* date, CFAbsoluteTime* out);
// Whole seconds since 1904 (a fraction is dropped); kUTCUnderflowErr before
// 1904, kUTCOverflowErr past the 32-bit range or for NaN.
OSStatus UCConvertCFAbsoluteTimeToSeconds(CFAbsoluteTime time, Uint32* seconds);
OSStatus UCConvertSecondsToCFAbsoluteTime(Uint32 seconds, CFAbsoluteTime* out);
// kUTCUnderflowErr before 1904, kUTCOverflowErr past the 48-bit range or for
// NaN.
OSStatus UCConvertCFAbsoluteTimeToUTCDateTime(CFAbsoluteTime time, UTCDateTime* out);
