// Polygon clean-up, 3D conversion, symbol placement values, regular polygons,
// wall end corners and master snap loci against the in-process host.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "sdk_plugin/PluginGlobals.h"
#include "support/HostUtils.h"
#include "support/PolygonCleanup.h"
#include "tests/fixtures/TestHost.h"

namespace {

using host::HostObject;
using testing_support::TestHost;

// Allows for rounding where coordinates are computed. Tests that expect vertices to be kept
// unchanged pass 0 to Near instead.
constexpr double kTol = 1e-9;

std::string Text(const std::vector<WorldPt3>& v) {
  std::string s;
  for (const WorldPt3& p : v)
    s += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ") ";
  return s.empty() ? "(none)" : s;
}

// Compares order as well as position, so the same outline starting at another vertex does not
// count as equal. With a tolerance of 0 the coordinates must match exactly.
bool Near(const std::vector<WorldPt3>& a, const std::vector<WorldPt3>& b, double tol) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::fabs(a[i].x - b[i].x) > tol || std::fabs(a[i].y - b[i].y) > tol || std::fabs(a[i].z - b[i].z) > tol)
      return false;
  return true;
}

// Lifts plan points to 3D, because the host keeps the vertices of both kinds of polygon as 3D
// points.
std::vector<WorldPt3> Plan(const std::vector<WorldPt>& pts) {
  std::vector<WorldPt3> v;
  for (const WorldPt& p : pts) v.push_back(WorldPt3(p));
  return v;
}

class PolygonTest : public ::testing::Test {
 protected:
  // Writes vertices and the closed flag directly, so a test can start from repeats or single
  // points without any call tidying them first. Without a parent the object goes on the layer.
  HostObject* Poly(Sint16 type, const std::vector<WorldPt3>& vertices, bool closed, HostObject* parent = nullptr) {
    HostObject* o = host.doc().NewObject(type, "", parent ? parent : layer);
    o->vertices = vertices;
    o->closed = closed;
    return o;
  }
  TestHost host;
  HostObject* layer = host.doc().NewObject(kLayerType, "Layer-1", nullptr);
};

TEST_F(PolygonTest, MinimumDistanceKeepsOpenEndsAndMeasuresInTheRightSpace) {
  struct Case {
    const char* name;
    Sint16 type;
    std::vector<WorldPt3> in;
    bool closed;
    // A negative value cannot be a real distance, so it serves as the switch to MakePolyValid.
    double distance;  // < 0: MakePolyValid with its distance for the type
    std::vector<WorldPt3> expected;
  };
  // A vertex nearer than the distance to the last kept one goes. In the first case 10 goes and 100
  // stays; the end at 130 is 30 away, less than half of 70, so the end stays and 100 goes in its
  // place. With the end at 140 the gap of 40 is over 35 and both stay. A closed polygon has no end
  // to protect and loses its last vertex.
  const Case cases[] = {
      {"open: end point stays", 5, Plan({{0, 0}, {10, 0}, {100, 0}, {130, 0}}), false, 70,
       Plan({{0, 0}, {130, 0}})},
      {"closed: last vertex goes", 5, Plan({{0, 0}, {10, 0}, {100, 0}, {130, 0}}), true, 70,
       Plan({{0, 0}, {100, 0}})},
      {"open: last near but over half", 5, Plan({{0, 0}, {100, 0}, {140, 0}}), false, 70,
       Plan({{0, 0}, {100, 0}, {140, 0}})},
      {"run of near vertices measured from the kept one", 5, Plan({{0, 0}, {40, 0}, {60, 0}, {80, 0}, {300, 0}}),
       false, 70, Plan({{0, 0}, {80, 0}, {300, 0}})},
      {"zero distance does nothing", 5, Plan({{0, 0}, {0, 0}, {0, 0}}), false, 0, Plan({{0, 0}, {0, 0}, {0, 0}})},
      {"one vertex does nothing", 5, Plan({{1, 1}}), true, 70, Plan({{1, 1}})},
      {"3D distance counts z", 25, {{0, 0, 0}, {0, 0, 150}, {0, 0, 170}}, false, 100,
       {{0, 0, 0}, {0, 0, 170}}},
      {"plan polygon: 70", 5, Plan({{0, 0}, {80, 0}, {300, 0}}), false, -1, Plan({{0, 0}, {80, 0}, {300, 0}})},
      {"3D polygon: 100", 25, Plan({{0, 0}, {80, 0}, {300, 0}}), false, -1, Plan({{0, 0}, {300, 0}})},
      {"other type untouched", 21, Plan({{0, 0}, {1, 0}, {300, 0}}), false, -1, Plan({{0, 0}, {1, 0}, {300, 0}})},
  };
  for (const Case& c : cases) {
    HostObject* o = Poly(c.type, c.in, c.closed);
    // The last three cases take this branch and show the distance chosen by type: a gap of 80
    // survives in type 5, which uses 70, but not in type 25, which uses 100.
    if (c.distance < 0)
      MakePolyValid(o->handle());
    else if (c.type == 25)
      MakePoly3DValid(o->handle(), c.distance);
    else
      MakePoly2DValid(o->handle(), c.distance);
    EXPECT_TRUE(Near(o->vertices, c.expected, kTol))
        << c.name << ": in " << Text(c.in) << "got " << Text(o->vertices) << "expected " << Text(c.expected);
  }
}

