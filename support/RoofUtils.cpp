/*
 * Works out roof geometry from object variables that are read from the host again on each call, so
 * nothing is kept between calls. The height at a plan point sums a base, a slope term and the
 * thickness allowance. The outline's extent comes from projecting its vertices onto the axis and
 * its perpendicular.
 */
#include "support/RoofUtils.h"

#include <cmath>

#include "sdk/ObjectTypes.h"
#include "sdk_plugin/PluginGlobals.h"
#include "support/HostUtils.h"
#include "support/PlanarGeometry.h"

namespace {

constexpr short kThickness = 170;
constexpr short kBaseHeight = 171;
constexpr short kRoofKind = 172;
constexpr short kAxisStart = 175;
constexpr short kAxisEnd = 176;
constexpr short kUpslopePoint = 177;
constexpr short kRise = 178;
constexpr short kRun = 179;
constexpr short kDatumKind = 180;
constexpr short kDatumFraction = 181;

double Real(MCObjectHandle h, short selector) {
  double v = 0;
  GetVariable(h, selector, v);
  return v;
}

WorldPt Point(MCObjectHandle h, short selector) {
  WorldPt p(kMaxLegalWorldCoord, kMaxLegalWorldCoord);
  GetVariable(h, selector, p);
  return p;
}

double Dot(const WorldPt& a, const WorldPt& b) { return a.x * b.x + a.y * b.y; }
WorldPt Minus(const WorldPt& a, const WorldPt& b) { return WorldPt(a.x - b.x, a.y - b.y); }

}  // namespace

bool IsRoof(MCObjectHandle h) {
  if (!h || !gSDK) return false;
  short kind = gSDK->GetObjectTypeN(h);
  if (kind != kRoofType) return false;
  // If the host gives no short, kind still holds 71 from the type test, so the comparison with 1
  // fails.
  GetVariable(h, kRoofKind, kind);
  return kind == 1;
}

void GetRoofRiseRun(MCObjectHandle h, double& rise, double& run) {
  GetVariable(h, kRise, rise);
  GetVariable(h, kRun, run);
}

double GetDeltaWidthRoof(MCObjectHandle h, short face) {
  if (face != 1 && face != 2) return 0;
  short kind = 0;
  GetVariable(h, kDatumKind, kind);
  const double f = Real(h, kDatumFraction);
  const double rise = Real(h, kRise), run = Real(h, kRun);
  const double w = Real(h, kThickness);
  // A vertical roof has no finite vertical allowance.
  if (run == 0 && rise != 0) return 0;
  // Cosine of the slope angle: dividing a thickness square to the slope by it gives the vertical
  // distance. Rise 3 and run 4 give 0.8, so a thickness of 8 measures 10 vertically.
  const double k = std::cos(std::atan2(rise, run));
  if (face == 1) {
    if (kind == 1) return 0;
    if (kind == 2) return w / k;
    // The datum lies within the thickness and splits it between the faces: with fraction 0.25 in
    // that example, face 1 gets 7.5 and face 2 gets 2.5, together 10.
    return (w - w * f) / k;
  }
  if (kind == 2) return 0;
  if (kind == 1) return w / k;
  return w * f / k;
}

double GetRoofPtHeight(MCObjectHandle h, const WorldPt* p, short face) {
  const double rise = Real(h, kRise), run = Real(h, kRun);
  const WorldPt a = Point(h, kAxisStart), b = Point(h, kAxisEnd), c = Point(h, kUpslopePoint);
  const double base = Real(h, kBaseHeight);
  WorldPt n(b.y - a.y, -(b.x - a.x));
  MyNormalize(n);
  // The perpendicular may point either way depending on the axis direction; the upslope point
  // picks the rising side, so points on the other side get a negative slope term.
  if (Dot(Minus(c, a), n) < 0) n = WorldPt(-n.x, -n.y);
  const double slope = run == 0 ? 0 : Dot(Minus(*p, a), n) * rise / run;
  return slope + base + GetDeltaWidthRoof(h, face);
}

void GetLongLargRoof(MCObjectHandle h, double& length, double& width) {
  const WorldPt a = Point(h, kAxisStart), b = Point(h, kAxisEnd);
  WorldPt u = Minus(b, a);
  MyNormalize(u);
  length = 0;
  width = 0;
  if (!h || !gCBP || !gSDK) return;
  MCObjectHandle outline = GS_FirstMemberObj(gCBP, h);
  if (!outline) return;
  const Sint16 type = gSDK->GetObjectTypeN(outline);
  int count = 0;
  if (type == kRectType)
    count = 4;
  else if (type == kPolygonType || type == kPolylineType)
    count = GS_CountVertices(gCBP, outline);
  if (count <= 0) return;
  double minAlong = 0, maxAlong = 0, minAcross = 0, maxAcross = 0;
  for (int i = 1; i <= count; ++i) {
    WorldPt q;
    GS_Get2DPt(gCBP, outline, Sint16(i), q);
    const WorldPt v = Minus(q, a);
    const double along = Dot(v, u), across = v.x * u.y - v.y * u.x;
    // The first vertex sets the limits; starting from 0 would stretch the extent to the axis start
    // when the outline lies away from it.
    if (i == 1) {
      minAlong = maxAlong = along;
      minAcross = maxAcross = across;
      continue;
    }
    minAlong = std::fmin(minAlong, along);
    maxAlong = std::fmax(maxAlong, along);
    minAcross = std::fmin(minAcross, across);
    maxAcross = std::fmax(maxAcross, across);
  }
  length = maxAlong - minAlong;
  width = maxAcross - minAcross;
}
