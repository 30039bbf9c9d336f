#include "support/ByteOrder.h"

#include <cstring>

namespace {
template <class T>
T Reverse(T value) {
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
}  // namespace

char GetHostByteOrder() { return kLittleEndianCode; }

unsigned short AlwaysSwapByte(unsigned short v) { return Reverse(v); }
short AlwaysSwapByte(short v) { return Reverse(v); }
int AlwaysSwapByte(int v) { return Reverse(v); }
unsigned int AlwaysSwapByte(unsigned int v) { return Reverse(v); }
double AlwaysSwapByte(double v) { return Reverse(v); }

unsigned short SwapToHost(unsigned short v, char code) { return code == 1 ? v : Reverse(v); }
short SwapToHost(short v, char code) { return code == 1 ? v : Reverse(v); }
int SwapToHost(int v, char code) { return code == 1 ? v : Reverse(v); }
unsigned int SwapToHost(unsigned int v, char code) { return code == 1 ? v : Reverse(v); }
double SwapToHost(double v, char code) { return code == 1 ? v : Reverse(v); }

short IntelSwapByte(short v) { return Reverse(v); }
unsigned int IntelSwapByte(unsigned int v) { return Reverse(v); }
int IntelSwapByte(int v) { return Reverse(v); }
double IntelSwapByte(double v) { return Reverse(v); }
