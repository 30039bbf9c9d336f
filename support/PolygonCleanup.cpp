#include "support/PolygonCleanup.h"

#include <cmath>
#include <vector>

#include "sdk/Geometry.h"
#include "sdk/ObjectTypes.h"
#include "sdk_plugin/PluginGlobals.h"
#include "sdk_plugin/WallObj.h"
#include "support/HostUtils.h"
#include "support/PlanarGeometry.h"
#include "support/Trace.h"

namespace {

constexpr double kMinPolygonDistance = 70;
constexpr double kMinPoly3DDistance = 100;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr short kMasterSnap2D = 1400;
constexpr short kMasterSnap3D = 1402;

// Without gSDK the type reads as 0, which matches neither polygon type, so callers testing the
// type also stop in that case.
Sint16 TypeOf(MCObjectHandle h) { return gSDK ? gSDK->GetObjectTypeN(h) : 0; }

WorldPt Vertex(MCObjectHandle h, int index) {
  WorldPt v;
  GS_GetVertex(gCBP, h, Sint16(index), v);
  return v;
}

WorldPt3 Vertex3(MCObjectHandle h, int index) {
  WorldPt3 v;
  GS_Get3DVertex(gCBP, h, Sint16(index), v);
  return v;
}

double Distance(const WorldPt& a, const WorldPt& b) { return std::hypot(a.x - b.x, a.y - b.y); }
double Distance(const WorldPt3& a, const WorldPt3& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// One pass for plan and 3D vertices; read(h, i) gives vertex i.
template <typename Point>
void MakeValid(MCObjectHandle h, double d, Point (*read)(MCObjectHandle, int)) {
  // Written as !(d > 0) so that a NaN distance is refused along with zero and negative ones.
  if (!h || !gCBP || !(d > 0)) return;
  int n = GS_CountVertices(gCBP, h);
  // With one vertex there is no predecessor to measure against.
  if (n < 2) return;
  Point prev = read(h, 1);
  if (n >= 3) {
    int i = 2;
    while (i < n) {
      Point cur = read(h, i);
      // Distance is measured from the last kept vertex, not from the deleted neighbour. With x
      // values 0, 40, 80, 200 and d = 70, the vertex at 40 goes, but 80 stays because it is 80
      // away from 0.
      if (Distance(prev, cur) < d) {
        // After a deletion the following vertex slides into position i, so i must stay where it is
        // and only n shrinks.
        GS_DeleteVertex(gCBP, h, Sint16(i));
        --n;
      } else {
        prev = cur;
        ++i;
      }
    }
  }
  const double dist = Distance(prev, read(h, n));
  // On a closed polygon the last vertex is as expendable as the others, so it is the one deleted.
  if (GS_GetPolyShapeClose(gCBP, h)) {
    if (dist < d) GS_DeleteVertex(gCBP, h, Sint16(n));
  } else if (dist < d / 2) {
    // An open polygon keeps its end point.
    GS_DeleteVertex(gCBP, h, Sint16(n - 1));
  }
}

}  // namespace

void MakePolyValid(MCObjectHandle h) {
  const Sint16 type = TypeOf(h);
  if (type == kPoly3DType)
    MakePoly3DValid(h, kMinPoly3DDistance);
  else if (type == kPolygonType)
    MakePoly2DValid(h, kMinPolygonDistance);
}

void MakePoly2DValid(MCObjectHandle h, double minDistance) { MakeValid<WorldPt>(h, minDistance, Vertex); }
void MakePoly3DValid(MCObjectHandle h, double minDistance) { MakeValid<WorldPt3>(h, minDistance, Vertex3); }

void SuppressDoublePoints(MCObjectHandle h) {
  if (!h || !gCBP) return;
  int count = GS_CountVertices(gCBP, h);
  if (count < 2) return;
  WorldPt prev = Vertex(h, 1);
  if (count >= 3) {
    for (int i = 2; i < count; ++i) {
      // Reading position i again after each deletion collapses a whole run of repeats: A A A B
      // becomes A B.
      while (i <= count && WorldPtsAreNearlyEqual(Vertex(h, i), prev)) {
        GS_DeleteVertex(gCBP, h, Sint16(i));
        const int after = GS_CountVertices(gCBP, h);
        // A host that does not delete would keep this loop going for ever.
        if (after >= count) return;
        count = after;
      }
      // Deletions may have emptied position i, so it is read only while it still exists.
      if (i <= count) prev = Vertex(h, i);
    }
  }
  // At least two vertices are needed here, because a single one would equal itself and be deleted.
  // A B C A becomes B C A with the closed flag, which leaves the outline unchanged.
  if (count >= 2 && WorldPtsAreNearlyEqual(Vertex(h, 1), Vertex(h, count))) {
    GS_DeleteVertex(gCBP, h, 1);
    GS_SetPolyShapeClose(gCBP, h, true);
  }
}

double _DistMaxPoly2D(MCObjectHandle h, short first, short last) {
  const WorldPt pa = Vertex(h, first), pb = Vertex(h, last);
  // Coinciding end points define no line. The huge result exceeds an ordinary tolerance, so
  // SimplifyPoly2D does not replace a loop by such a chord.
  if (WorldPtsAreNearlyEqual(pa, pb)) return kMaxLegalWorldCoord;
  WorldPt n(pb.y - pa.y, -(pb.x - pa.x));
  MyNormalize(n);
  double largest = 0;
  for (int i = first + 1; i < last; ++i) {
    const WorldPt v = Vertex(h, i);
    // The dot product with the unit normal is the distance from the infinite line. For a chord
    // from (0,0) to (10,0) the normal is (0,-1), and a vertex at (4,3) gives 3.
    largest = std::fmax(largest, std::fabs((v.x - pa.x) * n.x + (v.y - pa.y) * n.y));
  }
  return largest;
}

void SimplifyPoly2D(MCObjectHandle h, double tolerance) {
  if (!h || !gCBP || !(tolerance > 0)) return;
  SuppressDoublePoints(h);
  int n = GS_CountVertices(gCBP, h);
  if (n < 3) return;
  for (int i = 1; i < n - 1; ++i) {
    int good = 0;
    // The chord from i is stretched one vertex at a time and stops at the first one that fails;
    // good keeps the farthest end that passed, or 0 for none.
    for (int c = i + 2; c <= n && _DistMaxPoly2D(h, short(i), short(c)) < tolerance; ++c) good = c;
    if (good) {
      // Deleting at i + 1 repeatedly removes the vertices between the chord's ends. With i = 1 and
      // good = 4, two deletions remove old vertices 2 and 3, and old vertex 4 becomes number 2,
      // the next start.
      for (int k = 0; k < good - i - 1; ++k) GS_DeleteVertex(gCBP, h, Sint16(i + 1));
      n -= good - i - 1;
    }
  }
}

MCObjectHandle ConvertToPoly3D(MCObjectHandle h, bool keep) {
  // The type test also turns away a missing gSDK, so the calls on it below have a pointer to work
  // with.
  if (!h || !gCBP || TypeOf(h) != kPolygonType) return nullptr;
  TransformMatrix m;
  TPlanarRefID ref = 0;
  const bool inPlane = gSDK->GetPlanarRef(h, ref);
  if (inPlane)
    gSDK->GetPlanarRefMatrix(ref, m);
  else
    GS_GetViewMatrix(gCBP, GS_GetCurrentLayer(gCBP), m);
  const int n = GS_CountVertices(gCBP, h);
  MCObjectHandle poly = GS_Create3DPoly(gCBP);
  if (!poly) return nullptr;
  for (int i = 1; i <= n; ++i) {
    const WorldPt3 p(Vertex(h, i), 0);
    // The two matrices run in opposite directions: the plane's matrix is applied as it stands, the
    // layer view's matrix inverted.
    GS_Add3DVertex(gCBP, poly, inPlane ? PointTransformN(p, m) : InversePointTransformN(p, m), false);
  }
  GS_SetPolyShapeClose(gCBP, poly, GS_GetPolyShapeClose(gCBP, h));
  // Deletion comes last because the vertices and the closed state are read from h up to this
  // point.
  if (!keep) {
    gSDK->BeforeDeletion(h);
    GS_DeleteObject(gCBP, h, true);
  }
  return poly;
}

double GetSymbolRot(MCObjectHandle h) {
  TransformMatrix m;
  GS_GetEntityMatrix(gCBP, h, m);
  const double a = m.mat[1][0], b = m.mat[1][1];
  // Near a quarter turn the quotient below would blow up, so the sign of a alone decides between
  // -90 and 90.
  if (std::fabs(b) <= kNearlyEqualEpsilonForWorldCoords) return a > 0 ? -90 : 90;
  const double r = std::atan(-a / b) * kDegreesPerRadian;
  // atan cannot tell opposite directions apart, so a negative b adds a half turn. With a = -0.5
  // and b = -0.866 the quotient gives about -30 and the result is 150.
  if (b < 0) return a < 0 ? r + 180 : r - 180;
  return r;
}

void SymdefRect(MCObjectHandle h, WorldRect& rect) {
  rect = WorldRect{};
  if (!h || !gCBP) return;
  for (MCObjectHandle m = GS_FirstMemberObj(gCBP, h); m; m = GS_NextObject(gCBP, m)) {
    WorldRect b;
    GS_GetObjectBounds(gCBP, m, b);
    if (b.left > b.right || b.bottom > b.top) continue;
    // The rectangle starts at zero and only grows, which keeps the origin inside: one member
    // spanning 10 to 20 yields 0 to 20.
    rect.left = std::fmin(rect.left, b.left);
    rect.bottom = std::fmin(rect.bottom, b.bottom);
    rect.right = std::fmax(rect.right, b.right);
    rect.top = std::fmax(rect.top, b.top);
  }
}

void GetSymInsertPoint(MCObjectHandle h, WorldPt& p) {
  TransformMatrix m;
  GS_GetEntityMatrix(gCBP, h, m);
  p = WorldPt(m.offset.x, m.offset.y);
}

void GetSymInsertPoint3D(MCObjectHandle h, WorldPt3& p) {
  TransformMatrix m;
  GS_GetEntityMatrix(gCBP, h, m);
  p = m.offset;
}

MCObjectHandle CreatePseudoCircle(const WorldPt& centre, const double& radius, short count) {
  MCObjectHandle poly = GS_CreatePolyshape(gCBP);
  if (!poly) return nullptr;
  gSDK->SetPlanarRef(poly, 0);
  for (int j = 0; j < count; ++j) {
    // The angle step divides the full turn by count, so 4 gives 0, 90, 180 and 270 degrees. The
    // closed flag supplies the last side, and no vertex is repeated.
    const double a = j * kTwoPi / count;
    GS_AddVertex(gCBP, poly, WorldPt(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)), 0, 0, true);
  }
  GS_SetPolyShapeClose(gCBP, poly, true);
  return poly;
}

