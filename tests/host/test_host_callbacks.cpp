// The stand-in host as a plug-in sees it through the callback block.
#include <gtest/gtest.h>

#include "tests/fixtures/TestHost.h"

namespace {

using testing_support::TestHost;

class HostCallbacks : public ::testing::Test {
 protected:
  host::Document& doc() { return host.doc(); }
  TestHost host;
};

// Collects the objects a traversal visits.
Sint32 Collect(MCObjectHandle h, CallBackPtr, void* data) {
  static_cast<std::vector<MCObjectHandle>*>(data)->push_back(h);
  return 0;
}

Sint32 StopAtSecond(MCObjectHandle h, CallBackPtr, void* data) {
  auto* seen = static_cast<std::vector<MCObjectHandle>*>(data);
  seen->push_back(h);
  return seen->size() == 2 ? 1 : 0;
}

TEST_F(HostCallbacks, TraversalOptionsChooseTheObjects) {
  host::HostObject* l1 = doc().NewObject(31, "L1", nullptr);
  host::HostObject* l2 = doc().NewObject(31, "L2", nullptr);
  host::HostObject* group = doc().NewObject(11, "", l1);
  host::HostObject* member = doc().NewObject(25, "", group);
  host::HostObject* hidden = doc().NewObject(25, "", l1);
  hidden->visibility = kVisibilityInvisible;
  host::HostObject* other = doc().NewObject(25, "", l2);
  other->selected = true;
  member->selected = true;
  host::HostObject* def = doc().NewObject(16, "Def", nullptr);
  host::HostObject* inDef = doc().NewObject(25, "", def);

  struct Case {
    const char* name;
    Sint16 options;
    std::vector<host::HostObject*> expected;
  };
  const Case cases[] = {
      {"all, active layer", kTraverseAll, {group, hidden}},
      {"visible, active layer", kTraverseVisible, {group}},
      {"all, descending", kTraverseAll | kTraverseDescend, {group, member, hidden}},
      {"selected, all layers, descending", kTraverseSelected | kTraverseDescend | kTraverseAllLayers,
       {member, other}},
      {"with symbol definitions", kTraverseAll | kTraverseDescend | kTraverseAllLayers | kTraverseSymbolDefs,
       {group, member, hidden, other, def, inDef}},
  };
  for (const Case& c : cases) {
    std::vector<MCObjectHandle> seen, expected;
    for (host::HostObject* o : c.expected) expected.push_back(o->handle());
    GS_ForEachObject(gCBP, c.options, &Collect, &seen);
    EXPECT_EQ(seen, expected) << c.name;
  }

  std::vector<MCObjectHandle> seen;
  GS_ForEachObject(gCBP, kTraverseAll | kTraverseDescend, &StopAtSecond, &seen);
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(HostCallbacks, PaletteIndexesMayShareAColour) {
  doc().palette()[10] = {100, 200, 300};
  doc().palette()[20] = {100, 200, 300};
  RGBColor rgb;
  GS_ColorIndexToRGB(gCBP, 20, rgb);
  EXPECT_EQ(rgb, (RGBColor{100, 200, 300}));
  EXPECT_EQ(GS_RGBToColorIndex(gCBP, rgb), 10);  // the first index of that colour
  GS_ColorIndexToRGB(gCBP, 60000, rgb);  // beyond the palette
  EXPECT_EQ(rgb, RGBColor{});
}

TEST_F(HostCallbacks, ColorsFollowTheClassWhenAsked) {
  InternalIndex walls = doc().AddClass("Walls");
  doc().FindClass(walls)->colors = {1, 2, 3, 4};
  host::HostObject* o = doc().NewObject(25, "", doc().NewObject(31, "L", nullptr));
  o->colors = {5, 6, 7, 8};
  o->classId = walls;
  o->fillColorByClass = true;
  ObjectColorType colors;
  GS_GetColor(gCBP, o->handle(), colors);
  EXPECT_EQ(colors.fillFore, 1);
  EXPECT_EQ(colors.fillBack, 2);
  EXPECT_EQ(colors.penFore, 7);
  GS_SetColor(gCBP, o->handle(), {9, 9, 9, 9});
  GS_GetColor(gCBP, o->handle(), colors);
  EXPECT_EQ(colors.fillFore, 9);  // setting a colour ends "by class"
}

TEST_F(HostCallbacks, ClassesAndTexturesByIndexAndName) {
  InternalIndex walls = doc().AddClass("Walls");
  InternalIndex brick = doc().AddTexture("Brick");
  EXPECT_TRUE(GS_ValidClass(gCBP, GS_GetNoneClassID(gCBP)));
  EXPECT_TRUE(GS_ValidClass(gCBP, walls));
  EXPECT_FALSE(GS_ValidClass(gCBP, walls + 1));
  EXPECT_EQ(GS_MaxClassID(gCBP), walls);
  TXString name;
  GS_ClassIDToName(gCBP, walls, name);
  EXPECT_EQ(name, "Walls");
  GS_InternalIndexToNameN(gCBP, brick, name);
  EXPECT_EQ(name, "Brick");
  EXPECT_EQ(GS_NameToInternalIndexN(gCBP, TXString("Brick")), brick);
  EXPECT_EQ(GS_NameToInternalIndexN(gCBP, TXString("Nothing")), 0);

  host::HostObject* o = doc().NewObject(25, "", doc().NewObject(31, "L", nullptr));
  EXPECT_EQ(GS_GetObjectClass(gCBP, o->handle()), GS_GetNoneClassID(gCBP));
  GS_SetObjectClass(gCBP, o->handle(), walls);
  doc().FindClass(walls)->texture = brick;
  EXPECT_EQ(GS_GetTextureRef(gCBP, o->handle(), 3, true), brick);  // from the class
  EXPECT_EQ(GS_GetTextureRef(gCBP, o->handle(), 3, false), 0);
}

TEST_F(HostCallbacks, PointersAreTrackedAndForeignOnesIgnored) {
  char* p = GS_NewPtr(gCBP, 16);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(host.app.pointers().size(), 1u);
  char local[4];
  GS_DisposePtr(gCBP, local);  // not the host's: ignored
  GS_DisposePtr(gCBP, p);
  EXPECT_TRUE(host.app.pointers().empty());
  EXPECT_EQ(GS_NewPtr(gCBP, -1), nullptr);
}

TEST_F(HostCallbacks, UnknownHandlesAreHarmless) {
  char* fake = nullptr;
  MCObjectHandle bogus = &fake;
  EXPECT_EQ(GS_GetHandleSize(gCBP, bogus), 0);
  EXPECT_EQ(GS_FindDataObject(gCBP, bogus, MakeOSType('S', 'H', 'A', 'C')), nullptr);
  EXPECT_EQ(GS_NextObject(gCBP, bogus), nullptr);
  EXPECT_EQ(gSDK->GetObjectTypeN(bogus), 0);
  GS_DeleteAuxObject(gCBP, bogus, bogus);
  GS_SetVisibility(gCBP, bogus, 0);
}

}  // namespace
