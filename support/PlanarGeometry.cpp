/*
 * Answers plane-geometry questions with plain double arithmetic on points, angles and host
 * objects. The polygon, cone, view and working-plane functions first fetch vertices, vectors or
 * matrices from the host and then compute on local copies; the others work on their arguments
 * alone. GetAngle is the shared base for directions, used for the view's x axis and for both sides
 * of a cone. Results come back through reference or pointer arguments, with small codes or a bool
 * telling which case applied, and nothing is remembered between calls.
 */
#include "support/PlanarGeometry.h"

#include <cmath>

#include "sdk_plugin/PluginGlobals.h"
#include "support/HostUtils.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kOnEdgeDistance = 1e-5;
constexpr int kCrossingSlots = 50;  // 49 crossings and the end mark
constexpr double kBoxMargin = 0.001;
constexpr double kParallelLimit = 0.001;
constexpr double kConeRounding = 0.5000000001;
constexpr double kHorizontalTolerance = 1e-4;
// Beyond this the folding loops would take long or never end.
constexpr double kFoldByRemainder = 1e6;

// The one-coordinate rule of WorldPtsAreNearlyEqual.
bool NearlyEqual(double a, double b) {
  const double e = kNearlyEqualEpsilonForWorldCoords;
  const double fa = std::fabs(a), fb = std::fabs(b);
  // The tolerance is relative once both magnitudes exceed e and absolute otherwise. Comparing 1000
  // with 1001 allows 1001 * e, while comparing anything with 0 allows just e, since a relative
  // margin would shrink to nothing there.
  const double tolerance = (fa > e && fb > e) ? e * (fa > fb ? fa : fb) : e;
  return std::fabs(a - b) <= tolerance;
}

bool GreaterOrNearlyEqual(double a, double b) { return a > b || NearlyEqual(a, b); }

WorldPt Vertex(MCObjectHandle h, int index) {
  WorldPt v;
  GS_GetVertex(gCBP, h, Sint16(index), v);
  return v;
}

WorldPt Minus(const WorldPt& a, const WorldPt& b) { return WorldPt(a.x - b.x, a.y - b.y); }

}  // namespace

bool WorldPtIsNearlyZero(const WorldPt& v) {
  return std::fabs(v.x) <= kNearlyEqualEpsilonForWorldCoords && std::fabs(v.y) <= kNearlyEqualEpsilonForWorldCoords;
}

void MyNormalize(WorldPt& v) {
  if (WorldPtIsNearlyZero(v)) return;
  // hypot keeps huge vectors from overflowing to an infinite length.
  const double length = std::hypot(v.x, v.y);
  v = WorldPt(v.x / length, v.y / length);
}

void MyNormal(WorldPt& v) { v = WorldPt(v.y, -v.x); }

void MyNormal(WorldPt3& v) { v = WorldPt3(v.y, v.z, -v.x); }

void Plan2D(const WorldPt3& p, WorldPt& out) { out = WorldPt(p.x, p.y); }

double GetAngle(const WorldPt& v) {
  if (WorldPtIsNearlyZero(v)) return 0;
  // A vertical vector is answered here because the division below needs a nonzero x.
  if (v.x == 0) return v.y > 0 ? 90 : -90;
  const double a = std::atan(v.y / v.x) * kDegreesPerRadian;
  if (v.x > 0) return a;
  // atan only covers the right half plane, so left-pointing vectors are turned by 180 and folded.
  // (-1, 1) gives -45 and then 135; (-1, -1) gives 45, 225 and then -135; (-1, 0) reaches 180
  // exactly and becomes -180.
  const double s = a + 180;
  return s < 180 ? s : s - 360;
}

void RecalAngle(double& a) {
  if (std::fabs(a) > kFoldByRemainder) a = std::fmod(a, 360.0);
  while (a > 180) a -= 360;
  while (a < -180) a += 360;
}

int Modulo180(int a) {
  int r = a % 180;
  // The % operator keeps the sign of a, so -30 leaves -30, which is lifted to 150.
  return r < 0 ? r + 180 : r;
}

