// A drawing of N x N filled quads on a square grid, neighbours sharing their
// corners: (N + 1)^2 distinct points, 4 N^2 corners. The quads come in rows
// or in a fixed shuffled order, can take several materials (vertical stripes
// of classes M0, M1, ..., each with its own fill colour) and can sit inside nested groups (each run of N quads of
// the order in its own chain of groups).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

#include "sdk/Types.h"

namespace grid {

struct Options {
  int n = 500;
  bool shuffled = false;
  int materials = 1;
  int groupDepth = 0;
  double spacing = 100;
};

// Fill colour (palette index) of material m's class: distinct entries of
// the standard palette.
inline Sint16 FillColor(int m) { return Sint16(2 + (m * 7) % 250); }

// Quad numbers in the order they are drawn.
inline std::vector<std::uint32_t> Order(const Options& o) {
  std::vector<std::uint32_t> order(std::size_t(o.n) * std::size_t(o.n));
  std::iota(order.begin(), order.end(), 0u);
  if (o.shuffled) std::shuffle(order.begin(), order.end(), std::mt19937_64(0x5eed));
  return order;
}

inline std::array<WorldPt3, 4> Corners(const Options& o, std::uint32_t quad) {
  const double x = double(quad % std::uint32_t(o.n)) * o.spacing, y = double(quad / std::uint32_t(o.n)) * o.spacing;
  const double s = o.spacing;
  return {WorldPt3{x, y, 0}, WorldPt3{x + s, y, 0}, WorldPt3{x + s, y + s, 0}, WorldPt3{x, y + s, 0}};
}

inline int Material(const Options& o, std::uint32_t quad) {
  return int(std::uint64_t(quad % std::uint32_t(o.n)) * std::uint64_t(o.materials) / std::uint64_t(o.n));
}

// The drawing file that slvhost loads; false when it cannot be written.
inline bool WriteDrawing(const Options& o, std::FILE* f) {
  std::fprintf(f,
               "{\n  \"format\": \"solvane-drawing\",\n  \"version\": 1,\n"
               "  \"units\": {\"unitsPerInch\": 25.4, \"areaPerSquareInch\": 645.16, \"scaleFactor\": 1, "
               "\"unitKind\": 0},\n  \"activeLayer\": \"Grid\",\n  \"classes\": [");
  for (int m = 0; m < o.materials; ++m)
    std::fprintf(f, "%s\n    {\"name\": \"M%d\", \"colors\": {\"fillFore\": %d, \"fillBack\": %d}}", m ? "," : "", m,
                 FillColor(m), FillColor(m));
  std::fputs("\n  ],\n  \"objects\": [\n    {\"type\": 31, \"name\": \"Grid\", \"projection\": 6, \"children\": [", f);
  const std::vector<std::uint32_t> order = Order(o);
  const std::size_t run = std::size_t(o.n);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const bool first = i % run == 0, last = i % run == run - 1 || i + 1 == order.size();
    if (first) {
      std::fputs(i ? ",\n" : "\n", f);
      for (int d = 0; d < o.groupDepth; ++d) std::fputs("{\"type\": 11, \"children\": [", f);
    } else {
      std::fputs(",\n", f);
    }
    const auto c = Corners(o, order[i]);
    std::fprintf(f,
                 "{\"type\": 25, \"class\": \"M%d\", \"closed\": true, \"vertices\": "
                 "[[%.17g, %.17g, 0], [%.17g, %.17g, 0], [%.17g, %.17g, 0], [%.17g, %.17g, 0]]}",
                 Material(o, order[i]), c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y);
    if (last)
      for (int d = 0; d < o.groupDepth; ++d) std::fputs("]}", f);
  }
  std::fputs("\n    ]}\n  ]\n}\n", f);
  return std::fflush(f) == 0 && !std::ferror(f);
}

}  // namespace grid
