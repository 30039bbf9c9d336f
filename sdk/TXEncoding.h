// Encodings in which the host converts between its strings and 8-bit texts.
#pragma once

#include "sdk/Types.h"

enum ETXEncoding : Sint32 {
  eMacRoman = 0,
  eSystemEncoding = 1,  // the legacy 8-bit encoding of the user's language
  eWindowsLatin1 = 2,
  eUTF8 = 3,
  eShiftJIS = 4,
};
