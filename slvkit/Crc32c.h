// CRC-32C (Castagnoli), the checksum of the scene file's header and sections.
#pragma once

#include <cstddef>
#include <cstdint>

namespace SlvKit::detail {

constexpr std::uint32_t kCrcInit = 0xFFFFFFFFu;

// Feeds bytes into a running state that starts at kCrcInit; the checksum is
// the final state XOR 0xFFFFFFFF.
std::uint32_t crc32cUpdate(std::uint32_t state, const void* data, std::size_t size);

// The implementation crc32cUpdate takes: the crc32 instruction where the CPU
// has it, else the portable tables.
enum class CrcPath { kPortable, kSse42 };
CrcPath crc32cPath();
// Makes crc32cUpdate take the portable tables even where the instruction is
// there, so that tests run that path on any machine.
void crc32cForcePortable(bool force);

inline std::uint32_t crc32c(const void* data, std::size_t size) {
  return crc32cUpdate(kCrcInit, data, size) ^ 0xFFFFFFFFu;
}

}  // namespace SlvKit::detail
