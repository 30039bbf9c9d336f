// The one UTF-8 codec of the platform services, the SDK, the host and the
// tools. The plug-in's own string functions and the scene library keep theirs.
//
// Error policy: ill-formed input is never copied through. Each ill-formed
// sequence is one error and, where a text must still come out, reads as one
// U+FFFD:
//  - decoding: a byte that cannot begin a character (80-C1, F5-FF) is one
//    sequence; a sequence begun by C2-F4 and cut short (by the end or by a byte
//    that is not a continuation byte) is one, of the bytes up to the cut; an
//    overlong form, an encoded surrogate or a value above U+10FFFF is one, of
//    all its bytes;
//  - encoding: a lone surrogate unit is one.
// Every conversion returns its count of errors. Callers that must not alter a
// text (the system's converter, all or nothing) refuse it when the count is
// not 0; the others keep the replacements.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::utf8 {

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  char32_t cp;          // kReplacement when not ok
  std::size_t length;   // bytes taken, at least 1
  bool ok;
};

// The character at the start of `s`, which must not be empty.
inline Decoded Next(std::string_view s) {
  const auto b = static_cast<unsigned char>(s[0]);
  if (b < 0x80) return {b, 1, true};
  std::size_t extra;
  char32_t cp;
  if (b >= 0xC2 && b <= 0xDF) {
    extra = 1;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    extra = 2;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    extra = 3;
    cp = b & 0x07;
  } else {
    return {kReplacement, 1, false};
  }
  std::size_t j = 1;
  for (; j <= extra && j < s.size(); ++j) {
    const auto c = static_cast<unsigned char>(s[j]);
    if ((c & 0xC0) != 0x80) break;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (j != extra + 1) return {kReplacement, j, false};
  static constexpr char32_t kShortest[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < kShortest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {kReplacement, j, false};
  return {cp, j, true};
}

// The UTF-8 form of a code point (at most U+10FFFF, not a surrogate).
inline void Append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

// Appends `in` to `out` as a message shows it: a control character (C0, DEL,
// C1) and each byte of an ill-formed sequence as \xNN; the count of errors.
inline std::size_t AppendPrintable(std::string_view in, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t errors = 0;
  out.reserve(out.size() + in.size());
  while (!in.empty()) {
    const Decoded d = Next(in);
    if (!d.ok) ++errors;
    if (d.ok && d.cp >= 0x20 && d.cp != 0x7F && !(d.cp >= 0x80 && d.cp < 0xA0)) {
      out.append(in.data(), d.length);
    } else {
      for (std::size_t i = 0; i < d.length; ++i) {
        const auto b = static_cast<unsigned char>(in[i]);
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 15];
      }
    }
    in.remove_prefix(d.length);
  }
  return errors;
}

// Appends the UTF-16 form of `in` to `out`; the count of errors.
inline std::size_t ToUtf16(std::string_view in, std::u16string& out) {
  std::size_t errors = 0;
  out.reserve(out.size() + in.size());
  while (!in.empty()) {
    const Decoded d = Next(in);
    in.remove_prefix(d.length);
    if (!d.ok) ++errors;
    if (d.cp >= 0x10000) {
      out.push_back(char16_t(0xD800 + ((d.cp - 0x10000) >> 10)));
      out.push_back(char16_t(0xDC00 + ((d.cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(char16_t(d.cp));
    }
  }
  return errors;
}

// Appends the UTF-8 form of `in` to `out`; the count of errors.
inline std::size_t FromUtf16(std::u16string_view in, std::string& out) {
  std::size_t errors = 0;
  out.reserve(out.size() + in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    char32_t cp = in[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
      ++errors;
    }
    Append(out, cp);
  }
  return errors;
}

}  // namespace platform::utf8
