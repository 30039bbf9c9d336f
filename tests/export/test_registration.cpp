// Points and faces of the export's geometry: de-duplication under the world
// tolerance, the two scales, a full point store, index lists per face and the
// faces with holes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "export/ExportSteps.h"
#include "export/PointCells.h"
#include "export/Registration.h"
#include "slvkit/SlvKit.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string Text(const PointRecord& r) {
  std::ostringstream s;
  s.precision(17);
  s << "(" << r.x << ", " << r.y << ", " << r.z << ")";
  return s.str();
}

std::string Text(const WorldPt3& p) {
  std::ostringstream s;
  s.precision(17);
  s << "(" << p.x << ", " << p.y << ", " << p.z << ")";
  return s.str();
}

TEST(PointStoreCompare, OrdersByXThenYThenZWithinTheWorldTolerance) {
  struct Row {
    const char* name;
    PointRecord a, b;
    short expected;
  };
  const Row rows[] = {
      {"same point", {1, 2, 3, 0}, {1, 2, 3, 0}, 0},
      {"the index takes no part", {1, 2, 3, 7}, {1, 2, 3, 9}, 0},
      {"x decides before y and z", {1, 9, 9, 0}, {2, 0, 0, 0}, -1},
      {"y decides when x is equal", {5, 3, 0, 0}, {5, 2, 0, 0}, 1},
      {"z decides last", {5, 2, 1, 0}, {5, 2, 2, 0}, -1},
      {"1e-14 of the magnitude is equal", {1000, 0, 0, 0}, {1000 * (1 + 1e-14), 0, 0, 0}, 0},
      {"1e-12 of the magnitude differs", {1000, 0, 0, 0}, {1000 * (1 + 1e-12), 0, 0, 0}, -1},
      {"negative magnitudes compare relatively too", {-1e9, 0, 0, 0}, {-1e9 * (1 + 1e-14), 0, 0, 0}, 0},
      {"0.0 and -0.0", {0, 0, 0, 0}, {-0.0, -0.0, -0.0, 0}, 0},
      {"5e-14 is 0 (absolute tolerance)", {5e-14, 0, 0, 0}, {0, 0, 0, 0}, 0},
      {"2e-13 is not 0", {2e-13, 0, 0, 0}, {0, 0, 0, 0}, 1},
      {"one value below epsilon: absolute tolerance", {5e-14, 0, 0, 0}, {1.4e-13, 0, 0, 0}, 0},
      {"an infinity is not any finite value", {kInf, 0, 0, 0}, {1e300, 0, 0, 0}, 1},
      {"nor the other infinity", {-kInf, 0, 0, 0}, {kInf, 0, 0, 0}, -1},
      {"an infinity is itself", {kInf, 0, 0, 0}, {kInf, 0, 0, 0}, 0},
      {"a NaN is no number", {kNaN, 0, 0, 0}, {0, 0, 0, 0}, 1},
      {"a NaN after an infinity", {kNaN, 0, 0, 0}, {kInf, 0, 0, 0}, 1},
      {"two NaNs", {0, kNaN, 0, 0}, {0, kNaN, 0, 0}, 0},
  };
  BDDPoints store;
  for (const Row& r : rows) {
    PointRecord a = r.a, b = r.b;
    EXPECT_EQ(store.Compare(reinterpret_cast<char*>(&a), reinterpret_cast<char*>(&b)), r.expected)
        << r.name << ": " << Text(r.a) << " vs " << Text(r.b);
    // The order is antisymmetric.
    EXPECT_EQ(store.Compare(reinterpret_cast<char*>(&b), reinterpret_cast<char*>(&a)), -r.expected)
        << r.name << " (swapped)";
  }
}

// A run with a scene manager, one geometry object and a point store.
class RegistrationTest : public ::testing::Test {
 protected:
  RegistrationTest() {
    run.scale = 1;
    run.scaleKey = 1;
    EXPECT_TRUE(SlvKit::ISlvMgr::newSlvMgr(run.manager.put(), SlvKit::eVersionSLV50, nullptr));
    run.geometry = run.manager->objects()->add(-1);
    EXPECT_EQ(store.BddInit(kPointStoreRecordSize, kPointStoreTag, kPointStorePerBlock, kPointStoreBlocks), 0);
    run.points = &store;
    gExp = &run;
  }
  ~RegistrationTest() override { gExp = nullptr; }

