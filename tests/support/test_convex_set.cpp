// The convex point set: growth by single points and host polygons, reading,
// mirroring and the host polygon it makes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/ConvexSet.h"
#include "tests/fixtures/TestHost.h"

namespace {

using testing_support::TestHost;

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
  auto with = [](std::vector<WorldPt> base, std::vector<WorldPt> more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
  };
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
  };
  for (const Case& c : cases) {
    DVKPolygone set;
    for (const WorldPt& p : c.added) EXPECT_EQ(set.Add(p), 0) << c.name;
    std::vector<WorldPt> got = Points(set);
    EXPECT_EQ(got, c.expected) << c.name << ": got " << Text(got) << "expected " << Text(c.expected);
  }
}

TEST(ConvexSet, FullSetRefusesNewPointsAndStaysAsItWas) {
  DVKPolygone set;
  // 500 points on 300 degrees of a circle, each outside the ones before.
  for (int i = 0; i < 500; ++i) {
    const double a = i * 0.6 / 57.29577951308232;
    ASSERT_EQ(set.Add(WorldPt(1000 * std::cos(a), 1000 * std::sin(a))), 0) << i;
  }
  ASSERT_EQ(set.CountVertices(), 500);
  std::vector<WorldPt> before = Points(set);
  EXPECT_EQ(set.Add(WorldPt(5000, 5000)), -1);
  EXPECT_EQ(set.Add(WorldPt(0, 0)), -1);  // inside, but the test comes after the count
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
  TestHost host;
  host::HostObject* layer = host.doc().NewObject(host::kLayerType, "Layer-1", nullptr);
};

TEST_F(ConvexSetHost, HostPolygonsFeedTheSet) {
  DVKPolygone plan;
  EXPECT_EQ(plan.AddPoly(Polygon(5, {{0, 0, 9}, {100, 0, 9}, {30, 30, 9}, {100, 100, 9}, {0, 100, 9}})->handle()), 0);
  EXPECT_EQ(Points(plan), (std::vector<WorldPt>{{0, 0}, {100, 0}, {100, 100}, {0, 100}}));

  DVKPolygone upright;
  EXPECT_EQ(upright.Add3DPoly(Polygon(25, {{0, 5, 0}, {100, 5, 0}, {0, 5, 100}})->handle()), 0);
  EXPECT_EQ(Points(upright), (std::vector<WorldPt>{{0, 0}, {100, 0}, {0, 100}}));

  // Building copies the vertices untested, duplicates and a dent included.
  DVKPolygone built;
  built += WorldPt(-50, -50);
  const std::vector<WorldPt3> dented{{0, 0, 0}, {0, 0, 0}, {100, 0, 0}, {50, 10, 0}, {100, 100, 0}};
  EXPECT_EQ(built.BuildFromPolygone(Polygon(5, dented)->handle()), 0);
  EXPECT_EQ(Points(built), (std::vector<WorldPt>{{0, 0}, {0, 0}, {100, 0}, {50, 10}, {100, 100}}));
}

TEST_F(ConvexSetHost, OversizedPolygonsAreRefused) {
  std::vector<WorldPt3> ring;
  for (int i = 0; i < 501; ++i) {
    const double a = i * 0.7 / 57.29577951308232;
    ring.emplace_back(1000 * std::cos(a), 1000 * std::sin(a), 0);
  }
  host::HostObject* big = Polygon(5, ring);

  DVKPolygone built;
  built += WorldPt(1, 1);
  EXPECT_EQ(built.BuildFromPolygone(big->handle()), -1);
  EXPECT_EQ(Points(built), std::vector<WorldPt>{WorldPt(1, 1)});

  // Growing stops at the 501st vertex with the 500 before it kept.
  DVKPolygone grown;
  EXPECT_EQ(grown.AddPoly(big->handle()), -1);
  EXPECT_EQ(grown.CountVertices(), 500);
  DVKPolygone grown3D;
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
