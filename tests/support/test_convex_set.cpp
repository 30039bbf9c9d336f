// The convex point set: growth by single points and host polygons, reading,
// mirroring and the host polygon it makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/ConvexSet.h"
#include "tests/fixtures/TestHost.h"

namespace {

using testing_support::TestHost;

// Reads the set back in stored order. The tests compare these lists element by element, so the
// start vertex and the direction of turn count as well as the shape.
std::vector<WorldPt> Points(const DVKPolygone& set) {
  std::vector<WorldPt> out;
  for (short i = 0; i < set.CountVertices(); ++i) {
    WorldPt p;
    set.GetVertex(i, p);
    out.push_back(p);
  }
  return out;
}

std::string Text(const std::vector<WorldPt>& pts) {
  std::string s;
  for (const WorldPt& p : pts) s += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") ";
  return s;
}

TEST(ConvexSet, PointsGrowTheBoundary) {
  struct Case {
    const char* name;
    std::vector<WorldPt> added;
    std::vector<WorldPt> expected;
  };
  const std::vector<WorldPt> triangle{{0, 0}, {100, 0}, {0, 100}};
  const std::vector<WorldPt> square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  // Both lists are taken by value, so triangle and square stay as they are for the later cases.
  auto with = [](std::vector<WorldPt> base, std::vector<WorldPt> more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
  };
  // Adding (2, 2) changes nothing because it is 2.83 from (0, 0), under the limit of 5. A point
  // outside takes the place of the stretch of boundary it sees: (300, 50) replaces (140, 30) and
  // (140, 70) and lands between their neighbours. The first three points form a base without a
  // hull test, but the nearness test applies to them too: (0, 0.5) is dropped and (20, 0) becomes
  // the third. Points on one line stay in the order they came.
  const Case cases[] = {
      {"closer than 5 to a stored point", with(triangle, {{2, 2}}), triangle},
      {"inside", with(triangle, {{30, 30}}), triangle},
      {"on the boundary between neighbours", with(triangle, {{50, 0}}), triangle},
      {"on the closing edge", with(triangle, {{0, 50}}), triangle},
      {"outside a corner", with(triangle, {{100, 100}}), square},
      {"outside the closing edge", with(square, {{-100, 50}}), with(square, {{-100, 50}})},
      {"outside a side in the middle",
       {{0, 0}, {100, 0}, {140, 30}, {140, 70}, {100, 100}, {0, 100}, {300, 50}},
       {{0, 0}, {100, 0}, {300, 50}, {100, 100}, {0, 100}}},
      {"six kept in order", {{0, 0}, {100, 0}, {140, 30}, {140, 70}, {100, 100}, {0, 100}},
       {{0, 0}, {100, 0}, {140, 30}, {140, 70}, {100, 100}, {0, 100}}},
      {"one far point swallows a corner", with(square, {{1000, 1000}}), {{0, 0}, {100, 0}, {1000, 1000}, {0, 100}}},
      {"the first three are taken as they come", {{0, 0}, {0, 0.5}, {10, 0}, {20, 0}}, {{0, 0}, {10, 0}, {20, 0}}},
      {"point 0 is a touching point", {{0, 0}, {-20000, 500}, {-1000, 1000}, {0, -100000}},
       {{0, 0}, {0, -100000}, {-20000, 500}, {-1000, 1000}}},
      {"on one line, beyond its end", {{0, 0}, {10, 0}, {20, 0}, {30, 0}}, {{0, 0}, {10, 0}, {20, 0}, {30, 0}}},
      {"on one line, before its start", {{0, 0}, {10, 0}, {20, 0}, {-10, 0}}, {{0, 0}, {10, 0}, {20, 0}, {-10, 0}}},
      {"beyond a side whose first inner point is on the chord",
       {{30, 20}, {30, 50}, {10, 50}, {40, 50}, {50, 50}, {30, 0}},
       {{50, 50}, {40, 50}, {30, 50}, {10, 50}, {30, 0}}},
      {"40 outside a long edge, at nearly a half turn", {{0, 0}, {200000, 0}, {0, 100000}, {100000, -40}},
       {{0, 0}, {100000, -40}, {200000, 0}, {0, 100000}}},
  };
  for (const Case& c : cases) {
    DVKPolygone set;
    // Add answers 0 for an ignored point too, so the return value does not tell whether the set
    // grew.
    for (const WorldPt& p : c.added) EXPECT_EQ(set.Add(p), 0) << c.name;
    std::vector<WorldPt> got = Points(set);
    EXPECT_EQ(got, c.expected) << c.name << ": got " << Text(got) << "expected " << Text(c.expected);
  }
}

// Twice the signed area of the triangle o, a, b: positive when it turns counter-clockwise, 0 when
// the three are on one line. (0, 0), (100, 0), (0, 100) gives 10000.
double Cross(const WorldPt& o, const WorldPt& a, const WorldPt& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The reference: the convex hull by the monotone chain, counter-clockwise.
std::vector<WorldPt> Hull(std::vector<WorldPt> pts) {
  // Equal x is ordered by y, because the chain needs one definite left-to-right order, vertical
  // runs included.
  std::sort(pts.begin(), pts.end(), [](const WorldPt& a, const WorldPt& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  // The lower chain pushes n points and the upper one n - 1, so 2n slots hold both even if nothing
  // is popped.
  std::vector<WorldPt> hull(2 * pts.size());
  size_t k = 0;
  // Lower chain: the last point is popped while it does not make a left turn. The <= 0 also drops
  // repeated points and points in the middle of an edge.
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  // Upper chain, walking back from the last but one point, since the last is already stored. The
  // bound t keeps the pops from eating into the finished lower chain. The list must not be empty,
  // or size() - 1 wraps round; the sets built below hold at least 4 points.
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && Cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
    hull[k++] = pts[i - 1];
  }
  // The upper chain ends on the starting point again, so the last entry is a repeat and is cut
  // off.
  hull.resize(k > 1 ? k - 1 : k);
  return hull;
}

double SegmentDistance(const WorldPt& p, const WorldPt& a, const WorldPt& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  // t is the place of the foot of the perpendicular along a to b. A segment of no length, as
  // repeated points make, takes t = 0 and so measures to a.
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  // Past an end, the end itself is nearest. For p (13, 4) and the segment (0, 0) to (10, 0), t is
  // 1.3, clamped to 1, and the distance is 5.
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// How far p lies outside the polygon (0 inside or on it), whichever way the
// polygon turns.
double Outside(const WorldPt& p, const std::vector<WorldPt>& poly) {
  double area = 0;
  // The sum is twice the signed area. Its sign gives the direction of turn, which the side test
  // below needs because the set keeps whichever direction its points came in.
  for (size_t i = 0; i < poly.size(); ++i) area += Cross(WorldPt(0, 0), poly[i], poly[(i + 1) % poly.size()]);
  const double turn = area < 0 ? -1 : 1;
  // One or two points enclose nothing, so for them the distance to the point or segment counts.
  bool inside = poly.size() >= 3;
  double nearest = INFINITY;
  for (size_t i = 0; i < poly.size(); ++i) {
    const WorldPt& a = poly[i];
    const WorldPt& b = poly[(i + 1) % poly.size()];
    // Being on the inner side of each edge means inside for a convex polygon only. A cross product
    // of 0, on the edge line, still counts as inside.
    if (turn * Cross(a, b, p) < 0) inside = false;
    nearest = std::min(nearest, SegmentDistance(p, a, b));
  }
  return inside ? 0 : nearest;
}

// Every point added ends inside the boundary or within the distance at which
// points are ignored, and the boundary stays inside the reference hull.
TEST(ConvexSet, RandomSetsKeepEveryPointWithinTheBoundary) {
  // These four also stand in the table above; here they go through the hull check, ahead of the
  // random sets.
  const WorldPt reported[] = {{0, 0}, {-20000, 500}, {-1000, 1000}, {0, -100000}};
  std::vector<std::vector<WorldPt>> sets{std::vector<WorldPt>(std::begin(reported), std::end(reported))};
  // The fixed seed makes a failing set come back on the next run. The engine's numbers are
  // unsigned, so the lambda converts to a signed type before it subtracts 100000; the coordinates
  // run from -100000 to 100000.
  std::mt19937 random(20261226);
  // Raw engine output, so that the sets are the same with every library.
  auto coordinate = [&] { return double(std::int64_t(random() % 200001) - 100000); };
  for (int n = 0; n < 20000; ++n) {
    std::vector<WorldPt> pts(4 + random() % 20);
    for (WorldPt& p : pts) p = WorldPt(coordinate(), coordinate());
    sets.push_back(pts);
  }
  // Points of a small grid: many on one line, many repeated.
  for (int n = 0; n < 5000; ++n) {
    // Distinct grid points are at least 10 apart, so the ignore distance of 5 drops only exact
    // repeats here.
    std::vector<WorldPt> pts(4 + random() % 20);
    for (WorldPt& p : pts) p = WorldPt(10.0 * double(random() % 7), 10.0 * double(random() % 7));
    sets.push_back(pts);
  }
  int bad = 0;
  for (const auto& pts : sets) {
    DVKPolygone set;
    for (const WorldPt& p : pts) ASSERT_EQ(set.Add(p), 0);
    const std::vector<WorldPt> kept = Points(set), hull = Hull(pts);
    double worst = 0;
    for (const WorldPt& p : pts) worst = std::max(worst, Outside(p, kept));
    // The opposite direction: without it, a set that kept a point far outside the hull would pass,
    // since it still encloses what was added.
    for (const WorldPt& q : kept) worst = std::max(worst, Outside(q, hull));
    // The limit equals the ignore distance, as a dropped point may lie that far outside. The &&
    // counts only sets over the limit, and details are printed for the first three of them.
    if (worst > 5 && ++bad <= 3)
      ADD_FAILURE() << "added " << Text(pts) << "\nkept " << Text(kept) << "\nhull " << Text(hull)
                    << "\na point " << worst << " outside";
  }
  EXPECT_EQ(bad, 0) << "of " << sets.size() << " sets";
}

TEST(ConvexSet, FullSetRefusesNewPointsAndStaysAsItWas) {
  DVKPolygone set;
  // 500 points on 300 degrees of a circle, each outside the ones before.
  for (int i = 0; i < 500; ++i) {
    // Steps of 0.6 degrees, turned into radians. Neighbours are about 10.5 apart on this radius,
    // beyond the ignore distance, so 500 calls store 500 points.
    const double a = i * 0.6 / 57.29577951308232;
    ASSERT_EQ(set.Add(WorldPt(1000 * std::cos(a), 1000 * std::sin(a))), 0) << i;
  }
  ASSERT_EQ(set.CountVertices(), 500);
  std::vector<WorldPt> before = Points(set);
  EXPECT_EQ(set.Add(WorldPt(5000, 5000)), -1);
  EXPECT_EQ(set.Add(WorldPt(0, 0)), -1);  // inside, but the test comes after the count
  // This point is 1.41 from point 0 at (1000, 0). The nearness test runs before the count is
  // checked, so a full set still answers 0 here.
  EXPECT_EQ(set.Add(WorldPt(1001, 1)), 0);  // next to a stored point
  EXPECT_EQ(Points(set), before);
}

TEST(ConvexSet, ReadingAndMirroring) {
  DVKPolygone set;
  set += WorldPt(1, 2);
  WorldPt out(7, 7);
  EXPECT_EQ(set.GetVertex(-1, out), -1);
  EXPECT_EQ(set.GetVertex(1, out), -1);
  EXPECT_EQ(out, WorldPt(7, 7));
  // SymXPoly negates x and SymYPoly negates y, in place: (1, 2) becomes (-1, 2) and then (-1, -2).
  EXPECT_EQ(set.SymXPoly(), 0);
  EXPECT_EQ(Points(set), std::vector<WorldPt>{WorldPt(-1, 2)});
  EXPECT_EQ(set.SymYPoly(), 0);
  EXPECT_EQ(Points(set), std::vector<WorldPt>{WorldPt(-1, -2)});
}

class ConvexSetHost : public ::testing::Test {
 protected:
  host::HostObject* Polygon(Sint16 type, const std::vector<WorldPt3>& vertices) {
    host::HostObject* o = host.doc().NewObject(type, "", layer);
    o->vertices = vertices;
    return o;
  }
  // Must stay declared before layer, whose initialiser already uses it; members are built in the
  // order of declaration.
  TestHost host;
  host::HostObject* layer = host.doc().NewObject(kLayerType, "Layer-1", nullptr);
};

TEST_F(ConvexSetHost, HostPolygonsFeedTheSet) {
  DVKPolygone plan;
  // AddPoly drops z. The dent (30, 30) is among the first three points and so is stored at first;
  // the later corners push it out.
  EXPECT_EQ(plan.AddPoly(Polygon(5, {{0, 0, 9}, {100, 0, 9}, {30, 30, 9}, {100, 100, 9}, {0, 100, 9}})->handle()), 0);
  EXPECT_EQ(Points(plan), (std::vector<WorldPt>{{0, 0}, {100, 0}, {100, 100}, {0, 100}}));

  DVKPolygone upright;
  // Add3DPoly takes x and z as the set's x and y, so the constant y of 5 vanishes.
  EXPECT_EQ(upright.Add3DPoly(Polygon(25, {{0, 5, 0}, {100, 5, 0}, {0, 5, 100}})->handle()), 0);
  EXPECT_EQ(Points(upright), (std::vector<WorldPt>{{0, 0}, {100, 0}, {0, 100}}));

  // Building copies the vertices untested, duplicates and a dent included.
  DVKPolygone built;
  built += WorldPt(-50, -50);
  const std::vector<WorldPt3> dented{{0, 0, 0}, {0, 0, 0}, {100, 0, 0}, {50, 10, 0}, {100, 100, 0}};
  // The point added before is gone afterwards: building replaces the contents, while AddPoly and
  // Add3DPoly grow them.
  EXPECT_EQ(built.BuildFromPolygone(Polygon(5, dented)->handle()), 0);
  EXPECT_EQ(Points(built), (std::vector<WorldPt>{{0, 0}, {0, 0}, {100, 0}, {50, 10}, {100, 100}}));
}

TEST_F(ConvexSetHost, OversizedPolygonsAreRefused) {
  std::vector<WorldPt3> ring;
  for (int i = 0; i < 501; ++i) {
    // At 0.7 degrees a step the ring covers 350 degrees with neighbours about 12 apart, so no
    // vertex is ignored and the 501st really meets a full set.
    const double a = i * 0.7 / 57.29577951308232;
    ring.emplace_back(1000 * std::cos(a), 1000 * std::sin(a), 0);
  }
  host::HostObject* big = Polygon(5, ring);

  DVKPolygone built;
  built += WorldPt(1, 1);
  // Building is all or nothing: the refused polygon leaves the old single point in place.
  EXPECT_EQ(built.BuildFromPolygone(big->handle()), -1);
  EXPECT_EQ(Points(built), std::vector<WorldPt>{WorldPt(1, 1)});

  // Growing stops at the 501st vertex with the 500 before it kept.
  DVKPolygone grown;
  EXPECT_EQ(grown.AddPoly(big->handle()), -1);
  EXPECT_EQ(grown.CountVertices(), 500);
  DVKPolygone grown3D;
  // Stands the same ring upright, with y moved to z, so that Add3DPoly sees the points AddPoly
  // saw.
  EXPECT_EQ(grown3D.Add3DPoly(Polygon(25, [&] {
              std::vector<WorldPt3> upright;
              for (const WorldPt3& v : ring) upright.emplace_back(v.x, 0, v.y);
              return upright;
            }())->handle()),
            -1);
  EXPECT_EQ(grown3D.CountVertices(), 500);
}

TEST_F(ConvexSetHost, TheLargestPolygonTheHostGivesIsReadToTheEnd) {
  // 32767 vertices, the host's largest count, all but three inside.
  std::vector<WorldPt3> many(32767, WorldPt3(10, 10, 10));
  many[0] = WorldPt3(0, 0, 0);
  many[1] = WorldPt3(100, 0, 0);
  // The third corner sits at the very last index, so a loop that stops early or overflows a 16-bit
  // index misses it. Its y and z are equal, as in the other vertices, which lets one list serve
  // both calls.
  many[32766] = WorldPt3(0, 100, 100);
  DVKPolygone plan;
  EXPECT_EQ(plan.AddPoly(Polygon(5, many)->handle()), 0);
  EXPECT_EQ(Points(plan), (std::vector<WorldPt>{{0, 0}, {100, 0}, {0, 100}}));
  DVKPolygone upright;
  EXPECT_EQ(upright.Add3DPoly(Polygon(25, many)->handle()), 0);
  EXPECT_EQ(Points(upright), (std::vector<WorldPt>{{0, 0}, {100, 0}, {0, 100}}));
}

TEST_F(ConvexSetHost, CreateItMakesAHostPolygon) {
  DVKPolygone set;
  // An empty set makes no object and gives a null handle.
  EXPECT_EQ(set.CreateIt(true), nullptr);
  set += WorldPt(0, 0);
  set += WorldPt(10, 0);
  set += WorldPt(0, 10);
  for (bool closed : {true, false}) {
    MCObjectHandle h = set.CreateIt(closed);
    host::HostObject* o = host.doc().Resolve(h);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->parent, layer);
    EXPECT_EQ(o->closed, closed);
    EXPECT_EQ(o->vertices, (std::vector<WorldPt3>{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}));
  }
}

}  // namespace