TEST_F(PolygonTest, DoublePointsAndClosing) {
  struct Case {
    const char* name;
    std::vector<WorldPt> in;
    std::vector<WorldPt> expected;
    bool closed;  // afterwards
  };
  // When the last vertex equals the first, it is the first that goes, and the polygon becomes
  // closed: the outline from (0, 0) back to (0, 0) now starts at (5, 5). The last vertex is
  // compared with the first but not with the one before it, so the second case keeps its repeat at
  // the end.
  const Case cases[] = {
      {"repeats and closing vertex", {{0, 0}, {5, 5}, {5, 5}, {5, 5}, {9, 0}, {0, 0}}, {{5, 5}, {9, 0}, {0, 0}}, true},
      {"last not compared with its predecessor", {{0, 0}, {1, 0}, {2, 0}, {2, 0}}, {{0, 0}, {1, 0}, {2, 0}, {2, 0}},
       false},
      {"nearly equal is a repeat", {{0, 0}, {3, 4}, {3 + 1e-14, 4}, {7, 1}}, {{0, 0}, {3, 4}, {7, 1}}, false},
      {"two equal vertices", {{1, 1}, {1, 1}}, {{1, 1}}, true},
      {"one vertex", {{1, 1}}, {{1, 1}}, false},
  };
  for (const Case& c : cases) {
    // The polygon starts open, so a closed flag afterwards can only have been set by the call.
    HostObject* o = Poly(5, Plan(c.in), false);
    SuppressDoublePoints(o->handle());
    EXPECT_TRUE(Near(o->vertices, Plan(c.expected), 0))
        << c.name << ": in " << Text(Plan(c.in)) << "got " << Text(o->vertices) << "expected "
        << Text(Plan(c.expected));
    EXPECT_EQ(o->closed, c.closed) << c.name;
  }
}

