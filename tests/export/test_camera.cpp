// The camera of a new scene, placed from the host's current view.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "export/ExportSteps.h"
#include "tests/fixtures/TestHost.h"

namespace SlvKit {
// Declared in SlvKit, beside SlvVec3, so that argument-dependent lookup finds it for the failure
// messages written with << below.
std::ostream& operator<<(std::ostream& os, const SlvVec3& v) {
  return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
}  // namespace SlvKit

namespace {

using SlvKit::SlvVec3;

bool Near(const SlvVec3& a, const SlvVec3& b) {
  auto close = [](double u, double v) { return std::abs(u - v) < 1e-9; };
  return close(a.x, b.x) && close(a.y, b.y) && close(a.z, b.z);
}

class CameraTest : public ::testing::Test {
 protected:
  // The run is filled in before gExp points to it, because WritePOV takes no arguments and works
  // on what gExp refers to. A failed ASSERT leaves gExp unset.
  void SetUp() override {
    run = std::make_unique<TExportRun>();
    run->scale = 1;
    run->scaleKey = 1;
    ASSERT_TRUE(SlvKit::ISlvMgr::newSlvMgr(run->manager.put(), SlvKit::eVersionSLV50, nullptr));
    gExp = run.get();
  }
  void TearDown() override { gExp = nullptr; }

  testing_support::TestHost host;
  std::unique_ptr<TExportRun> run;
};

struct ViewCase {
  const char* name;
  double scale;
  WorldPt center;
  WorldRect page;
  TransformMatrix matrix;
  SlvVec3 eye, target;
};

TransformMatrix Offset(double x, double y, double z) {
  TransformMatrix m;
  m.offset = WorldPt3(x, y, z);
  return m;
}

// A quarter turn about z: a world point (x, y) is seen at (-y, x).
TransformMatrix QuarterTurn() {
  TransformMatrix m;
  m.mat[0][0] = 0, m.mat[0][1] = 1;
  m.mat[1][0] = -1, m.mat[1][1] = 0;
  return m;
}

// The expected values undo the view matrix and then divide by the scale. With the offset (100, 0,
// 50) the centre (10, 20) at height 500 becomes (-90, 20, 450); with scale 10 it becomes (1, 2,
// 50). The height is half the difference of the page's first and third values: 500 and -500 give
// 500, 300 and 100 give 100. The target lies 200 below the eye whatever the scale, hence 50 and
// -150.
TEST_F(CameraTest, EyeAndTargetFromTheView) {
  const ViewCase cases[] = {
      {"identity view", 1, WorldPt(10, 20), {500, -500, -500, 500}, TransformMatrix(), {10, 20, 500}, {10, 20, 300}},
      {"scale 10", 10, WorldPt(10, 20), {500, -500, -500, 500}, TransformMatrix(), {1, 2, 50}, {1, 2, -150}},
      {"page not centred", 1, WorldPt(0, 0), {300, 0, 100, 400}, TransformMatrix(), {0, 0, 100}, {0, 0, -100}},
      {"view moved", 1, WorldPt(10, 20), {500, -500, -500, 500}, Offset(100, 0, 50), {-90, 20, 450}, {-90, 20, 250}},
      {"view turned", 1, WorldPt(10, 20), {500, -500, -500, 500}, QuarterTurn(), {20, -10, 500}, {20, -10, 300}},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is rebuilt by hand for each case, since a manager kept from the case before
    // would already hold a camera and the count of 1 would fail. TearDown goes first so that gExp
    // is cleared before SetUp replaces the run it points to.
    TearDown();
    SetUp();
    run->scale = c.scale;
    host.doc().view().center = c.center;
    host.doc().view().pageBounds = c.page;
    host.doc().view().matrix = c.matrix;

    EXPECT_EQ(WritePOV(), 0);
    ASSERT_EQ(run->manager->cameras()->count(), 1);
    SlvKit::ISlvCamera* camera = run->manager->cameras()->get(0);
    EXPECT_EQ(run->camera, camera);
    EXPECT_TRUE(Near(camera->position(), c.eye)) << "eye " << camera->position() << ", expected " << c.eye;
    EXPECT_TRUE(Near(camera->target(), c.target)) << "target " << camera->target() << ", expected " << c.target;
  }
}

TEST_F(CameraTest, NamedCommittedWithItsLens) {
  WritePOV();
  SlvKit::ISlvCamera* camera = run->manager->cameras()->get(0);
  ASSERT_NE(camera, nullptr);
  EXPECT_STREQ(camera->identity()->name(), "CAM1");
  EXPECT_EQ(camera->paramA(), 120.0);
  EXPECT_EQ(camera->paramB(), 0.0);
  EXPECT_TRUE(camera->committed());
}

TEST_F(CameraTest, ShowsTheRunsLayer) {
  // The layer has to be in the run before WritePOV, which reads it to fill the camera's list. The
  // list hands out pointers to ids, so the id itself is compared, not its address.
  run->layer = run->manager->layers()->add(-1);
  WritePOV();
  SlvKit::ISlvList<SlvKit::SlvId>* ids = run->manager->cameras()->get(0)->options()->layerIds();
  ASSERT_EQ(ids->count(), 1);
  EXPECT_EQ(*ids->get(0), run->layer->identity()->id());
}

TEST_F(CameraTest, SceneWithoutLayersGivesAnEmptyLayerList) {
  WritePOV();
  EXPECT_EQ(run->manager->cameras()->get(0)->options()->layerIds()->count(), 0);
}

}  // namespace