  // The index that RegisterPoint gives, or -2 when it failed.
  Sint32 Register(const WorldPt3& p, const TransformMatrix& m = TransformMatrix::Identity(), bool dedup = true) {
    Sint32 index = -99;
    return RegisterPoint(p, index, m, dedup) == 0 ? index : -2;
  }
  // One face the way the walk makes it from a polygon.
  void Polygon(short material, const std::vector<WorldPt3>& vertices) {
    BeginRegisterIndex(material);
    for (const WorldPt3& v : vertices) {
      Sint32 index = Register(v);
      RegisterIndex(1, &index);
    }
    EndRegisterIndex();
  }
  std::vector<SlvKit::SlvVec3> Points() {
    std::vector<SlvKit::SlvVec3> out;
    auto* list = run.geometry->points();
    for (int i = 0; i < list->count(); ++i) out.push_back(*list->get(i));
    return out;
  }
  int FaceCount() { return run.geometry->faces()->count(); }
  SlvKit::ISlvFace* Face(int i) { return run.geometry->faces()->get(i); }
  static std::vector<std::uint32_t> Indices(SlvKit::ISlvList<std::uint32_t>* list) {
    std::vector<std::uint32_t> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(*list->get(i));
    return out;
  }
  std::vector<std::uint32_t> FaceIndices(int i) { return Indices(Face(i)->indices()); }
  PointRecord StoredKey(unsigned pos) {
    PointRecord r{};
    run.points->ReadFromPos(reinterpret_cast<char*>(&r), pos);
    return r;
  }

  BDDPoints store;
  TExportRun run{};
};

using Indexes = std::vector<std::uint32_t>;