void GetWallRealEndPt(MCObjectHandle wall, short end, WorldPt& c1, WorldPt& c2) {
  c1 = WorldPt(0, 0);
  c2 = WorldPt(0, 0);
  SdkFC::SdkObjects::SdkWallObj obj(wall);
  if (!wall || obj.IsRound()) return;
  std::vector<SdkFC::SdkObjects::SWallCapBreak> caps;
  obj.EnumerateBreaks(caps);
  if (end < 0 || size_t(end) >= caps.size()) return;
  double width = 0;
  gSDK->GetWallWidth(wall, width);
  const double w = width / 2;
  WorldPt a, b;
  gSDK->GetWallEndPoints(wall, a, b);
  WorldPt dir(b.x - a.x, b.y - a.y);
  MyNormalize(dir);
  const WorldPt p = end == 1 ? b : a;
  const WorldPt u = end == 1 ? WorldPt(-dir.x, -dir.y) : dir;
  const WorldPt left(-u.y, u.x);
  const double s3 = caps[size_t(end)].rightOffset, s4 = caps[size_t(end)].leftOffset;
  c1 = WorldPt(p.x + s4 * u.x + w * left.x, p.y + s4 * u.y + w * left.y);
  c2 = WorldPt(p.x + s3 * u.x - w * left.x, p.y + s3 * u.y - w * left.y);
}

