// Collected and default lights into the scene, and the legacy light symbol.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "export/ExportSteps.h"
#include "export/LightSymbol.h"
#include "sdk/CallBack.h"
#include "tests/fixtures/TestHost.h"

namespace SlvKit {
// These operators sit in the namespace of their types so that argument-dependent lookup finds them
// when a failed expectation prints a value.
std::ostream& operator<<(std::ostream& os, const SlvVec3& v) {
  return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
// The int conversions make the channels print as numbers; a byte-sized channel would be streamed
// as a character.
std::ostream& operator<<(std::ostream& os, const SlvColor& c) {
  return os << "{" << int(c.reserved) << ", " << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << "}";
}
}  // namespace SlvKit

namespace {

using host::HostObject;
using SlvKit::SlvColor;
using SlvKit::SlvVec3;

// Compares each component with an absolute tolerance of 1e-9, because the values come out of
// matrix and scale arithmetic. A NaN in either vector makes the result false.
bool Near(const SlvVec3& a, const SlvVec3& b) {
  auto close = [](double u, double v) { return std::abs(u - v) < 1e-9; };
  return close(a.x, b.x) && close(a.y, b.y) && close(a.z, b.z);
}

// Moves without turning, as only the offset of a default matrix is set: a light at (1, 2, 3) under
// Offset(10, 0, 0) is expected at (11, 2, 3).
TransformMatrix Offset(double x, double y, double z) {
  TransformMatrix m;
  m.offset = WorldPt3(x, y, z);
  return m;
}

// A quarter turn about z, then moved by (10, 0, 0).
TransformMatrix TurnedAndMoved() {
  // Only the x and y axes are exchanged. A point on the z axis such as (0, 0, 50) just gets the
  // offset and lands at (10, 0, 50), while a direction along x would come out along y if it were
  // turned.
  TransformMatrix m;
  m.mat[0][0] = 0, m.mat[0][1] = 1;
  m.mat[1][0] = -1, m.mat[1][1] = 0;
  m.offset = WorldPt3(10, 0, 0);
  return m;
}

// Gives each test a host, settings and an export run of its own. The constructor hangs them into
// the globals Global and gExp, through which the code under test finds them, and makes the layer
// that holds the test's lights. Results are read from the light list of the run's manager.
class LightsTest : public ::testing::Test {
 protected:
  LightsTest() {
    Global = &settings;
    run.scale = 1;
    run.scaleKey = 1;
    // At scale 1 a light's target lies this far along its direction: from (0, 0, 50) along x it is
    // (100, 0, 50).
    run.lightDistance = 100;
    // lights() goes through this manager, so it must exist before a test asks for the list.
    SlvKit::ISlvMgr::newSlvMgr(run.manager.put(), SlvKit::eVersionSLV50, nullptr);
    gExp = &run;
    layer = doc().NewObject(kLayerType, "Layer-1", nullptr);
  }
  ~LightsTest() override {
    // Both globals point into this fixture, so they are cleared before its members are destroyed.
    Global = nullptr;
    gExp = nullptr;
  }
  host::Document& doc() { return host.doc(); }
  SlvKit::ISlvList<SlvKit::ISlvLight>* lights() { return run.manager->lights(); }

  // Makes a light in the layer and stores its values under the variable numbers 52 to 56.
  // WriteLight is given only a handle and a matrix, so the light's own values reach it through
  // these variables. Nothing is checked here, which lets tests pass an unknown kind or channels
  // outside 0 to 1.
  HostObject* HostLight(const WorldPt3& position, Sint16 kind, const WorldPt3& direction,
                        const WorldPt3& color = {1, 1, 1}, bool shadows = false) {
    HostObject* o = doc().NewObject(kLightType, "", layer);
    o->edit().variables[52] = TVariableBlock(color);
    o->edit().variables[53] = TVariableBlock(shadows);
    o->edit().variables[54] = TVariableBlock(position);
    o->edit().variables[55] = TVariableBlock(kind);
    o->edit().variables[56] = TVariableBlock(direction);
    return o;
  }

