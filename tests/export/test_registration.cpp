// Points and faces of the export's geometry: de-duplication under the world
// tolerance, the two scales, a full point store, index lists per face and the
// faces with holes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "export/ExportSteps.h"
#include "export/Registration.h"
#include "slvkit/SlvKit.h"

namespace {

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

}  // namespace