double GetVCSAngle() {
  WorldPt v(1, 0);
  GS_ScreenVecToModelVec(gCBP, v);
  return GetAngle(v);
}

bool dvkDotProductIsNearlyZero(double d) { return std::fabs(d) < 1e-9; }

short PtInPolygone(MCObjectHandle h, const WorldPt& p) {
  const int n = GS_CountVertices(gCBP, h);
  double crossings[kCrossingSlots];
  int count = 1;  // entries in use, the end mark included
  crossings[0] = kMaxOutOfRangeWorldCoord;
  WorldPt cur = Vertex(h, 1);
  // The extra round i = n + 1 takes vertex 1 again and so supplies the closing edge. With no
  // vertices the loop does not run and the answer is 4.
  for (int i = 2; i <= n + 1; ++i) {
    if (WorldPtsAreNearlyEqual(cur, p)) return 1;
    const WorldPt prev = cur;
    cur = Vertex(h, i == n + 1 ? 1 : i);
    // Both ends are inclusive so that edges merely touching the ray still get the on-edge test;
    // whether they count as crossings is decided further down.
    const bool spans = (prev.y <= p.y && p.y <= cur.y) || (cur.y <= p.y && p.y <= prev.y);
    if (!spans) continue;
    if (prev.y == cur.y) {
      // Lies on the ray: on the edge or no crossing at all.
      const double lo = std::fmin(prev.x, cur.x), hi = std::fmax(prev.x, cur.x);
      if (p.x > lo - kOnEdgeDistance && p.x < hi + kOnEdgeDistance) return 2;
      continue;
    }
    // The divisor cannot be zero, as edges with equal y values have already been dealt with.
    const double x = cur.x + (prev.x - cur.x) * (p.y - cur.y) / (prev.y - cur.y);
    if (std::fabs(p.x - x) < kOnEdgeDistance) return 2;
    // An end vertex on the ray belongs to the edge above it only, so that a
    // vertex the boundary passes through counts once and one it touches
    // counts twice or not at all.
    if ((prev.y > p.y) == (cur.y > p.y)) continue;
    if (count == kCrossingSlots) return 5;
    int at = 0;
    while (at < count - 1 && crossings[at] < x) ++at;  // the end mark stays last
    // Entries from the insertion point on, end mark included, move up one slot. This keeps the
    // crossings ascending, which the final scan relies on.
    for (int k = count; k > at; --k) crossings[k] = crossings[k - 1];
    crossings[at] = x;
    ++count;
  }
  int smaller = 0;
  while (smaller < count && crossings[smaller] < p.x) ++smaller;
  // An odd number of crossings to the left of p means inside. With crossings at 0 and 10, x = 4
  // has one smaller entry and gives 3, while x = 12 has two and gives 4.
  return smaller % 2 == 1 ? 3 : 4;
}

