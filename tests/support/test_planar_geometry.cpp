// Plan angles, vectors, point-in-polygon, segment intersection, cone opening
// and working-plane horizontality.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "support/PlanarGeometry.h"
#include "tests/fixtures/TestHost.h"

namespace {

using testing_support::TestHost;

// Writes a point for failure messages; std::to_string gives six decimals, so tiny coordinates show
// as zero.
std::string Pt(const WorldPt& p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

// Angles are in degrees, positive anticlockwise from the x axis. The negative x axis is expected
// as -180, not 180, and a vector too short to have a direction gives 0.
TEST(PlanarGeometry, AngleOfPlanVectors) {
  struct Case {
    const char* name;
    WorldPt v;
    double expected;
  };
  const Case cases[] = {
      {"zero", WorldPt(0, 0), 0},
      {"nearly zero", WorldPt(-1e-14, 1e-13), 0},
      {"up", WorldPt(0, 2), 90},
      {"down", WorldPt(0, -2), -90},
      {"negative x axis", WorldPt(-1, 0), -180},
      {"second quadrant", WorldPt(-1, 1), 135},
      {"third quadrant", WorldPt(-1, -1), -135},
      {"first quadrant", WorldPt(1, 1), 45},
      {"fourth quadrant", WorldPt(1, -1), -45},
      {"tiny x, through the arc tangent", WorldPt(1e-14, 5), 90},
      {"huge coordinates", WorldPt(-1e300, -1e300), -135},
  };
  // The tolerance lets the case with x = 1e-14 pass as 90, from which it differs by about 1e-13.
  // The coordinates of -1e300 would overflow if they were squared, so the angle has to come from
  // their ratio or from an arc tangent of both.
  for (const Case& c : cases)
    EXPECT_NEAR(GetAngle(c.v), c.expected, 1e-9) << c.name << ": " << Pt(c.v);
}

// RecalAngle folds by whole turns into -180 to 180 with both ends allowed: 190 becomes -170, and
// 540 becomes 180 while -540 becomes -180. Modulo180 folds whole degrees by half turns into 0 to
// 179.
TEST(PlanarGeometry, AnglesFoldIntoTheHalfTurns) {
  struct Case {
    double in, expected;
  };
  const Case recal[] = {{540, 180}, {-540, -180}, {190, -170}, {180, 180}, {-180, -180}, {360, 0},
                        {-190, 170}, {0, 0}};
  for (const Case& c : recal) {
    double a = c.in;
    RecalAngle(a);
    EXPECT_DOUBLE_EQ(a, c.expected) << "RecalAngle(" << c.in << ")";
    EXPECT_TRUE(a >= -180 && a <= 180) << "RecalAngle(" << c.in << ") = " << a;
  }

  // Far beyond one turn the folding still ends.
  double far = 1e20;
  // Neighbouring doubles near 1e20 lie 16384 apart, so taking 360 away changes nothing. A loop
  // that subtracts one turn at a time would never end here.
  RecalAngle(far);
  EXPECT_TRUE(far >= -180 && far <= 180) << far;

  struct IntCase {
    int in, expected;
  };
  // C++ gives a negative remainder for a negative number, which must be lifted by 180: -181 leaves
  // -1 and becomes 179. INT_MIN leaves -128 and becomes 52, without its sign being reversed first,
  // which an int could not hold.
  const IntCase modulo[] = {{-181, 179}, {-1, 179},  {-180, 0},        {180, 0},       {359, 179},
                            {0, 0},      {179, 179}, {INT_MIN, 52},    {INT_MAX, 127}};
  for (const IntCase& c : modulo) EXPECT_EQ(Modulo180(c.in), c.expected) << "Modulo180(" << c.in << ")";
}

TEST(PlanarGeometry, PerpendicularsAndNormalisation) {
  // The plan vector makes a quarter turn clockwise, from the x axis to the negative y axis.
  WorldPt v(1, 0);
  MyNormal(v);
  EXPECT_EQ(v, WorldPt(0, -1));
  WorldPt3 w(1, 2, 3);
  MyNormal(w);
  EXPECT_EQ(w, WorldPt3(2, 3, -1));
  WorldPt flat;
  Plan2D(WorldPt3(4, 5, 6), flat);
  EXPECT_EQ(flat, WorldPt(4, 5));

  struct Case {
    const char* name;
    WorldPt in, expected;
  };
  // The length of (3e200, -4e200) cannot be taken by plain squaring, since 9e400 is beyond a
  // double. At the other end 1e-14 counts as zero and stays as it is, which avoids a division by
  // almost nothing, while 1e-12 is still scaled to 1.
  const Case cases[] = {
      {"3-4-5", WorldPt(3, 4), WorldPt(0.6, 0.8)},
      {"nearly zero stays", WorldPt(1e-14, 0), WorldPt(1e-14, 0)},
      {"huge does not overflow", WorldPt(3e200, -4e200), WorldPt(0.6, -0.8)},
      {"tiny but not nearly zero", WorldPt(0, 1e-12), WorldPt(0, 1)},
  };
  for (const Case& c : cases) {
    WorldPt p = c.in;
    MyNormalize(p);
    EXPECT_NEAR(p.x, c.expected.x, 1e-15) << c.name << ": " << Pt(p);
    EXPECT_NEAR(p.y, c.expected.y, 1e-15) << c.name << ": " << Pt(p);
  }

  // The limit of 1e-9 is exclusive and applies to the size, not the sign: -9.9e-10 is nearly zero
  // and 1e-9 itself is not.
  EXPECT_TRUE(dvkDotProductIsNearlyZero(-9.9e-10));
  EXPECT_FALSE(dvkDotProductIsNearlyZero(1e-9));
  // Points have a much tighter limit than dot products: 1e-13 in both coordinates passes, 2e-13 in
  // one does not.
  EXPECT_TRUE(WorldPtIsNearlyZero(WorldPt(1e-13, -1e-13)));
  EXPECT_FALSE(WorldPtIsNearlyZero(WorldPt(0, 2e-13)));
}

class PlanarGeometryHost : public ::testing::Test {
 protected:
  // Puts the vertices on the object directly. The callers give each corner once, without repeating
  // the first at the end.
  MCObjectHandle Polygon(const std::vector<WorldPt>& points) {
    host::HostObject* o = host.doc().NewObject(kPolygonType, "", layer);
    for (const WorldPt& p : points) o->vertices.push_back(WorldPt3(p));
    return o->handle();
  }
  TestHost host;
  host::HostObject* layer = host.doc().NewObject(kLayerType, "Layer-1", nullptr);
};

TEST_F(PlanarGeometryHost, PointAgainstPolygon) {
  MCObjectHandle square = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  MCObjectHandle triangle = Polygon({{0, 0}, {10, 0}, {5, 10}});
  // A U: the notch between x 10 and 20 reaches down to y 10.
  MCObjectHandle u = Polygon({{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}});
  // Diamonds whose vertices lie on the rays of the test points; the second
  // starts at a vertex on the ray, the third has its lowest vertex second.
  MCObjectHandle diamond = Polygon({{10, 0}, {20, 10}, {10, 20}, {0, 10}});
  MCObjectHandle diamondFromLeft = Polygon({{0, 10}, {10, 0}, {20, 10}, {10, 20}});
  MCObjectHandle empty = Polygon({});
  struct Case {
    const char* name;
    MCObjectHandle polygon;
    WorldPt p;
    short expected;
  };
  // The codes are 1 at the first vertex, 2 on an edge or at another vertex, 3 inside and 4
  // outside. The first vertex is told apart from the rest, so (0, 0) of the square gives 1 but
  // (10, 10) gives 2. The on-edge distance lies between 0.000009 and 0.00002. A null polygon or
  // one without vertices counts as outside.
  const Case cases[] = {
      {"square, inside", square, {5, 5}, 3},
      {"square, outside right", square, {15, 5}, 4},
      {"square, outside left", square, {-5, 5}, 4},
      {"square, first vertex", square, {0, 0}, 1},
      {"square, vertical edge", square, {10, 5}, 2},
      {"square, vertex met as an edge's end", square, {10, 10}, 2},
      {"square, on the horizontal top edge", square, {5, 10}, 2},
      {"square, on the bottom edge's line beyond it", square, {15, 0}, 4},
      {"square, on the top edge's line before it", square, {-5, 10}, 4},
      {"square, within the on-edge distance", square, {10.000009, 5}, 2},
      {"square, just beyond it", square, {10.00002, 5}, 4},
      {"triangle, inside", triangle, {5, 5}, 3},
      {"triangle, apex met as an edge's end", triangle, {5, 10}, 2},
      {"triangle, first vertex", triangle, {0, 0}, 1},
      {"U, in the notch", u, {15, 20}, 4},
      {"U, left arm", u, {5, 20}, 3},
      {"U, right arm", u, {25, 20}, 3},
      {"U, below the notch", u, {15, 5}, 3},
      {"U, on the notch's floor", u, {15, 10}, 2},
      {"diamond, ray through two side vertices, inside", diamond, {5, 10}, 3},
      {"diamond, ray through two side vertices, outside", diamond, {25, 10}, 4},
      {"diamond, ray touching the lowest vertex", diamond, {15, 0}, 4},
      {"diamond from a ray vertex, inside", diamondFromLeft, {5, 10}, 3},
      {"diamond from a ray vertex, beyond", diamondFromLeft, {-5, 10}, 4},
      {"diamond with its lowest vertex second, touching ray", diamondFromLeft, {15, 0}, 4},
      {"no vertices", empty, {0, 0}, 4},
      {"null polygon", nullptr, {1, 1}, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PtInPolygone(c.polygon, c.p), c.expected) << c.name << ": " << Pt(c.p);
}

TEST_F(PlanarGeometryHost, TooManyCrossingsStopTheTest) {
  // A comb whose 30 teeth each cross the ray through y = 5 twice.
  std::vector<WorldPt> comb{{0, 0}};
  // Each tooth rises to y 10 and falls back to y 1. At y = 5 this gives 60 crossings, while the
  // line at y = 0.5 passes below the valleys.
  for (int i = 0; i < 30; ++i) {
    comb.push_back(WorldPt(2.0 * i + 0.5, 10));
    comb.push_back(WorldPt(2.0 * i + 1.5, 10));
    comb.push_back(WorldPt(2.0 * i + 2, 1));
  }
  comb.push_back(WorldPt(61, 0));
  MCObjectHandle h = Polygon(comb);
  // Code 5 means that the test gave up, which is neither inside nor outside; callers have to treat
  // it as a separate answer.
  EXPECT_EQ(PtInPolygone(h, WorldPt(100, 5)), 5);
  // Below the teeth the ray crosses only the ends.
  EXPECT_EQ(PtInPolygone(h, WorldPt(30, 0.5)), 3);
}

TEST(PlanarGeometry, SegmentIntersection) {
  // No case produces this point, so finding it afterwards proves that the output was not written.
  const WorldPt untouched(-99, -99);
  struct Case {
    const char* name;
    WorldPt a1, a2, b1, b2;
    short expected;
    WorldPt out;  // untouched when nothing is written
  };
  // The codes are 1 for no meeting, 2 for the same or nearly the same line, 3 for a true crossing,
  // 4 for an end touching the other's inside and 5 for a shared end point. The output may be
  // written even with code 1: the lines y = x and y = (x - 6) / 2 meet at (-6, -6), outside both
  // segments. Callers must therefore check the code before using the point.
  const Case cases[] = {
      {"crossing", {0, 0}, {10, 10}, {0, 10}, {10, 0}, 3, {5, 5}},
      {"apart", {0, 0}, {10, 0}, {0, 1}, {10, 1}, 1, untouched},
      {"collinear overlapping", {0, 0}, {10, 0}, {5, 0}, {15, 0}, 2, untouched},
      {"shared end point", {0, 0}, {10, 0}, {10, 0}, {10, 5}, 5, untouched},
      {"shared start points", {1, 1}, {10, 0}, {1, 1}, {-4, 5}, 5, untouched},
      {"T at the middle of A", {0, 0}, {10, 0}, {5, 0}, {5, 5}, 4, {5, 0}},
      {"lines meet beyond both", {0, 0}, {10, 10}, {6, 0}, {10, 2}, 1, {-6, -6}},
      {"boxes only touch within the margin", {0, 0}, {10, 0}, {5, 0.0015}, {5, 5}, 1, {5, 0}},
      {"A of no length", {3, 3}, {3, 3}, {0, 0}, {9, 9}, 1, untouched},
      {"B of no length", {0, 0}, {9, 9}, {3, 3}, {3, 3}, 1, untouched},
      {"nearly parallel, cross product under the limit", {0, 0}, {10, 0}, {0, 0.00005}, {10, 0.0001}, 2, untouched},
      {"huge coordinates crossing", {-1e12, -1e12}, {1e12, 1e12}, {-1e12, 1e12}, {1e12, -1e12}, 3, {0, 0}},
  };
  for (const Case& c : cases) {
    // Reset for each case, so that a point from the case before cannot pass for a fresh result.
    WorldPt out = untouched;
    short r = MyLineLineIntersect(c.a1, c.a2, c.b1, c.b2, out);
    EXPECT_EQ(r, c.expected) << c.name;
    EXPECT_NEAR(out.x, c.out.x, 1e-9) << c.name << ": out " << Pt(out) << ", expected " << Pt(c.out);
    EXPECT_NEAR(out.y, c.out.y, 1e-9) << c.name << ": out " << Pt(out) << ", expected " << Pt(c.out);
  }
}

TEST_F(PlanarGeometryHost, ConeOpening) {
  // Builds the shape that GetConeParam reads: a group of two open 3D polygons, each running from
  // the apex to one point of the base.
  auto cone = [&](WorldPt3 apex, WorldPt3 q1, WorldPt3 q2) {
    host::HostObject* group = host.doc().NewObject(kGroupType, "", layer);
    host.doc().NewPoly3D(group, {apex, q1}, false);
    host.doc().NewPoly3D(group, {apex, q2}, false);
    return group->handle();
  };
  struct Case {
    const char* name;
    WorldPt3 apex, q1, q2;
    int angle;
  };
  const double r = 10;
  // Places a base point at radius 10; the divisor is the number of degrees in a radian.
  auto at = [&](double deg, double z) {
    return WorldPt3(r * std::cos(deg / 57.29577951308232), r * std::sin(deg / 57.29577951308232), z);
  };
  // The opening is the smaller angle between the two plan directions: -170 and 170 lie 340 apart,
  // which folds to 20. It is rounded to whole degrees, so half a degree gives 1. Height plays no
  // part, as the two points at 30 degrees with z 0 and 4 show.
  const Case cases[] = {
      {"-170 and 170 fold to 20", {0, 0, 5}, at(-170, 0), at(170, 0), 20},
      {"a right angle", {0, 0, 5}, at(0, 0), at(90, 0), 90},
      {"half a degree rounds up", {0, 0, 0}, at(0, 0), at(-0.5, 0), 1},
      {"both base points on one ray", {0, 0, 0}, at(30, 0), at(30, 4), 0},
  };
  for (const Case& c : cases) {
    int angle = -1;
    WorldPt3 apex, centre;
    EXPECT_EQ(GetConeParam(cone(c.apex, c.q1, c.q2), &angle, &apex, &centre), 0) << c.name;
    EXPECT_EQ(angle, c.angle) << c.name;
    EXPECT_EQ(apex, c.apex) << c.name;
    // The centre is the midpoint of the two base points in space, so z values of 0 and 4 give 2.
    EXPECT_NEAR(centre.z, (c.q1.z + c.q2.z) / 2, 1e-12) << c.name;
    EXPECT_NEAR(centre.x, (c.q1.x + c.q2.x) / 2, 1e-12) << c.name;
  }

  // The start values are ones the failing calls would not produce. A group with a single polygon
  // and a null handle both return 1 and must leave all three outputs alone.
  int angle = 7;
  WorldPt3 apex(1, 2, 3), centre(4, 5, 6);
  host::HostObject* lone = host.doc().NewObject(kGroupType, "", layer);
  host.doc().NewPoly3D(lone, {{0, 0, 0}, {1, 0, 0}}, false);
  EXPECT_EQ(GetConeParam(lone->handle(), &angle, &apex, &centre), 1);
  EXPECT_EQ(GetConeParam(nullptr, &angle, &apex, &centre), 1);
  EXPECT_EQ(angle, 7);
  EXPECT_EQ(apex, WorldPt3(1, 2, 3));
  EXPECT_EQ(centre, WorldPt3(4, 5, 6));
}

TEST_F(PlanarGeometryHost, WorkingPlanesAreHorizontalWhenTheirThirdAxisIsVertical) {
  // Sets the third axis and the height of a plane. The first two axes are left as they are,
  // because the horizontal test looks at the third.
  auto plane = [&](TPlanarRefID id, double r31, double r32, double r33, double z) {
    TransformMatrix& m = host.doc().planarRefs()[id];
    m.mat[2][0] = r31;
    m.mat[2][1] = r32;
    m.mat[2][2] = r33;
    m.offset.z = z;
  };
  // The third axis must equal (0, 0, 1) to within 0.0001 in each component. Here the errors are
  // 0.00009 twice, just inside; the next planes miss by 0.0002, 0.00011 and 0.00015.
  plane(1, 0, 0.00009, 1.00009, 7);
  plane(2, 0, 0.0002, 1, 7);
  plane(3, 0.00011, 0, 1, 7);
  plane(4, 0, 0, 0.99985, 7);  // just outside the tolerance
  struct Case {
    const char* name;
    TPlanarRefID id;
    bool expected;
    double elevation;
  };
  const Case cases[] = {
      {"layer plane keeps the elevation", 0, true, 42},
      {"within the tolerance", 1, true, 7},
      {"tilted about x", 2, false, 0},
      {"tilted about y", 3, false, 0},
      {"third axis short", 4, false, 0},
      {"unknown plane: identity", 99, true, 0},
  };
  for (const Case& c : cases) {
    // The elevation is input and output: plane 0 leaves the 42 alone, another level plane replaces
    // it with its own height, and a tilted plane sets it to 0.
    double z = 42;
    EXPECT_EQ(IsPlanarRefIDHorizontal(c.id, z), c.expected) << c.name;
    EXPECT_EQ(z, c.elevation) << c.name;
  }

  host::HostObject* inTilted = host.doc().NewObject(kPolygonType, "", layer);
  inTilted->edit().planarRef = 2;
  host::HostObject* inLevel = host.doc().NewObject(kPolygonType, "", layer);
  inLevel->edit().planarRef = 1;
  host::HostObject* inLayer = host.doc().NewObject(kPolygonType, "", layer);
  inLayer->edit().planarRef = 0;
  double z = 42;
  EXPECT_FALSE(IsObjectInHorizontalPlanarRef(inTilted->handle(), z));
  EXPECT_EQ(z, 0);
  EXPECT_TRUE(IsObjectInHorizontalPlanarRef(inLevel->handle(), z));
  EXPECT_EQ(z, 7);
  // Restoring 42 matters here. Asked by object, the layer plane gives 0, whereas
  // IsPlanarRefIDHorizontal keeps the caller's value for the same plane.
  z = 42;
  EXPECT_TRUE(IsObjectInHorizontalPlanarRef(inLayer->handle(), z));
  EXPECT_EQ(z, 0);
  z = 42;
  EXPECT_FALSE(IsObjectInHorizontalPlanarRef(nullptr, z));
  EXPECT_EQ(z, 0);
}

TEST_F(PlanarGeometryHost, ScreenAxisInThePlan) {
  // A fresh host starts with an unturned view, which is the reference for the 30 degrees below.
  EXPECT_NEAR(GetVCSAngle(), 0, 1e-12);
  // A view turned 30 degrees: the screen's x axis is the plan's 30-degree line.
  const double c = std::cos(30 / 57.29577951308232), s = std::sin(30 / 57.29577951308232);
  // Points are multiplied as rows, so the plan direction (c, s) becomes (c*c + s*s, -c*s + s*c) =
  // (1, 0), the screen's x axis. With the sign of s exchanged between the rows the result would be
  // -30.
  TransformMatrix& m = host.doc().view().matrix;
  m.mat[0][0] = c;
  m.mat[0][1] = -s;
  m.mat[1][0] = s;
  m.mat[1][1] = c;
  // The shift must not influence the angle; it would if a transformed point were taken for a
  // direction.
  m.offset = WorldPt3(100, 200, 0);
  EXPECT_NEAR(GetVCSAngle(), 30, 1e-9);
}

}  // namespace
