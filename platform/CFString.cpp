/*
 * Implements reference-counted strings held as UTF-16 units. Text in other encodings passes
 * through the platform's converters on its way in and out, while comparing, case mapping and
 * deleting work directly on the units. Creation gives one reference, CFRetain adds one, and the
 * CFRelease that drops the last deletes the string.
 */
#include "platform/CFString.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstring>
#include <string>

struct __CFString {
  std::u16string units;
  long references = 1;
};

namespace {

// Case mapping is the same in every locale: it uses the C library's
// locale-neutral Unicode tables.
locale_t CaseLocale() {
  // Made once, on first use, and kept for the process; it is null when the C library lacks this
  // locale.
  static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
  return locale;
}

char16_t MapCase(char16_t u, bool upper) {
  // Half of a surrogate pair has no case of its own, so characters above U+FFFF keep theirs.
  if (u >= 0xD800 && u <= 0xDFFF) return u;
  locale_t locale = CaseLocale();
  wint_t mapped = locale ? (upper ? towupper_l(u, locale) : towlower_l(u, locale))
                         : (upper ? towupper(u) : towlower(u));
  // A result that does not fit one unit is dropped, so mapping never changes a string's length.
  return mapped <= 0xFFFF ? char16_t(mapped) : u;
}

void MapAll(CFMutableStringRef s, bool upper) {
  for (char16_t& u : s->units) u = MapCase(u, upper);
}

bool Encode(CFStringRef s, CFStringEncoding encoding, std::string& out) {
  return platform::EncodeText(encoding, s->units.data(), s->units.size(), out);
}

void AppendBytes(CFMutableStringRef s, const char* bytes, size_t length, CFStringEncoding encoding) {
  std::u16string units;
  // Decoding goes to a separate buffer, so a failed conversion leaves the string as it was.
  if (platform::DecodeText(encoding, bytes, length, units)) s->units += units;
}

}  // namespace

CFMutableStringRef CFStringCreateMutable(CFIndex capacityHint) {
  auto* s = new __CFString;
  if (capacityHint > 0) s->units.reserve(size_t(capacityHint));
  return s;
}

CFStringRef CFStringCreateWithCharacters(const UniChar* units, CFIndex count) {
  auto* s = new __CFString;
  // Null units or a count of 0 or less give an empty string, not null.
  if (units && count > 0) s->units.assign(units, units + count);
  return s;
}

CFStringRef CFStringCreateCopy(CFStringRef s) {
  if (!s) return nullptr;
  auto* copy = new __CFString;
  // The copy has its own units and count, so later changes to a mutable original do not show in
  // it.
  copy->units = s->units;
  return copy;
}

CFStringRef CFRetain(CFStringRef s) {
  if (s) ++const_cast<__CFString*>(s)->references;
  return s;
}

void CFRelease(CFStringRef s) {
  if (s && --const_cast<__CFString*>(s)->references == 0) delete s;
}

CFIndex CFStringGetLength(CFStringRef s) { return s ? CFIndex(s->units.size()) : 0; }

void CFStringGetCharacters(CFStringRef s, CFRange range, UniChar* buffer) {
  // The range is not clamped: it must lie inside the string, and the buffer must hold range.length
  // units. No terminator is written.
  std::copy_n(s->units.begin() + range.location, range.length, buffer);
}

void CFStringAppend(CFMutableStringRef s, CFStringRef tail) {
  if (tail) s->units += tail->units;
}

void CFStringAppendCharacters(CFMutableStringRef s, const UniChar* units, CFIndex count) {
  if (units && count > 0) s->units.append(units, units + count);
}

void CFStringAppendCString(CFMutableStringRef s, const char* text, CFStringEncoding encoding) {
  if (text) AppendBytes(s, text, std::strlen(text), encoding);
}

void CFStringAppendPascalString(CFMutableStringRef s, const unsigned char* text, CFStringEncoding encoding) {
  // The first byte is the length, so zero bytes inside the text are passed on too.
  if (text) AppendBytes(s, reinterpret_cast<const char*>(text + 1), text[0], encoding);
}

