/*
 * Converts between UTF-8 bytes and the UTF-16 units a TXString holds, compares strings without
 * regard to case and writes typed values as text. Constructors decode and ToUTF8 encodes. Neither
 * direction fails on damaged input: U+FFFD takes the place of what cannot be read, so such text
 * does not come back byte for byte. The == and != operators rest on Equal, which folds both sides
 * unit by unit.
 */
#include "sdk/TXString.h"

#include "platform/Utf8.h"

namespace sdk {

UCChar FoldCase(UCChar u) {
  if (u < 0x80) return (u >= 'A' && u <= 'Z') ? UCChar(u + 32) : u;
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return UCChar(u + 32);
  // Capitals are even here and the small letter follows, so setting the low bit folds both: 0x100
  // and 0x101 give 0x101. In the runs tested with u & 1 the capitals are odd instead: 0x139
  // becomes 0x13A.
  if (u >= 0x100 && u <= 0x137) return UCChar(u | 1);
  if (u >= 0x139 && u <= 0x148) return (u & 1) ? UCChar(u + 1) : u;
  if (u >= 0x14A && u <= 0x177) return UCChar(u | 1);
  if (u == 0x178) return 0xFF;
  if (u >= 0x179 && u <= 0x17E) return (u & 1) ? UCChar(u + 1) : u;
  if (u >= 0x391 && u <= 0x3AB && u != 0x3A2) return UCChar(u + 32);
  if (u >= 0x400 && u <= 0x40F) return UCChar(u + 80);
  if (u >= 0x410 && u <= 0x42F) return UCChar(u + 32);
  return u;
}

std::u16string DecodeUTF8(const std::string& s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int extra;
    if (b < 0x80) {
      cp = b;
      extra = 0;
    } else if (b >= 0xC2 && b <= 0xDF) {
      cp = b & 0x1F;
      extra = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      cp = b & 0x0F;
      extra = 2;
    } else if (b >= 0xF0 && b <= 0xF4) {
      cp = b & 0x07;
      extra = 3;
    } else {
      // Continuation bytes, 0xC0, 0xC1 and values above 0xF4 cannot start a sequence; each costs
      // one byte and yields one U+FFFD.
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    size_t j = 1;
    // j counts the bytes accepted, lead included. A byte that breaks the sequence is left for the
    // next round: E2 82 41 gives one U+FFFD, then 'A'.
    for (; j <= size_t(extra) && i + j < s.size(); ++j) {
      unsigned char c = static_cast<unsigned char>(s[i + j]);
      if ((c & 0xC0) != 0x80) break;
      cp = (cp << 6) | (c & 0x3F);
    }
    bool bad = j != size_t(extra) + 1;
    if (!bad) {
      static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
      // Rejects overlong forms, values past Unicode's end and encoded surrogates; E0 80 80 decodes
      // to 0, below the 0x800 a three-byte form needs.
      bad = cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (bad) {
      out.push_back(0xFFFD);
      i += j;
      continue;
    }
    if (cp >= 0x10000) {
      // For example, U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
      cp -= 0x10000;
      out.push_back(UCChar(0xD800 + (cp >> 10)));
      out.push_back(UCChar(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(UCChar(cp));
    }
    i += j;
  }
  return out;
}

std::string EncodeUTF8(const std::u16string& u) {
  std::string out;
  out.reserve(u.size());
  for (size_t i = 0; i < u.size(); ++i) {
    char32_t cp = u[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (u[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    sdk::AppendUTF8(out, cp);
  }
  return out;
}

}  // namespace sdk

// A null pointer makes an empty string.
TXString::TXString(const char* utf8) : fUnits(utf8 ? sdk::DecodeUTF8(utf8) : std::u16string()) {}
TXString::TXString(const std::string& utf8) : fUnits(sdk::DecodeUTF8(utf8)) {}

std::string TXString::ToUTF8() const { return sdk::EncodeUTF8(fUnits); }

bool TXString::Equal(const TXString& other) const {
  if (fUnits.size() != other.fUnits.size()) return false;
  for (size_t i = 0; i < fUnits.size(); ++i)
    if (sdk::FoldCase(fUnits[i]) != sdk::FoldCase(other.fUnits[i])) return false;
  return true;
}

bool operator==(const TXString& a, const TXString& b) { return a.Equal(b); }
bool operator!=(const TXString& a, const TXString& b) { return !a.Equal(b); }
bool operator==(const TXString& a, const char* b) { return a.Equal(TXString(b)); }
bool operator!=(const TXString& a, const char* b) { return !a.Equal(TXString(b)); }

#include <cstdio>

#include "sdk/HostTypes.h"

TXString TVariableBlock::GetTXString() const {
  char buf[128];
  switch (fType) {
    case kString: return fText;
    case kBoolean: return TXString(fLong ? "TRUE" : "FALSE");
    case kShort:
    case kLong:
    case kChar: std::snprintf(buf, sizeof buf, "%d", int(fLong)); return TXString(buf);
    // Seventeen significant digits are enough to read the same double back.
    case kReal: std::snprintf(buf, sizeof buf, "%.17g", fReal); return TXString(buf);
    case kWorldPt: std::snprintf(buf, sizeof buf, "%.17g, %.17g", fPt3.x, fPt3.y); return TXString(buf);
    case kWorldPt3:
      std::snprintf(buf, sizeof buf, "%.17g, %.17g, %.17g", fPt3.x, fPt3.y, fPt3.z);
      return TXString(buf);
    default: return TXString();
  }
}