TEST_F(RegistrationTest, AVertexSharedByTwoPolygonsIsOnePointNamedByBothFaces) {
  Polygon(2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  Polygon(5, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  ASSERT_EQ(Points().size(), 4u);
  EXPECT_EQ(run.pointCount, 4);
  EXPECT_EQ(store.GetNbEleBdd(), 4);
  ASSERT_EQ(FaceCount(), 2);
  EXPECT_EQ(FaceIndices(0), (Indexes{0, 1, 2}));
  EXPECT_EQ(FaceIndices(1), (Indexes{1, 3, 2}));
  EXPECT_EQ(Face(0)->material(), 2);
  EXPECT_EQ(Face(1)->material(), 5);
  EXPECT_EQ(Face(0)->paramA(), 1);
  EXPECT_EQ(Face(1)->paramA(), 1);
}

TEST_F(RegistrationTest, ScenePointsAreDividedByScaleAndKeysByScaleKey) {
  run.scale = 10;
  run.scaleKey = 1;
  TransformMatrix raised;
  raised.offset.z = 40;  // a layer's elevation
  EXPECT_EQ(Register({250, -30, 0}, raised), 0);
  ASSERT_EQ(Points().size(), 1u);
  EXPECT_DOUBLE_EQ(Points()[0].x, 25);
  EXPECT_DOUBLE_EQ(Points()[0].y, -3);
  EXPECT_DOUBLE_EQ(Points()[0].z, 4);
  PointRecord key = StoredKey(0);
  EXPECT_DOUBLE_EQ(key.x, 250);
  EXPECT_DOUBLE_EQ(key.y, -30);
  EXPECT_DOUBLE_EQ(key.z, 40);
  EXPECT_EQ(key.index, 0);
}

TEST_F(RegistrationTest, DeduplicationFollowsTheKeyScaleNotTheSceneScale) {
  struct Row {
    const char* name;
    double scale, scaleKey;
    WorldPt3 a, b;
    size_t points;
  };
  const Row rows[] = {
      {"near 0, keys within 1e-13 after scaleKey 10", 1, 10, {5e-13, 0, 0}, {0, 0, 0}, 1},
      {"near 0, keys apart with scaleKey 1", 1, 1, {5e-13, 0, 0}, {0, 0, 0}, 2},
      {"the scene scale does not change the key", 10, 1, {5e-13, 0, 0}, {0, 0, 0}, 2},
      {"relative tolerance at large magnitudes", 10, 10, {1e6, 2e6, 3e6}, {1e6 * (1 + 1e-14), 2e6, 3e6}, 1},
      {"0.0 and -0.0", 1, 1, {0, 0, 0}, {-0.0, -0.0, -0.0}, 1},
      {"1e-12 of the magnitude apart", 1, 1, {1e3, 0, 0}, {1e3 * (1 + 1e-12), 0, 0}, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    run.geometry = run.manager->objects()->add(-1);
    store.BddClear();
    run.pointCount = 0;
    run.scale = r.scale;
    run.scaleKey = r.scaleKey;
    const Sint32 ia = Register(r.a), ib = Register(r.b);
    EXPECT_EQ(Points().size(), r.points) << Text(r.a) << " and " << Text(r.b);
    EXPECT_EQ(ia, 0);
    EXPECT_EQ(ib, r.points == 1 ? 0 : 1);
  }
}

TEST_F(RegistrationTest, VerticesAreKeyedInDrawingCoordinates) {
  TransformMatrix moved;
  moved.offset = {5, 0, 0};
  TransformMatrix turned;  // a quarter turn about z, then moved
  turned.mat[0][0] = 0;
  turned.mat[0][1] = 1;
  turned.mat[1][0] = -1;
  turned.mat[1][1] = 0;
  turned.offset = {6, -1, 0};
  EXPECT_EQ(Register({1, 0, 0}, moved), 0);
  EXPECT_EQ(Register({1, 0, 0}), 1);
  EXPECT_EQ(Register({1, 0, 0}, turned), 0);  // (0, 1, 0) moved: (6, 0, 0)
  EXPECT_EQ(Register({1, 1, 0}, turned), 2);  // (-1, 1, 0) moved: (5, 0, 0)
  ASSERT_EQ(Points().size(), 3u);
  EXPECT_DOUBLE_EQ(Points()[2].x, 5);
  EXPECT_DOUBLE_EQ(Points()[2].y, 0);
}

TEST_F(RegistrationTest, WithoutDeduplicationEveryVertexIsANewPoint) {
  const TransformMatrix id = TransformMatrix::Identity();
  EXPECT_EQ(Register({1, 2, 3}, id, false), 0);
  EXPECT_EQ(Register({1, 2, 3}, id, false), 1);
  EXPECT_EQ(Points().size(), 2u);
  EXPECT_EQ(run.pointCount, 2);
  EXPECT_EQ(store.GetNbEleBdd(), 0);
}

TEST_F(RegistrationTest, AFullPointStoreGives3AndLeavesNoPointAndNoIndex) {
  BDDPoints small;
  ASSERT_EQ(small.BddInit(kPointStoreRecordSize, kPointStoreTag, 1, 1), 0);
  run.points = &small;

  EXPECT_EQ(Register({1, 1, 1}), 0);
  Sint32 index = 0;
  EXPECT_EQ(RegisterPoint({2, 2, 2}, index, TransformMatrix::Identity(), true), kErrStore);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(Points().size(), 1u);
  EXPECT_EQ(run.pointCount, 1);
  // A stored point is still found.
  EXPECT_EQ(Register({1, 1, 1}), 0);

  // The walk appends the failed vertex's index before it closes the face:
  // the face keeps naming only stored points.
  Sint32 first = 0;
  BeginRegisterIndex(0);
  RegisterIndex(1, &first);
  RegisterIndex(1, &index);
  EndRegisterIndex();
  EXPECT_EQ(FaceIndices(0), (Indexes{0}));
}

TEST_F(RegistrationTest, ManyVerticesAtOnceGiveWhatOneAtATimeGives) {
  // 40 vertices, so the batch crosses its chunks; repeats within a chunk, in
  // a later chunk, within the tolerance, and a vertex that is not finite.
  std::vector<WorldPt3> vertices;
  for (int i = 0; i < 40; ++i) vertices.push_back({double(i % 13), double(i % 5) * 0.5, i == 25 ? kInf : 0.0});
  vertices[3] = {vertices[1].x * (1 + 1e-14), vertices[1].y, 0};
  TransformMatrix shift = TransformMatrix::Identity();
  shift.offset = {10, 0, 0};
  std::vector<Sint32> batched(vertices.size(), -99);
  ASSERT_EQ(RegisterPoints(Sint32(vertices.size()), vertices.data(), batched.data(), shift), 0);
  const std::vector<SlvKit::SlvVec3> batchedPoints = Points();

  run.geometry = run.manager->objects()->add(-1);
  store.BddClear();
  std::vector<Sint32> single;
  for (const WorldPt3& v : vertices) single.push_back(Register(v, shift));
  EXPECT_EQ(batched, single);
  ASSERT_EQ(Points().size(), batchedPoints.size());
  for (size_t i = 0; i < batchedPoints.size(); ++i) EXPECT_EQ(Points()[i].x, batchedPoints[i].x) << i;
  EXPECT_EQ(batched[25], kNonFiniteVertex);

  // A full store stops the batch at the vertex it cannot hold.
  BDDPoints small;
  ASSERT_EQ(small.BddInit(kPointStoreRecordSize, kPointStoreTag, 1, 2), 0);
  run.points = &small;
  run.geometry = run.manager->objects()->add(-1);
  const WorldPt3 three[] = {{1, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
  Sint32 got[5] = {-99, -99, -99, -99, -99};
  EXPECT_EQ(RegisterPoints(5, three, got, TransformMatrix::Identity()), kErrStore);
  EXPECT_EQ(std::vector<Sint32>(got, got + 5), (std::vector<Sint32>{0, 0, 1, -1, -99}));
}

TEST_F(RegistrationTest, NoGeometryGives3) {
  run.geometry = nullptr;
  Sint32 index = 0;
  EXPECT_EQ(RegisterPoint({1, 1, 1}, index, TransformMatrix::Identity(), true), kErrStore);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(store.GetNbEleBdd(), 0);
}

TEST_F(RegistrationTest, IndicesGoOnlyToAnOpenFace) {
  const Sint32 values[] = {0, 1, 2};
  EXPECT_EQ(RegisterIndex(3, values), -1) << "before any face";

  EXPECT_EQ(BeginRegisterIndex(4), 0);
  EXPECT_EQ(RegisterIndex(3, values), 0);
  EXPECT_EQ(RegisterIndex(0, values), 0);
  EndRegisterIndex();

  // A face without a material: nothing is made, and its indices must not
  // land in the previous face.
  EXPECT_EQ(BeginRegisterIndex(-1), 0);
  EXPECT_EQ(RegisterIndex(3, values), -1);
  EndRegisterIndex();
  ASSERT_EQ(FaceCount(), 1);
  EXPECT_EQ(FaceIndices(0), (Indexes{0, 1, 2}));

  EXPECT_EQ(BeginRegisterIndex(0), 0);
  EXPECT_EQ(RegisterIndex(2, values + 1), 0);
  EndRegisterIndex();
  ASSERT_EQ(FaceCount(), 2);
  EXPECT_EQ(FaceIndices(1), (Indexes{1, 2}));
  EXPECT_EQ(Face(1)->material(), 0);
}

TEST_F(RegistrationTest, AFaceWithHolesHasItsContourFirstThenOneHolePerContour) {
  const Sint32 outer[] = {0, 1, 2, 3}, hole1[] = {4, 5, 6}, hole2[] = {7, 8, 9};
  EXPECT_EQ(BeginPolyTroue(3), 0);
  EXPECT_EQ(run.faceState, 1);
  AddContour();
  EXPECT_EQ(run.faceState, 2);
  RegisterIndex(4, outer);
  AddContour();
  RegisterIndex(3, hole1);
  AddContour();
  RegisterIndex(3, hole2);
  EndRegisterIndex();

  ASSERT_EQ(FaceCount(), 1);
  SlvKit::ISlvFace* face = Face(0);
  EXPECT_EQ(face->material(), 3);
  EXPECT_EQ(face->paramA(), 0);
  EXPECT_EQ(FaceIndices(0), (Indexes{0, 1, 2, 3}));
  ASSERT_EQ(face->holes()->count(), 2);
  EXPECT_EQ(Indices(face->holes()->get(0)->indices()), (Indexes{4, 5, 6}));
  EXPECT_EQ(Indices(face->holes()->get(1)->indices()), (Indexes{7, 8, 9}));
}

TEST_F(RegistrationTest, AFaceWithHolesAndNoMaterialIsSkippedWhole) {
  const Sint32 values[] = {0, 1, 2};
  BeginRegisterIndex(1);  // a list left current by an earlier face
  EndRegisterIndex();
  EXPECT_EQ(BeginPolyTroue(-1), 0);
  EXPECT_EQ(run.faceState, 3);
  EXPECT_EQ(AddContour(), 0);
  EXPECT_EQ(RegisterIndex(3, values), -1);
  AddContour();
  EXPECT_EQ(RegisterIndex(3, values), -1);
  EXPECT_EQ(FaceCount(), 1);
  EXPECT_TRUE(FaceIndices(0).empty());
}

TEST_F(RegistrationTest, FacesFromReadyIndexLists) {
  const Sint32 values[] = {4, 5, 6};
  EXPECT_EQ(RegisterPoly(3, 2, values), 0);
  EXPECT_EQ(RegisterPolyOrdonne(4, 7, 10, 3), 0);
  EXPECT_EQ(RegisterPoly(3, -1, values), 0);
  EXPECT_EQ(RegisterPolyOrdonne(4, -1, 10, 3), 0);
  ASSERT_EQ(FaceCount(), 2);
  EXPECT_EQ(FaceIndices(0), (Indexes{4, 5, 6}));
  EXPECT_EQ(Face(0)->material(), 2);
  EXPECT_EQ(Face(0)->paramA(), 1);
  EXPECT_EQ(FaceIndices(1), (Indexes{10, 13, 16, 19}));
  EXPECT_EQ(Face(1)->material(), 7);
  EXPECT_EQ(Face(1)->paramA(), 0);
}

// A matrix whose entries are all 1e308, as a layer link's can be: a vertex
// beyond (1, 0, 0) overflows, and x - y can give a NaN through inf - inf.
TransformMatrix Overflowing() {
  TransformMatrix m;
  for (auto& row : m.mat)
    for (double& v : row) v = 1e308;
  m.offset = {0, 0, 0};
  return m;
}

TEST_F(RegistrationTest, ANonFiniteVertexIsNeverStoredOrMerged) {
  TransformMatrix nan = TransformMatrix::Identity();
  nan.mat[0][0] = kInf;  // 0 * inf on the other axes: NaN
  struct Row {
    const char* name;
    WorldPt3 vertex;
    TransformMatrix matrix;
  };
  const Row rows[] = {
      {"overflow to +inf", {2, 2, 2}, Overflowing()},
      {"overflow to -inf", {-3, 0, 0}, Overflowing()},
      {"NaN", {0, 1, 0}, nan},
  };
  EXPECT_EQ(Register({1, 2, 3}), 0);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Sint32 index = 99;
    EXPECT_EQ(RegisterPoint(r.vertex, index, r.matrix, true), 0);
    EXPECT_EQ(index, kNonFiniteVertex);
    index = 99;
    EXPECT_EQ(RegisterPoint(r.vertex, index, r.matrix, false), 0) << "without de-duplication too";
    EXPECT_EQ(index, kNonFiniteVertex);
  }
  // Finite vertices after them keep their own points, and a finite vertex
  // through the same matrix is an ordinary point.
  EXPECT_EQ(Register({4, 5, 6}), 1);
  EXPECT_EQ(Register({1, 2, 3}), 0);
  EXPECT_EQ(Register({0.5, 0, 0}, Overflowing()), 2);
  EXPECT_EQ(Register({0.5, 0, 0}, Overflowing()), 2);
  ASSERT_EQ(Points().size(), 3u);
  EXPECT_EQ(run.pointCount, 3);
  EXPECT_EQ(store.GetNbEleBdd(), 3);
  EXPECT_DOUBLE_EQ(Points()[2].x, 5e307);
  EXPECT_EQ(run.nonFiniteTold, 1);
}

TEST_F(RegistrationTest, AFaceLeftBelowThreeVerticesByNonFiniteOnesIsNotWritten) {
  const WorldPt3 far{2, 2, 0};  // not finite through Overflowing()
  struct Row {
    const char* name;
    std::vector<bool> finite;  // per vertex of a quad
    Indexes expected;          // empty: no face
  };
  const Row rows[] = {
      {"one left out", {true, true, false, true}, {0, 1, 2}},
      {"two left out", {true, false, true, false}, {}},
      {"all left out", {false, false, false, false}, {}},
      {"none left out", {true, true, true, true}, {0, 1, 2, 3}},
  };
  const WorldPt3 corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    run.geometry = run.manager->objects()->add(-1);
    store.BddClear();
    run.pointCount = 0;
    // The walk's way: every vertex first, then one face.
    std::vector<Sint32> indices;
    for (size_t i = 0; i < 4; ++i) {
      Sint32 index = 0;
      ASSERT_EQ(RegisterPoint(r.finite[i] ? corners[i] : far, index,
                              r.finite[i] ? TransformMatrix::Identity() : Overflowing(), true),
                0);
      indices.push_back(index);
    }
    BeginRegisterIndex(3);
    RegisterIndex(4, indices.data());
    EndRegisterIndex();
    // A face before and after is untouched.
    Polygon(1, {{5, 5, 5}, {6, 5, 5}, {6, 6, 5}});
    const int ours = r.expected.empty() ? 0 : 1;
    ASSERT_EQ(FaceCount(), ours + 1);
    if (ours) {
      EXPECT_EQ(FaceIndices(0), r.expected);
      EXPECT_EQ(Face(0)->material(), 3);
    }
    EXPECT_EQ(Face(ours)->material(), 1);
    EXPECT_EQ(FaceIndices(ours).size(), 3u);
  }
  // A short face that lost nothing stays what its caller made it.
  const Sint32 two[] = {0, 1};
  BeginRegisterIndex(2);
  RegisterIndex(2, two);
  EndRegisterIndex();
  EXPECT_EQ(FaceIndices(FaceCount() - 1), (Indexes{0, 1}));
}

TEST_F(RegistrationTest, AnIndexRepeatingTheOneBeforeItIsDropped) {
  struct Row {
    const char* name;
    Indexes drawn;     // as the face is given them
    bool oneByOne;     // a RegisterIndex per index, else one for all
    Indexes expected;  // empty: no face
  };
  const Row rows[] = {
      {"a ring closed on its first point", {0, 1, 2, 3, 0}, false, {0, 1, 2, 3}},
      {"the same, an index at a time", {0, 1, 2, 3, 0}, true, {0, 1, 2, 3}},
      {"a spike", {7, 8, 7}, false, {}},
      {"two vertices merged into one point", {9, 9, 10}, false, {}},
      {"a repeat inside a quad, an index at a time", {0, 1, 1, 2, 3}, true, {0, 1, 2, 3}},
      {"repeats at both ends", {4, 4, 5, 6, 4, 4}, false, {4, 5, 6}},
      {"three points in a line stay as drawn", {0, 1, 2}, false, {0, 1, 2}},
      {"one point twice", {5, 5}, false, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    run.geometry = run.manager->objects()->add(-1);
    BeginRegisterIndex(3);
    std::vector<Sint32> values(r.drawn.begin(), r.drawn.end());
    if (r.oneByOne)
      for (Sint32 v : values) RegisterIndex(1, &v);
    else
      RegisterIndex(Sint32(values.size()), values.data());
    EndRegisterIndex();
    // A face after it is untouched.
    const Sint32 next[] = {20, 21, 22};
    BeginRegisterIndex(1);
    RegisterIndex(3, next);
    EndRegisterIndex();
    const int ours = r.expected.empty() ? 0 : 1;
    ASSERT_EQ(FaceCount(), ours + 1);
    if (ours) EXPECT_EQ(FaceIndices(0), r.expected);
    EXPECT_EQ(FaceIndices(ours), (Indexes{20, 21, 22}));
  }

  // Faces from ready lists keep to it too.
  run.geometry = run.manager->objects()->add(-1);
  const Sint32 ring[] = {4, 5, 6, 4}, spike[] = {4, 5, 4};
  EXPECT_EQ(RegisterPoly(4, 2, ring), 0);
  EXPECT_EQ(RegisterPoly(3, 2, spike), 0);
  EXPECT_EQ(RegisterPolyOrdonne(3, 7, 10, 0), 0);
  EXPECT_EQ(RegisterPolyOrdonne(3, 7, 10, 1), 0);
  ASSERT_EQ(FaceCount(), 2);
  EXPECT_EQ(FaceIndices(0), (Indexes{4, 5, 6}));
  EXPECT_EQ(FaceIndices(1), (Indexes{10, 11, 12}));
}

TEST_F(RegistrationTest, HolesFollowTheRuleAndAShortOneIsLeftOut) {
  const Sint32 outer[] = {0, 1, 2, 3, 0}, ring[] = {4, 5, 6, 4}, plain[] = {9, 10, 11}, spike[] = {7, 8, 7};
  BeginPolyTroue(3);
  AddContour();
  RegisterIndex(5, outer);
  for (const Sint32* hole : {ring, plain, spike}) {
    AddContour();
    RegisterIndex(hole == ring ? 4 : 3, hole);
  }
  EndRegisterIndex();
  ASSERT_EQ(FaceCount(), 1);
  SlvKit::ISlvFace* face = Face(0);
  EXPECT_EQ(FaceIndices(0), (Indexes{0, 1, 2, 3}));
  ASSERT_EQ(face->holes()->count(), 2) << "the spike is no hole";
  EXPECT_EQ(Indices(face->holes()->get(0)->indices()), (Indexes{4, 5, 6}));
  EXPECT_EQ(Indices(face->holes()->get(1)->indices()), (Indexes{9, 10, 11}));

  // A spike in the middle goes as well, and the holes after it stay.
  BeginPolyTroue(2);
  AddContour();
  RegisterIndex(3, plain);
  AddContour();
  RegisterIndex(3, spike);
  AddContour();
  RegisterIndex(4, ring);
  EndRegisterIndex();
  ASSERT_EQ(FaceCount(), 2);
  ASSERT_EQ(Face(1)->holes()->count(), 1);
  EXPECT_EQ(Indices(Face(1)->holes()->get(0)->indices()), (Indexes{4, 5, 6}));

  // A face whose own contour is left below three is skipped with its holes.
  BeginPolyTroue(4);
  AddContour();
  RegisterIndex(3, spike);
  EXPECT_EQ(AddContour(), 0);
  EXPECT_EQ(RegisterIndex(3, plain), -1);
  EndRegisterIndex();
  EXPECT_EQ(FaceCount(), 2);
}

TEST_F(RegistrationTest, WhetherAPolygonKeepsAFaceIsKnownBeforeAnythingIsStored) {
  // Polygons of a few vertices picked near a few points, a fraction of the
  // tolerance to a few tolerances away, so that vertices merge with each
  // other, with points stored before, in chains, or not at all; some are not
  // finite. The answer must be what registering them then gives.
  std::mt19937_64 rng(20270103);
  const double bases[] = {0, 1, 100, -3e6};
  const double steps[] = {0, 0.3, -0.3, 0.6, -0.99, 1.01, -1.7, 2.2, 1e6};
  auto near = [&](double v) {
    return v + 1e-13 * std::max(std::fabs(v), 1.0) * steps[rng() % std::size(steps)];
  };
  int kept = 0, dropped = 0;
  for (int polygon = 0; polygon < 3000; ++polygon) {
    WorldPt3 corners[3];
    for (WorldPt3& c : corners) c = {bases[rng() % 4], bases[rng() % 4], bases[rng() % 2]};
    const int n = 3 + int(rng() % 4);
    std::vector<WorldPt3> vertices;
    for (int i = 0; i < n; ++i) {
      const WorldPt3& c = corners[rng() % (rng() % 3 + 1)];
      vertices.push_back(rng() % 40 == 0 ? WorldPt3{kInf, 0, 0} : WorldPt3{near(c.x), near(c.y), near(c.z)});
    }
    const int stored = store.GetNbEleBdd(), points = run.geometry->points()->count(), faces = FaceCount();
    const bool predicted = PolygonKeepsAFace(n, vertices.data(), TransformMatrix::Identity());
    ASSERT_EQ(store.GetNbEleBdd(), stored) << "nothing is stored";
    ASSERT_EQ(run.geometry->points()->count(), points);

    std::vector<Sint32> indices(size_t(n), 0);
    ASSERT_EQ(RegisterPoints(n, vertices.data(), indices.data(), TransformMatrix::Identity()), 0);
    BeginRegisterIndex(0);
    RegisterIndex(n, indices.data());
    EndRegisterIndex();
    const bool made = FaceCount() > faces;
    ASSERT_EQ(predicted, made) << "polygon " << polygon << " of " << n << ", first " << Text(vertices[0]);
    (made ? kept : dropped)++;
    if (made) {
      const Indexes got = FaceIndices(FaceCount() - 1);
      for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NE(got[i], got[(i + 1) % got.size()]) << "polygon " << polygon << ": a point twice in a row";
    }
  }
  EXPECT_GT(kept, 300);
  EXPECT_GT(dropped, 100);
}

// The store against a plain reference: a linear search of the points in the
// order they were stored, the first one that compares equal wins. The store
// must give the same index for every key, so that no key equal to a stored
// point is stored again and the earliest equal one is chosen.
class PointStoreReference : public ::testing::Test {
 protected:
  static std::vector<std::int64_t> Reference(const std::vector<PointRecord>& keys) {
    BDDPoints cmp;
    std::vector<PointRecord> stored;
    std::vector<std::int64_t> out;
    for (PointRecord k : keys) {
      std::int64_t found = -1;
      for (size_t i = 0; i < stored.size() && found < 0; ++i)
        if (cmp.Compare(reinterpret_cast<char*>(&stored[i]), reinterpret_cast<char*>(&k)) == 0)
          found = std::int64_t(i);
      if (found < 0) {
        found = std::int64_t(stored.size());
        stored.push_back(k);
      }
      out.push_back(found);
    }
    return out;
  }
  // Through the walk's interface: Find, then ReadFromPos or Add.
  static std::vector<std::int64_t> Stored(const std::vector<PointRecord>& keys, int perBlock = 7000) {
    BDDPoints store;
    EXPECT_EQ(store.BddInit(kPointStoreRecordSize, kPointStoreTag, perBlock, kPointStoreBlocks), 0);
    std::vector<std::int64_t> out;
    for (PointRecord k : keys) {
      unsigned pos = 0;
      if (store.Find(reinterpret_cast<char*>(&k), &pos)) {
        PointRecord found{};
        store.ReadFromPos(reinterpret_cast<char*>(&found), pos);
        out.push_back(found.index);
      } else {
        k.index = store.GetNbEleBdd();
        EXPECT_EQ(store.Add(reinterpret_cast<char*>(&k), pos, nullptr), 0);
        out.push_back(k.index);
      }
    }
    return out;
  }
  static void Check(const char* name, const std::vector<PointRecord>& keys) {
    const std::vector<std::int64_t> want = Reference(keys), got = Stored(keys);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < keys.size(); ++i)
      ASSERT_EQ(got[i], want[i]) << name << ": key " << i << " " << Text(keys[i]);
  }
};

TEST_F(PointStoreReference, RandomAndAdversarialSets) {
  std::mt19937_64 rng(20261226);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  auto pick = [&](const std::vector<double>& values) { return values[rng() % values.size()]; };
  // Steps of a few tolerances, up and down: chains where a ~ b and b ~ c but
  // not a ~ c, and pairs on both sides of any cell edge near the value.
  auto jitter = [&](double v) {
    const double t = 1e-13 * std::max(std::fabs(v), 1.0);
    const double steps[] = {0, 0.3, -0.3, 0.6, -0.6, 0.99, -0.99, 1.01, -1.01, 1.7, 2.2};
    return v + t * steps[rng() % std::size(steps)];
  };
  const std::vector<double> special = {0.0,     -0.0,    1e-13,  -1e-13, 0.9e-13, 2e-13,   0x1p-40,
                                       -0x1p-40, 0x1p-40 * (1 - 1e-13), 1e-300, -4.9e-324, 1e300,
                                       -1e300,  1.7e308, -1.7e308, 1.0,    -1.0,    1024.0,  0.5};
  // A few cell edges of the store's hash, from random magnitudes: points
  // within the tolerance of each other on both sides of them.
  std::vector<double> cellEdges;
  for (int i = 0; i < 4; ++i) {
    using namespace point_cells;
    const double m = std::ldexp(uniform(1, 2), int(rng() % 80) - 40);
    const std::uint64_t bits = Bits(kSmall) + ((Bits(m) - Bits(kSmall) + kCellOffset) & ~kCellMask) - kCellOffset;
    double edge;
    std::memcpy(&edge, &bits, sizeof edge);
    cellEdges.push_back(edge);
    cellEdges.push_back(-edge);
  }
  struct Set {
    const char* name;
    std::function<double()> coordinate;
  };
  const Set sets[] = {
      {"random, few repeats", [&] { return std::round(uniform(-50, 50)) * 0.25; }},
      {"within the tolerance of each other", [&] { return jitter(std::round(uniform(-3, 3)) * 1000.0); }},
      {"around powers of two (cell edges)",
       [&] { return jitter(std::ldexp(rng() % 2 ? 1.0 : -1.0, int(rng() % 80) - 40)); }},
      {"around the hash's cell edges", [&] { return jitter(pick(cellEdges)); }},
      {"near the small-value edge and zero", [&] { return jitter(pick({0x1p-40, -0x1p-40, 0.0, 1e-13})) ; }},
      {"special magnitudes", [&] { return rng() % 3 ? pick(special) : jitter(pick(special)); }},
      {"tiny and huge, jittered relatively", [&] { return pick(special) * (1 + 1e-13 * uniform(-2.5, 2.5)); }},
  };
  for (const Set& set : sets) {
    std::vector<PointRecord> keys;
    for (int i = 0; i < 3000; ++i) keys.push_back({set.coordinate(), set.coordinate(), set.coordinate(), 0});
    // Repeats of earlier keys, as shared corners give.
    for (int i = 0; i < 1000; ++i) keys.push_back(keys[rng() % keys.size()]);
    Check(set.name, keys);
  }
}

TEST_F(PointStoreReference, NonFiniteKeysFollowTheCompareToo) {
  std::vector<PointRecord> keys = {{kInf, 0, 0, 0},   {1e308, 0, 0, 0}, {0, 0, 0, 0},  {kNaN, 0, 0, 0},
                                   {-kInf, 0, 0, 0},  {kInf, 0, 0, 0},  {kNaN, 0, 0, 0}, {0, kNaN, kInf, 0},
                                   {0, kNaN, kInf, 0}, {1.7976931348623157e308, 0, 0, 0}, {1e308, 0, 0, 0}};
  Check("non-finite", keys);
}

TEST_F(PointStoreReference, StaysRightAcrossBlocksTableGrowthAndClear) {
  // Blocks of 7 records and thousands of points: every block and every
  // doubling of the hash is crossed, and positions map back to the right slot.
  std::vector<PointRecord> keys;
  for (int i = 0; i < 5000; ++i) keys.push_back({double(i % 71), double(i % 37), double(i / 2000), 0});
  const std::vector<std::int64_t> want = Reference(keys);
  EXPECT_EQ(Stored(keys, 7), want);

  BDDPoints store;
  ASSERT_EQ(store.BddInit(kPointStoreRecordSize, kPointStoreTag, 7, kPointStoreBlocks), 0);
  PointRecord a{1, 2, 3, 0};
  unsigned pos = 0;
  ASSERT_FALSE(store.Find(reinterpret_cast<char*>(&a), &pos));
  ASSERT_EQ(store.Add(reinterpret_cast<char*>(&a), pos, nullptr), 0);
  ASSERT_TRUE(store.Find(reinterpret_cast<char*>(&a), &pos));
  store.BddClear();
  EXPECT_FALSE(store.Find(reinterpret_cast<char*>(&a), &pos)) << "a cleared store knows no point";
  EXPECT_EQ(pos, 0u);
}

}  // namespace