void CFStringDelete(CFMutableStringRef s, CFRange range) {
  size_t size = s->units.size();
  // The range is clamped to the string: with 5 units, location 3 and length 10 erase the last 2. A
  // negative location counts as 0 without shortening the length.
  size_t from = std::min(size, size_t(std::max<CFIndex>(range.location, 0)));
  size_t count = std::min(size - from, size_t(std::max<CFIndex>(range.length, 0)));
  s->units.erase(from, count);
}

CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFStringCompareFlags flags) {
  const std::u16string& x = a->units;
  const std::u16string& y = b->units;
  // The other flags have no effect here.
  bool fold = flags & kCFCompareCaseInsensitive;
  size_t n = std::min(x.size(), y.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t u = fold ? MapCase(x[i], false) : x[i];
    char16_t v = fold ? MapCase(y[i], false) : y[i];
    // The order is that of UTF-16 units, not code points: a surrogate pair sorts before U+FFFD,
    // for instance.
    if (u != v) return u < v ? kCFCompareLessThan : kCFCompareGreaterThan;
  }
  // With equal beginnings the shorter string comes first: ab before abc.
  if (x.size() == y.size()) return kCFCompareEqualTo;
  return x.size() < y.size() ? kCFCompareLessThan : kCFCompareGreaterThan;
}

void CFStringUppercase(CFMutableStringRef s, const void*) { MapAll(s, true); }
void CFStringLowercase(CFMutableStringRef s, const void*) { MapAll(s, false); }

Boolean CFStringGetCString(CFStringRef s, char* buffer, CFIndex size, CFStringEncoding encoding) {
  if (size <= 0) return false;
  std::string bytes;
  // One byte is kept for the terminator, so 4 bytes of text need a size of 5. A failure leaves an
  // empty string, never a cut one.
  if (!Encode(s, encoding, bytes) || CFIndex(bytes.size()) + 1 > size) {
    buffer[0] = 0;
    return false;
  }
  std::memcpy(buffer, bytes.data(), bytes.size());
  buffer[bytes.size()] = 0;
  return true;
}

Boolean CFStringGetPascalString(CFStringRef s, unsigned char* buffer, CFIndex size, CFStringEncoding encoding) {
  if (size <= 0) return false;
  std::string bytes;
  // The length byte cannot tell more than 255, hence the limit of 256 with that byte, however
  // large the buffer.
  if (!Encode(s, encoding, bytes) || CFIndex(bytes.size()) + 1 > std::min<CFIndex>(size, 256)) {
    buffer[0] = 0;
    return false;
  }
  buffer[0] = Uint8(bytes.size());
  std::memcpy(buffer + 1, bytes.data(), bytes.size());
  return true;
}

CFIndex CFStringGetBytes(CFStringRef s, CFRange range, CFStringEncoding encoding, char* buffer,
                         CFIndex maxBufLen, CFIndex* usedBufLen) {
  CFIndex end = std::min(CFIndex(s->units.size()), range.location + range.length);
  CFIndex i = std::max<CFIndex>(range.location, 0);
  CFIndex used = 0;
  std::string bytes;
  while (i < end) {
    char16_t u = s->units[size_t(i)];
    // A surrogate pair inside the range is encoded as one character, so a full buffer never splits
    // it.
    bool pair = u >= 0xD800 && u <= 0xDBFF && i + 1 < end && s->units[size_t(i + 1)] >= 0xDC00 &&
                s->units[size_t(i + 1)] <= 0xDFFF;
    CFIndex width = pair ? 2 : 1;
    if (!platform::EncodeText(encoding, s->units.data() + i, size_t(width), bytes)) break;
    // Stops before a character that does not fit whole: in UTF-8, two 3-byte characters and room
    // for 4 give 3 bytes used and 1 unit converted.
    if (used + CFIndex(bytes.size()) > maxBufLen) break;
    std::memcpy(buffer + used, bytes.data(), bytes.size());
    used += CFIndex(bytes.size());
    i += width;
  }
  if (usedBufLen) *usedBufLen = used;
  // Counts units, not bytes, from the clamped start; the caller can go on from there after an
  // early stop.
  return i - std::max<CFIndex>(range.location, 0);
}
