#include "support/ConvexSet.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "platform/Memory.h"
#include "sdk_plugin/PluginGlobals.h"
#include "support/HostUtils.h"
#include "support/PlanarGeometry.h"

namespace {
constexpr double kNearDistance = 5;
// Angles within this of a half turn put the point between two neighbours.
constexpr double kAngleTolerance = 0.1;
constexpr double kSideTolerance = 0.1;

double DistanceToSegment(const WorldPt& p, const WorldPt& a, const WorldPt& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}
}  // namespace

DVKPolygone::DVKPolygone()
    : fNewPoint(kMaxLegalWorldCoord, kMaxLegalWorldCoord),
      fTangentLowPt(kMaxLegalWorldCoord, kMaxLegalWorldCoord),
      fTangentHighPt(kMaxLegalWorldCoord, kMaxLegalWorldCoord) {
  fPoints = reinterpret_cast<WorldPt*>(NewPtr(Size(sizeof(WorldPt)) * kMaxPoints));
}

DVKPolygone::~DVKPolygone() {
  if (fPoints) DisposePtr(reinterpret_cast<Ptr>(fPoints));
}

bool DVKPolygone::PtInTab(const WorldPt& p) const {
  for (short i = 0; i < fPointCount; ++i)
    if (std::fabs(p.x - fPoints[i].x) + std::fabs(p.y - fPoints[i].y) < kNearDistance) return true;
  return false;
}

short DVKPolygone::Add(const WorldPt& p) {
  if (!fPoints) return -1;
  if (PtInTab(p)) return 0;
  if (fPointCount <= 2) {
    fPoints[fPointCount++] = p;
    return 0;
  }
  if (fPointCount >= kMaxPoints) return -1;

  for (short j = 0; j < fPointCount; ++j)
    fAngles[j] = GetAngle(WorldPt(fPoints[j].x - p.x, fPoints[j].y - p.y));
  // Nearly a half turn between two neighbours puts p on the edge between
  // them, but along a long edge that angle still leaves room outside: only a
  // point within the ignore distance of the edge is taken as on it.
  const auto onEdge = [&](short from, short to, double a) {
    return std::fabs(std::fabs(a) - 180) < kAngleTolerance &&
           DistanceToSegment(p, fPoints[from], fPoints[to]) < kNearDistance;
  };
  double sum = 0;
  for (short j = 1; j < fPointCount; ++j) {
    double a = fAngles[j] - fAngles[j - 1];
    RecalAngle(a);
    if (onEdge(short(j - 1), j, a)) return 0;
    sum += a;
  }
  double a = fAngles[0] - fAngles[fPointCount - 1];
  RecalAngle(a);
  if (onEdge(short(fPointCount - 1), 0, a)) return 0;
  // Directions that wind once around p: it is inside.
  if (std::fabs(sum + a) >= kAngleTolerance) return 0;

  // Seen from outside, the points lie within a half turn: the two touching
  // points have the extreme directions relative to point 0, which may
  // itself be either one. Of points in one direction the high side takes the
  // farthest and the low side the nearest, so that a set all on one line
  // with p still gives two touching points.
  fNewPoint = p;
  fTangentLow = fTangentHigh = 0;
  double max = 0, min = 0;
  const auto distance2 = [&](short j) {
    return (fPoints[j].x - p.x) * (fPoints[j].x - p.x) + (fPoints[j].y - p.y) * (fPoints[j].y - p.y);
  };
  for (short j = 1; j < fPointCount; ++j) {
    double rel = fAngles[j] - fAngles[0];
    RecalAngle(rel);
    if (rel > max || (rel == max && distance2(j) > distance2(fTangentHigh))) {
      fTangentHigh = j;
      max = rel;
    }
    if (rel < min || (rel == min && distance2(j) < distance2(fTangentLow))) {
      fTangentLow = j;
      min = rel;
    }
  }
  RemoveBadPoints();
  return 0;
}

short DVKPolygone::IsBadPoint(const WorldPt& q) const {
  WorldPt e(fTangentHighPt.x - fTangentLowPt.x, fTangentHighPt.y - fTangentLowPt.y);
  MyNormal(e);
  const double sN = (fNewPoint.x - fTangentLowPt.x) * e.x + (fNewPoint.y - fTangentLowPt.y) * e.y;
  const double sQ = (q.x - fTangentLowPt.x) * e.x + (q.y - fTangentLowPt.y) * e.y;
  if (std::fabs(sN) < kSideTolerance && std::fabs(sQ) < kSideTolerance) return 3;
  return (sN < 0 && sQ > 0) || (sN > 0 && sQ < 0) ? 4 : 3;
}

