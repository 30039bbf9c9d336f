/*
 * Converts whole texts between UTF-16 units and a byte encoding, and holds the process-wide choice
 * of system encoding. DecodeText and EncodeText pick the path: a table for Mac Roman, hand-written
 * code for UTF-8, and iconv for the encodings that IconvName knows. The helpers may stop halfway
 * with part of the result written, so these two entry points clear the output after a failure. The
 * system encoding sits in one atomic, filled from the environment at the first reading unless it
 * was set before.
 */
#include "platform/TextEncoding.h"

#include "platform/Utf8.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace platform {
namespace {

// Mac Roman bytes 0x80 to 0xFF, as the published table has them (0xF0 is the
// maker's logo in the private-use area, 0xDB the euro sign).
constexpr char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // A0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // A8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // B0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,  // B8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // C0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // C8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // D0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // D8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // E0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // E8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // F0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // F8
};

bool IsSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDFFF; }
bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Cannot fail: a byte below 0x80 stands for itself, and the table has an entry for each of the
// other 128, so 0x80 reads entry 0, U+00C4.
bool DecodeMacRoman(const unsigned char* bytes, size_t length, std::u16string& out) {
  out.resize(length);
  for (size_t i = 0; i < length; ++i) out[i] = bytes[i] < 0x80 ? char16_t(bytes[i]) : kMacRomanHigh[bytes[i] - 0x80];
  return true;
}

bool EncodeMacRoman(const char16_t* units, size_t count, std::string& out) {
  out.resize(count);
  for (size_t i = 0; i < count; ++i) {
    char16_t u = units[i];
    if (u < 0x80) {
      out[i] = char(u);
      continue;
    }
    // The table is searched backwards from character to byte; the position found is the byte's
    // distance from 0x80, so U+00C5 at entry 1 gives 0x81.
    size_t k = 0;
    while (k < 128 && kMacRomanHigh[k] != u) ++k;
    if (k == 128) return false;
    out[i] = char(0x80 + k);
  }
  return true;
}

