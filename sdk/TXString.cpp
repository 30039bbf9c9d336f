#include "sdk/TXString.h"

#include "platform/Utf8.h"

namespace sdk {

UCChar FoldCase(UCChar u) {
  if (u < 0x80) return (u >= 'A' && u <= 'Z') ? UCChar(u + 32) : u;
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return UCChar(u + 32);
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

std::u16string DecodeUTF8(const std::string& utf8) {
  std::u16string out;
  platform::utf8::ToUtf16(utf8, out);
  return out;
}

std::string EncodeUTF8(const std::u16string& units) {
  std::string out;
  platform::utf8::FromUtf16(units, out);
  return out;
}

}  // namespace sdk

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
    case kReal: std::snprintf(buf, sizeof buf, "%.17g", fReal); return TXString(buf);
    case kWorldPt: std::snprintf(buf, sizeof buf, "%.17g, %.17g", fPt3.x, fPt3.y); return TXString(buf);
    case kWorldPt3:
      std::snprintf(buf, sizeof buf, "%.17g, %.17g, %.17g", fPt3.x, fPt3.y, fPt3.z);
      return TXString(buf);
    default: return TXString();
  }
}
