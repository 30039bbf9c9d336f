// Roof values through object variables: the roof test, slope, heights,
// thickness allowances and the outline's extent.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "sdk_plugin/PluginGlobals.h"
#include "support/RoofUtils.h"
#include "tests/fixtures/TestHost.h"

namespace {

using host::HostObject;
using testing_support::TestHost;

// Absolute tolerance for results that pass through sqrt, cos or atan2. Rise and run are only
// copied, so their test compares exactly.
constexpr double kTol = 1e-9;

// The roof's values; an unset one is not given to the host.
// Members in the order of their variables, 170 to 181.
struct RoofValues {
  std::optional<double> thickness, base;
  std::optional<Sint16> kind;
  std::optional<WorldPt> a, b, upslope;
  std::optional<double> rise, run;
  std::optional<Sint16> datum;
  // Share of the thickness that falls to face 2 under datum 0; face 1 gets the rest.
  std::optional<double> fraction;
};

class RoofTest : public ::testing::Test {
 protected:
  // Makes a new roof under the layer at each call and writes only the values that are set, so a
  // missing variable stays distinct from a zero. Variables 173 and 174 have no member, hence the
  // jump from 172 to 175.
  HostObject* Roof(const RoofValues& v) {
    HostObject* r = host.doc().NewObject(kRoofType, "", layer);
    auto real = [&](Sint16 sel, const std::optional<double>& x) {
      if (x) r->edit().variables[sel] = TVariableBlock(*x);
    };
    auto shrt = [&](Sint16 sel, const std::optional<Sint16>& x) {
      // The block takes its type from *x. That matters for variable 172, where IsRoof accepts a
      // short 1 but not a real 1.0.
      if (x) r->edit().variables[sel] = TVariableBlock(*x);
    };
    auto pt = [&](Sint16 sel, const std::optional<WorldPt>& x) {
      if (x) r->edit().variables[sel] = TVariableBlock(*x);
    };
    real(170, v.thickness);
    real(171, v.base);
    shrt(172, v.kind);
    pt(175, v.a);
    pt(176, v.b);
    pt(177, v.upslope);
    real(178, v.rise);
    real(179, v.run);
    shrt(180, v.datum);
    real(181, v.fraction);
    return r;
  }
  TestHost host;
  // Built from host, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  HostObject* layer = host.doc().NewObject(kLayerType, "Layer-1", nullptr);
};

TEST_F(RoofTest, IsRoofWantsTypeAndKind) {
  EXPECT_FALSE(IsRoof(nullptr));
  HostObject* group = host.doc().NewObject(kGroupType, "", layer);
  group->edit().variables[172] = TVariableBlock(Sint16(1));
  EXPECT_FALSE(IsRoof(group->handle())) << "another type with variable 172 = 1";
  EXPECT_TRUE(IsRoof(Roof({.kind = 1})->handle()));
  EXPECT_FALSE(IsRoof(Roof({.kind = 2})->handle()));
  EXPECT_FALSE(IsRoof(Roof({})->handle())) << "no variable 172";
  HostObject* wrongType = Roof({});
  wrongType->edit().variables[172] = TVariableBlock(1.0);  // a real, not a short
  EXPECT_FALSE(IsRoof(wrongType->handle()));
}

TEST_F(RoofTest, RiseAndRunLeaveMissingValuesAlone) {
  // -1 marks a value the routine has not written.
  double rise = -1, run = -1;
  GetRoofRiseRun(Roof({.rise = 3, .run = 4})->handle(), rise, run);
  EXPECT_EQ(rise, 3);
  EXPECT_EQ(run, 4);
  // Without this reset rise would still hold 3 from the first call.
  rise = run = -1;
  GetRoofRiseRun(Roof({.run = 4})->handle(), rise, run);
  EXPECT_EQ(rise, -1);
  EXPECT_EQ(run, 4);
}

TEST_F(RoofTest, ThicknessAllowanceByFaceAndDatum) {
  struct Case {
    const char* name;
    RoofValues roof;
    short face;
    double expected;
  };
  const double root2 = std::sqrt(2.0);
  const RoofValues flat1{.thickness = 0.2, .rise = 0, .run = 1, .datum = 1};
  // Slope 1:1 makes the vertical thickness 0.2 * root2, about 0.283. Datum 0 splits it by the
  // fraction: 0.75 of it (0.212) for face 1, 0.25 (0.071) for face 2. Datum 2 gives all of it to
  // face 1, datum 1 to face 2.
  const RoofValues steep0{.thickness = 0.2, .rise = 1, .run = 1, .datum = 0, .fraction = 0.25};
  const RoofValues steep2{.thickness = 0.2, .rise = 1, .run = 1, .datum = 2, .fraction = 0.25};
  // Faces other than 1 and 2 get 0. So does a roof with run 0, where rise / run would divide by
  // zero.
  const Case cases[] = {
      {"face 0", steep0, 0, 0},
      {"face 3", steep0, 3, 0},
      {"negative face", steep0, -1, 0},
      {"datum 1, face 1", flat1, 1, 0},
      {"datum 1, face 2", flat1, 2, 0.2},
      {"datum 0, face 1", steep0, 1, 0.2 * 0.75 * root2},
      {"datum 0, face 2", steep0, 2, 0.2 * 0.25 * root2},
      {"datum 2, face 1", steep2, 1, 0.2 * root2},
      {"datum 2, face 2", steep2, 2, 0},
      {"vertical roof", {.thickness = 0.2, .rise = 1, .run = 0, .datum = 1}, 2, 0},
      {"no values", {}, 1, 0},
  };
  for (const Case& c : cases) {
    const double d = GetDeltaWidthRoof(Roof(c.roof)->handle(), c.face);
    EXPECT_NEAR(d, c.expected, kTol) << c.name << ": face " << c.face << " got " << d << " expected " << c.expected;
  }
}

TEST_F(RoofTest, HeightRisesTowardsTheUpslopePoint) {
  struct Case {
    const char* name;
    RoofValues roof;
    WorldPt p;
    short face;
    double expected;
  };
  // Height is the base plus the signed distance from the axis times rise / run. At (4, 6) that is
  // 3 + 6 * 1/2 = 6; with the upslope point on the other side it is 3 - 3 = 0.
  const RoofValues up{.base = 3, .a = WorldPt(0, 0), .b = WorldPt(10, 0), .upslope = WorldPt(0, 5), .rise = 1,
                      .run = 2};
  RoofValues down = up;
  down.upslope = WorldPt(0, -5);
  RoofValues thick = up;
  thick.thickness = 0.2;
  // Datum 1 puts the whole vertical thickness on face 2: 0.2 / cos(atan(1/2)), about 0.224, on top
  // of 6.
  thick.datum = 1;
  RoofValues slanted = up;
  // The point (1, 0) lies sqrt(0.5) from this diagonal, on the upslope side.
  slanted.b = WorldPt(10, 10);
  slanted.upslope = WorldPt(10, 0);
  RoofValues vertical = up;
  // Without a usable slope the height stays at the base.
  vertical.run = 0;
  // The point (-7, 0) is outside the stretch from a to b but on their line, and still gets the
  // base height: the distance is taken to the endless line.
  const Case cases[] = {
      {"upslope side", up, {4, 6}, 0, 6},
      {"on the axis", up, {-7, 0}, 0, 3},
      {"normal reversed", down, {4, 6}, 0, 0},
      {"face 2 adds the thickness", thick, {4, 6}, 2, 6 + 0.2 / std::cos(std::atan2(1.0, 2.0))},
      {"slanted axis", slanted, {1, 0}, 0, 3 + std::sqrt(0.5) / 2},
      {"vertical roof", vertical, {4, 6}, 0, 3},
  };
  for (const Case& c : cases) {
    const double z = GetRoofPtHeight(Roof(c.roof)->handle(), &c.p, c.face);
    EXPECT_NEAR(z, c.expected, kTol) << c.name << ": at (" << c.p.x << ", " << c.p.y << ") got " << z
                                     << " expected " << c.expected;
  }
}

TEST_F(RoofTest, OutlineExtentAlongAndAcrossTheAxis) {
  struct Case {
    const char* name;
    Sint16 outlineType;  // 0: no member
    std::vector<WorldPt> outline;
    WorldPt a, b;
    double length, width;
  };
  const std::vector<WorldPt> rect = {{-1, -2}, {11, -2}, {11, 3}, {-1, 3}};
  // The vertices are projected on the axis direction and on its normal; the axis length does not
  // count. For the diagonal axis the projections along it are 0, 6/root2 and 4/root2, so the
  // length is 3 * root2; across it they span 2/root2 = root2.
  const Case cases[] = {
      {"rectangle", kRectType, rect, {0, 0}, {10, 0}, 12, 5},
      {"plan polygon", kPolygonType, {{0, 0}, {4, 1}, {2, 5}}, {0, 0}, {10, 0}, 4, 5},
      {"polyline", kPolylineType, rect, {0, 0}, {10, 0}, 12, 5},
      {"axis along y", kPolygonType, rect, {0, 0}, {0, 1}, 5, 12},
      {"diagonal axis", kPolygonType, {{0, 0}, {3, 3}, {3, 1}}, {0, 0}, {1, 1},
       3 * std::sqrt(2.0), std::sqrt(2.0)},
      {"polygon without vertices", kPolygonType, {}, {0, 0}, {10, 0}, 0, 0},
      {"group member", kGroupType, {}, {0, 0}, {10, 0}, 0, 0},
      {"no member", 0, {}, {0, 0}, {10, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    HostObject* roof = Roof({.a = c.a, .b = c.b});
    if (c.outlineType) {
      HostObject* o = host.doc().NewObject(c.outlineType, "", roof);
      for (const WorldPt& p : c.outline) o->vertices.push_back(WorldPt3(p));
    }
    // Starting at -1 shows that the zeros of the empty outlines are really written, unlike the
    // missing values of GetRoofRiseRun.
    double length = -1, width = -1;
    GetLongLargRoof(roof->handle(), length, width);
    EXPECT_NEAR(length, c.length, kTol) << c.name;
    EXPECT_NEAR(width, c.width, kTol) << c.name;
  }
}

}  // namespace