// Vertex numbers count from 1 and include both ends. The result is the largest distance of the
// vertices between them from the straight line joining the ends, and 0 when there are none
// between.
TEST_F(PolygonTest, ChordDistance) {
  struct Case {
    const char* name;
    std::vector<WorldPt> in;
    short first, last;
    double expected;
  };
  // Equal ends give no line to measure from, so the largest legal coordinate is returned, which
  // keeps a caller from taking the run for straight. On the slanted chord from (0, 0) to (4, 4)
  // the point (2, 0) lies 2 divided by the root of 2 away, which is the root of 2.
  const Case cases[] = {
      {"equal ends", {{2, 2}, {5, 0}, {2, 2}}, 1, 3, kMaxLegalWorldCoord},
      {"adjacent", {{0, 0}, {5, 0}}, 1, 2, 0},
      {"bump", {{0, 0}, {5, 3}, {10, 0}}, 1, 3, 3},
      {"below counts as far as above", {{0, 0}, {5, -1}, {6, 2}, {10, 0}}, 1, 4, 2},
      {"slanted chord", {{0, 0}, {2, 0}, {4, 4}}, 1, 3, std::sqrt(2.0)},
  };
  for (const Case& c : cases) {
    HostObject* o = Poly(5, Plan(c.in), false);
    const double d = _DistMaxPoly2D(o->handle(), c.first, c.last);
    EXPECT_NEAR(d, c.expected, kTol) << c.name << ": " << Text(Plan(c.in)) << c.first << ".." << c.last;
  }
}

TEST_F(PolygonTest, SimplifyDropsNearlyStraightRuns) {
  struct Case {
    const char* name;
    std::vector<WorldPt> in;
    double tolerance;
    std::vector<WorldPt> expected;
  };
  // The waves stand 0.5 off the line. A tolerance of 1 removes them and one of 0.4 keeps them. The
  // corner at (20, 0) survives even with 1, because it lies about 8.9 from the line between (0, 0)
  // and (20, 10).
  const std::vector<WorldPt> wavy = {{0, 0}, {5, 0.5}, {10, 0}, {15, 0.5}, {20, 0}, {20, 10}};
  const Case cases[] = {
      {"nearly straight run", wavy, 1, {{0, 0}, {20, 0}, {20, 10}}},
      {"tolerance below the waves", wavy, 0.4, wavy},
      {"zero tolerance", wavy, 0, wavy},
      {"repeats go first", {{0, 0}, {0, 0}, {5, 0.1}, {10, 0}}, 1, {{0, 0}, {10, 0}}},
      {"two vertices", {{0, 0}, {10, 0}}, 1, {{0, 0}, {10, 0}}},
      {"square stays", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
  };
  for (const Case& c : cases) {
    HostObject* o = Poly(5, Plan(c.in), false);
    SimplifyPoly2D(o->handle(), c.tolerance);
    EXPECT_TRUE(Near(o->vertices, Plan(c.expected), kTol))
        << c.name << ": in " << Text(Plan(c.in)) << "got " << Text(o->vertices) << "expected "
        << Text(Plan(c.expected));
  }
}

TEST_F(PolygonTest, ConvertToPoly3DUsesWorkingPlaneElseLayerView) {
  // The layer's view: a quarter turn and a shift.
  TransformMatrix view;
  // The view is used backwards, from screen to model, and the working plane further down forwards.
  // A turn and a shift together reveal a wrong direction or a wrong order of the two steps.
  view.mat[0][0] = 0, view.mat[0][1] = 1;
  view.mat[1][0] = -1, view.mat[1][1] = 0;
  view.offset = WorldPt3(5, 0, 2);
  host.doc().view().matrix = view;
  TransformMatrix plane;
  plane.mat[1][1] = 0, plane.mat[1][2] = 1;  // the plan's y goes up
  plane.mat[2][1] = -1, plane.mat[2][2] = 0;
  plane.offset = WorldPt3(0, 0, 10);
  host.doc().planarRefs()[3] = plane;

  const std::vector<WorldPt> square = {{0, 0}, {2, 0}, {2, 1}};
  {
    HostObject* src = Poly(5, Plan(square), true);
    // The handle is taken before the call, since src may not be used once the conversion has
    // deleted the object.
    MCObjectHandle h = src->handle();
    MCObjectHandle out = ConvertToPoly3D(h, false);
    ASSERT_NE(out, nullptr);
    HostObject* poly = host.doc().Resolve(out);
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->type, 25);
    EXPECT_TRUE(poly->closed);
    // Inverse of p x M + offset: subtract (5, 0, 2), then turn back: (x, y) to (y, -x).
    const std::vector<WorldPt3> expected = {{0, 5, -2}, {0, 3, -2}, {1, 3, -2}};
    EXPECT_TRUE(Near(poly->vertices, expected, kTol)) << "got " << Text(poly->vertices);
    EXPECT_EQ(host.doc().Resolve(h), nullptr) << "source kept although keep is false";
  }
  {
    HostObject* src = Poly(5, Plan(square), false);
    // A working plane on the object takes the place of the layer's view. With the matrix above,
    // (2, 1) becomes (2, 0, 11): x stays, and y is added to the plane's height of 10.
    src->edit().planarRef = 3;
    MCObjectHandle out = ConvertToPoly3D(src->handle(), true);
    ASSERT_NE(out, nullptr);
    HostObject* poly = host.doc().Resolve(out);
    EXPECT_FALSE(poly->closed);
    const std::vector<WorldPt3> expected = {{0, 0, 10}, {2, 0, 10}, {2, 0, 11}};
    EXPECT_TRUE(Near(poly->vertices, expected, kTol)) << "got " << Text(poly->vertices);
    EXPECT_EQ(host.doc().Resolve(src->handle()), src);
  }
  // Types other than 5 are refused. The source must survive even though keep is false, or a failed
  // conversion would lose the drawing.
  HostObject* polyline = Poly(21, Plan(square), false);
  EXPECT_EQ(ConvertToPoly3D(polyline->handle(), false), nullptr);
  EXPECT_EQ(host.doc().Resolve(polyline->handle()), polyline);
  EXPECT_EQ(ConvertToPoly3D(nullptr, false), nullptr);
}

