/*
 * Advances a CRC-32C state over a block of bytes, with the crc32 instruction or with lookup
 * tables. crc32cUpdate asks crc32cPath for the path at each call. Both paths yield the same state,
 * so a running checksum may change path between calls. Tables are built on first use.
 */
#include "slvkit/Crc32c.h"

#include <array>
#include <atomic>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <nmmintrin.h>
#define SLVKIT_HAVE_SSE42_PATH 1
#endif

namespace SlvKit::detail {
namespace {

constexpr std::uint32_t kPoly = 0x82F63B78u;  // reflected 0x1EDC6F41

std::atomic<bool> gForcePortable{false};

// Slice-by-8 tables: the software path has to keep up with plain file I/O.
struct Tables {
  std::uint32_t t[8][256];
  Tables() {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      // One step per bit, lowest bit first, as the reflected polynomial requires.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kPoly : c >> 1;
      t[0][i] = c;
    }
    // t[s][i] is the state of byte i after s further zero bytes.
    for (std::uint32_t i = 0; i < 256; ++i)
      for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
};

const Tables& tables() {
  static const Tables tables;
  return tables;
}

std::uint32_t updateSoftware(std::uint32_t c, const unsigned char* p, std::size_t n) {
  const auto& t = tables().t;
  while (n >= 8) {
    // Assembled by shifts, so the result depends on neither the machine's byte order nor
    // alignment.
    std::uint32_t lo = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                       static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    lo ^= c;
    // The first byte has seven bytes after it and so uses t[7]; the last has none and uses t[0].
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
        t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    p += 8;
    n -= 8;
  }
  while (n--) c = (c >> 8) ^ t[0][(c ^ *p++) & 0xFF];
  return c;
}

#ifdef SLVKIT_HAVE_SSE42_PATH
// The crc32 instruction has a latency of three cycles and a throughput of one:
// three independent lanes keep it busy. The lanes' states are joined with
// the linear map "state after kLane zero bytes", kept as four byte tables.
constexpr std::size_t kLane = 8192;

struct Shift {
  std::uint32_t t[4][256];
  Shift() {
    const auto& byteTable = tables().t[0];
    std::uint32_t column[32];
    for (int bit = 0; bit < 32; ++bit) {
      std::uint32_t c = 1u << bit;
      // The map is linear under XOR, so the images of the 32 single-bit states determine all
      // others.
      for (std::size_t i = 0; i < kLane; ++i) c = (c >> 8) ^ byteTable[c & 0xFF];
      column[bit] = c;
    }
    for (int k = 0; k < 4; ++k)
      for (std::uint32_t b = 0; b < 256; ++b) {
        // For b = 5, bits 0 and 2 are set, giving column[8k] ^ column[8k + 2].
        std::uint32_t v = 0;
        for (int j = 0; j < 8; ++j)
          if (b & (1u << j)) v ^= column[8 * k + j];
        t[k][b] = v;
      }
  }
  std::uint32_t operator()(std::uint32_t c) const {
    return t[0][c & 0xFF] ^ t[1][(c >> 8) & 0xFF] ^ t[2][(c >> 16) & 0xFF] ^ t[3][c >> 24];
  }
};

const Shift& shift() {
  static const Shift s;
  return s;
}

// The target attribute enables the instruction for this function alone; call it only once
// haveSse42 is true.
__attribute__((target("sse4.2"))) std::uint32_t updateSse42(std::uint32_t c, const unsigned char* p,
                                                             std::size_t n) {
  std::uint64_t c64 = c;
  // Inputs below 24576 bytes never build the Shift tables.
  if (n >= 3 * kLane) {
    const Shift& join = shift();
    while (n >= 3 * kLane) {
      // Only the first lane carries the incoming state; the others start at zero and are joined by
      // XOR.
      std::uint64_t a = c64, b = 0, d = 0;
      for (std::size_t i = 0; i < kLane; i += 8) {
        std::uint64_t va, vb, vd;
        std::memcpy(&va, p + i, 8);
        std::memcpy(&vb, p + kLane + i, 8);
        std::memcpy(&vd, p + 2 * kLane + i, 8);
        a = _mm_crc32_u64(a, va);
        b = _mm_crc32_u64(b, vb);
        d = _mm_crc32_u64(d, vd);
      }
      // Lane a has two lanes after it and is shifted twice, b once, d not at all.
      std::uint32_t joined = join(join(static_cast<std::uint32_t>(a)) ^ static_cast<std::uint32_t>(b));
      c64 = joined ^ static_cast<std::uint32_t>(d);
      p += 3 * kLane;
      n -= 3 * kLane;
    }
  }
  while (n >= 8) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    c64 = _mm_crc32_u64(c64, v);
    p += 8;
    n -= 8;
  }
  c = static_cast<std::uint32_t>(c64);
  while (n--) c = _mm_crc32_u8(c, *p++);
  return c;
}

bool haveSse42() {
  static const bool have = __builtin_cpu_supports("sse4.2");
  return have;
}
#endif

}  // namespace

CrcPath crc32cPath() {
#ifdef SLVKIT_HAVE_SSE42_PATH
  // Relaxed order suffices, as the flag guards no other data.
  if (haveSse42() && !gForcePortable.load(std::memory_order_relaxed)) return CrcPath::kSse42;
#endif
  return CrcPath::kPortable;
}

void crc32cForcePortable(bool force) { gForcePortable.store(force, std::memory_order_relaxed); }

std::uint32_t crc32cUpdate(std::uint32_t state, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
#ifdef SLVKIT_HAVE_SSE42_PATH
  if (crc32cPath() == CrcPath::kSse42) return updateSse42(state, p, size);
#endif
  return updateSoftware(state, p, size);
}

}  // namespace SlvKit::detail
