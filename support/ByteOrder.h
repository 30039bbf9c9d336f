// Byte order of stored values. Code 1 is little-endian, 2 big-endian; any
// code other than 1 is treated as big-endian. Every swap of the plug-in goes
// through these; the machine's own order comes from std::endian.
#pragma once

#include "sdk/Types.h"

constexpr char kLittleEndianCode = 1;
constexpr char kBigEndianCode = 2;

char GetHostByteOrder();

unsigned short AlwaysSwapByte(unsigned short value);
short AlwaysSwapByte(short value);
int AlwaysSwapByte(int value);
unsigned int AlwaysSwapByte(unsigned int value);
double AlwaysSwapByte(double value);

// The value as stored under `code`, converted to the machine's order.
unsigned short SwapToHost(unsigned short value, char code);
short SwapToHost(short value, char code);
int SwapToHost(int value, char code);
unsigned int SwapToHost(unsigned int value, char code);
double SwapToHost(double value, char code);

// Between a big-endian stored value and the machine's order.
short IntelSwapByte(short value);
unsigned int IntelSwapByte(unsigned int value);
int IntelSwapByte(int value);
double IntelSwapByte(double value);
