#include "SceneTestSupport.h"

namespace slvtest {
namespace {

TEST(SceneRoundTrip, EveryKindOfElementReadsBackEqualIdsIncluded) {
  auto written = newManager();
  buildFullScene(written.get());
  Bytes bytes = writeToBytes(written.get());

  RecordingFeedback feedback;
  auto read = newManager(&feedback);
  ASSERT_TRUE(readBytes(read.get(), bytes)) << feedback.all();
  EXPECT_TRUE(feedback.warnings.empty()) << feedback.all();
  expectScenesEqual(written.get(), read.get());
}

TEST(SceneRoundTrip, EmptySceneReadsBackEmpty) {
  auto written = newManager();
  Bytes bytes = writeToBytes(written.get());
  auto read = newManager();
  read->objects()->add(-1);
  ASSERT_TRUE(readBytes(read.get(), bytes));
  EXPECT_EQ(0, read->objects()->count());
  expectScenesEqual(written.get(), read.get());
}

// Writing what was read gives the same bytes: nothing is lost or reordered.
TEST(SceneRoundTrip, RewritingAReadSceneGivesTheSameBytes) {
  auto written = newManager();
  buildFullScene(written.get());
  Bytes first = writeToBytes(written.get());
  auto read = newManager();
  ASSERT_TRUE(readBytes(read.get(), first));
  EXPECT_EQ(first, writeToBytes(read.get()));
}

TEST(SceneRoundTrip, SpecialDoublesKeepTheirBits) {
  auto m = newManager();
  ISlvGeometry* g = m->objects()->add(-1);
  for (double v : {0.0, -0.0, 1e308, -4.9e-324, std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()})
    *g->points()->add(-1) = SlvVec3{v, -v, v};
  auto back = newManager();
  ASSERT_TRUE(readBytes(back.get(), writeToBytes(m.get())));
  expectScenesEqual(m.get(), back.get());
}

// The update path: read a scene, clear the geometry's points and faces, add
// new ones and a shader, write; the rest of the scene stays as it was.
TEST(SceneRoundTrip, UpdateKeepsWhatWasNotReplaced) {
  auto original = newManager();
  buildFullScene(original.get());
  auto m = newManager();
  ASSERT_TRUE(readBytes(m.get(), writeToBytes(original.get())));

  ISlvGeometry* g = m->objects()->get(0);
  while (g->points()->count() > 0) ASSERT_TRUE(g->points()->remove(-1));
  while (g->faces()->count() > 0) ASSERT_TRUE(g->faces()->remove(-1));
  for (int i = 0; i < 3; ++i) *g->points()->add(-1) = SlvVec3{double(i), 0, 0};
  ISlvFace* f = g->faces()->add(-1);
  f->setMaterial(3);
  setIndices(f->indices(), {0, 1, 2});
  m->propertiesManager()->add(-1)->identity()->setName("new");

  auto back = newManager();
  ASSERT_TRUE(readBytes(back.get(), writeToBytes(m.get())));
  EXPECT_EQ(3, back->objects()->get(0)->points()->count());
  EXPECT_EQ(1, back->objects()->get(0)->faces()->count());
  EXPECT_EQ(4, back->propertiesManager()->count());
  EXPECT_EQ(original->lights()->get(2)->identity()->id(), back->lights()->get(2)->identity()->id());
  EXPECT_EQ(original->instances()->get(0)->reference()->id(), back->objects()->get(0)->identity()->id());
}

TEST(SceneRoundTrip, FaceWithManyIndicesAndHoles) {
  auto m = newManager();
  ISlvGeometry* g = m->objects()->add(-1);
  for (int i = 0; i < 1000; ++i) *g->points()->add(-1) = SlvVec3{double(i), 1, 2};
  ISlvFace* f = g->faces()->add(-1);
  for (std::uint32_t i = 0; i < 1000; ++i) *f->indices()->add(-1) = i;
  for (int h = 0; h < 50; ++h) setIndices(f->holes()->add(-1)->indices(), {std::uint32_t(h), 1, 2});
  auto back = newManager();
  ASSERT_TRUE(readBytes(back.get(), writeToBytes(m.get())));
  expectScenesEqual(m.get(), back.get());
}

// A scene larger than the library's 1 MiB buffers crosses every buffer
// boundary on both sides.
TEST(SceneRoundTrip, SceneLargerThanTheBuffers) {
  auto m = newManager();
  ISlvGeometry* g = m->objects()->add(-1);
  for (int i = 0; i < 60000; ++i) *g->points()->add(-1) = SlvVec3{double(i), double(-i), 0.5};
  for (std::uint32_t i = 0; i + 2 < 60000; i += 1) {
    ISlvFace* f = g->faces()->add(-1);
    f->setMaterial(std::int32_t(i % 5) - 1);
    setIndices(f->indices(), {i, i + 1, i + 2});
  }
  Bytes bytes = writeToBytes(m.get());
  ASSERT_GT(bytes.size(), std::size_t{2} << 20);
  // The checksums of large sections are the documented CRC-32C as well.
  EXPECT_EQ(get32(bytes, 28), crc32cBitwise(bytes.data(), 28));
  for (const Section& s : sectionsOf(bytes))
    EXPECT_EQ(get32(bytes, s.payload + s.length), crc32cBitwise(&bytes[s.start], 12 + s.length)) << s.tag;
  auto back = newManager();
  ASSERT_TRUE(readBytes(back.get(), bytes));
  expectScenesEqual(m.get(), back.get());
}

// The reader takes small faces whole from its 1 MiB buffer. Faces of one size
// cross the buffer's edge at a place that moves by a byte with each byte of
// the object's name, so every field of a face meets the edge once: read under
// the sanitizers, the scene must come back whole.
TEST(SceneRoundTrip, FacesMeetTheReadBuffersEdgeAtEveryByte) {
  for (std::uint32_t indices : {3u, 4u}) {
    const std::uint32_t faceBytes = 16 + 4 * indices;
    auto m = newManager();
    for (int i = 0; i < 7; ++i) m->propertiesManager()->add(-1);
    ISlvGeometry* g = m->objects()->add(-1);
    for (int i = 0; i < 4; ++i) *g->points()->add(-1) = SlvVec3{double(i), 0, 1};
    for (std::uint32_t f = 0; f < (std::uint32_t{1} << 20) / faceBytes + 64; ++f) {
      ISlvFace* face = g->faces()->add(-1);
      face->setMaterial(std::int32_t(f % 7));
      for (std::uint32_t i = 0; i < indices; ++i) *face->indices()->add(-1) = (f + i) % 4;
    }
    for (std::uint32_t shift = 0; shift < faceBytes; ++shift) {
      g->identity()->setName(std::string(shift, 'n').c_str());
      Bytes bytes = writeToBytes(m.get());
      RecordingFeedback feedback;
      auto back = newManager(&feedback);
      ASSERT_TRUE(readBytes(back.get(), bytes)) << indices << " indices, name of " << shift << ": " << feedback.all();
      EXPECT_TRUE(feedback.warnings.empty()) << feedback.all();
      EXPECT_EQ(bytes, writeToBytes(back.get())) << indices << " indices, name of " << shift;
    }
  }
}

}  // namespace
}  // namespace slvtest
