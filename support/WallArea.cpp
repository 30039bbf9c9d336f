/*
 * Computes the area of a wall's side outline and, separately, the area of the symbols set into it.
 * GetWallArea walks the wall's breaks with a WallAreaRecord: peaks extend a running outline sum,
 * and symbols add the area of their bounding box. The outline is closed only after the walk, and
 * both areas are then converted together. The cube functions supply the symbol boxes by going
 * through groups recursively and uniting the boxes of 3D polygons and extrusions.
 */
#include "support/WallArea.h"

#include <cmath>
#include <utility>

#include "sdk/Geometry.h"
#include "sdk/ObjectTypes.h"
#include "sdk_plugin/PluginGlobals.h"

namespace {

constexpr double M = kMaxOutOfRangeWorldCoord;
// Groups nested deeper than this are not entered.
constexpr int kMaxGroupDepth = 256;

Sint16 TypeOf(MCObjectHandle h) { return gSDK ? gSDK->GetObjectTypeN(h) : 0; }

WorldCube EmptyCube() { return WorldCube{WorldPt3(-M, -M, -M), WorldPt3(M, M, M)}; }
WorldCube ZeroCube() { return WorldCube{}; }

// Inverted bounds on one axis are enough to make a box empty. Equal bounds are not empty, so a
// flat polygon still counts.
bool IsEmpty(const WorldCube& c) { return c.min.x > c.max.x || c.min.y > c.max.y || c.min.z > c.max.z; }
bool IsEmpty(const WorldRect& r) { return r.left > r.right || r.bottom > r.top; }

// Adapts _GetWallArea to the callback form of GS_ForEachBreak, whose untyped env carries the
// record.
Sint32 BreakTrampoline(MCObjectHandle wall, Sint32 index, WorldCoord position, Sint32 type, void* data,
                       CallBackBlock* cbp, void* env) {
  return _GetWallArea(wall, index, position, type, data, cbp, static_cast<WallAreaRecord*>(env));
}

void GroupCube(CallBackBlock* cbp, MCObjectHandle h, WorldCube& cube, bool& found, int depth) {
  if (depth > kMaxGroupDepth) return;
  for (MCObjectHandle m = GS_FirstMemberObj(cbp, h); m; m = GS_NextObject(cbp, m)) {
    const Sint16 type = TypeOf(m);
    if (type == kGroupType) {
      GroupCube(cbp, m, cube, found, depth + 1);
      continue;
    }
    // Members of other types add nothing to the cube and do not set found.
    if (type != kPoly3DType && type != kExtrudeType) continue;
    WorldCube local = EmptyCube();
    if (type == kPoly3DType) GetPoly3DCube(cbp, m, &local);
    else GetXtrdCube(cbp, m, &local);
    // The first box replaces whatever the caller's cube held, so a starting zero cube does not
    // pull the origin into the result. Later boxes are united with it, and empty ones are passed
    // over.
    if (!found) {
      found = true;
      cube = local;
    } else if (IsEmpty(cube)) {
      cube = local;
    } else if (!IsEmpty(local)) {
      cube.max = WorldPt3(std::fmax(cube.max.x, local.max.x), std::fmax(cube.max.y, local.max.y),
                          std::fmax(cube.max.z, local.max.z));
      cube.min = WorldPt3(std::fmin(cube.min.x, local.min.x), std::fmin(cube.min.y, local.min.y),
                          std::fmin(cube.min.z, local.min.z));
    }
  }
}

}  // namespace

void GetWallArea(CallBackBlock* cbp, MCObjectHandle wall, double* area, double* openings, short mode) {
  if (TypeOf(wall) != kWallType) {
    if (area) *area = 0;
    if (openings) *openings = 0;
    return;
  }
  WorldPt a, b;
  GS_GetEndPoints(cbp, wall, a, b);
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  double z1 = 0, z2 = 0, z3 = 0, z4 = 0;
  GS_GetWallHeights(cbp, wall, z1, z2, z3, z4);

  WallAreaRecord rec;
  // The outline starts at (0, z1), so the first peak is joined to that point.
  rec.lastHeight = z1;
  GS_ForEachBreak(cbp, wall, &BreakTrampoline, &rec);
  // Close the outline: (L, z3), (L, z4), (0, z2), back to (0, z1).
  rec.profileSum += rec.lastOffset * z3 - length * rec.lastHeight;
  rec.profileSum += length * z4 - length * z3;
  rec.profileSum += length * z2 - 0 * z4;
  rec.profileSum += 0 * z1 - 0 * z2;
  // This is the shoelace formula: twice the area, with a sign that depends on the direction of
  // travel. A wall 10 long with z1 = z3 = 3, z2 = z4 = 0 and no peaks sums to -30 - 30 = -60,
  // which gives 30.
  double outline = std::fabs(rec.profileSum) / 2;
  double opening = rec.openingArea;

  if (mode != 0) {
    UnitsType units;
    GS_GetUnits(cbp, units);
    const double u0 = units.unitsPerInch, u2 = units.scaleFactor;
    // f is a factor for lengths, so areas are divided by it twice: with f = 2, an area of 100
    // becomes 25. Mode 0 skips the conversion, and modes other than 0, 1 and 2 use the last form.
    const double f = mode == 1 ? u0 : mode == 2 ? u0 * u2 / 2.54 : u0 * u2 / 0.0254;
    // Keeps a zero or non-finite factor out of the division; the areas then stay unconverted.
    if (f != 0 && std::isfinite(f)) {
      outline = outline / f / f;
      opening = opening / f / f;
    }
  }
  if (area) *area = outline;
  if (openings) *openings = opening;
}

