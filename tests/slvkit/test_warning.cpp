// Damage that is only referential reads, with one warning line per finding.
#include "SceneTestSupport.h"

namespace slvtest {
namespace {

// One damage per row. It runs on a complete scene, and its warning text is searched for as a
// substring in the feedback of both the write and the read. A row can therefore give only a fixed
// part, such as "names no layer", and leave out the id.
struct Referential {
  const char* name;
  std::function<void(ISlvMgr*)> damage;
  const char* warning;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name; without it a
// failure would show the struct as raw bytes.
void PrintTo(const Referential& r, std::ostream* os) { *os << r.name; }

class ReferentialDamage : public ::testing::TestWithParam<Referential> {};

TEST_P(ReferentialDamage, ReadsWithTheDocumentedWarning) {
  const Referential& c = GetParam();
  RecordingFeedback atWrite;
  auto m = newManager(&atWrite);
  buildFullScene(m.get());
  c.damage(m.get());
  Bytes bytes = writeToBytes(m.get());
  EXPECT_TRUE(atWrite.saw(c.warning)) << atWrite.all();

  RecordingFeedback atRead;
  auto back = newManager(&atRead);
  ASSERT_TRUE(readBytes(back.get(), bytes)) << atRead.all();
  EXPECT_EQ(1, atRead.checks);
  // A row's damage has to cause exactly one finding, so a damage with side effects on other
  // references does not fit this table. The assertion stops the test before warnings[0] is read
  // from an empty list.
  ASSERT_EQ(1u, atRead.warnings.size()) << atRead.all();
  EXPECT_NE(std::string::npos, atRead.warnings[0].find(c.warning)) << atRead.all();
  EXPECT_EQ(std::string::npos, atRead.warnings[0].find('\n'));
  // The comparison is with the damaged scene, so reading has to keep the bad value as it was and
  // not repair or drop it.
  expectScenesEqual(m.get(), back.get());
}

ISlvGeometry* geo(ISlvMgr* m) { return m->objects()->get(0); }

// Indices count from zero, so the limits are tested at the first bad value: index 9 with 9 points,
// material 3 with 3 shaders. The two texts break UTF-8 differently: \xE9 is a lead byte with
// nothing after it, and \xC3 is followed by "(", which is no continuation byte.
const Referential kReferential[] = {
    {"FaceWithTwoIndices", [](ISlvMgr* m) { geo(m)->faces()->get(0)->indices()->remove(-1); },
     "object 0 face 0 has 2 indices (at least 3 expected)"},
    {"HoleWithOneIndex",
     [](ISlvMgr* m) { setIndices(geo(m)->faces()->get(0)->holes()->add(-1)->indices(), {1}); },
     "object 0 face 0 hole 0 has 1 indices"},
    {"IndexBeyondThePoints", [](ISlvMgr* m) { *geo(m)->faces()->get(2)->indices()->get(1) = 99; },
     "object 0 face 2: index 99 is beyond the 9 points"},
    {"HoleIndexBeyondThePoints", [](ISlvMgr* m) { *geo(m)->faces()->get(1)->holes()->get(1)->indices()->get(3) = 9; },
     "object 0 face 1 hole 1: index 9 is beyond the 9 points"},
    {"MaterialBeyondTheShaders", [](ISlvMgr* m) { geo(m)->faces()->get(1)->setMaterial(3); },
     "object 0 face 1: material 3 is beyond the 3 shaders"},
    {"CameraLayerUnknown", [](ISlvMgr* m) { m->cameras()->get(0)->options()->layerIds()->add(-1)->bytes[0] = 1; },
     "names no layer"},
    {"InstanceLayerUnknown", [](ISlvMgr* m) { m->instances()->get(0)->setLayer(geo(m)->identity()->id()); },
     "instance 0: layer id"},
    {"InstanceReferenceUnknown",
     [](ISlvMgr* m) { m->instances()->get(0)->reference()->setId(m->layers()->get(1)->identity()->id()); },
     "names no object"},
    {"UnknownLightType", [](ISlvMgr* m) { m->lights()->get(1)->setType(3); }, "light 1 has the unknown type 3"},
    {"NameNotUtf8", [](ISlvMgr* m) { m->layers()->get(1)->identity()->setName("caf\xE9"); },
     "the name of layer 1 is not valid UTF-8"},
    {"CreatorNotUtf8", [](ISlvMgr* m) { m->setInfo("\xC3(", "1"); }, "the creator text is not valid UTF-8"},
};

INSTANTIATE_TEST_SUITE_P(Scene, ReferentialDamage, ::testing::ValuesIn(kReferential),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SceneWarnings, AnIdUsedTwiceIsReported) {
  auto m = newManager();
  buildFullScene(m.get());
  Bytes b = writeToBytes(m.get());
  // Give the second layer the first layer's id.
  Section layers = sectionNamed(b, "LAYR");
  std::size_t first = layers.payload + 4 + 8;
  // After the 16-byte id come a 4-byte length, that many bytes, and 8 more before the next id.
  // With a length of 5 the second id starts 16 + 4 + 5 + 8 = 33 bytes after the first.
  std::size_t second = first + 16 + 4 + get32(b, first + 16) + 8;
  std::copy(b.begin() + long(first), b.begin() + long(first) + 16, b.begin() + long(second));
  // The payload has changed, so the section's checksum is brought back in line and the repeated id
  // stays the only damage.
  fixSectionCrc(b, layers.start);

  RecordingFeedback fb;
  auto back = newManager(&fb);
  ASSERT_TRUE(readBytes(back.get(), b));
  EXPECT_TRUE(fb.saw("belongs to more than one element")) << fb.all();
}

TEST(SceneWarnings, OneKindIsCappedWithACountOfTheRest) {
  RecordingFeedback fb;
  auto m = newManager(&fb);
  ISlvGeometry* g = m->objects()->add(-1);
  // These 25 faces and the one added next have no indices, which makes 26 short contours: 10 get
  // their own line and 16 are only counted. The material is another kind with its own limit, so
  // the total is 10 + 1 + 1 = 12 lines.
  for (int i = 0; i < 25; ++i) g->faces()->add(-1);
  g->faces()->add(-1)->setMaterial(5);
  writeToBytes(m.get());
  int fewer = 0;
  for (const auto& w : fb.warnings) fewer += w.find("indices (at least 3") != std::string::npos;
  EXPECT_EQ(10, fewer) << fb.all();
  EXPECT_TRUE(fb.saw("16 more warnings of this kind left out: contours with fewer than three indices")) << fb.all();
  EXPECT_TRUE(fb.saw("material 5 is beyond the 0 shaders")) << fb.all();
  EXPECT_EQ(12u, fb.warnings.size()) << fb.all();
}

TEST(SceneWarnings, CheckAnsweringFalseSkipsTheConsistencyCheck) {
  RecordingFeedback fb;
  fb.answer = false;
  auto m = newManager(&fb);
  m->objects()->add(-1)->faces()->add(-1)->setMaterial(9);
  Bytes b = writeToBytes(m.get());
  auto back = newManager(&fb);
  EXPECT_TRUE(readBytes(back.get(), b));
  // The same receiver serves both managers, so the count is one question from the write and one
  // from the read.
  EXPECT_EQ(2, fb.checks);
  EXPECT_TRUE(fb.warnings.empty()) << fb.all();
}

TEST(SceneWarnings, WithoutFeedbackNothingIsReportedAndReadingWorks) {
  auto m = newManager(nullptr);
  buildFullScene(m.get());
  m->objects()->get(0)->faces()->get(0)->setMaterial(40);
  auto back = newManager(nullptr);
  EXPECT_TRUE(readBytes(back.get(), writeToBytes(m.get())));
  // The failing read takes the path that would report a reason, and it too has to manage with a
  // null receiver.
  EXPECT_FALSE(readBytes(back.get(), Bytes{1, 2, 3}));
}

TEST(SceneWarnings, AReadFailureIsOneLineNamingTheReason) {
  RecordingFeedback fb;
  auto m = newManager(&fb);
  EXPECT_FALSE(readBytes(m.get(), Bytes{'h', 'e', 'l', 'l', 'o'}));
  ASSERT_EQ(1u, fb.warnings.size());
  EXPECT_EQ("read failed: not a scene file", fb.warnings[0]);
}

// check() answers true so that the consistency check runs and reaches warning(), which then
// throws.
struct ThrowingFeedback : ISlvFeedback {
  void warning(ISlvMgr*, const char*) override { throw std::runtime_error("log is full"); }
  bool check() override { return true; }
};

TEST(SceneWarnings, AThrowingReceiverDoesNotBreakReading) {
  ThrowingFeedback fb;
  auto m = newManager(&fb);
  // A face without indices draws a warning on the write and again on the read, so both calls meet
  // the exception. The one-byte input below does the same for the failure line, where the result
  // must still be false.
  m->objects()->add(-1)->faces()->add(-1);
  Bytes b = writeToBytes(m.get());
  auto back = newManager(&fb);
  EXPECT_TRUE(readBytes(back.get(), b));
  EXPECT_FALSE(readBytes(back.get(), Bytes{0}));
}

}  // namespace
}  // namespace slvtest
