// The host's string: a sequence of UTF-16 code units.
#pragma once

#include <string>

#include "sdk/Types.h"

class TXString {
 public:
  TXString() = default;
  TXString(const char* utf8);  // NOLINT: texts from code and resources are UTF-8
  TXString(const std::string& utf8);
  TXString(const std::u16string& units) : fUnits(units) {}
  TXString(const UCChar* units, size_t count) : fUnits(units, count) {}

  size_t GetLength() const { return fUnits.size(); }
  bool IsEmpty() const { return fUnits.empty(); }
  UCChar GetAt(size_t i) const { return fUnits.at(i); }
  UCChar operator[](size_t i) const { return fUnits.at(i); }
  const std::u16string& Units() const { return fUnits; }

  TXString& Clear() {
    fUnits.clear();
    return *this;
  }
  TXString& operator+=(UCChar unit) {
    fUnits.push_back(unit);
    return *this;
  }
  TXString& operator+=(const TXString& other) {
    fUnits += other.fUnits;
    return *this;
  }
  TXString& operator+=(const char* utf8) { return *this += TXString(utf8); }
  TXString operator+(const TXString& other) const { return TXString(fUnits + other.fUnits); }

  // UTF-8 form; a lone surrogate becomes U+FFFD.
  std::string ToUTF8() const;

  // Host equality: same length in units and equal ignoring case.
  bool Equal(const TXString& other) const;
  bool EqualExact(const TXString& other) const { return fUnits == other.fUnits; }

 private:
  std::u16string fUnits;
};

bool operator==(const TXString& a, const TXString& b);
bool operator!=(const TXString& a, const TXString& b);
bool operator==(const TXString& a, const char* b);
bool operator!=(const TXString& a, const char* b);

namespace sdk {
// Simple case folding of one unit (Latin, Greek and Cyrillic letters).
UCChar FoldCase(UCChar u);
// Texts the host and the SDK carry, through platform/Utf8.h: each ill-formed
// sequence becomes U+FFFD, code points above U+FFFF surrogate pairs.
std::u16string DecodeUTF8(const std::string& utf8);
std::string EncodeUTF8(const std::u16string& units);
}  // namespace sdk
