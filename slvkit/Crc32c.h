// CRC-32C (Castagnoli), the checksum of the scene file's header and sections.
#pragma once

#include <cstddef>
#include <cstdint>

namespace SlvKit::detail {

constexpr std::uint32_t kCrcInit = 0xFFFFFFFFu;

// Feeds bytes into a running state that starts at kCrcInit; the checksum is
// the final state XOR 0xFFFFFFFF.
std::uint32_t crc32cUpdate(std::uint32_t state, const void* data, std::size_t size);

inline std::uint32_t crc32c(const void* data, std::size_t size) {
  return crc32cUpdate(kCrcInit, data, size) ^ 0xFFFFFFFFu;
}

}  // namespace SlvKit::detail
