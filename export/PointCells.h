// The point store's arithmetic: the world tolerance compare of one
// coordinate and the hash cells that hold every value equal to it. Shared by
// the store and the benchmark's variants of it, so both judge points alike.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "support/HostUtils.h"

namespace point_cells {

constexpr double kEps = kNearlyEqualEpsilonForWorldCoords;

// -1, 0 or 1 as u orders before, with or after v under the world tolerance.
// An infinity equals only itself and a NaN only a NaN, which orders last:
// an infinite tolerance would make every number equal to it.
inline short CompareCoord(double u, double v) {
  const double au = std::fabs(u), av = std::fabs(v);
  const double t = (au > kEps && av > kEps) ? kEps * (au > av ? au : av) : kEps;
  if (std::fabs(u - v) <= t && t < HUGE_VAL) return 0;
  if (u < v) return -1;
  if (u > v) return 1;
  if (u == v) return 0;
  if (std::isnan(u)) return std::isnan(v) ? 0 : 1;
  return -1;
}

// Cells of one coordinate: every value below kSmall in magnitude is cell 0;
// above it a cell spans 2^kCellShift steps of the double's bit pattern (6e-11
// to 1.2e-10 of the magnitude, far wider than the tolerance). The cell never
// decreases as the value grows, so a value within t of u lies in the cells of
// u - t .. u + t: at most two per coordinate.
// Edges sit half a cell away from the patterns whose low bits are all zero:
// round numbers (integers, binary fractions) fill drawings, and on an edge
// each coordinate of theirs would cost two cells to probe.
constexpr double kSmall = 0x1p-40;  // above kEps
constexpr int kCellShift = 18;
constexpr std::uint64_t kCellMask = (std::uint64_t(1) << kCellShift) - 1;
constexpr std::uint64_t kCellOffset = std::uint64_t(1) << (kCellShift - 1);
// More steps of the bit pattern than any tolerance from kSmall on spans
// (1e-13 of a magnitude is at most 901 of them), with room for rounding.
constexpr std::uint64_t kEdge = 1024;

inline std::uint64_t Bits(double a) {
  std::uint64_t b;
  std::memcpy(&b, &a, sizeof b);
  return b;
}

inline std::int64_t Cell(double u) {
  const double a = std::fabs(u);
  if (!(a >= kSmall)) return 0;
  const std::int64_t c = std::int64_t((Bits(a) - Bits(kSmall) + kCellOffset) >> kCellShift) + 1;
  return u < 0 ? -c : c;
}

struct CellRange {
  std::int64_t lo, hi;
};

inline CellRange Cells(double u) {
  const double a = std::fabs(u);
  if (a >= kSmall && a <= 0x1p1000) {
    // Away from a cell's edges, u's own cell is the only one; kSmall is an
    // edge too, the one to cell 0.
    const std::uint64_t above = Bits(a) - Bits(kSmall), steps = above + kCellOffset;
    const std::uint64_t offset = steps & kCellMask;
    if (above >= kEdge && offset >= kEdge && offset <= kCellMask - kEdge) {
      const std::int64_t c = std::int64_t(steps >> kCellShift) + 1;
      return u < 0 ? CellRange{-c, -c} : CellRange{c, c};
    }
  } else if (a < kSmall * (1 - 4 * kEps)) {
    return {0, 0};
  }
  if (!std::isfinite(u)) return {Cell(u), Cell(u)};
  // The absolute rule matches only values below kSmall, all in u's cell when
  // u is too; the relative one reaches at most tmax from u (1% covers the
  // rounding of the two sums).
  const double tmax = 1.01 * kEps * a;
  return {Cell(u - tmax), Cell(u + tmax)};
}

inline std::uint32_t CellHash(std::int64_t x, std::int64_t y, std::int64_t z) {
  std::uint64_t h = std::uint64_t(x) * 0x9E3779B97F4A7C15ULL + std::uint64_t(y) * 0xC2B2AE3D27D4EB4FULL +
                    std::uint64_t(z) * 0x165667B19E3779F9ULL;
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ULL;
  h ^= h >> 32;
  return std::uint32_t(h);
}

}  // namespace point_cells