short MyLineLineIntersect(const WorldPt& a1, const WorldPt& a2, const WorldPt& b1, const WorldPt& b2, WorldPt& out) {
  if (WorldPtsAreNearlyEqual(a1, b1) || WorldPtsAreNearlyEqual(a1, b2) || WorldPtsAreNearlyEqual(a2, b1) ||
      WorldPtsAreNearlyEqual(a2, b2))
    return 5;
  if (WorldPtsAreNearlyEqual(b1, b2) || WorldPtsAreNearlyEqual(a1, a2)) return 1;

  const double aMinX = std::fmin(a1.x, a2.x) - kBoxMargin, aMaxX = std::fmax(a1.x, a2.x) + kBoxMargin;
  const double aMinY = std::fmin(a1.y, a2.y) - kBoxMargin, aMaxY = std::fmax(a1.y, a2.y) + kBoxMargin;
  const double bMinX = std::fmin(b1.x, b2.x) - kBoxMargin, bMaxX = std::fmax(b1.x, b2.x) + kBoxMargin;
  const double bMinY = std::fmin(b1.y, b2.y) - kBoxMargin, bMaxY = std::fmax(b1.y, b2.y) + kBoxMargin;
  if (!GreaterOrNearlyEqual(aMaxY, bMinY) || !GreaterOrNearlyEqual(aMaxX, bMinX) ||
      !GreaterOrNearlyEqual(bMaxX, aMinX) || !GreaterOrNearlyEqual(bMaxY, aMinY))
    return 1;

  const WorldPt dA = Minus(a2, a1), dB = Minus(b2, b1);
  // The cross product is not divided by the lengths, so the parallel limit depends on segment
  // size: two perpendicular segments of length 0.03 give 0.0009 and count as parallel.
  const double d = dA.x * dB.y - dA.y * dB.x;
  if (std::fabs(d) <= kParallelLimit) return 2;

  const WorldPt ab = Minus(b1, a1);
  // Crossing the line equation with dB eliminates the other parameter. For (0,0)-(10,0) and
  // (5,-5)-(5,5), d is 100 and t is 50 / 100 = 0.5, so out is (5, 0) and u is also 0.5, giving 3.
  const double t = (ab.x * dB.y - ab.y * dB.x) / d;
  out = WorldPt(a1.x + t * dA.x, a1.y + t * dA.y);
  const WorldPt ob = Minus(out, b1);
  const double u = (ob.x * dB.x + ob.y * dB.y) / (dB.x * dB.x + dB.y * dB.y);

  const double e = kNearlyEqualEpsilonForDoubles;
  if (t < -e || u < -e || t > 1 + e || u > 1 + e) return 1;
  if (std::fabs(t) < e || std::fabs(u) < e || std::fabs(t - 1) < e || std::fabs(u - 1) < e) return 4;
  return 3;
}

short GetConeParam(MCObjectHandle h, int* angle, WorldPt3* apex, WorldPt3* centre) {
  if (!h) return 1;
  MCObjectHandle m1 = GS_FirstMemberObj(gCBP, h);
  MCObjectHandle m2 = GS_NextObject(gCBP, m1);
  if (!m1 || !m2) return 1;
  WorldPt3 top, q1, q2;
  GS_Get3DVertex(gCBP, m1, 1, top);
  GS_Get3DVertex(gCBP, m1, 2, q1);
  GS_Get3DVertex(gCBP, m2, 2, q2);
  if (apex) *apex = top;
  if (centre) *centre = WorldPt3((q1.x + q2.x) / 2, (q1.y + q2.y) / 2, (q1.z + q2.z) / 2);

  const double d = GetAngle(WorldPt(q1.x - top.x, q1.y - top.y)) - GetAngle(WorldPt(q2.x - top.x, q2.y - top.y));
  // Adding half a degree before truncation rounds to the nearest whole degree, away from zero for
  // either sign. Directions of 170 and -170 differ by 340, which the fold at 180 turns into an
  // opening of 20.
  int whole = d > 0 ? int(d + kConeRounding) : d < 0 ? int(d - kConeRounding) : 0;
  if (whole < 0) whole = -whole;
  if (whole > 180) whole = 360 - whole;
  if (angle) *angle = whole;
  return 0;
}

bool IsPlanarRefIDHorizontal(const TPlanarRefID& id, double& elevation) {
  if (gSDK->IsLayerPlane(id)) return true;
  elevation = 0;
  TransformMatrix m;
  gSDK->GetPlanarRefMatrix(id, m);
  // The third matrix row must be close to (0, 0, 1). A plane facing straight down has -1 in the
  // last place and is therefore not accepted.
  if (std::fabs(m.mat[2][0]) < kHorizontalTolerance && std::fabs(m.mat[2][1]) < kHorizontalTolerance &&
      std::fabs(m.mat[2][2] - 1) < kHorizontalTolerance) {
    elevation = m.offset.z;
    return true;
  }
  return false;
}

bool IsObjectInHorizontalPlanarRef(MCObjectHandle h, double& elevation) {
  elevation = 0;
  if (!h) return false;
  TPlanarRefID id = 0;
  gSDK->GetPlanarRef(h, id);
  return IsPlanarRefIDHorizontal(id, elevation);
}
