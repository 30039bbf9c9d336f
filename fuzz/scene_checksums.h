// Makes a scene file's checksums right, so that a fuzzer's mutations inside
// its header or sections reach the reader's checks behind the checksum test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "slvkit/Crc32c.h"

namespace fuzz_scene {

inline std::uint32_t Load32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}

inline void Store32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Recomputes the header's and every section's checksum where the layout
// allows; returns false when there was nothing to fix.
inline bool FixChecksums(std::vector<unsigned char>& b) {
  using SlvKit::detail::crc32c;
  if (b.size() < 32) return false;
  std::size_t h = Load32(&b[12]);
  if (h < 32 || h > 4096 || h > b.size()) return false;
  Store32(&b[h - 4], crc32c(b.data(), h - 4));
  for (std::size_t at = h; b.size() - at >= 16;) {
    std::uint64_t len = Load32(&b[at + 4]) | std::uint64_t(Load32(&b[at + 8])) << 32;
    if (len > b.size() - at - 16) break;
    Store32(&b[at + 12 + len], crc32c(&b[at], 12 + len));
    at += 16 + len;
  }
  return true;
}

}  // namespace fuzz_scene
