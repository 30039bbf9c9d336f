// The operating system's basic value types. The host's SDK builds its own on
// these, so that the OS services need nothing of the SDK.
#pragma once

#include <cstdint>

using Sint8 = int8_t;
using Uint8 = uint8_t;
using Sint16 = int16_t;
using Uint16 = uint16_t;
using Sint32 = int32_t;
using Uint32 = uint32_t;
using Sint64 = int64_t;
using Uint64 = uint64_t;
using Boolean = bool;
using OSType = uint32_t;  // four-character code, first character in the high byte

constexpr OSType MakeOSType(char a, char b, char c, char d) {
  return (OSType(Uint8(a)) << 24) | (OSType(Uint8(b)) << 16) | (OSType(Uint8(c)) << 8) | OSType(Uint8(d));
}
