// Wall elevation and opening areas, bounding cubes and container bounds
// against the in-process host.
#include <gtest/gtest.h>

#include <vector>

#include "sdk_plugin/PluginGlobals.h"
#include "support/WallArea.h"
#include "tests/fixtures/TestHost.h"

namespace {

using host::HostObject;
using host::HostWallBreak;
using testing_support::TestHost;

// Used for failure messages only. std::to_string prints six decimals, so two cubes that differ by
// less may look alike here and still compare unequal.
std::string Cube(const WorldCube& c) {
  auto p = [](const WorldPt3& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
  };
  return "max " + p(c.max) + " min " + p(c.min);
}

class WallAreaTest : public ::testing::Test {
 protected:
  // Even height indexes hold the tops and odd ones the bottoms. Index 3 is the bottom at the end
  // point, which the slanted wall below raises on its own.
  HostObject* Wall(WorldPt a, WorldPt b, double top, double bottom) {
    HostObject* w = host.doc().NewObject(kWallType, "", layer);
    w->edit().wall.start = a;
    w->edit().wall.end = b;
    w->edit().wall.heights[0] = w->edit().wall.heights[2] = top;
    w->edit().wall.heights[1] = w->edit().wall.heights[3] = bottom;
    return w;
  }
  // A symbol in the wall whose definition holds one 3D polygon.
  void InsertSymbol(HostObject* wall, double position, const std::vector<WorldPt3>& poly) {
    // The counter gives each definition made in a test its own name.
    HostObject* def = host.doc().NewObject(kSymbolDefType, "Def" + std::to_string(++defs), nullptr);
    host.doc().NewPoly3D(def, poly, true);
    // The symbol is tied to the wall twice, as its child and as the object the break points to.
    HostObject* sym = host.doc().NewObject(kSymbolType, "", wall);
    sym->edit().definition = def;
    wall->edit().wall.breaks.push_back({kSymbolBreak, position, sym, 0});
  }
  TestHost host;
  // Members are initialised in declaration order, so the layer must stay below the host that
  // creates it.
  HostObject* layer = host.doc().NewObject(kLayerType, "Layer-1", nullptr);
  int defs = 0;
};

TEST_F(WallAreaTest, OutlineAndOpenings) {
  struct Case {
    const char* name;
    std::vector<HostWallBreak> peaks;
    std::vector<WorldPt3> opening;  // a symbol's polygon; empty for none
    // The area is the full outline: openings are reported beside it, not subtracted, so the door
    // row still expects 30.
    double area, openings;
  };
  // Outlines are sums of trapezoids. One peak of 5 in the middle of a wall 3 high gives 5 x (3 +
  // 5) / 2 = 20 on both sides, 40 in all. Peaks at 2 and 8 give 8 + 30 + 8 = 46. The door's
  // polygon is a triangle, yet it counts by its extents, 1 along the wall by 2 high, and its depth
  // of 0.2 plays no part.
  const Case cases[] = {
      {"plain wall", {}, {}, 30, 0},
      {"one peak", {{kPeakBreak, 5, nullptr, 5}}, {}, 40, 0},
      {"two peaks", {{kPeakBreak, 2, nullptr, 5}, {kPeakBreak, 8, nullptr, 5}}, {}, 46, 0},
      {"door", {}, {{0, 0, 0}, {1, 0.2, 0}, {1, 0.2, 2}}, 30, 2},
      {"unknown break type ignored", {{2, 5, nullptr, 99}}, {}, 30, 0},
  };
  for (const Case& c : cases) {
    HostObject* w = Wall(WorldPt(0, 0), WorldPt(10, 0), 3, 0);
    // This assignment replaces the whole break list, so it must come before InsertSymbol, which
    // appends to it.
    w->edit().wall.breaks = c.peaks;
    if (!c.opening.empty()) InsertSymbol(w, 4, c.opening);
    // No case expects -1, so an output that was left unwritten shows up.
    double area = -1, openings = -1;
    GetWallArea(gCBP, w->handle(), &area, &openings, 0);
    EXPECT_NEAR(area, c.area, 1e-9) << c.name;
    EXPECT_NEAR(openings, c.openings, 1e-9) << c.name;
  }

  // A slanted wall with a raised bottom at its end: a trapezoid outline.
  HostObject* slanted = Wall(WorldPt(1, 1), WorldPt(4, 5), 4, 0);
  slanted->edit().wall.heights[3] = 2;
  double area = 0, openings = 0;
  GetWallArea(gCBP, slanted->handle(), &area, &openings, 0);
  // The wall runs 3 by 4, so its length is 5. Its height falls from 4 at the start to 4 - 2 = 2 at
  // the end, which gives 15.
  EXPECT_NEAR(area, 5 * (4 + 2) / 2.0, 1e-9);

  HostObject* group = host.doc().NewObject(kGroupType, "", layer);
  // For an object that is not a wall both outputs must be set to zero, not left as they were.
  area = openings = 7;
  GetWallArea(gCBP, group->handle(), &area, &openings, 0);
  EXPECT_EQ(area, 0);
  EXPECT_EQ(openings, 0);
  GetWallArea(gCBP, nullptr, nullptr, nullptr, 0);  // null outputs are skipped
}

TEST_F(WallAreaTest, UnitModesConvertBothResults) {
  HostObject* w = Wall(WorldPt(0, 0), WorldPt(10, 0), 3, 0);
  InsertSymbol(w, 4, {{0, 0, 0}, {1, 0.2, 0}, {1, 0.2, 2}});
  struct Case {
    const char* name;
    short mode;
    double unitsPerInch, scale;
    double divisor;  // f x f
  };
  // Areas divide by the square of the length factor. Mode 1 uses the units per inch alone: 2 x 2 =
  // 4, so 30 becomes 7.5 and the scale of 5 has no effect. For centimetres, 1 x 25.4 / 2.54 = 10,
  // hence 100. Zero units per inch would make the factor zero, so that row expects no conversion.
  const Case cases[] = {
      {"world units", 0, 25.4, 1, 1},
      {"mode 1: units per inch", 1, 2, 5, 4},
      {"mode 2: centimetres", 2, 1, 25.4, 100},
      {"other modes: metres", 3, 1, 0.0254, 1},
      {"zero units leave world units", 2, 0, 1, 1},
  };
  for (const Case& c : cases) {
    // The wall is built once and just the document's units change, so the results must follow the
    // units in force at the time of the call.
    host.doc().units().unitsPerInch = c.unitsPerInch;
    host.doc().units().scaleFactor = c.scale;
    double area = 0, openings = 0;
    GetWallArea(gCBP, w->handle(), &area, &openings, c.mode);
    EXPECT_NEAR(area, 30 / c.divisor, 1e-9) << c.name;
    EXPECT_NEAR(openings, 2 / c.divisor, 1e-9) << c.name;
  }
}

TEST_F(WallAreaTest, CubesOfPolygonsExtrudesAndGroups) {
  auto poly = [&](HostObject* parent, std::vector<WorldPt3> v) { return host.doc().NewPoly3D(parent, v, true); };
  WorldCube cube;
  // A polygon with a single vertex yields a cube at the origin, not one at its vertex.
  GetPoly3DCube(gCBP, poly(layer, {{4, 5, 6}})->handle(), &cube);
  EXPECT_EQ(cube.max, WorldPt3(0, 0, 0));
  EXPECT_EQ(cube.min, WorldPt3(0, 0, 0));
  GetPoly3DCube(gCBP, poly(layer, {{0, 0, 0}, {1, 2, 3}, {-1, 5, 0}})->handle(), &cube);
  // The axes are taken separately, so the corner (1, 5, 3) need not be a vertex of the polygon.
  EXPECT_EQ(cube.max, WorldPt3(1, 5, 3)) << Cube(cube);
  EXPECT_EQ(cube.min, WorldPt3(-1, 0, 0)) << Cube(cube);

  // An extrude of a 2 x 1 profile from 0.5 to 3, moved by its matrix.
  HostObject* extrude = host.doc().NewObject(kExtrudeType, "", layer);
  HostObject* profile = host.doc().NewObject(kPolygonType, "", extrude);
  profile->vertices = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
  extrude->edit().extrudeBottom = 0.5;
  extrude->edit().extrudeTop = 3;
  extrude->edit().matrix.offset = WorldPt3(10, 20, 30);
  // The profile gives x and y, the two extrude values give z, and the offset is added last: z runs
  // from 0.5 + 30 to 3 + 30.
  GetXtrdCube(gCBP, extrude->handle(), &cube);
  EXPECT_EQ(cube.min, WorldPt3(10, 20, 30.5)) << Cube(cube);
  EXPECT_EQ(cube.max, WorldPt3(12, 21, 33)) << Cube(cube);
  // Mirrored by its matrix, the corners are ordered again.
  extrude->edit().matrix.mat[0][0] = -1;
  GetXtrdCube(gCBP, extrude->handle(), &cube);
  // With x negated, 0 and 2 become 10 and 8, so the profile's far edge now supplies the minimum.
  EXPECT_EQ(cube.min.x, 8);
  EXPECT_EQ(cube.max.x, 10);

  struct Case {
    const char* name;
    std::vector<std::vector<WorldPt3>> polygons;  // in a group inside the container
    bool plan;                                    // also a plan object beside it
    bool found;
    // A WorldCube lists its max corner first, then min.
    WorldCube expected;
  };
  // The merge works per axis: in the second row x takes its max from the first polygon and its min
  // from the second. In the third row the single vertex contributes the origin instead of (9, 9,
  // 9), which pulls min from 5 down to 0.
  const Case cases[] = {
      {"one polygon in a group", {{{0, 0, 0}, {1, 0.2, 2}}}, false, true, {{1, 0.2, 2}, {0, 0, 0}}},
      {"two polygons merge", {{{0, 0, 0}, {1, 1, 1}}, {{-2, 3, 0.5}, {-1, 4, 5}}}, true, true, {{1, 4, 5}, {-2, 0, 0}}},
      {"a one-vertex polygon adds the origin", {{{5, 5, 5}, {6, 6, 6}}, {{9, 9, 9}}}, false, true,
       {{6, 6, 6}, {0, 0, 0}}},
      {"only plan objects", {}, true, false, {}},
  };
  for (const Case& c : cases) {
    HostObject* def = host.doc().NewObject(kSymbolDefType, "", nullptr);
    HostObject* group = host.doc().NewObject(kGroupType, "", def);
    for (const auto& p : c.polygons) poly(group, p);
    // The plan object lies far outside the polygons, so counting it would clearly change the cube.
    if (c.plan) host.doc().NewObject(kPolygonType, "", def)->vertices = {{100, 100, 0}, {200, 200, 0}};
    // The sevens prove that the cube is overwritten even when nothing is found.
    WorldCube got{{7, 7, 7}, {7, 7, 7}};
    EXPECT_EQ(GetSymCube(gCBP, def->handle(), &got), c.found) << c.name;
    EXPECT_EQ(got.max, c.expected.max) << c.name << ": " << Cube(got);
    EXPECT_EQ(got.min, c.expected.min) << c.name << ": " << Cube(got);
  }
}

TEST_F(WallAreaTest, BoundsOfMembers) {
  HostObject* empty = host.doc().NewObject(kGroupType, "", layer);
  // Non-zero values show that an empty group writes zeros.
  WorldRect r{1, 2, 3, 4};
  GetGroupBounds(gCBP, empty->handle(), r);
  EXPECT_TRUE(r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0);

  HostObject* group = host.doc().NewObject(kGroupType, "", layer);
  host.doc().NewObject(kPolygonType, "", group)->vertices = {{0, 0, 0}, {2, 1, 0}};
  host.doc().NewObject(kGroupType, "", group);  // no extent: skipped
  host.doc().NewObject(kPolygonType, "", group)->vertices = {{-3, 4, 0}, {1, 5, 0}};
  GetGroupBounds(gCBP, group->handle(), r);
  EXPECT_EQ(r.left, -3);
  EXPECT_EQ(r.right, 2);
  EXPECT_EQ(r.bottom, 0);
  // Top is the largest y and bottom the smallest.
  EXPECT_EQ(r.top, 5);

  // An empty first member is taken as it comes and then replaced.
  HostObject* second = host.doc().NewObject(kGroupType, "", layer);
  host.doc().NewObject(kGroupType, "", second);
  host.doc().NewObject(kPolygonType, "", second)->vertices = {{7, 8, 0}};
  GetGroupBounds(gCBP, second->handle(), r);
  // Left is the telling check: merging with a box at zero would give 0 here, while top would be 8
  // either way.
  EXPECT_EQ(r.left, 7);
  EXPECT_EQ(r.top, 8);

  // A member of type 0 ends the walk: what follows it is not counted.
  HostObject* cut = host.doc().NewObject(kGroupType, "", layer);
  host.doc().NewObject(kPolygonType, "", cut)->vertices = {{0, 0, 0}, {2, 1, 0}};
  host.doc().NewObject(kPolygonType, "", cut)->vertices = {{1, 1, 0}, {3, 2, 0}};
  host.doc().NewObject(0, "", cut);
  host.doc().NewObject(kPolygonType, "", cut)->vertices = {{-3, 4, 0}, {1, 5, 0}};
  GetGroupBounds(gCBP, cut->handle(), r);
  // Had the walk gone on past the type 0 member, left would be -3 and top 5.
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 3);
  EXPECT_EQ(r.bottom, 0);
  EXPECT_EQ(r.top, 2);

  double a = 3, b = 1;
  // The call swaps the two values in place when the first is larger. The second call shows that a
  // pair already in order is left alone.
  VerifaInfb(a, b);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
  VerifaInfb(a, b);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
}

}  // namespace