TEST_F(PolygonTest, SymbolRotationFromEntityMatrix) {
  struct Case {
    const char* name;
    double row2[2];
    double expected;
  };
  const double s30 = 0.5, c30 = std::sqrt(3.0) / 2;
  // For a turn by an angle a the second row is (-sin a, cos a), so 30 degrees gives (-0.5, 0.866).
  // A half turn is reported as -180.
  const Case cases[] = {
      {"identity", {0, 1}, 0},
      {"quarter turn left", {-1, 0}, 90},
      {"quarter turn right", {1, 0}, -90},
      {"half turn", {0, -1}, -180},
      {"30 degrees", {-s30, c30}, 30},
      {"150 degrees", {-s30, -c30}, 150},
      {"-120 degrees", {c30, -s30}, -120},
  };
  for (const Case& c : cases) {
    HostObject* sym = host.doc().NewObject(kSymbolType, "", layer);
    // Just the second row is written, so the first row does not match the turn and the angle has
    // to come from the second alone.
    sym->edit().matrix.mat[1][0] = c.row2[0];
    sym->edit().matrix.mat[1][1] = c.row2[1];
    const double r = GetSymbolRot(sym->handle());
    EXPECT_NEAR(r, c.expected, 1e-9) << c.name << ": row 2 (" << c.row2[0] << ", " << c.row2[1] << ")";
  }
}

