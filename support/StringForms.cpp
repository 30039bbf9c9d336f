/*
 * Converts text between Pascal strings, C strings, counted UTF-16 buffers, the file-name record
 * and the host's string class. Most encoding conversions take the same path: the source is decoded
 * into a local u16string, encoded into a local byte string if needed, and only then written by a
 * Store helper, together with a flag that turns a failed step into an empty result. Unicode2UTF8
 * and UTF8ToUnicode instead work unit by unit and byte by byte, and may stop with part of the text
 * written. The copy, append and swap routines work directly on the caller's buffers and share no
 * state.
 */
#include "support/StringForms.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/TextEncoding.h"
#include "support/ByteOrder.h"
#include "support/Trace.h"

namespace {

std::u16string UnitsOf(const unsigned short* units, size_t count) {
  std::u16string out(count, u'\0');
  // Element 0 is the count, so unit i of the text lies at i + 1.
  for (size_t i = 0; i < count; ++i) out[i] = char16_t(units[i + 1]);
  return out;
}

std::u16string UnitsOf(const HFSUniStr255& uni) {
  // The array has 255 places, so a larger length in the record must not carry the read past its
  // end.
  return std::u16string(uni.unicode, uni.unicode + std::min<size_t>(uni.length, 255));
}

// The text as bytes of `encoding`, when it fits in `room` bytes.
bool Encode(CFStringEncoding encoding, const std::u16string& text, size_t room, std::string& out) {
  // The size is tested after encoding, so `out` can hold a text that is too long when this returns
  // false. Callers must go by the result, not by `out`.
  return platform::EncodeText(encoding, text.data(), text.size(), out) && out.size() <= room;
}

bool Decode(CFStringEncoding encoding, const char* bytes, size_t length, std::u16string& out) {
  return platform::DecodeText(encoding, bytes, length, out);
}

// Writes text into a UniString buffer of maxUnits + 1 elements, or count 0.
void StoreUni(const std::u16string& text, bool ok, unsigned short* uni, size_t maxUnits) {
  // The count is a 16-bit element: 65536 units would be stored as count 0, so such a text is
  // refused even when maxUnits would allow it.
  if (!ok || text.size() > maxUnits || text.size() > 0xFFFF) {
    uni[0] = 0;
    return;
  }
  uni[0] = static_cast<unsigned short>(text.size());
  for (size_t i = 0; i < text.size(); ++i) uni[i + 1] = text[i];
}

void StoreC(const std::string& bytes, bool ok, char* C) {
  // On failure n is 0: nothing is copied and the NUL lands on the first byte, whatever `bytes`
  // holds.
  size_t n = ok ? bytes.size() : 0;
  std::memcpy(C, bytes.data(), n);
  C[n] = '\0';
}

void StoreP(const std::string& bytes, bool ok, unsigned char* P) {
  size_t n = ok ? bytes.size() : 0;
  std::memcpy(P + 1, bytes.data(), n);
  // The length must fit one byte. Callers ensure this by encoding with a room of at most 255.
  P[0] = static_cast<unsigned char>(n);
}

// Encodes into a C buffer of `room` bytes, terminator included.
void ToCString(CFStringEncoding encoding, const std::u16string& text, size_t room, char* C) {
  std::string bytes;
  // The test on room comes first because room - 1 would wrap to a huge size at 0. StoreC writes a
  // NUL in any case, so callers pass a room of at least 1.
  bool ok = room > 0 && Encode(encoding, text, room - 1, bytes);
  StoreC(bytes, ok, C);
}

// The limit is tested before the byte is read, so s[limit] is never touched and s needs no NUL
// within the limit.
size_t BoundedLength(const char* s, size_t limit) {
  size_t n = 0;
  while (n < limit && s[n] != '\0') ++n;
  return n;
}

unsigned char ClampTotal(int total) { return static_cast<unsigned char>(std::clamp(total, 0, 255)); }

// Leaves element 0 alone, since the callers work out the new count themselves. An n of 0 or less
// swaps nothing.
void SwapUnits(unsigned short* s, int n) {
  for (int i = 1; i <= n; ++i) s[i] = AlwaysSwapByte(s[i]);
}

bool IsHighSurrogate(unsigned u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

// ---- Pascal and C strings -------------------------------------------------

void PPcopy(const unsigned char* src, unsigned char* dst) { std::memmove(dst, src, size_t(src[0]) + 1); }

unsigned char* PPcat(unsigned char* p, const unsigned char* q) {
  // With 250 bytes in p and 10 in q, n is 5 and p ends with length 255. The difference cannot be
  // negative, as p[0] is a byte.
  size_t n = std::min<size_t>(q[0], 255 - p[0]);
  std::memmove(p + 1 + p[0], q + 1, n);
  p[0] = static_cast<unsigned char>(p[0] + n);
  return p;
}

void P2CStrCopy(const unsigned char* P, char* C) {
  std::memmove(C, P + 1, P[0]);
  C[P[0]] = '\0';
}

void C2PStrCopy(const char* C, unsigned char* P) {
  // The length is measured before anything moves, because the move may overwrite C's NUL when the
  // buffers overlap.
  size_t n = BoundedLength(C, 255);
  std::memmove(P + 1, C, n);
  P[0] = static_cast<unsigned char>(n);
}

char* C2pstr(char* s) {
  size_t n = BoundedLength(s, 255);
  // The result needs no extra room: a text of 5 bytes and its NUL take 6 bytes, as do the length
  // byte and the 5 bytes after it.
  std::memmove(s + 1, s, n);
  s[0] = static_cast<char>(n);
  return s;
}

unsigned char* P2cstr(unsigned char* s) {
  // Saved first, because the move puts the first character over the length byte.
  size_t n = s[0];
  std::memmove(s, s + 1, n);
  s[n] = '\0';
  return s;
}

short Trunc(unsigned char* P, short n) {
  short old = P[0];
  if (n < 0) n = 0;
  if (old > n) P[0] = static_cast<unsigned char>(n);
  return old;
}

bool StrBeginBy(const unsigned char* p, const unsigned char* q) {
  for (int i = 0; i < q[0]; ++i) {
    // Past p's end the byte reads as 0, so p "AB" against q "ABC" compares 0 with 'C' and fails.
    unsigned char a = i < p[0] ? p[i + 1] : 0;
    if (a != q[i + 1]) return false;
    if (a == 0) return true;
  }
  return true;
}

bool EndsBy(const char* s, const char* pattern) {
  const char* found = std::strstr(s, pattern);
  // strstr gives the first match only: for "abab" and "ab" it is at the start, with 4 bytes left
  // against 2, so the result is false.
  return found && std::strlen(found) == std::strlen(pattern);
}

bool EndsBy(const unsigned char* p, const unsigned char* q) {
  if (q[0] > p[0]) return false;
  // 256 bytes hold the longest Pascal text, 255 bytes, and its NUL. A NUL inside either text ends
  // it for the comparison.
  char a[256], b[256];
  P2CStrCopy(p, a);
  P2CStrCopy(q, b);
  return EndsBy(a, b);
}

bool XStrBeginBy(const TXString& s, const TXString& prefix) {
  if (s.GetLength() < prefix.GetLength()) return false;
  return s.Units().compare(0, prefix.GetLength(), prefix.Units()) == 0;
}

unsigned char* JSTstr(const unsigned char* src, unsigned char* dst, short width, short extra) {
  int total = ClampTotal(int(width) + std::max<int>(extra, 0));
  int len = src[0];
  // Each place is read before it is written and len was taken beforehand, so dst may be src. "AB"
  // with width 4 and extra 1 gives "AB" and three spaces, length 5.
  for (int i = 1; i <= total; ++i) dst[i] = (i <= width && i <= len) ? src[i] : ' ';
  dst[0] = static_cast<unsigned char>(total);
  return dst;
}

unsigned char* JSTlong(int value, unsigned char* dst, short width, short extra, short leftAlign) {
  char text[16];
  int n = std::snprintf(text, sizeof text, "%d", value);
  // The column grows to the number's length, so a narrow width does not cut digits. For -42 with
  // width 6 and extra 2, n is 3, columns 6, total 8 and lead 3: three spaces, "-42", two spaces.
  int columns = std::max<int>(width, n);
  int total = ClampTotal(columns + std::max<int>(extra, 0));
  int lead = leftAlign > 0 ? 0 : columns - n;
  for (int i = 1; i <= total; ++i) {
    int k = i - 1 - lead;
    dst[i] = (k >= 0 && k < n) ? static_cast<unsigned char>(text[k]) : ' ';
  }
  dst[0] = static_cast<unsigned char>(total);
  return dst;
}

// ---- UniStrings ---------------------------------------------------------------

unsigned short* PPUcopy(const unsigned short* src, unsigned short* dst) {
  std::memmove(dst, src, (size_t(src[0]) + 1) * sizeof(unsigned short));
  return dst;
}

unsigned short* PPUcopy(const unsigned short* src, unsigned short* dst, int maxUnits) {
  // A negative maxUnits counts as 0; cast directly to size_t it would become a huge limit. When
  // src is dst, only the count can change.
  size_t n = std::min<size_t>(src[0], size_t(std::max(maxUnits, 0)));
  std::memmove(dst + 1, src + 1, n * sizeof(unsigned short));
  dst[0] = static_cast<unsigned short>(n);
  return dst;
}

unsigned short* PPUcat(unsigned short* p, const unsigned short* q) {
  if (p[0] == 0) return PPUcopy(q, p);
  std::memmove(p + 1 + p[0], q + 1, size_t(q[0]) * sizeof(unsigned short));
  p[0] = static_cast<unsigned short>(p[0] + q[0]);
  return p;
}

unsigned short* PPUcat(unsigned short* p, const unsigned short* q, int maxUnits) {
  size_t room = size_t(std::max(maxUnits, 0));
  // Cutting p's count to the room first keeps room - have from wrapping below zero. With maxUnits
  // 63, 60 units in p and 10 in q, 3 are appended and the count becomes 63.
  size_t have = std::min<size_t>(p[0], room);
  size_t n = std::min<size_t>(q[0], room - have);
  std::memmove(p + 1 + have, q + 1, n * sizeof(unsigned short));
  p[0] = static_cast<unsigned short>(have + n);
  return p;
}

bool EqualStringUni(const unsigned short* a, const unsigned short* b) {
  if (a[0] == 0 || a[0] != b[0]) return false;
  return std::memcmp(a + 1, b + 1, size_t(a[0]) * sizeof(unsigned short)) == 0;
}

unsigned short AlwaysSwapUniChar(unsigned short u) { return AlwaysSwapByte(u); }

void AlwaysSwapUniString(unsigned short* s) {
  unsigned short w = AlwaysSwapByte(s[0]);
  if (w == 0) return;
  // A stored 0x0500 swaps to 5, so the string is foreign and has 5 units. A stored 0x0005 swaps to
  // 1280, so the stored 5 is the number. This relies on real counts being below 256. A stored
  // count above 32767 turns negative and no unit is swapped.
  int n = w < 256 ? w : static_cast<short>(s[0]);
  SwapUnits(s, n);
  s[0] = w;
}

void AlwaysSwapUniString(unsigned short* s, int maxUnits) {
  maxUnits = std::max(maxUnits, 0);
  unsigned short w = AlwaysSwapByte(s[0]);
  if (w == 0) return;
  bool toMachine = w < 256;  // the result is in the machine's order
  int n = toMachine ? w : static_cast<short>(s[0]);
  // Must be decided before the clamp hides it. With maxUnits 63, a stored 0xC800 swaps to 200: 63
  // units are swapped and the count becomes 63. In the other direction a stored 200 leaves 63 with
  // its bytes exchanged, 0x3F00.
  bool damaged = n < 0 || n > maxUnits;
  n = std::clamp(n, 0, maxUnits);
  SwapUnits(s, n);
  if (!damaged)
    s[0] = w;
  else
    s[0] = toMachine ? static_cast<unsigned short>(n) : AlwaysSwapByte(static_cast<unsigned short>(n));
}

void SwapUniString(unsigned short* s) { AlwaysSwapUniString(s); }
void SwapUniString(unsigned short* s, int maxUnits) { AlwaysSwapUniString(s, maxUnits); }

// ---- Conversions ----------------------------------------------------------

void UniStringToPString(const unsigned short* uni, unsigned char* P, short) {
  std::string bytes;
  // The count is tested first, so a damaged one stops here before UnitsOf reads the units.
  bool ok = uni[0] <= 255 && Encode(platform::GetSystemEncoding(), UnitsOf(uni, uni[0]), uni[0], bytes);
  StoreP(bytes, ok, P);
}

void UniStringToPString(const HFSUniStr255* uni, unsigned char* P) {
  std::string bytes;
  // UnitsOf would cut a longer record to 255 units, and the cut name would then be converted. This
  // test refuses it instead.
  bool ok = uni->length <= 255 && Encode(kCFStringEncodingMacRoman, UnitsOf(*uni), uni->length, bytes);
  StoreP(bytes, ok, P);
}

void UniStringToCString(const HFSUniStr255* uni, char* C) {
  if (uni->length > 255) {
    C[0] = '\0';
    return;
  }
  ToCString(kCFStringEncodingMacRoman, UnitsOf(*uni), size_t(uni->length) + 1, C);
}

void PStringToUniString(const unsigned char* P, unsigned short* uni, short) {
  PStringToUniString(P, uni, 0, 255);
}

void PStringToUniString(const unsigned char* P, unsigned short* uni, short, int maxUnits) {
  std::u16string text;
  bool ok = Decode(kCFStringEncodingMacRoman, reinterpret_cast<const char*>(P + 1), P[0], text);
  // A negative maxUnits becomes 0, for which only an empty text fits.
  StoreUni(text, ok, uni, size_t(std::max(maxUnits, 0)));
}

void PStringToUniString(const unsigned char* P, HFSUniStr255* uni) {
  std::u16string text;
  bool ok = Decode(kCFStringEncodingMacRoman, reinterpret_cast<const char*>(P + 1), P[0], text);
  if (!ok || text.size() > 255) text.clear();
  uni->length = static_cast<unsigned short>(text.size());
  for (size_t i = 0; i < text.size(); ++i) uni->unicode[i] = text[i];
}

void CStringToUniString(const char* C, unsigned short* uni) {
  std::u16string text;
  bool ok = Decode(kCFStringEncodingMacRoman, C, std::strlen(C), text);
  // The limit here is only what the count can express; the size of the caller's buffer is not
  // checked.
  StoreUni(text, ok, uni, 0xFFFF);
}

short RomanStringToUniString(const unsigned char* P, unsigned short* uni) {
  uni[0] = P[0];
  for (int i = 1; i <= P[0]; ++i) uni[i] = P[i];
  // The result is the number of elements written, count included: 6 for 5 bytes. For an empty P
  // the count is still written, though the result is 0.
  return P[0] == 0 ? 0 : static_cast<short>(P[0] + 1);
}

void UTFStringToUniString(const char* utf8, unsigned short* uni) {
  std::u16string text;
  bool ok = Decode(kCFStringEncodingUTF8, utf8, std::strlen(utf8), text);
  StoreUni(text, ok, uni, 0xFFFF);
}

void UTFStringToCString(const char* utf8, char* C) { UTFStringToCString(utf8, C, 255); }

void UTFStringToCString(const char* utf8, char* C, int size) {
  // ToCString writes at least a NUL, so it must not be reached without room for one.
  if (size <= 0) return;
  std::u16string text;
  if (!Decode(kCFStringEncodingUTF8, utf8, std::strlen(utf8), text)) text.clear();
  ToCString(kCFStringEncodingMacRoman, text, size_t(size), C);
}

void UTFStringToPString(const char* utf8, unsigned char* P) {
  std::u16string text;
  std::string bytes;
  bool ok = Decode(kCFStringEncodingUTF8, utf8, std::strlen(utf8), text) &&
            Encode(kCFStringEncodingMacRoman, text, 254, bytes);
  StoreP(bytes, ok, P);
}

void UniStringToUTFString(const unsigned short* uni, char* utf8) {
  // The NUL takes one of the 2 x count bytes. "aé" needs 3 bytes and has 3, so it fits; "é" alone
  // needs 2 and has 1, so the result is empty. The minimum of 1 leaves an empty string its NUL.
  ToCString(kCFStringEncodingUTF8, UnitsOf(uni, uni[0]), std::max<size_t>(2 * size_t(uni[0]), 1), utf8);
}

void CStringToUTFString(const char* C, char* utf8) {
  size_t n = C ? std::strlen(C) : 0;
  std::u16string text;
  if (!Decode(kCFStringEncodingMacRoman, C, n, text)) text.clear();
  ToCString(kCFStringEncodingUTF8, text, std::max<size_t>(2 * n, 1), utf8);
}

void PStringToUTFString(const unsigned char* P, char* utf8) {
  size_t n = P ? P[0] : 0;
  std::u16string text;
  // The offset past the length byte is applied only to a non-null P; a null one is passed on as
  // null with length 0.
  if (!Decode(kCFStringEncodingMacRoman, P ? reinterpret_cast<const char*>(P + 1) : nullptr, n, text)) text.clear();
  ToCString(kCFStringEncodingUTF8, text, std::max<size_t>(2 * n, 1), utf8);
}

int TXStringToUniString(const TXString& s, unsigned short* uni, int max) {
  max = std::max(max, 0);
  size_t len = s.GetLength();
  size_t n = len;
  int result = static_cast<int>(len);
  if (len > size_t(max)) {
    // With max 63 and 70 units, 62 are stored and the result is 0. An exact 63 is stored whole and
    // returns 63. An empty string also returns 0, so 0 alone does not prove a cut.
    n = max > 0 ? size_t(max) - 1 : 0;
    result = 0;
    DvkNoDebug("TXStringToUniString() TX len > buffer len !");
  }
  for (size_t i = 0; i < n; ++i) uni[i + 1] = s.GetAt(i);
  uni[0] = static_cast<unsigned short>(n);
  return result;
}

void UniStringToTXString(const unsigned short* uni, TXString& s) {
  s.Clear();
  for (int i = 1; i <= uni[0]; ++i) s += static_cast<UCChar>(uni[i]);
}

void Unicode2UTF8(const unsigned short* uni, char* utf8, int maxLen) {
  int out = 0;
  if (maxLen > 0) {
    const int count = uni[0];
    for (int i = 1; i <= count && out < maxLen; ++i) {
      unsigned cp = uni[i];
      // The test i < count keeps a high surrogate at the very end from being paired with an
      // element past the text.
      if (IsHighSurrogate(cp) && i < count && IsLowSurrogate(uni[i + 1])) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600, which is written below as F0 9F 98
        // 80.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (uni[i + 1] - 0xDC00u);
      } else if (IsHighSurrogate(cp) || IsLowSurrogate(cp)) {
        cp = 0xFFFD;
      }
      int need = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
      // Tested for the whole character before its first byte is written, so `put` needs no check
      // of its own and no sequence is left half written.
      if (out + need > maxLen) break;
      auto put = [&](unsigned b) { utf8[out++] = static_cast<char>(b); };
      switch (need) {
        case 1:
          put(cp);
          break;
        case 2:
          put(0xC0 | (cp >> 6));
          put(0x80 | (cp & 0x3F));
          break;
        case 3:
          put(0xE0 | (cp >> 12));
          put(0x80 | ((cp >> 6) & 0x3F));
          put(0x80 | (cp & 0x3F));
          break;
        default:
          put(0xF0 | (cp >> 18));
          put(0x80 | ((cp >> 12) & 0x3F));
          put(0x80 | ((cp >> 6) & 0x3F));
          put(0x80 | (cp & 0x3F));
          ++i;  // the low surrogate
          break;
      }
    }
  }
  utf8[out] = '\0';
}

int UTF8ToUnicode(const char* utf8, int length, unsigned short* uni, int bound) {
  // A negative bound acts as a buffer with room for the count alone: nothing is stored, and any
  // input byte gives result 0.
  if (bound < 0) bound = 1;
  const bool store = bound != 0;
  // The next free element. The count is therefore index - 1 at every exit, and index itself is the
  // count + 1 that is returned.
  int index = 1;
  int pending = 0;  // continuation bytes still expected
  unsigned cp = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the next continuation byte
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(utf8);

  for (int i = 0; i < length; ++i) {
    // Tested before each byte, even one that would give no unit. With bound 4, "abc" returns 4,
    // while "abcd" stops at 'd' and returns 0 with count 3.
    if (store && index >= bound) {
      uni[0] = static_cast<unsigned short>(index - 1);
      return 0;
    }
    unsigned char b = bytes[i];
    if (pending > 0) {
      if (b >= lo && b <= hi) {
        cp = (cp << 6) | (b & 0x3F);
        // Only the first continuation byte can have a narrowed range; the later ones take the full
        // 80 to BF.
        lo = 0x80;
        hi = 0xBF;
        if (--pending > 0) continue;
        if (cp < 0x10000) {
          if (store) uni[index] = static_cast<unsigned short>(cp);
          ++index;
        } else if (store && index + 1 >= bound) {
          // A pair needs two free elements. With bound 3, one letter followed by U+1F600 stops
          // here and keeps count 1.
          uni[0] = static_cast<unsigned short>(index - 1);
          return 0;
        } else {
          if (store) {
            uni[index] = static_cast<unsigned short>(0xD800 + ((cp - 0x10000) >> 10));
            uni[index + 1] = static_cast<unsigned short>(0xDC00 + ((cp - 0x10000) & 0x3FF));
          }
          index += 2;
        }
        continue;
      }
      pending = 0;  // the sequence is broken: it gives nothing, b starts afresh
      // A range narrowed by E0, ED, F0 or F4 would otherwise carry over to the sequence that b may
      // start.
      lo = 0x80;
      hi = 0xBF;
    }
    if (b < 0x80) {
      if (store) uni[index] = b;
      ++index;
    } else if (b >= 0xC2 && b <= 0xDF) {
      // The lead byte gives the top bits and each continuation byte adds six: C3 A9 gives 3, then
      // (3 << 6) | 0x29 = U+00E9.
      cp = b & 0x1F;
      pending = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      cp = b & 0x0F;
      pending = 2;
      if (b == 0xE0) lo = 0xA0;  // shorter forms are overlong
      if (b == 0xED) hi = 0x9F;  // above are the surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      cp = b & 0x07;
      pending = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;  // above is past U+10FFFF
    }
    // Anything else (a stray continuation byte, C0, C1, F5 to FF) is dropped.
  }
  // A sequence still pending at the end of the input is dropped, as it has not advanced index.
  uni[0] = static_cast<unsigned short>(index - 1);
  return index;
}

// ---- Windows Latin 1 ---------------------------------------------------------

void WinStr2MacStr(unsigned char*) {}
void MacStr2WinStr(unsigned char*) {}

bool ConvertWinString2MacString(unsigned char* P) {
  std::u16string text;
  std::string bytes;
  // Both steps work on local copies, so returning false here leaves P as it was.
  if (!Decode(kCFStringEncodingWindowsLatin1, reinterpret_cast<const char*>(P + 1), P[0], text) ||
      !Encode(kCFStringEncodingMacRoman, text, 253, bytes))
    return false;
  StoreP(bytes, true, P);
  return true;
}

bool ConvertCWinString2MacString(char* C) {
  size_t n = std::strlen(C);
  std::u16string text;
  std::string bytes;
  // The room is the text's own length, so the result and its NUL stay within the bytes the source
  // occupied.
  if (!Decode(kCFStringEncodingWindowsLatin1, C, n, text) || !Encode(kCFStringEncodingMacRoman, text, n, bytes))
    return false;
  StoreC(bytes, true, C);
  return true;
}

size_t UTF8PrefixLength(const std::string& utf8, size_t maxBytes) {
  if (utf8.size() <= maxBytes) return utf8.size();
  // utf8[n] is the first byte left out. For the bytes 61 C3 A9 and maxBytes 2 it is A9, a
  // continuation byte, so n steps back to 1 and C3 goes too.
  size_t n = maxBytes;
  // Back to the start of the character the cut falls in.
  while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
  return n;
}
