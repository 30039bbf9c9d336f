// Value types shared by the host and its plug-ins, on the OS's basic ones.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/BaseTypes.h"

using UCChar = char16_t;  // one UTF-16 code unit
using WorldCoord = double;
using GSError = Sint16;

// A handle is a pointer to a master pointer: *h is the object's bytes. Only
// data objects let a plug-in look inside; other handles are opaque tokens.
using Handle = char**;
using MCObjectHandle = char**;

// Tolerance of parameter comparisons.
constexpr double kNearlyEqualEpsilonForDoubles = 1e-13;
// The largest finite coordinate; marks the ends of ranges and empty bounds.
constexpr double kMaxOutOfRangeWorldCoord = 1.7976931348623157e308;

// Plan point. Stored y first, then x, as the host keeps it; always build one
// with the (x, y) constructor or by member name.
struct WorldPt {
  WorldCoord y = 0;
  WorldCoord x = 0;
  WorldPt() = default;
  WorldPt(WorldCoord inX, WorldCoord inY) : y(inY), x(inX) {}
  bool operator==(const WorldPt& o) const { return x == o.x && y == o.y; }
  bool operator!=(const WorldPt& o) const { return !(*this == o); }
};

struct WorldPt3 {
  WorldCoord x = 0;
  WorldCoord y = 0;
  WorldCoord z = 0;
  WorldPt3() = default;
  WorldPt3(WorldCoord inX, WorldCoord inY, WorldCoord inZ) : x(inX), y(inY), z(inZ) {}
  explicit WorldPt3(const WorldPt& p, WorldCoord inZ = 0) : x(p.x), y(p.y), z(inZ) {}
  WorldPt Flatten() const { return WorldPt(x, y); }
  bool operator==(const WorldPt3& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const WorldPt3& o) const { return !(*this == o); }
};

// top, left, bottom, right
struct WorldRect {
  WorldCoord top = 0;
  WorldCoord left = 0;
  WorldCoord bottom = 0;
  WorldCoord right = 0;
};

// Two corners, the maximum first.
struct WorldCube {
  WorldPt3 max;
  WorldPt3 min;
  // The smallest cube holding both points.
  void Set(const WorldPt3& a, const WorldPt3& b) {
    max = WorldPt3(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
    min = WorldPt3(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
  }
};

// Three axis rows (i, j, k), then the offset.
struct TransformMatrix {
  double mat[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  WorldPt3 offset;

  static TransformMatrix Identity() { return TransformMatrix(); }
  bool operator==(const TransformMatrix& o) const {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        if (mat[r][c] != o.mat[r][c]) return false;
    return offset == o.offset;
  }
  bool operator!=(const TransformMatrix& o) const { return !(*this == o); }
};