TEST_F(PolygonTest, ContainerExtentAlwaysHoldsTheOrigin) {
  auto rectOf = [&](HostObject* group) {
    // Starting from 7 on all sides shows that the call sets the rectangle afresh and does not
    // extend what the caller passed in.
    WorldRect r{7, 7, 7, 7};
    SymdefRect(group->handle(), r);
    return r;
  };
  HostObject* one = host.doc().NewObject(kGroupType, "", layer);
  Poly(5, Plan({{10, 10}, {20, 20}}), false, one);
  // The polygon spans 10 to 20, yet the result starts at 0, because the origin is taken in as if
  // it were a part of the content.
  WorldRect r = rectOf(one);
  EXPECT_EQ((std::vector<double>{r.left, r.bottom, r.right, r.top}), (std::vector<double>{0, 0, 20, 20}));

  HostObject* two = host.doc().NewObject(kGroupType, "", layer);
  Poly(5, Plan({{-5, 3}, {-2, 4}}), false, two);
  // A child without an extent must be passed over without ending the walk, otherwise the vertex at
  // (1, -8) after it would be missed.
  host.doc().NewObject(kGroupType, "", two);  // no plan extent
  Poly(5, Plan({{1, -8}}), false, two);
  r = rectOf(two);
  EXPECT_EQ((std::vector<double>{r.left, r.bottom, r.right, r.top}), (std::vector<double>{-5, -8, 1, 4}));

  HostObject* empty = host.doc().NewObject(kGroupType, "", layer);
  r = rectOf(empty);
  EXPECT_EQ((std::vector<double>{r.left, r.bottom, r.right, r.top}), (std::vector<double>{0, 0, 0, 0}));
}

TEST_F(PolygonTest, InsertPointIsTheMatrixOffset) {
  HostObject* sym = host.doc().NewObject(kSymbolType, "", layer);
  sym->edit().matrix.offset = WorldPt3(3, -4, 5);
  WorldPt p;
  WorldPt3 p3;
  GetSymInsertPoint(sym->handle(), p);
  GetSymInsertPoint3D(sym->handle(), p3);
  EXPECT_EQ(p, WorldPt(3, -4));
  EXPECT_EQ(p3, WorldPt3(3, -4, 5));
}

TEST_F(PolygonTest, PseudoCircle) {
  struct Case {
    const char* name;
    WorldPt centre;
    double radius;
    short count;
    std::vector<WorldPt> expected;
  };
  const double h = std::sqrt(3.0) / 2;
  // Vertices start at angle 0 and go anticlockwise in steps of 360 / count. For the triangle
  // around (2, 3) with radius 2, the second lies at 120 degrees: x = 2 - 1 and y = 3 + 1.732. A
  // count of 0 or less still gives a closed polygon, but an empty one, so callers get a handle to
  // work with.
  const Case cases[] = {
      {"square", {0, 0}, 1, 4, {{1, 0}, {0, 1}, {-1, 0}, {0, -1}}},
      {"triangle off the origin", {2, 3}, 2, 3, {{4, 3}, {2 - 1, 3 + 2 * h}, {2 - 1, 3 - 2 * h}}},
      {"no vertices", {0, 0}, 1, 0, {}},
      {"negative count", {0, 0}, 1, -3, {}},
  };
  for (const Case& c : cases) {
    MCObjectHandle out = CreatePseudoCircle(c.centre, c.radius, c.count);
    HostObject* poly = host.doc().Resolve(out);
    ASSERT_NE(poly, nullptr) << c.name;
    EXPECT_TRUE(poly->closed) << c.name;
    EXPECT_EQ(poly->planarRef(), 0) << c.name;
    EXPECT_TRUE(Near(poly->vertices, Plan(c.expected), 1e-12))
        << c.name << ": got " << Text(poly->vertices) << "expected " << Text(Plan(c.expected));
  }
}