// Strict UTF-8: the well-formed byte sequences of the Unicode standard only
// (no overlong forms, no encoded surrogates, nothing above U+10FFFF).
bool DecodeUTF8(const unsigned char* s, size_t length, std::u16string& out) {
  out.clear();
  // Enough for any input, since a sequence never yields more units than it has bytes: four bytes
  // give two units.
  out.reserve(length);
  size_t i = 0;
  while (i < length) {
    unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int extra;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    // C0 and C1 are left out because they could only begin overlong forms of ASCII. For E2 82 AC,
    // cp starts at 2, becomes 0x82 and ends as U+20AC.
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2;
      cp = b & 0x0F;
      // After E0 a second byte below A0 would spell a value under U+0800, which has a shorter
      // form; after ED one above 9F would spell a surrogate.
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3;
      cp = b & 0x07;
      // After F0 a second byte below 90 would be overlong, a value under U+10000; after F4 one
      // above 8F would pass U+10FFFF.
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // The sequence needs extra + 1 bytes, so with exactly extra bytes left it is cut short. This
    // check must come before the loop, which reads ahead without looking at the length.
    if (length - i <= size_t(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char c = s[i + k];
      if (k == 1 ? (c < lo || c > hi) : (c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp >= 0x10000) {
      // Splits the value into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D give
      // D83D and whose lower ten bits 0x200 give DE00.
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
    i += size_t(extra) + 1;
  }
  return true;
}

bool EncodeUTF8(const char16_t* u, size_t count, std::string& out) {
  out.clear();
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    char32_t cp = u[i];
    if (IsSurrogate(cp)) {
      // A surrogate counts only as a high one directly followed by a low one; a low one first, or
      // a high one at the end, fails the whole text.
      if (!IsHighSurrogate(cp) || i + 1 >= count || !IsLowSurrogate(u[i + 1])) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (u[i + 1] - 0xDC00);
      ++i;
    }
    sdk::AppendUTF8(out, cp);
  }
  return true;
}

// One whole conversion through iconv; false on any invalid, unmappable or
// incomplete input.
bool Iconv(const char* to, const char* from, const char* in, size_t inLength, std::string& out) {
  out.clear();
  iconv_t cd = iconv_open(to, from);
  if (cd == iconv_t(-1)) return false;
  // Four output bytes per input byte plus some slack. Should that ever be too little, iconv
  // reports an error, so the result is a failure and not a shortened text.
  std::string buffer(inLength * 4 + 16, '\0');
  char* src = const_cast<char*>(in);
  size_t srcLeft = inLength;
  char* dst = buffer.data();
  size_t dstLeft = buffer.size();
  // The second call, without input, makes iconv write any closing sequence that a stateful
  // encoding needs; it must come before the unused space is measured.
  bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1) && srcLeft == 0 &&
            iconv(cd, nullptr, nullptr, &dst, &dstLeft) != size_t(-1);
  iconv_close(cd);
  if (!ok) return false;
  // dstLeft is what iconv did not use: one input byte gives a buffer of 20, and if 2 bytes are
  // written, 18 are left and 2 are kept.
  buffer.resize(buffer.size() - dstLeft);
  out = std::move(buffer);
  return true;
}

// Code page 932 is the Shift-JIS that keeps 0x5C and 0x7E as backslash and
// tilde, so ASCII names read the same on both language paths; it also has the
// vendor rows (circled digits, Roman numerals) common in Japanese names.
const char* IconvName(CFStringEncoding encoding) {
  switch (encoding) {
    case kCFStringEncodingWindowsLatin1:
      return "CP1252";
    case kCFStringEncodingShiftJIS:
    case kCFStringEncodingMacJapanese:
      return "CP932";
    default:
      // Null tells the callers that the encoding is not supported, which they report as a failed
      // conversion.
      return nullptr;
  }
}

bool DecodeIconv(const char* name, const char* bytes, size_t length, std::u16string& out) {
  std::string utf16;
  // Naming the byte order keeps iconv from adding a byte-order mark, and the units are put
  // together by hand below, so the machine's own order does not matter: AC 20 becomes 0x20AC.
  if (!Iconv("UTF-16LE", name, bytes, length, utf16) || utf16.size() % 2 != 0) return false;
  out.resize(utf16.size() / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = char16_t(Uint8(utf16[2 * i]) | (Uint8(utf16[2 * i + 1]) << 8));
  return true;
}

bool EncodeIconv(const char* name, const char16_t* units, size_t count, std::string& out) {
  // Pairing is checked before the conversion, so that a lone surrogate is refused here whatever
  // iconv would do with it.
  for (size_t i = 0; i < count; ++i) {
    if (!IsSurrogate(units[i])) continue;
    if (!IsHighSurrogate(units[i]) || i + 1 >= count || !IsLowSurrogate(units[i + 1])) return false;
    ++i;
  }
  std::string utf16(count * 2, '\0');
  for (size_t i = 0; i < count; ++i) {
    utf16[2 * i] = char(units[i] & 0xFF);
    utf16[2 * i + 1] = char(units[i] >> 8);
  }
  return Iconv(name, "UTF-16LE", utf16.data(), utf16.size(), out);
}

// Marks that no encoding has been chosen yet. Passing this value to SetSystemEncoding makes the
// next reading consult the environment again.
constexpr CFStringEncoding kUnset = 0xFFFFFFFF;
std::atomic<CFStringEncoding> gSystemEncoding{kUnset};

CFStringEncoding EncodingFromEnvironment() {
  const char* value = std::getenv("SLV_SYSTEM_ENCODING");
  // Compared without regard to case; any other value falls back to Mac Roman.
  if (value && strcasecmp(value, "MacJapanese") == 0) return kCFStringEncodingMacJapanese;
  return kCFStringEncodingMacRoman;
}

}  // namespace

bool DecodeText(CFStringEncoding encoding, const char* bytes, size_t length, std::u16string& out) {
  out.clear();
  // An empty text succeeds before the pointer and the encoding are looked at, so a null pointer
  // with length 0 is valid even for an unsupported encoding.
  if (length == 0) return true;
  if (!bytes) return false;
  bool ok;
  if (encoding == kCFStringEncodingMacRoman)
    ok = DecodeMacRoman(reinterpret_cast<const unsigned char*>(bytes), length, out);
  else if (encoding == kCFStringEncodingUTF8)
    ok = DecodeUTF8(reinterpret_cast<const unsigned char*>(bytes), length, out);
  else if (const char* name = IconvName(encoding))
    ok = DecodeIconv(name, bytes, length, out);
  else
    ok = false;
  if (!ok) out.clear();
  return ok;
}

bool EncodeText(CFStringEncoding encoding, const char16_t* units, size_t count, std::string& out) {
  out.clear();
  if (count == 0) return true;
  if (!units) return false;
  bool ok;
  if (encoding == kCFStringEncodingMacRoman)
    ok = EncodeMacRoman(units, count, out);
  else if (encoding == kCFStringEncodingUTF8)
    ok = EncodeUTF8(units, count, out);
  else if (const char* name = IconvName(encoding))
    ok = EncodeIconv(name, units, count, out);
  else
    ok = false;
  if (!ok) out.clear();
  return ok;
}

CFStringEncoding GetSystemEncoding() {
  CFStringEncoding e = gSystemEncoding.load();
  if (e != kUnset) return e;
  CFStringEncoding fromEnv = EncodingFromEnvironment();
  // A concurrent SetSystemEncoding wins over the environment.
  if (gSystemEncoding.compare_exchange_strong(e, fromEnv)) return fromEnv;
  // The failed exchange has loaded the value stored meanwhile into e, so this is the winner's
  // choice and not the old marker.
  return e;
}

void SetSystemEncoding(CFStringEncoding encoding) { gSystemEncoding.store(encoding); }

}  // namespace platform