void TransformLocusHandleToMasterSnap(MCObjectHandle locus, bool is3D) {
  unsigned char on = true;
  SetVariable(locus, is3D ? kMasterSnap3D : kMasterSnap2D, on);
}

void AddMasterSnap(const WorldPt& p, MCObjectHandle container) {
  MCObjectHandle locus = gSDK->CreateLocus(p);
  if (!locus) return;
  TransformLocusHandleToMasterSnap(locus, false);
  gSDK->InsertIntoContainer(locus, container);
}

void AddMasterSnap(const WorldPt3& p, MCObjectHandle container) {
  MCObjectHandle locus = gSDK->CreateLocus3D(p);
  if (!locus) return;
  TransformLocusHandleToMasterSnap(locus, true);
  gSDK->InsertIntoContainer(locus, container);
}

void Debug2DPoint(const WorldPt* p) {
  if (p) DvkNoDebug("Pt: %f %f", p->x, p->y);
}

void Debug3DPoint(const WorldPt3* p) {
  if (p) DvkNoDebug("Pt3: %f %f %f", p->x, p->y, p->z);
}

void DebugMat(const TransformMatrix& m) {
  DvkNoDebug("-----------------------");
  for (const auto& row : m.mat) DvkNoDebug("Mat: %.2f   %.2f   %.2f", row[0], row[1], row[2]);
  DvkNoDebug("Off: %.2f   %.2f   %.2f", m.offset.x, m.offset.y, m.offset.z);
  DvkNoDebug("-----------------------");
}

void DebugMat(MCObjectHandle h) {
  TransformMatrix m;
  GS_GetEntityMatrix(gCBP, h, m);
  DebugMat(m);
}

void TestPixels(MCObjectHandle h) {
  TransformMatrix identity;
  IdentityMatrix(identity);
  const int n = GS_CountVertices(gCBP, h);
  for (int i = 1; i <= n; ++i) {
    // The identity matrix takes placement out of the calculation, so the trace shows what the
    // transform itself does to the vertices.
    const WorldPt3 q = InversePointTransformN(WorldPt3(Vertex(h, i), 0), identity);
    DvkNoDebug("Pt3: %f %f %f", q.x, q.y, q.z);
  }
}
