// Text-encoding conversion, standing in for the system's converter. Each
// conversion is all or nothing.
#pragma once

#include <string>

#include "platform/BaseTypes.h"

using CFStringEncoding = Uint32;
constexpr CFStringEncoding kCFStringEncodingMacRoman = 0;
constexpr CFStringEncoding kCFStringEncodingMacJapanese = 1;
constexpr CFStringEncoding kCFStringEncodingWindowsLatin1 = 0x0500;
constexpr CFStringEncoding kCFStringEncodingShiftJIS = 0x0A01;
constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;

namespace platform {

// Decodes `length` bytes. False (and `out` empty) when the bytes are not
// valid in the encoding; for UTF-8, when platform/Utf8.h counts an error.
bool DecodeText(CFStringEncoding encoding, const char* bytes, size_t length, std::u16string& out);

// Encodes the units. False (and `out` empty) when a character has no form in
// the encoding; a lone surrogate has none in any.
bool EncodeText(CFStringEncoding encoding, const char16_t* units, size_t count, std::string& out);

// The legacy 8-bit encoding of the user's language: Mac Roman unless set
// otherwise, here or by SLV_SYSTEM_ENCODING=MacJapanese in the environment.
CFStringEncoding GetSystemEncoding();
void SetSystemEncoding(CFStringEncoding encoding);

}  // namespace platform
