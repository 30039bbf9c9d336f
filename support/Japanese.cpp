#include "support/Japanese.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/TextEncoding.h"

void SJIS_PStringToUniString(const unsigned char* P, unsigned short* uni) { SJIS_PStringToUniString(P, uni, 255); }

void SJIS_PStringToUniString(const unsigned char* P, unsigned short* uni, int maxUnits) {
  std::u16string text;
  bool ok = platform::DecodeText(kCFStringEncodingShiftJIS, reinterpret_cast<const char*>(P + 1), P[0], text);
  if (!ok || text.size() > size_t(std::max(maxUnits, 0))) text.clear();
  uni[0] = static_cast<unsigned short>(text.size());
  for (size_t i = 0; i < text.size(); ++i) uni[i + 1] = text[i];
}

void UniStringToSJIS_PString(const unsigned short* uni, unsigned char* P) {
  P[0] = 0;
  if (uni[0] > 254) return;
  std::u16string text(uni + 1, uni + 1 + uni[0]);
  std::string bytes;
  if (!platform::EncodeText(kCFStringEncodingShiftJIS, text.data(), text.size(), bytes) || bytes.size() > 254) return;
  std::memcpy(P + 1, bytes.data(), bytes.size());
  P[0] = static_cast<unsigned char>(bytes.size());
}

namespace {
bool In(unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }
bool ShiftJISLead(unsigned b) { return In(b, 0x81, 0x8D) || In(b, 0x8F, 0x9F); }
}  // namespace

int DetectKanjiCode(const unsigned char* P) {
  const int length = P[0];
  // Past the text reads as NUL, so the scan ends there as at a NUL inside it.
  auto at = [&](int i) -> unsigned { return i < length ? P[i + 1] : 0u; };

  int code = kKanjiNone;
  int pos = 0;
  for (;;) {
    unsigned b = at(pos);
    if (b == 0) return code;
    unsigned c = at(pos + 1);
    unsigned last;  // the last byte this step took
    if (b == 0x1B) {
      if (c == '$') {
        unsigned d = at(pos + 2);
        if (d == 0x40) return kKanjiJISOld;
        if (d == 'B') return kKanjiJIS;
        pos += 3;
        last = d;
      } else if (c == '(') {
        unsigned d = at(pos + 2);
        pos += 3;
        last = d;
        if (d == 'I') code = kKanjiJISKana;
      } else if (c == 'K') {
        return kKanjiJISK;
      } else {
        pos += 2;
        last = c;
      }
    } else if (ShiftJISLead(b)) {
      return kKanjiShiftJIS;
    } else if (b == 0x8E) {
      if (In(c, 0x40, 0x7E) || In(c, 0x80, 0xA0) || In(c, 0xE0, 0xFC)) return kKanjiShiftJIS;
      pos += 2;
      last = c;
      if (In(c, 0xA1, 0xDF)) code = kKanjiEUCOrShiftJIS;
    } else if (In(b, 0xA1, 0xDF)) {
      if (In(c, 0xF0, 0xFE)) return kKanjiEUC;
      pos += 2;
      last = c;
      if (In(c, 0xA1, 0xDF)) {
        code = kKanjiEUCOrShiftJIS;
      } else if (In(c, 0xE0, 0xEF)) {
        // A run that only a Shift-JIS lead or an EUC-only byte decides.
        code = kKanjiEUCOrShiftJIS;
        pos -= 1;
        for (;;) {
          unsigned x = at(pos++);
          last = x;
          if (x <= 0x3F) break;
          if (ShiftJISLead(x)) return kKanjiShiftJIS;
          if (x == 0xFD || x == 0xFE) return kKanjiEUC;
        }
      } else if (c < 0xA0) {
        code = kKanjiShiftJIS;
      }
    } else if (In(b, 0xF0, 0xFE)) {
      return kKanjiEUC;
    } else if (In(b, 0xE0, 0xEF)) {
      if (In(c, 0x40, 0x7E) || In(c, 0x80, 0xA0)) return kKanjiShiftJIS;
      if (c == 0xFD || c == 0xFE) return kKanjiEUC;
      pos += 2;
      last = c;
      if (In(c, 0xA1, 0xFC)) code = kKanjiEUCOrShiftJIS;
    } else {
      pos += 1;
      last = b;
    }
    if (code != kKanjiEUCOrShiftJIS && code != kKanjiNone) return code;
    if (last == 0) return code;
  }
}