TEST_F(PolygonTest, WallEndCornersFollowTheCaps) {
  struct Case {
    const char* name;
    Sint16 type;  // 68 wall, 89 round wall
    std::vector<std::array<double, 2>> caps;  // right, left offsets per cap, in order
    short end;
    WorldPt c1, c2;
  };
  // The wall runs along x from 0 to 10 and is 2 wide, so its sides are at y 1 and -1. The first
  // corner is on the left when looking into the wall from the chosen end, so the sides swap at the
  // far end: offsets 0.5 right and 0.25 left give (9.75, -1) and (9.5, 1). The number also picks
  // the cap, from 0; with 2 the third cap is used, but with the geometry of the start.
  const Case cases[] = {
      {"start, square caps", 68, {{0, 0}, {0, 0}}, 0, {0, 1}, {0, -1}},
      {"start, offset caps", 68, {{0.5, 0.25}, {0, 0}}, 0, {0.25, 1}, {0.5, -1}},
      {"end, offset caps", 68, {{0, 0}, {0.5, 0.25}}, 1, {9.75, -1}, {9.5, 1}},
      {"any other end is the start", 68, {{0, 0}, {0, 0}, {0.5, 0.25}}, 2, {0.25, 1}, {0.5, -1}},
      {"no cap of that number", 68, {{0.5, 0.25}}, 1, {0, 0}, {0, 0}},
      {"negative end", 68, {{0.5, 0.25}, {0, 0}}, -1, {0, 0}, {0, 0}},
      {"round wall", 89, {{0, 0}, {0, 0}}, 0, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    HostObject* w = host.doc().NewObject(c.type, "", layer);
    w->edit().wall.start = WorldPt(0, 0);
    w->edit().wall.end = WorldPt(10, 0);
    w->edit().wall.width = 2;
    for (size_t i = 0; i < c.caps.size(); ++i) {
      host::HostWallBreak b{kCapBreak, i == 0 ? 0.0 : 10.0, nullptr, 0, {c.caps[i][0], c.caps[i][1]}};
      w->edit().wall.breaks.push_back(b);
    }
    // A break of another kind between the caps shows that caps are counted by themselves;
    // otherwise number 1 would land on this one. Inserting at begin() + 1 is valid because each
    // straight wall in the table has at least one cap.
    if (c.type == 68) w->edit().wall.breaks.insert(w->edit().wall.breaks.begin() + 1, {kPeakBreak, 5, nullptr, 1});
    // The 7s show that the corners are set to zero when there is no answer, not left as they were.
    WorldPt c1(7, 7), c2(7, 7);
    GetWallRealEndPt(w->handle(), c.end, c1, c2);
    EXPECT_NEAR(c1.x, c.c1.x, kTol) << c.name;
    EXPECT_NEAR(c1.y, c.c1.y, kTol) << c.name;
    EXPECT_NEAR(c2.x, c.c2.x, kTol) << c.name;
    EXPECT_NEAR(c2.y, c.c2.y, kTol) << c.name;
  }
  WorldPt c1(7, 7), c2(7, 7);
  GetWallRealEndPt(nullptr, 0, c1, c2);
  EXPECT_EQ(c1, WorldPt(0, 0));
  EXPECT_EQ(c2, WorldPt(0, 0));
}

TEST_F(PolygonTest, MasterSnapLociGoIntoTheContainer) {
  HostObject* group = host.doc().NewObject(kGroupType, "", layer);
  AddMasterSnap(WorldPt(1, 2), group->handle());
  AddMasterSnap(WorldPt3(3, 4, 5), group->handle());
  ASSERT_EQ(group->children.size(), 2u);
  // Children stand in the order they were added, so the plan locus comes first and the 3D locus
  // second.
  const HostObject* locus2 = group->children[0];
  const HostObject* locus3 = group->children[1];
  EXPECT_EQ(locus2->type, kLocusType);
  EXPECT_EQ(locus2->vertices, Plan({{1, 2}}));
  // The presence check is an assertion because at() on the next line would throw if the variable
  // were missing. Each kind of locus has its own variable, 1400 in the plan and 1402 in 3D, and
  // must not carry the other's.
  ASSERT_TRUE(locus2->variables().count(1400));
  EXPECT_TRUE(locus2->variables().at(1400).GetBoolean());
  EXPECT_FALSE(locus2->variables().count(1402));
  EXPECT_EQ(locus3->type, kLocus3DType);
  EXPECT_EQ(locus3->vertices, (std::vector<WorldPt3>{{3, 4, 5}}));
  ASSERT_TRUE(locus3->variables().count(1402));
  EXPECT_TRUE(locus3->variables().at(1402).GetBoolean());
  EXPECT_FALSE(locus3->variables().count(1400));
}

}  // namespace