short _GetWallArea(MCObjectHandle, Sint32, double position, Sint32 type, void* breakData, CallBackBlock* cbp,
                   WallAreaRecord* record) {
  if (!record || !breakData) return 0;
  if (type == kPeakBreak) {
    const double y = static_cast<const PeakType*>(breakData)->height;
    // Adds the edge from the last point to this peak, so it must run before the last point is
    // replaced. With a start height of 3, a peak of height 5 at position 5 adds 0 * 5 - 5 * 3 =
    // -15.
    record->profileSum += record->lastOffset * y - position * record->lastHeight;
    record->lastOffset = position;
    record->lastHeight = y;
  } else if (type == kSymbolBreak) {
    MCObjectHandle o = static_cast<const SymbolBreakType*>(breakData)->theSymbol;
    // A placed symbol is measured by its definition, which holds the members; another object is
    // searched as it is.
    if (TypeOf(o) == kSymbolType) o = GS_GetDefinition(cbp, o);
    WorldCube cube = ZeroCube();
    bool found = false;
    GetGroupCube(cbp, o, &cube, found);
    // Uses the box's x width and z height and ignores its y depth: 1 by 2 adds 2. The sum is kept
    // apart and is not subtracted from the outline.
    if (found) record->openingArea += std::fabs((cube.max.x - cube.min.x) * (cube.max.z - cube.min.z));
  }
  return 0;
}

bool GetSymCube(CallBackBlock* cbp, MCObjectHandle h, WorldCube* cube) {
  WorldCube local = ZeroCube();
  bool found = false;
  GetGroupCube(cbp, h, &local, found);
  // cube is written even when nothing is found, so callers must go by the result and not by the
  // cube.
  if (cube) *cube = local;
  return found;
}

void GetGroupCube(CallBackBlock* cbp, MCObjectHandle h, WorldCube* cube, bool& found) {
  // The caller must set found beforehand: false to start afresh, true to extend the box already in
  // cube.
  if (cube) GroupCube(cbp, h, *cube, found, 0);
}

void GetPoly3DCube(CallBackBlock* cbp, MCObjectHandle h, WorldCube* cube) {
  if (!cube) return;
  const short n = GS_CountVertices(cbp, h);
  if (n <= 1) {
    *cube = ZeroCube();
    return;
  }
  WorldPt3 p, q;
  GS_Get3DVertex(cbp, h, n, p);
  GS_Get3DVertex(cbp, h, short(n - 1), q);
  cube->Set(p, q);
  // Vertices are numbered from 1. The last two have already set the cube, so the loop takes the
  // rest downwards and does not run when n is 2.
  for (short i = short(n - 2); i >= 1; --i) {
    WorldPt3 v;
    GS_Get3DVertex(cbp, h, i, v);
    if (IsEmpty(*cube)) {
      cube->max = cube->min = v;
      continue;
    }
    double* maxs[3] = {&cube->max.x, &cube->max.y, &cube->max.z};
    double* mins[3] = {&cube->min.x, &cube->min.y, &cube->min.z};
    const double vs[3] = {v.x, v.y, v.z};
    for (int k = 0; k < 3; ++k) {
      // The else is enough because the cube is not empty here: a value above the maximum can't
      // also lie below the minimum.
      if (vs[k] > *maxs[k]) *maxs[k] = vs[k];
      else if (vs[k] < *mins[k]) *mins[k] = vs[k];
    }
  }
}

void GetXtrdCube(CallBackBlock* cbp, MCObjectHandle h, WorldCube* cube) {
  if (!cube) return;
  TransformMatrix m;
  GS_GetEntityMatrix(cbp, h, m);
  double bottom = 0, top = 0;
  GS_GetExtrudeValues(cbp, h, bottom, top);
  WorldRect r;
  GetGroupBounds(cbp, h, r);
  cube->min = PointTransformN(WorldPt3(r.left, r.bottom, bottom), m);
  cube->max = PointTransformN(WorldPt3(r.right, r.top, top), m);
  // The matrix can reverse the order of the corners: a half turn about z takes x from 1 and 4 to
  // -1 and -4, and the swap restores -4 as the minimum.
  VerifaInfb(cube->min.x, cube->max.x);
  VerifaInfb(cube->min.y, cube->max.y);
  VerifaInfb(cube->min.z, cube->max.z);
}

void GetGroupBounds(CallBackBlock* cbp, MCObjectHandle h, WorldRect& rect) {
  MCObjectHandle m = GS_FirstMemberObj(cbp, h);
  if (!m) {
    rect = WorldRect{};
    return;
  }
  GS_GetObjectBounds(cbp, m, rect);
  // The first member's bounds are taken even if empty, and the first non-empty ones replace them.
  // The walk also ends at an object of type 0.
  for (m = GS_NextObject(cbp, m); m && TypeOf(m) != 0; m = GS_NextObject(cbp, m)) {
    WorldRect b;
    GS_GetObjectBounds(cbp, m, b);
    if (IsEmpty(b)) continue;
    if (IsEmpty(rect)) {
      rect = b;
      continue;
    }
    rect.left = std::fmin(rect.left, b.left);
    rect.bottom = std::fmin(rect.bottom, b.bottom);
    rect.right = std::fmax(rect.right, b.right);
    rect.top = std::fmax(rect.top, b.top);
  }
}

void VerifaInfb(double& a, double& b) {
  if (a > b) std::swap(a, b);
}
