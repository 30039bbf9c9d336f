// The stand-in host as a plug-in sees it through the callback block.
#include <gtest/gtest.h>

#include "sdk/Progress.h"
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
  host::HostObject* selectedGroup = doc().NewObject(11, "", l1);
  selectedGroup->selected = true;
  host::HostObject* inSelected = doc().NewObject(25, "", selectedGroup);
  host::HostObject* def = doc().NewObject(16, "Def", nullptr);
  host::HostObject* inDef = doc().NewObject(25, "", def);

  struct Case {
    const char* name;
    Sint16 options;
    std::vector<host::HostObject*> expected;
  };
  const Case cases[] = {
      {"all, active layer", kTraverseAll, {group, hidden, selectedGroup}},
      {"selected, active layer", kTraverseSelected, {selectedGroup}},
      {"all, descending", kTraverseAll | kTraverseDescend, {group, member, hidden, selectedGroup, inSelected}},
      {"selected, all layers, descending", kTraverseSelected | kTraverseDescend | kTraverseAllLayers,
       {member, selectedGroup, other}},
      {"selected and inside, all layers, descending",
       kTraverseSelectedAndInside | kTraverseDescend | kTraverseAllLayers, {member, selectedGroup, inSelected, other}},
      {"with symbol definitions", kTraverseAll | kTraverseDescend | kTraverseAllLayers | kTraverseSymbolDefs,
       {group, member, hidden, selectedGroup, inSelected, other, def, inDef}},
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

// The callback and the main service are two faces of one colour query: both
// answer the class's colours where the object's follow the class.
TEST_F(HostCallbacks, BothFacesAnswerByClassColoursAlike) {
  InternalIndex walls = doc().AddClass("Walls");
  doc().FindClass(walls)->colors = {1, 2, 3, 4};
  host::HostObject* o = doc().NewObject(25, "", doc().NewObject(31, "L", nullptr));
  o->colors = {5, 6, 7, 8};
  o->classId = walls;
  struct Case {
    const char* name;
    bool fillByClass, penByClass;
    std::vector<int> colours;
  };
  const Case cases[] = {
      {"own colours", false, false, {5, 6, 7, 8}},
      {"fill by class", true, false, {1, 2, 7, 8}},
      {"pen by class", false, true, {5, 6, 3, 4}},
      {"both by class", true, true, {1, 2, 3, 4}},
  };
  auto list = [](const ObjectColorType& c) {
    return std::vector<int>{c.fillFore, c.fillBack, c.penFore, c.penBack};
  };
  for (const Case& c : cases) {
    o->fillColorByClass = c.fillByClass;
    o->penColorByClass = c.penByClass;
    ObjectColorType callback, service;
    GS_GetColor(gCBP, o->handle(), callback);
    gSDK->GetColorIndices(o->handle(), service);
    EXPECT_EQ(list(callback), c.colours) << c.name << ": callback";
    EXPECT_EQ(list(service), c.colours) << c.name << ": main service";
  }
  gSDK->SetColorIndices(o->handle(), {9, 9, 9, 9});
  EXPECT_FALSE(o->fillColorByClass || o->penColorByClass) << "setting colours ends \"by class\" on both faces";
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

namespace {

TEST_F(HostCallbacks, VisibilityFollowsObjectClassAndLayer) {
  host::HostObject* layer = doc().NewObject(31, "L", nullptr);
  host::HostObject* group = doc().NewObject(11, "", layer);
  host::HostObject* poly = doc().NewObject(25, "", group);
  EXPECT_TRUE(GS_IsVisible(gCBP, poly->handle()));
  InternalIndex hidden = doc().AddClass("Hidden", kVisibilityInvisible);
  group->classId = hidden;
  EXPECT_FALSE(GS_IsVisible(gCBP, poly->handle()));  // an enclosing group's class hides it
  group->classId = doc().noneClassId();
  layer->visibility = kVisibilityInvisible;
  EXPECT_FALSE(GS_IsVisible(gCBP, poly->handle()));
}

TEST_F(HostCallbacks, ConversionGivesATemporaryGroupOfPolygons) {
  host::HostObject* layer = doc().NewObject(31, "L", nullptr);
  host::HostObject* solid = doc().NewObject(24, "", layer);
  solid->mesh = {{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true}, {{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}, true}};
  solid->colors.fillFore = 5;
  MCObjectHandle group = GS_ConvertTo3DPolygons(gCBP, solid->handle(), true);
  ASSERT_NE(group, nullptr);
  host::HostObject* g = doc().Resolve(group);
  ASSERT_EQ(g->children.size(), 2u);
  EXPECT_EQ(g->children[0]->type, 25);
  EXPECT_EQ(g->children[0]->colors.fillFore, 5);  // the polygons carry the source's attributes
  GS_DeleteObject(gCBP, group, false);
  EXPECT_EQ(doc().Resolve(group), nullptr);
  EXPECT_EQ(layer->children.size(), 1u);

  host::HostObject* empty = doc().NewObject(24, "", layer);
  EXPECT_EQ(GS_ConvertTo3DPolygons(gCBP, empty->handle(), true), nullptr);
  EXPECT_EQ(layer->children.size(), 2u);
}

TEST_F(HostCallbacks, SymbolConvertsItsDefinitionPlacedByItsMatrix) {
  host::HostObject* def = doc().NewObject(16, "Box", nullptr);
  doc().NewPoly3D(def, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true);
  host::HostObject* layer = doc().NewObject(31, "L", nullptr);
  host::HostObject* symbol = doc().NewObject(15, "", layer);
  symbol->definition = def;
  symbol->matrix.offset = WorldPt3(10, 0, 0);
  host::HostObject* g = doc().Resolve(GS_ConvertTo3DPolygons(gCBP, symbol->handle(), true));
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->children.size(), 1u);
  EXPECT_EQ(g->children[0]->vertices[1], WorldPt3(11, 0, 0));
}

TEST_F(HostCallbacks, LayersTheirProjectionAndTheDefaultLight) {
  host::HostObject* a = doc().NewObject(31, "A", nullptr);
  doc().NewObject(16, "Def", nullptr);
  host::HostObject* b = doc().NewObject(31, "B", nullptr);
  std::vector<MCObjectHandle> seen;
  GS_ForEachLayer(gCBP, &Collect, &seen);
  EXPECT_EQ(seen, (std::vector<MCObjectHandle>{a->handle(), b->handle()}));
  EXPECT_TRUE(GS_SetProjection(gCBP, b->handle(), 6, false, false));
  EXPECT_EQ(GS_GetProjection(gCBP, b->handle()), 6);
  EXPECT_FALSE(GS_SetProjection(gCBP, doc().NewObject(25, "", a)->handle(), 6, false, false));

  MCObjectHandle light = GS_CreateLightN(gCBP, WorldPt3(0, 0, 500), 1, true, 1.0, WorldPt3(0.7, 0.7, 0.7), true);
  host::HostObject* l = doc().Resolve(light);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->type, 81);
  EXPECT_EQ(l->parent, a);  // the active layer
  EXPECT_EQ(l->variables.at(54).GetWorldPt3(), WorldPt3(0, 0, 500));
  EXPECT_EQ(l->variables.at(55).GetShort(), 1);
}

template <class I>
I* Query(const VWIID& iid) {
  IVWUnknown* unknown = nullptr;
  if (GS_VWQueryInterface(gCBP, &iid, &unknown) != kVCOMError_NoError) return nullptr;
  return static_cast<I*>(unknown);
}

TEST_F(HostCallbacks, FileChooserAnswersFromTheQueue) {
  host.app.fileChoices().push_back({false, "/tmp/a.slv"});
  host.app.fileChoices().push_back({true, ""});
  auto* chooser = Query<IFileChooser>(IID_FileChooser);
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->RunSaveDialog(), kVCOMError_NoError);
  IFileIdentifier* file = nullptr;
  ASSERT_EQ(chooser->GetSelectedFile(0, &file), kVCOMError_NoError);
  TXString path;
  file->GetFileFullPath(path);
  EXPECT_EQ(path, "/tmp/a.slv");
  file->Release();
  EXPECT_NE(chooser->RunOpenDialog(), kVCOMError_NoError);  // cancelled
  EXPECT_NE(chooser->GetSelectedFile(0, &file), kVCOMError_NoError);
  EXPECT_NE(chooser->RunOpenDialog(), kVCOMError_NoError);  // nothing queued: cancelled
  chooser->Release();
}

TEST_F(HostCallbacks, ProgressDialogRecordsAndCancelsWhenAsked) {
  host.app.cancelAfterAdvances = 2;
  auto* progress = Query<IProgressDialog>(IID_ProgressDialog);
  ASSERT_NE(progress, nullptr);
  progress->SetTitle(TXString("Export"));
  progress->SetSteps(250);
  EXPECT_FALSE(progress->Advance(10));
  EXPECT_TRUE(progress->Advance(10));
  progress->Close();
  EXPECT_EQ(host.app.progress().title, "Export");
  EXPECT_EQ(host.app.progress().advanced, 20u);
  EXPECT_FALSE(host.app.progress().open);
  progress->Release();

  host.app.offerProgress = false;
  EXPECT_EQ(Query<IProgressDialog>(IID_ProgressDialog), nullptr);
}

}  // namespace