void DVKPolygone::RemoveBadPoints() {
  short lo = fTangentLow, hi = fTangentHigh;
  if (hi < lo) std::swap(lo, hi);
  // Points that are not finite can leave no chord to cut along.
  if (lo < 0 || hi >= fPointCount || lo == hi) return;
  fTangentLowPt = fPoints[lo];
  fTangentHighPt = fPoints[hi];

  // The chain that faces the new point goes. A point on the chord itself
  // (points in one line) tells nothing: the next one of its chain decides,
  // and a chain wholly on the chord leaves the decision to the other one.
  WorldPt e(fTangentHighPt.x - fTangentLowPt.x, fTangentHighPt.y - fTangentLowPt.y);
  MyNormal(e);
  const auto offChord = [&](short j) {
    return std::fabs((fPoints[j].x - fTangentLowPt.x) * e.x + (fPoints[j].y - fTangentLowPt.y) * e.y) >= kSideTolerance;
  };
  short inner = short(lo + 1);
  while (inner < hi && !offChord(inner)) ++inner;
  bool replaceInner;
  if (inner < hi) {
    replaceInner = IsBadPoint(fPoints[inner]) == 3;
  } else {
    short k = lo == 0 ? short(fPointCount - 1) : short(lo - 1);
    for (short left = short(fPointCount - (hi - lo + 1)); left > 1 && !offChord(k); --left)
      k = k == 0 ? short(fPointCount - 1) : short(k - 1);
    replaceInner = IsBadPoint(fPoints[k]) == 4;
  }

  if (!replaceInner) {
    // Keep lo .. hi and close the chain with the new point.
    if (lo > 0) std::memmove(fPoints, fPoints + lo, sizeof(WorldPt) * size_t(hi - lo + 1));
    fPoints[hi - lo + 1] = fNewPoint;
    fPointCount = short(hi - lo + 2);
  } else if (hi == lo + 1) {
    std::memmove(fPoints + lo + 2, fPoints + lo + 1, sizeof(WorldPt) * size_t(fPointCount - lo - 1));
    fPoints[lo + 1] = fNewPoint;
    ++fPointCount;
  } else {
    fPoints[lo + 1] = fNewPoint;
    std::memmove(fPoints + lo + 2, fPoints + hi, sizeof(WorldPt) * size_t(fPointCount - hi));
    fPointCount = short(fPointCount - (hi - lo - 2));
  }
}

// The counters are wider than the host's 16-bit count, which may be its largest.
short DVKPolygone::AddPoly(MCObjectHandle h) {
  const short n = GS_CountVertices(gCBP, h);
  for (int i = 1; i <= n; ++i) {
    WorldPt v;
    GS_GetVertex(gCBP, h, short(i), v);
    if (short r = Add(v)) return r;
  }
  return 0;
}

short DVKPolygone::Add3DPoly(MCObjectHandle h) {
  const short n = GS_CountVertices(gCBP, h);
  for (int i = 1; i <= n; ++i) {
    WorldPt3 v;
    GS_Get3DVertex(gCBP, h, short(i), v);
    if (Add(WorldPt(v.x, v.z)) != 0) return -1;
  }
  return 0;
}

short DVKPolygone::BuildFromPolygone(MCObjectHandle h) {
  const short n = GS_CountVertices(gCBP, h);
  if (!fPoints || n > kMaxPoints) return -1;
  const short count = n < 0 ? 0 : n;
  for (short i = 0; i < count; ++i) {
    WorldPt v;
    GS_GetVertex(gCBP, h, short(i + 1), v);
    fPoints[i] = v;
  }
  fPointCount = count;
  return 0;
}

short DVKPolygone::GetVertex(short index, WorldPt& out) const {
  if (index < 0 || index >= fPointCount) return -1;
  out = fPoints[index];
  return 0;
}

short DVKPolygone::SymXPoly() {
  for (short i = 0; i < fPointCount; ++i) fPoints[i].x = -fPoints[i].x;
  return 0;
}

short DVKPolygone::SymYPoly() {
  for (short i = 0; i < fPointCount; ++i) fPoints[i].y = -fPoints[i].y;
  return 0;
}

MCObjectHandle DVKPolygone::CreateIt(bool closed) const {
  if (fPointCount == 0) return nullptr;
  MCObjectHandle h = GS_CreatePolyshape(gCBP);
  if (!h) return nullptr;
  for (short i = 0; i < fPointCount; ++i) GS_AddVertex(gCBP, h, fPoints[i], 0, 0, true);
  GS_SetPolyShapeClose(gCBP, h, closed);
  return h;
}
