/*
 * Converts stored integers and doubles between byte orders by reversing their bytes when the
 * stored order differs from the machine's. The public overloads differ only in whether the
 * reversal is unconditional, chosen by a code, or based on big-endian storage.
 */
#include "support/ByteOrder.h"

#include <bit>
#include <cstring>

namespace {
template <class T>
T Reverse(T value) {
  // Works on a byte copy, so one template serves integers and doubles alike. Swapping outer pairs
  // inward turns 0x01020304 into 0x04030201.
  unsigned char b[sizeof(T)];
  std::memcpy(b, &value, sizeof(T));
  for (size_t i = 0; i < sizeof(T) / 2; ++i) {
    unsigned char t = b[i];
    b[i] = b[sizeof(T) - 1 - i];
    b[sizeof(T) - 1 - i] = t;
  }
  std::memcpy(&value, b, sizeof(T));
  return value;
}

constexpr bool kLittleEndianHost = std::endian::native == std::endian::little;

// Reversal undoes itself, so the same call also converts a machine value to the stored order.
template <class T>
T ToHost(T value, bool storedLittle) {
  return storedLittle == kLittleEndianHost ? value : Reverse(value);
}
}  // namespace

char GetHostByteOrder() { return kLittleEndianHost ? kLittleEndianCode : kBigEndianCode; }

unsigned short AlwaysSwapByte(unsigned short v) { return Reverse(v); }
short AlwaysSwapByte(short v) { return Reverse(v); }
int AlwaysSwapByte(int v) { return Reverse(v); }
unsigned int AlwaysSwapByte(unsigned int v) { return Reverse(v); }
double AlwaysSwapByte(double v) { return Reverse(v); }

unsigned short SwapToHost(unsigned short v, char code) { return ToHost(v, code == kLittleEndianCode); }
short SwapToHost(short v, char code) { return ToHost(v, code == kLittleEndianCode); }
int SwapToHost(int v, char code) { return ToHost(v, code == kLittleEndianCode); }
unsigned int SwapToHost(unsigned int v, char code) { return ToHost(v, code == kLittleEndianCode); }
double SwapToHost(double v, char code) { return ToHost(v, code == kLittleEndianCode); }

short IntelSwapByte(short v) { return ToHost(v, false); }
unsigned int IntelSwapByte(unsigned int v) { return ToHost(v, false); }
int IntelSwapByte(int v) { return ToHost(v, false); }
double IntelSwapByte(double v) { return ToHost(v, false); }
