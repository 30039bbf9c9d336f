// Builders and printers for the text forms in tests.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/TextEncoding.h"
#include "tests/fixtures/PascalString.h"

namespace slvtest {

// A UniString buffer of exactly capacity + 1 elements (at least the text),
// so that AddressSanitizer sees any step past it.
inline std::vector<unsigned short> Uni(const std::u16string& text, size_t capacity = 0) {
  std::vector<unsigned short> u(std::max(capacity, text.size()) + 1, 0);
  u[0] = static_cast<unsigned short>(text.size());
  for (size_t i = 0; i < text.size(); ++i) u[i + 1] = text[i];
  return u;
}

inline std::u16string UnitsOf(const unsigned short* u) { return std::u16string(u + 1, u + 1 + u[0]); }

inline std::string Hex(const std::string& bytes) {
  std::string out;
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  return out.empty() ? "(empty)" : out.substr(0, out.size() - 1);
}

inline std::string Hex(const std::u16string& units) {
  std::string out;
  char b[6];
  for (char16_t c : units) {
    std::snprintf(b, sizeof b, "%04X ", unsigned(c));
    out += b;
  }
  return out.empty() ? "(empty)" : out.substr(0, out.size() - 1);
}

inline std::u16string Repeat(const std::u16string& s, size_t n) {
  std::u16string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Sets the system encoding for one test and puts the old one back.
class SystemEncodingScope {
 public:
  explicit SystemEncodingScope(CFStringEncoding e) : fOld(platform::GetSystemEncoding()) {
    platform::SetSystemEncoding(e);
  }
  ~SystemEncodingScope() { platform::SetSystemEncoding(fOld); }

 private:
  CFStringEncoding fOld;
};

}  // namespace slvtest
