// The library's one UTF-8 codec. Well-formed means: no overlong forms, no
// surrogates, nothing beyond U+10FFFF, no sequence cut short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace SlvKit::detail {

// The length of the well-formed sequence at p (n > 0 bytes left) with its
// code point in cp; 0 when the bytes there are not well-formed.
std::size_t decodeUtf8(const unsigned char* p, std::size_t n, std::uint32_t& cp);

// Appends the encoding of cp, a code point that is no surrogate and not
// beyond U+10FFFF.
void appendUtf8(std::string& out, std::uint32_t cp);

bool isValidUtf8(const char* s, std::size_t n);

}  // namespace SlvKit::detail
