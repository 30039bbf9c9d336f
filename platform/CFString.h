// The system's reference-counted strings of UTF-16 units.
#pragma once

#include "platform/TextEncoding.h"
#include "platform/BaseTypes.h"

struct __CFString;
using CFStringRef = const __CFString*;
using CFMutableStringRef = __CFString*;
using CFIndex = long;
using UniChar = Uint16;

struct CFRange {
  CFIndex location;
  CFIndex length;
};
inline CFRange CFRangeMake(CFIndex location, CFIndex length) { return CFRange{location, length}; }

using CFStringCompareFlags = unsigned long;
constexpr CFStringCompareFlags kCFCompareCaseInsensitive = 1;

using CFComparisonResult = CFIndex;
constexpr CFComparisonResult kCFCompareLessThan = -1;
constexpr CFComparisonResult kCFCompareEqualTo = 0;
constexpr CFComparisonResult kCFCompareGreaterThan = 1;

// Each Create returns a string with one reference, which the caller releases.
// capacityHint only reserves room; the string grows beyond it.
CFMutableStringRef CFStringCreateMutable(CFIndex capacityHint);
CFStringRef CFStringCreateWithCharacters(const UniChar* units, CFIndex count);
// An immutable copy; null for null.
CFStringRef CFStringCreateCopy(CFStringRef s);
CFStringRef CFRetain(CFStringRef s);
// Drops one reference and frees the string at the last; null is allowed.
void CFRelease(CFStringRef s);

CFIndex CFStringGetLength(CFStringRef s);
// Copies the units of range (which must lie inside the string) to buffer.
void CFStringGetCharacters(CFStringRef s, CFRange range, UniChar* buffer);

void CFStringAppend(CFMutableStringRef s, CFStringRef tail);
void CFStringAppendCharacters(CFMutableStringRef s, const UniChar* units, CFIndex count);
// Appends the text read in encoding; nothing when it is not valid there.
void CFStringAppendCString(CFMutableStringRef s, const char* text, CFStringEncoding encoding);
void CFStringAppendPascalString(CFMutableStringRef s, const unsigned char* text, CFStringEncoding encoding);
// Deletes the units of range, which is cut to the string.
void CFStringDelete(CFMutableStringRef s, CFRange range);

// Orders by unit values; with kCFCompareCaseInsensitive both sides are first
// mapped to lower case.
CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFStringCompareFlags flags);
// Simple one-to-one case mapping of each unit, the same in every locale (the
// locale argument is not looked at).
void CFStringUppercase(CFMutableStringRef s, const void* locale);
void CFStringLowercase(CFMutableStringRef s, const void* locale);

// The whole text in encoding into buffer (room size bytes with the NUL).
// False, with an empty text when size > 0, when a character has no form in
// encoding or the text does not fit.
Boolean CFStringGetCString(CFStringRef s, char* buffer, CFIndex size, CFStringEncoding encoding);
// The same as a Pascal string: room size bytes with the length byte, so at
// most min(size - 1, 255) bytes of text.
Boolean CFStringGetPascalString(CFStringRef s, unsigned char* buffer, CFIndex size, CFStringEncoding encoding);
// Converts the characters of range in order while they fit in maxBufLen
// bytes of buffer (a surrogate pair counts as one character), stopping at the
// first one without a form in encoding. Returns the units converted; usedBufLen
// (may be null) receives the bytes written. Writes no terminator.
CFIndex CFStringGetBytes(CFStringRef s, CFRange range, CFStringEncoding encoding, char* buffer,
                         CFIndex maxBufLen, CFIndex* usedBufLen);