  // Declared first and so destroyed last: the run, which holds the manager, is gone before the
  // host.
  testing_support::TestHost host;
  TExportSettings settings{};
  TExportRun run{};
  HostObject* layer = nullptr;
};

// ---- WriteLight --------------------------------------------------------------------

struct KindCase {
  const char* name;
  Sint16 kind;
  // Coordinates are divided by this: at scale 10 a height of 50 is written as 5.
  double scale;
  TransformMatrix matrix;
  SlvVec3 position;
  // The scene numbers its types differently from the host's kinds: kind 0 becomes 2, kind 2
  // becomes 1, and kind 1 becomes 0.
  std::int32_t type;
  // When false, the written target is expected to be the zero vector and the field below is not
  // used.
  bool hasTarget;
  SlvVec3 target;
};

TEST_F(LightsTest, EachKindGetsItsTypeAndTarget) {
  // The direction points along x, so that a turned matrix would show on it.
  const WorldPt3 at(0, 0, 50), along(1, 0, 0);
  // Position and distance are both scaled: at scale 10, (0, 0, 50) becomes (0, 0, 5) and the
  // distance 100 becomes 10, so the target is (10, 0, 5). In the turned group the target is 10 +
  // 100 = 110 along x; a turned direction would have changed y instead.
  const KindCase cases[] = {
      {"directional", 0, 1, TransformMatrix(), {0, 0, 50}, 2, true, {100, 0, 50}},
      {"spot", 2, 1, TransformMatrix(), {0, 0, 50}, 1, true, {100, 0, 50}},
      {"point: no target", 1, 1, TransformMatrix(), {0, 0, 50}, 0, false, {}},
      {"unknown kind: no type, no target", 7, 1, TransformMatrix(), {0, 0, 50}, 0, false, {}},
      {"scale 10", 0, 10, TransformMatrix(), {0, 0, 5}, 2, true, {10, 0, 5}},
      {"moved and turned group: the direction does not turn", 2, 1, TurnedAndMoved(), {10, 0, 50}, 1, true,
       {110, 0, 50}},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    run.scale = c.scale;
    // Set again for each case, so that no case depends on what an earlier call left in the run.
    run.lightDistance = 100;
    // The cases share one manager and their lights pile up, so the count before the call is the
    // index of the light about to be written.
    const int before = lights()->count();
    HostObject* light = HostLight(at, c.kind, along);
    // Called directly with a handle and a matrix, without going through the collection in the run.
    EXPECT_EQ(WriteLight({light->handle(), c.matrix}), 0);
    // Stops here on failure, since get(before) would otherwise ask for an entry past the end.
    ASSERT_EQ(lights()->count(), before + 1);
    SlvKit::ISlvLight* got = lights()->get(before);
    EXPECT_TRUE(Near(got->position(), c.position)) << "position " << got->position() << ", expected " << c.position;
    EXPECT_EQ(got->type(), c.type);
    const SlvVec3 target = c.hasTarget ? c.target : SlvVec3{};
    EXPECT_TRUE(Near(got->target(), target)) << "target " << got->target() << ", expected " << target;
    // The name stays the same while the list grows, so it cannot be used to tell the lights apart.
    EXPECT_STREQ(got->identity()->name(), "L1");
    EXPECT_EQ(got->paramA(), 1);
    EXPECT_EQ(got->paramB(), 2.0);
  }
}

TEST_F(LightsTest, LightInAGroupMovedByTenIsWrittenTenFurther) {
  HostObject* light = HostLight({1, 2, 3}, 0, {1, 0, 0});
  WriteLight({light->handle(), Offset(10, 0, 0)});
  ASSERT_EQ(lights()->count(), 1);
  EXPECT_TRUE(Near(lights()->get(0)->position(), {11, 2, 3})) << lights()->get(0)->position();
  // The target follows the moved position: 1 + 10 = 11, then 11 + 100 = 111.
  EXPECT_TRUE(Near(lights()->get(0)->target(), {111, 2, 3})) << lights()->get(0)->target();
}

struct ColorCase {
  const char* name;
  WorldPt3 channels;
  // The reserved byte comes first, then red, green and blue.
  SlvColor expected;
};

// Channels from 0 to 1 are multiplied by 255 and cut off, not rounded: 0.7 gives 178.5 and so 178,
// and 0.5 gives 127.5 and so 127. Rounding would give 179 and 128.
TEST_F(LightsTest, ColourBytesAreTruncatedChannels) {
  // NaN compares false with any bound, so a plain pair of limit checks can let it through; the
  // result expected for it is 0.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const ColorCase cases[] = {
      {"grey 0.7", {0.7, 0.7, 0.7}, {0, 178, 178, 178}},
      {"full, none, half", {1, 0, 0.5}, {0, 255, 0, 127}},
      {"out of range is held to the byte", {2, -1, nan}, {0, 255, 0, 0}},
  };
  for (const ColorCase& c : cases) {
    const int before = lights()->count();
    WriteLight({HostLight({0, 0, 0}, 1, {0, 0, -1}, c.channels)->handle(), TransformMatrix()});
    ASSERT_EQ(lights()->count(), before + 1) << c.name;
    const SlvColor got = lights()->get(before)->color();
    EXPECT_EQ(got, c.expected) << c.name << ": " << got << ", expected " << c.expected;
  }
}

TEST_F(LightsTest, ShadowFlagAndALightWithoutValues) {
  WriteLight({HostLight({0, 0, 0}, 1, {0, 0, -1}, {1, 1, 1}, true)->handle(), TransformMatrix()});
  // A light object that carries none of the values reads as dark, without
  // shadows or kind, at the origin.
  WriteLight({doc().NewObject(kLightType, "", layer)->handle(), Offset(1, 2, 3)});
  ASSERT_EQ(lights()->count(), 2);
  EXPECT_TRUE(lights()->get(0)->shadows());
  SlvKit::ISlvLight* bare = lights()->get(1);
  EXPECT_FALSE(bare->shadows());
  EXPECT_EQ(bare->color(), (SlvColor{0, 0, 0, 0}));
  // The missing position reads as the origin, and the group's matrix is still applied to it.
  EXPECT_TRUE(Near(bare->position(), {1, 2, 3})) << bare->position();
  // A missing kind is not taken for kind 0, which would give a target reckoned from the position
  // (1, 2, 3) instead of zero.
  EXPECT_TRUE(Near(bare->target(), {0, 0, 0})) << bare->target();
}

// ---- WriteLights and collection ------------------------------------------------------

TEST_F(LightsTest, DrawingWithoutLightsGetsADefaultLightThatStays) {
  // At this scale the written height of 500 stands for 1000 in the drawing.
  run.scale = 2;
  // The collection is empty here, so WriteLights makes a light itself and writes it.
  EXPECT_EQ(WriteLights(), 0);
  ASSERT_EQ(lights()->count(), 1);
  SlvKit::ISlvLight* got = lights()->get(0);
  EXPECT_TRUE(Near(got->position(), {0, 0, 500})) << got->position();
  EXPECT_EQ(got->color(), (SlvColor{0, 178, 178, 178})) << got->color();
  EXPECT_EQ(got->type(), 0);
  EXPECT_TRUE(Near(got->target(), {0, 0, 0})) << got->target();
  EXPECT_STREQ(got->identity()->name(), "L1");
  // The default light is also a real object in the drawing, placed in the layer, and not just an
  // entry in the scene.
  ASSERT_EQ(layer->children.size(), 1u);
  HostObject* made = layer->children[0];
  EXPECT_EQ(made->type, kLightType);

  // A later export meets that light instead of making another.
  run.lightCount = 0;
  // With the collection emptied as for a new export, this stores the light made before.
  // WriteLights then finds one collected light and adds no default.
  EXPECT_EQ(ProcessLight(made->handle(), TransformMatrix(), nullptr), 0);
  EXPECT_EQ(WriteLights(), 0);
  EXPECT_EQ(layer->children.size(), 1u);
  // Two entries because both exports wrote into the same manager; the drawing itself still holds
  // one light.
  ASSERT_EQ(lights()->count(), 2);
  EXPECT_TRUE(Near(lights()->get(1)->position(), {0, 0, 500})) << lights()->get(1)->position();
}

TEST_F(LightsTest, CollectedLightsAreWrittenInOrder) {
  // A null counter makes ProcessLight store the light together with its matrix. WriteLights goes
  // through the stored entries in order, so x = 1, 2, 3 appear at indexes 0, 1, 2, each raised by
  // 10.
  for (double x : {1.0, 2.0, 3.0}) ProcessLight(HostLight({x, 0, 0}, 1, {0, 0, -1})->handle(), Offset(0, 0, 10), nullptr);
  EXPECT_EQ(WriteLights(), 0);
  ASSERT_EQ(lights()->count(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(Near(lights()->get(i)->position(), {double(i + 1), 0, 10})) << i << ": " << lights()->get(i)->position();
  EXPECT_EQ(layer->children.size(), 3u) << "no default light beside collected ones";
}

TEST_F(LightsTest, CollectionHoldsAtMost150) {
  HostObject* light = HostLight({0, 0, 0}, 1, {0, 0, -1});
  // Passing a counter selects the counting pass, which leaves the collection alone; the null
  // passed further down selects storing.
  Sint32 counter = 0;
  EXPECT_EQ(ProcessLight(light->handle(), TransformMatrix(), &counter), 0);
  EXPECT_EQ(run.lightCount, 0) << "the counting pass stores nothing";
  // The same light may be stored repeatedly, as duplicates are not filtered. The growing offset
  // marks each entry with the step that stored it.
  for (int i = 0; i < kMaxLights; ++i) ASSERT_EQ(ProcessLight(light->handle(), Offset(i, 0, 0), nullptr), 0);
  EXPECT_EQ(ProcessLight(light->handle(), TransformMatrix(), nullptr), kErrTooManyLights);
  EXPECT_EQ(run.lightCount, kMaxLights);
  // The refused light had no offset, so finding the last step's offset here shows that it
  // overwrote nothing.
  EXPECT_EQ(run.lights[kMaxLights - 1].matrix.offset, WorldPt3(kMaxLights - 1, 0, 0));
}

TEST_F(LightsTest, RegisterLightStoresOnlyLightSymbols) {
  LightVueType symbol{};
  // This kind draws just the axis, so the symbol's group holds a single line.
  symbol.kind = 3;
  Handle group = DoDrawLight(&symbol, 5);
  ASSERT_NE(group, nullptr);
  // Also a group whose first member is a two-point line, but without the symbol's data object,
  // which is what tells the two apart.
  HostObject* plain = doc().NewObject(kGroupType, "", layer);
  doc().NewPoly3D(plain, {{0, 0, 0}, {1, 0, 0}}, false);

  // A group that is no light symbol is passed over without an error.
  EXPECT_EQ(RegisterLight(plain->handle(), TransformMatrix()), 0);
  EXPECT_EQ(run.lightCount, 0);
  EXPECT_EQ(RegisterLight(group, Offset(1, 0, 0)), 0);
  ASSERT_EQ(run.lightCount, 1);
  EXPECT_EQ(run.lights[0].handle, group);
  // Pretends the collection is full without filling it; the limit has to be checked before
  // anything is stored.
  run.lightCount = kMaxLights;
  EXPECT_EQ(RegisterLight(group, TransformMatrix()), kErrTooManyLights);
}

// ---- The legacy light symbol ------------------------------------------------------------

struct Line {
  WorldPt3 from, to;
  bool visible;
};

// Adds a reader for the lines of a drawn group and a sample symbol to the light fixture, whose
// document and layer the drawing code uses.
class LightSymbolTest : public LightsTest {
 protected:
  // Lists the group's members in the order they were drawn, the axis first. The handle must belong
  // to an existing group, since the resolved object is used unchecked.
  std::vector<Line> Lines(Handle group) {
    std::vector<Line> out;
    for (HostObject* member : doc().Resolve(group)->children) {
      EXPECT_EQ(member->type, kPoly3DType);
      EXPECT_EQ(member->vertices.size(), 2u);
      // The expectation above does not end the function, so this check keeps a shorter member from
      // being indexed.
      if (member->vertices.size() == 2)
        out.push_back({member->vertices[0], member->vertices[1], member->visibility != kVisibilityInvisible});
    }
    return out;
  }
  // Points are flat and the heights are kept apart: position (0, 0) with height 5 becomes (0, 0,
  // 5), and the target and both edges use height 1. The settings all differ, so that two swapped
  // fields show up in the stored bytes.
  static LightVueType Symbol(Sint16 kind) {
    LightVueType s{};
    s.position = WorldPt(0, 0);
    s.target = WorldPt(10, 0);
    s.edge1 = WorldPt(10, 3);
    s.edge2 = WorldPt(10, -3);
    s.size = 2;
    s.positionHeight = 5;
    s.targetHeight = 1;
    s.kind = kind;
    s.setting1 = 11;
    for (int i = 0; i < 16; ++i) s.setting2[i] = Uint8(i + 1);
    s.setting3 = 33;
    s.setting4 = 44;
    // Too large for 16 bits, so a field stored too narrow would be noticed; the negative value
    // below does the same for the sign.
    s.setting5 = 555555;
    s.setting6 = -6;
    return s;
  }
};

std::string Show(const std::vector<Line>& lines) {
  std::string out;
  for (const Line& l : lines)
    out += "[(" + std::to_string(l.from.x) + "," + std::to_string(l.from.y) + "," + std::to_string(l.from.z) +
           ")->(" + std::to_string(l.to.x) + "," + std::to_string(l.to.y) + "," + std::to_string(l.to.z) + ")" +
           (l.visible ? "" : " hidden") + "] ";
  return out;
}

// Compares exactly, without a tolerance. The sizes are checked first because the loop indexes both
// lists.
bool Same(const std::vector<Line>& a, const std::vector<Line>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].from != b[i].from || a[i].to != b[i].to || a[i].visible != b[i].visible) return false;
  return true;
}

// Kinds 1 and 2 hide the axis and add two visible lines. The cross of size 2 reaches 1 to each
// side of the position at height 5; the edge lines run from the position to the edge points at the
// target's height 1. Another kind shows the axis alone.
TEST_F(LightSymbolTest, EachKindDrawsItsLinesAfterTheAxis) {
  struct Case {
    const char* name;
    Sint16 kind;
    std::vector<Line> lines;
  } cases[] = {
      {"cross of size 2",
       1,
       {{{0, 0, 5}, {10, 0, 1}, false}, {{-1, 1, 5}, {1, -1, 5}, true}, {{-1, -1, 5}, {1, 1, 5}, true}}},
      {"two edge lines", 2, {{{0, 0, 5}, {10, 0, 1}, false}, {{0, 0, 5}, {10, 3, 1}, true}, {{0, 0, 5}, {10, -3, 1}, true}}},
      {"other kind: the visible axis only", 3, {{{0, 0, 5}, {10, 0, 1}, true}}},
  };
  for (const Case& c : cases) {
    LightVueType s = Symbol(c.kind);
    // The mask leaves the low byte, 0xF5, which must turn up as the axis's pen colour.
    Handle group = DoDrawLight(&s, 0x1F5 & 0xFF);
    ASSERT_NE(group, nullptr) << c.name;
    const std::vector<Line> got = Lines(group);
    EXPECT_TRUE(Same(got, c.lines)) << c.name << ": " << Show(got) << "expected " << Show(c.lines);
    // DoDrawLight also writes the combined points back into the caller's record.
    EXPECT_EQ(s.position3D, WorldPt3(0, 0, 5)) << c.name;
    EXPECT_EQ(s.target3D, WorldPt3(10, 0, 1)) << c.name;
    HostObject* axis = doc().Resolve(group)->children[0];
    EXPECT_EQ(axis->lineWeight, 10) << c.name;
    EXPECT_EQ(axis->colors.penFore, 0xF5) << c.name;
    EXPECT_EQ(axis->colors.fillFore, 0) << c.name;
    EXPECT_EQ(axis->penPattern, 2) << c.name;
  }
}

TEST_F(LightSymbolTest, GetLightInfoReadsBackWhatWasDrawn) {
  LightVueType drawn = Symbol(2);
  Handle group = DoDrawLight(&drawn, 3);
  ASSERT_NE(group, nullptr);
  HostObject* data = doc().FindDataObject(doc().Resolve(group), kLightSymbolTag);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->bytes().size(), size_t(kLightSymbolSize));
  Sint16 storedKind = 0;
  // Offsets count from the start of the stored object, including the 84 bytes before the settings.
  // The copy avoids reading a Sint16 through a pointer that may not be aligned.
  std::memcpy(&storedKind, data->bytes().data() + 104, 2);
  EXPECT_EQ(storedKind, 2);
  // The settings' places in the stored object (bytes 84 to 113), little-endian.
  std::vector<unsigned char> expected(30, 0);
  const std::pair<size_t, std::vector<unsigned char>> placed[] = {
      {84, {11, 0}},     {88, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {104, {2, 0}},     {106, {33}},
      {107, {44}},       {108, {0x23, 0x7A, 0x08, 0x00}},
      {112, {0xFA, 0xFF}}};
  // Places are shifted by 84 to index the 30-byte window. Bytes 86 and 87 belong to no entry and
  // so must be zero. The four bytes at 108 are 555555, or 0x00087A23, lowest byte first.
  for (const auto& [at, bytes] : placed) std::copy(bytes.begin(), bytes.end(), expected.begin() + long(at - 84));
  EXPECT_EQ(std::vector<unsigned char>(data->bytes().begin() + 84, data->bytes().begin() + 114), expected);

  LightVueType read{};
  ASSERT_EQ(GetLightInfo(&read, group), 0);
  EXPECT_EQ(read.position3D, drawn.position3D);
  EXPECT_EQ(read.target3D, drawn.target3D);
  EXPECT_EQ(read.kind, drawn.kind);
  EXPECT_EQ(read.setting1, drawn.setting1);
  EXPECT_EQ(std::memcmp(read.setting2, drawn.setting2, 16), 0);
  EXPECT_EQ(read.setting3, drawn.setting3);
  EXPECT_EQ(read.setting4, drawn.setting4);
  EXPECT_EQ(read.setting5, drawn.setting5);
  EXPECT_EQ(read.setting6, drawn.setting6);
}

TEST_F(LightSymbolTest, GroupsThatAreNotLightSymbolsGive7) {
  HostObject* empty = doc().NewObject(kGroupType, "", layer);
  HostObject* noData = doc().NewObject(kGroupType, "", layer);
  doc().NewPoly3D(noData, {{1, 2, 3}, {4, 5, 6}}, false);
  HostObject* shortData = doc().NewObject(kGroupType, "", layer);
  doc().NewPoly3D(shortData, {{1, 2, 3}, {4, 5, 6}}, false);
  doc().AttachData(shortData, kLightSymbolTag, std::vector<char>(10, 1));
  HostObject* oneVertex = doc().NewObject(kGroupType, "", layer);
  doc().NewPoly3D(oneVertex, {{1, 2, 3}}, false);
  // The payload is the full size less the 84 bytes in front of it, so the length is right and only
  // the single vertex can cause the refusal.
  doc().AttachData(oneVertex, kLightSymbolTag, std::vector<char>(kLightSymbolSize - 84, 1));

  struct Case {
    const char* name;
    Handle group;
  } cases[] = {{"null", nullptr},
               {"no member", empty->handle()},
               {"no data object", noData->handle()},
               {"data object too short", shortData->handle()},
               {"first member is no line", oneVertex->handle()}};
  for (const Case& c : cases) {
    LightVueType read{};
    // A value no sample uses, which shows whether the settings were overwritten.
    read.kind = 9;
    EXPECT_EQ(GetLightInfo(&read, c.group), 7) << c.name;
    EXPECT_EQ(read.kind, 9) << c.name << ": settings untouched";
  }
  LightVueType read{};
  // The call fails, yet the points are filled in from the first member. Callers must go by the
  // result and not by the points.
  GetLightInfo(&read, noData->handle());
  EXPECT_EQ(read.position3D, WorldPt3(1, 2, 3)) << "the points are read before the data object is looked for";
}

// The host's callbacks with one selector refused: it answers null.
GSHostFunction (*gHostLookup)(const CallBackBlock*, Sint32) = nullptr;
// Set before each case to the selector that is to fail.
Sint32 gRefused = 0;

// Stands in for the host's lookup. A refused selector gets a function of exactly the type its
// callers expect, passed through the generic pointer type, that answers null. Other selectors go
// on to the saved lookup, which must therefore be set first.
GSHostFunction RefusingLookup(const CallBackBlock* cbp, Sint32 selector) {
  if (selector == gRefused && selector == sdk::kGS_CreateGroup)
    return reinterpret_cast<GSHostFunction>(
        static_cast<sdk::GSFunctionOf<sdk::kGS_CreateGroup>>([](CallBackPtr) -> MCObjectHandle { return nullptr; }));
  if (selector == gRefused && selector == sdk::kGS_NewDataObject)
    return reinterpret_cast<GSHostFunction>(static_cast<sdk::GSFunctionOf<sdk::kGS_NewDataObject>>(
        [](CallBackPtr, MCObjectHandle, OSType, Sint32) -> MCObjectHandle { return nullptr; }));
  return gHostLookup(cbp, selector);
}

TEST_F(LightSymbolTest, WithoutAGroupOrADataObjectNoSymbolIsDrawn) {
  struct Case {
    const char* name;
    Sint32 refused;
    size_t groupsLeft;  // an empty group stays when its data object fails
  } cases[] = {{"no group", sdk::kGS_CreateGroup, 0}, {"no data object", sdk::kGS_NewDataObject, 1}};
  CallBackBlock* cbp = host.app.callbackBlock();
  // Saved before the replacement goes in, because RefusingLookup forwards to it.
  gHostLookup = cbp->lookup;
  cbp->lookup = &RefusingLookup;
  for (const Case& c : cases) {
    // Runs over a copy, since deleting an object takes it out of the layer's list.
    for (HostObject* o : std::vector<HostObject*>(layer->children)) doc().DeleteObject(o);
    gRefused = c.refused;
    LightVueType s = Symbol(1);
    EXPECT_EQ(DoDrawLight(&s, 3), nullptr) << c.name;
    ASSERT_EQ(layer->children.size(), c.groupsLeft) << c.name;
    for (HostObject* o : layer->children) {
      EXPECT_EQ(o->type, kGroupType) << c.name;
      EXPECT_TRUE(o->children.empty()) << c.name << ": no line was drawn";
    }
  }
  cbp->lookup = gHostLookup;
}

// The angle is in degrees and the second argument is the length: 90 and 2 give (0, 2). The cosine
// of a quarter turn is not exactly zero in floating point, hence the tolerance.
TEST(LightSymbol, MakeVector) {
  WorldPt v;
  MakeVector(90, 2, &v);
  EXPECT_NEAR(v.x, 0, 1e-12);
  EXPECT_NEAR(v.y, 2, 1e-12);
  MakeVector(180, 1, &v);
  EXPECT_NEAR(v.x, -1, 1e-12);
  EXPECT_NEAR(v.y, 0, 1e-12);
}

}  // namespace
