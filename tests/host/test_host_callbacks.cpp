// The stand-in host as a plug-in sees it through the callback block.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <new>
#include <string>

#include "sdk/Progress.h"
#include "tests/fixtures/TestHost.h"

namespace {

using testing_support::TestHost;

// GoogleTest builds a new fixture for each test, so each one starts with its own host and
// document, and the objects, classes and limits a test sets do not reach the next.
class HostCallbacks : public ::testing::Test {
 protected:
  host::Document& doc() { return host.doc(); }
  TestHost host;
};

// Collects the objects a traversal visits.
Sint32 Collect(MCObjectHandle h, CallBackPtr, void* data) {
  // The pointer arrives untyped, so a traversal that uses this callback has to pass a vector of
  // handles and nothing else.
  static_cast<std::vector<MCObjectHandle>*>(data)->push_back(h);
  // Zero lets the traversal go on to the next object.
  return 0;
}

// The size is read after the push, so the first call answers 0 and the second answers 1.
Sint32 StopAtSecond(MCObjectHandle h, CallBackPtr, void* data) {
  auto* seen = static_cast<std::vector<MCObjectHandle>*>(data);
  seen->push_back(h);
  return seen->size() == 2 ? 1 : 0;
}

// Builds one drawing that holds each situation the options tell apart, then compares the visited
// handles in order. L1 holds group (with member), hidden and selectedGroup (with inSelected); L2
// holds other; the definition, the hidden layer and the grayed layer hold one polygon each.
TEST_F(HostCallbacks, TraversalOptionsChooseTheObjects) {
  host::HostObject* l1 = doc().NewObject(kLayerType, "L1", nullptr);
  host::HostObject* l2 = doc().NewObject(kLayerType, "L2", nullptr);
  host::HostObject* group = doc().NewObject(kGroupType, "", l1);
  host::HostObject* member = doc().NewObject(kPoly3DType, "", group);
  host::HostObject* hidden = doc().NewObject(kPoly3DType, "", l1);
  // Only layers are filtered by visibility here. This object is invisible itself, yet it stays in
  // the expected lists for kTraverseAll.
  hidden->visibility = kVisibilityInvisible;
  host::HostObject* other = doc().NewObject(kPoly3DType, "", l2);
  other->selected = true;
  // Selected inside a group that is not. Without kTraverseDescend the walk stops at the group and
  // misses it; with descending it is found although its group is left out.
  member->selected = true;
  host::HostObject* selectedGroup = doc().NewObject(kGroupType, "", l1);
  selectedGroup->selected = true;
  host::HostObject* inSelected = doc().NewObject(kPoly3DType, "", selectedGroup);
  // The definition is made between the layers, so its place in the last expected list, after L2
  // and before the hidden layer, shows that the walk keeps the order of creation.
  host::HostObject* def = doc().NewObject(kSymbolDefType, "Def", nullptr);
  host::HostObject* inDef = doc().NewObject(kPoly3DType, "", def);
  host::HostObject* hiddenLayer = doc().NewObject(kLayerType, "Hidden", nullptr);
  hiddenLayer->visibility = kVisibilityInvisible;
  host::HostObject* onHidden = doc().NewObject(kPoly3DType, "", hiddenLayer);
  onHidden->selected = true;
  host::HostObject* grayedLayer = doc().NewObject(kLayerType, "Grayed", nullptr);
  grayedLayer->visibility = kVisibilityGrayed;
  host::HostObject* onGrayed = doc().NewObject(kPoly3DType, "", grayedLayer);
  onGrayed->selected = true;

  struct Case {
    const char* name;
    Sint16 options;
    // Order matters, because the vectors are compared element by element. In the "selected and
    // inside" cases inSelected appears without being selected itself, since its group is.
    std::vector<host::HostObject*> expected;
  };
  // Without the all-layers bit: the layers not hidden, grayed ones included,
  // whichever is active.
  const Case cases[] = {
      {"all, shown layers", kTraverseAll, {group, hidden, selectedGroup, other, onGrayed}},
      {"selected, shown layers", kTraverseSelected, {selectedGroup, other, onGrayed}},
      {"all, descending", kTraverseAll | kTraverseDescend,
       {group, member, hidden, selectedGroup, inSelected, other, onGrayed}},
      {"selected and inside, descending", kTraverseSelectedAndInside | kTraverseDescend,
       {member, selectedGroup, inSelected, other, onGrayed}},
      {"selected, all layers, descending", kTraverseSelected | kTraverseDescend | kTraverseAllLayers,
       {member, selectedGroup, other, onHidden, onGrayed}},
      {"selected and inside, all layers, descending",
       kTraverseSelectedAndInside | kTraverseDescend | kTraverseAllLayers,
       {member, selectedGroup, inSelected, other, onHidden, onGrayed}},
      {"with symbol definitions", kTraverseAll | kTraverseDescend | kTraverseAllLayers | kTraverseSymbolDefs,
       {group, member, hidden, selectedGroup, inSelected, other, def, inDef, onHidden, onGrayed}},
  };
  for (const Case& c : cases) {
    std::vector<MCObjectHandle> seen, expected;
    // The table names host objects while the callback receives handles, so the expected list is
    // translated before the comparison.
    for (host::HostObject* o : c.expected) expected.push_back(o->handle());
    GS_ForEachObject(gCBP, c.options, &Collect, &seen);
    EXPECT_EQ(seen, expected) << c.name;
  }

  // Moving the active layer must not change the answer: the walk covers the layers that are not
  // hidden, wherever the active one is.
  for (host::HostObject* active : {l1, l2, grayedLayer}) {
    doc().SetActiveLayer(active);
    std::vector<MCObjectHandle> seen;
    GS_ForEachObject(gCBP, kTraverseSelected, &Collect, &seen);
    EXPECT_EQ(seen, (std::vector<MCObjectHandle>{selectedGroup->handle(), other->handle(), onGrayed->handle()}))
        << "active " << active->name;
    // The selection the plug-in asks for is the same.
    EXPECT_EQ(GS_NumSelectedObjects(gCBP), 3);
    // Not member, although its group comes earlier in L1: without descending only direct members
    // of a layer count, which also makes the number 3 and not 4.
    EXPECT_EQ(GS_FirstSelectedObject(gCBP), selectedGroup->handle());
  }
  // Hiding L1 takes selectedGroup out of the selection, so the count drops from 3 to 2 and the
  // first selected object is now the one on L2.
  l1->visibility = kVisibilityInvisible;
  EXPECT_EQ(GS_NumSelectedObjects(gCBP), 2);
  EXPECT_EQ(GS_FirstSelectedObject(gCBP), other->handle());

  std::vector<MCObjectHandle> seen;
  GS_ForEachObject(gCBP, kTraverseAll | kTraverseDescend, &StopAtSecond, &seen);
  EXPECT_EQ(seen.size(), 2u);
}

// A traversal whose callback changes the drawing: objects deleted before
// their turn are not visited, the rest are, once.
struct Change {
  // Null until a row sets it. The change happens in the call that receives this handle, and all
  // other calls only record.
  MCObjectHandle at = nullptr;  // when this object is visited
  std::vector<MCObjectHandle> deleted;
  bool addOne = false;  // then a new member of the layer
  MCObjectHandle layer = nullptr;
  std::vector<MCObjectHandle> seen;
};

// Records the handle first and changes the drawing afterwards, so an object that deletes itself
// during its own visit still appears in the list.
Sint32 CollectAndChange(MCObjectHandle h, CallBackPtr cbp, void* data) {
  auto* c = static_cast<Change*>(data);
  c->seen.push_back(h);
  if (h != c->at) return 0;
  // Deletes in the order given, which lets a row remove siblings from back to front or a group
  // between them while the traversal is still running.
  for (MCObjectHandle d : c->deleted) GS_DeleteObject(cbp, d, false);
  if (c->addOne) {
    MCObjectHandle poly = GS_Create3DPoly(cbp);
    // The new polygon joins the layer being walked. The expected string for that row has no extra
    // letter, so members added during a walk are not visited by it.
    GS_AddObjectToContainer(cbp, poly, c->layer);
  }
  return 0;
}

// Each row runs one descending traversal and spells the visited objects as letters. Deleting g
// while m is visited gives "agmbc": n goes with its group, and the walk continues with the group's
// next sibling.
TEST(HostTraversal, SkipsWhatItsCallbackDeleted) {
  // The layer's members a, g (a group of m1, m2), b, c, by letter.
  struct Row {
    const char* name;
    char at;              // the change comes when this one is visited
    // Each letter must be one of the six objects made below. The map lookup would insert a null
    // pointer for another letter, and taking its handle would then dereference null.
    const char* deleted;  // in this order
    bool addOne;
    const char* expected;  // visited, in order
  };
  const Row rows[] = {
      {"a later sibling", 'a', "b", false, "agmnc"},
      {"a later member of a group", 'a', "n", false, "agmbc"},
      {"the group being walked", 'm', "g", false, "agmbc"},
      {"the visited object, a new one added", 'a', "a", true, "agmnbc"},
      {"two siblings and the group", 'a', "cgb", false, "a"},
      {"nothing", 'a', "", false, "agmnbc"},
  };
  for (const Row& r : rows) {
    // A new host for each row, because the previous row has deleted objects or added one.
    TestHost host;
    host::Document& d = host.doc();
    host::HostObject* layer = d.NewObject(kLayerType, "L", nullptr);
    std::map<char, host::HostObject*> objects;
    objects['a'] = d.NewObject(kPoly3DType, "", layer);
    objects['g'] = d.NewObject(kGroupType, "", layer);
    objects['m'] = d.NewObject(kPoly3DType, "", objects['g']);
    objects['n'] = d.NewObject(kPoly3DType, "", objects['g']);
    objects['b'] = d.NewObject(kPoly3DType, "", layer);
    objects['c'] = d.NewObject(kPoly3DType, "", layer);
    // The way back from handle to letter is filled before the traversal, while all six objects
    // still exist. Afterwards a deleted object could no longer be asked for its handle.
    std::map<MCObjectHandle, char> letter;
    for (auto [l, o] : objects) letter[o->handle()] = l;
    Change change;
    change.at = objects[r.at]->handle();
    for (const char* p = r.deleted; *p; ++p) change.deleted.push_back(objects[*p]->handle());
    change.addOne = r.addOne;
    change.layer = layer->handle();
    GS_ForEachObject(gCBP, kTraverseAll | kTraverseDescend, &CollectAndChange, &change);
    std::string seen;
    // A handle outside the six, such as the added polygon, becomes a question mark and so fails
    // the comparison instead of going unnoticed.
    for (MCObjectHandle h : change.seen) seen += letter.count(h) ? letter[h] : '?';
    EXPECT_EQ(seen, r.expected) << r.name;
  }
}

// Two indexes hold the same colour, so going from index to colour and back need not return the
// starting index: 20 gives the colour, and the colour gives 10.
TEST_F(HostCallbacks, PaletteIndexesMayShareAColour) {
  doc().palette()[10] = {100, 200, 300};
  doc().palette()[20] = {100, 200, 300};
  RGBColor rgb;
  GS_ColorIndexToRGB(gCBP, 20, rgb);
  EXPECT_EQ(rgb, (RGBColor{100, 200, 300}));
  EXPECT_EQ(GS_RGBToColorIndex(gCBP, rgb), 10);  // the first index of that colour
  // rgb still holds 100, 200, 300 from the earlier call, so the expected default colour shows that
  // an index out of range resets the output and does not leave it alone.
  GS_ColorIndexToRGB(gCBP, 60000, rgb);  // beyond the palette
  EXPECT_EQ(rgb, RGBColor{});
}

// Only the fill follows the class: the answer mixes the class's 1 and 2 for the fill with the
// object's own 7 for the pen.
TEST_F(HostCallbacks, ColorsFollowTheClassWhenAsked) {
  InternalIndex walls = doc().AddClass("Walls");
  doc().FindClass(walls)->colors = {1, 2, 3, 4};
  host::HostObject* o = doc().NewObject(kPoly3DType, "", doc().NewObject(kLayerType, "L", nullptr));
  o->colors = {5, 6, 7, 8};
  o->classId = walls;
  o->fillColorByClass = true;
  ObjectColorType colors;
  GS_GetColor(gCBP, o->handle(), colors);
  EXPECT_EQ(colors.fillFore, 1);
  EXPECT_EQ(colors.fillBack, 2);
  EXPECT_EQ(colors.penFore, 7);
  // Were the by-class flag still set afterwards, the next query would answer the class's 1 and not
  // the 9 stored here.
  GS_SetColor(gCBP, o->handle(), {9, 9, 9, 9});
  GS_GetColor(gCBP, o->handle(), colors);
  EXPECT_EQ(colors.fillFore, 9);  // setting a colour ends "by class"
}

// The callback and the main service are two faces of one colour query: both
// answer the class's colours where the object's follow the class.
TEST_F(HostCallbacks, BothFacesAnswerByClassColoursAlike) {
  InternalIndex walls = doc().AddClass("Walls");
  doc().FindClass(walls)->colors = {1, 2, 3, 4};
  host::HostObject* o = doc().NewObject(kPoly3DType, "", doc().NewObject(kLayerType, "L", nullptr));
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
  // Turns the four colours into a vector, in the order the table lists them, so that one
  // comparison covers them all and a failure prints them.
  auto list = [](const ObjectColorType& c) {
    return std::vector<int>{c.fillFore, c.fillBack, c.penFore, c.penBack};
  };
  for (const Case& c : cases) {
    // Both flags are written for each case, so no case inherits a setting from the one before.
    o->fillColorByClass = c.fillByClass;
    o->penColorByClass = c.penByClass;
    ObjectColorType callback, service;
    GS_GetColor(gCBP, o->handle(), callback);
    gSDK->GetColorIndices(o->handle(), service);
    EXPECT_EQ(list(callback), c.colours) << c.name << ": callback";
    EXPECT_EQ(list(service), c.colours) << c.name << ": main service";
  }
  // The last case left both flags set, so finding both cleared shows that this one call ends the
  // fill's and the pen's link to the class.
  gSDK->SetColorIndices(o->handle(), {9, 9, 9, 9});
  EXPECT_FALSE(o->fillColorByClass || o->penColorByClass) << "setting colours ends \"by class\" on both faces";
}

// The class added last has the highest identifier, which makes walls + 1 the nearest one that is
// not valid. A name that nothing carries gives index 0.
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

  host::HostObject* o = doc().NewObject(kPoly3DType, "", doc().NewObject(kLayerType, "L", nullptr));
  EXPECT_EQ(GS_GetObjectClass(gCBP, o->handle()), GS_GetNoneClassID(gCBP));
  GS_SetObjectClass(gCBP, o->handle(), walls);
  doc().FindClass(walls)->texture = brick;
  // The object has no texture of its own. With the last argument true the query falls back to the
  // class and finds brick; with false it stays with the object and answers 0.
  EXPECT_EQ(GS_GetTextureRef(gCBP, o->handle(), 3, true), brick);  // from the class
  EXPECT_EQ(GS_GetTextureRef(gCBP, o->handle(), 3, false), 0);
}

// The host keeps a list of the blocks it handed out: one entry after the allocation, none after
// the disposal. A negative size gives null.
TEST_F(HostCallbacks, PointersAreTrackedAndForeignOnesIgnored) {
  char* p = GS_NewPtr(gCBP, 16);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(host.app.pointers().size(), 1u);
  char local[4];
  // This address lies on the stack and was never allocated by the host. The host has to recognise
  // it as unknown, as freeing it would be undefined behaviour.
  GS_DisposePtr(gCBP, local);  // not the host's: ignored
  GS_DisposePtr(gCBP, p);
  EXPECT_TRUE(host.app.pointers().empty());
  EXPECT_EQ(GS_NewPtr(gCBP, -1), nullptr);
}

TEST_F(HostCallbacks, UnknownHandlesAreHarmless) {
  char* fake = nullptr;
  // The handle itself is not null but points at a null pointer, so a host that followed it without
  // looking it up first would read through null.
  MCObjectHandle bogus = &fake;
  EXPECT_EQ(GS_GetHandleSize(gCBP, bogus), 0);
  EXPECT_EQ(GS_FindDataObject(gCBP, bogus, MakeOSType('S', 'H', 'A', 'C')), nullptr);
  EXPECT_EQ(GS_NextObject(gCBP, bogus), nullptr);
  EXPECT_EQ(gSDK->GetObjectTypeN(bogus), 0);
  // The last two calls return nothing to check; the test only needs them to come back.
  GS_DeleteAuxObject(gCBP, bogus, bogus);
  GS_SetVisibility(gCBP, bogus, 0);
}

}  // namespace

namespace {

// The polygon itself stays visible and in the none class throughout. What hides it is first the
// class of its group and then the visibility of its layer.
TEST_F(HostCallbacks, VisibilityFollowsObjectClassAndLayer) {
  host::HostObject* layer = doc().NewObject(kLayerType, "L", nullptr);
  host::HostObject* group = doc().NewObject(kGroupType, "", layer);
  host::HostObject* poly = doc().NewObject(kPoly3DType, "", group);
  EXPECT_TRUE(GS_IsVisible(gCBP, poly->handle()));
  InternalIndex hidden = doc().AddClass("Hidden", kVisibilityInvisible);
  group->classId = hidden;
  EXPECT_FALSE(GS_IsVisible(gCBP, poly->handle()));  // an enclosing group's class hides it
  // Undoes the first reason for hiding, so that the next check depends on the layer alone.
  group->classId = doc().noneClassId();
  layer->visibility = kVisibilityInvisible;
  EXPECT_FALSE(GS_IsVisible(gCBP, poly->handle()));
}

// Two mesh triangles become a group with two children. The caller owns the clean-up: once it
// deletes the group, the handle no longer resolves and the layer holds just the solid again.
TEST_F(HostCallbacks, ConversionGivesATemporaryGroupOfPolygons) {
  host::HostObject* layer = doc().NewObject(kLayerType, "L", nullptr);
  host::HostObject* solid = doc().NewObject(kExtrudeType, "", layer);
  solid->edit().mesh = {{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true}, {{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}, true}};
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

  // A solid without a mesh gives null and not an empty group. The layer then has two children, the
  // two solids, so nothing was left behind.
  host::HostObject* empty = doc().NewObject(kExtrudeType, "", layer);
  EXPECT_EQ(GS_ConvertTo3DPolygons(gCBP, empty->handle(), true), nullptr);
  EXPECT_EQ(layer->children.size(), 2u);
}

// The definition's second vertex (1, 0, 0) moved by the symbol's offset of 10 comes out at (11, 0,
// 0), so the group's polygons are already in placed coordinates.
TEST_F(HostCallbacks, SymbolConvertsItsDefinitionPlacedByItsMatrix) {
  host::HostObject* def = doc().NewObject(kSymbolDefType, "Box", nullptr);
  doc().NewPoly3D(def, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true);
  host::HostObject* layer = doc().NewObject(kLayerType, "L", nullptr);
  host::HostObject* symbol = doc().NewObject(kSymbolType, "", layer);
  symbol->edit().definition = def;
  symbol->edit().matrix.offset = WorldPt3(10, 0, 0);
  host::HostObject* g = doc().Resolve(GS_ConvertTo3DPolygons(gCBP, symbol->handle(), true));
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->children.size(), 1u);
  EXPECT_EQ(g->children[0]->vertices[1], WorldPt3(11, 0, 0));
}

// Each source has a texture on one part only, and its class has another. The result therefore
// shows whether the polygon took the part's texture or fell back to the class.
TEST_F(HostCallbacks, ConvertedPolygonsCarryTheTextureOfTheirPart) {
  host::HostObject* layer = doc().NewObject(kLayerType, "L", nullptr);
  const InternalIndex byClass = doc().AddTexture("ByClass");
  const InternalIndex classId = doc().AddClass("Textured");
  doc().FindClass(classId)->texture = byClass;
  const std::vector<WorldPt3> triangle{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  std::map<Sint16, InternalIndex> partTexture;
  // One texture for each part from 3 to 13, all different, so the index that comes back tells
  // which part it was taken from.
  for (Sint16 part = 3; part <= 13; ++part) partTexture[part] = doc().AddTexture("T" + std::to_string(part));
  struct Case {
    const char* name;
    Sint16 type;
    // A named part is final: a polygon of part 12 does not borrow the texture of part 11 but falls
    // back to the class. With 0 the type decides where to look, so a wall passes over part 3 while
    // type 84 uses it.
    Sint16 polygonPart;  // 0: none named
    Sint16 textured;     // the only part of the source with a texture
    InternalIndex expected;
  } cases[] = {
      {"wall polygon of part 9", 68, 9, 9, partTexture[9]},
      {"wall polygon naming none: the first wall part", 68, 0, 7, partTexture[7]},
      {"wall textured on part 3 only", 68, 0, 3, byClass},
      {"extrude polygon naming none", 24, 0, 4, partTexture[4]},
      {"solid polygon naming none", 84, 0, 3, partTexture[3]},
      {"part without texture: the class's", 68, 12, 11, byClass},
  };
  for (const Case& c : cases) {
    host::HostObject* o = doc().NewObject(c.type, "", layer);
    o->classId = classId;
    o->edit().mesh.push_back({triangle, true, c.polygonPart});
    o->edit().textures[c.textured] = partTexture[c.textured];
    host::HostObject* g = doc().Resolve(GS_ConvertTo3DPolygons(gCBP, o->handle(), true));
    ASSERT_NE(g, nullptr) << c.name;
    ASSERT_EQ(g->children.size(), 1u) << c.name;
    // Whatever part the texture came from on the source, it is read from part 3 of the converted
    // polygon. Passing true lets the class answer where no part texture was carried over.
    EXPECT_EQ(GS_GetTextureRef(gCBP, g->children[0]->handle(), 3, true), c.expected) << c.name;
    GS_DeleteObject(gCBP, g->handle(), false);
  }

  // A symbol's 3D polygons keep their own.
  host::HostObject* def = doc().NewObject(kSymbolDefType, "Def", nullptr);
  // The definition's polygon and the symbol get different textures, T5 and T6. Getting T5 back
  // with the class lookup off shows that the symbol's texture does not replace the polygon's own.
  doc().NewPoly3D(def, triangle, true)->edit().textures[3] = partTexture[5];
  host::HostObject* symbol = doc().NewObject(kSymbolType, "", layer);
  symbol->edit().definition = def;
  symbol->edit().textures[3] = partTexture[6];
  host::HostObject* g = doc().Resolve(GS_ConvertTo3DPolygons(gCBP, symbol->handle(), true));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(GS_GetTextureRef(gCBP, g->children.at(0)->handle(), 3, false), partTexture[5]);
}

// Definitions D0 .. Dn-1; D0 holds `leaf` (null: nothing), each further one
// two symbols of the one below, the second moved up by 2^i. Placed flat,
// that is 2^(n-1) copies of the leaf.
host::HostObject* Fan(host::Document& d, int n, bool leaf) {
  host::HostObject* below = d.NewObject(kSymbolDefType, "D0", nullptr);
  if (leaf) d.NewPoly3D(below, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true);
  // For n = 3, D1 holds D0 at heights 0 and 2, and D2 holds D1 at 0 and 4, which places the leaf
  // at 0, 2, 4 and 6. With n = 1 the loop does not run and D0 is returned.
  for (int i = 1; i < n; ++i) {
    host::HostObject* def = d.NewObject(kSymbolDefType, "D" + std::to_string(i), nullptr);
    for (int k = 0; k < 2; ++k) {
      host::HostObject* s = d.NewObject(kSymbolType, "", def);
      s->edit().definition = below;
      // Each level adds its own power of two or nothing, so no two copies land at the same height.
      s->edit().matrix.offset = WorldPt3(0, k ? std::ldexp(1.0, i) : 0, 0);
    }
    // The next level refers to this one, so a definition is complete before anything places it and
    // the fan has no cycles.
    below = def;
  }
  return below;
}

// Expansion has to stop where a definition is met again inside itself, or it would never end. With
// S and T holding each other, S gives its triangle, T gives its own, and the symbol of S inside T
// adds nothing: two polygons.
TEST_F(HostCallbacks, SymbolsInsideTheirOwnDefinitionAreCut) {
  struct Case {
    const char* name;
    int selfSymbols;  // symbols of the definition inside it
    bool mutual;      // through a second definition that holds a symbol of the first
  } cases[] = {{"holds itself once", 1, false}, {"holds itself twice", 2, false}, {"through another", 0, true}};
  for (const Case& c : cases) {
    // A separate host gives each case its own step count. The symbol lives in this host's
    // document, so the call through gCBP has to reach this host and not the fixture's.
    TestHost t;
    host::Document& d = t.doc();
    host::HostObject* def = d.NewObject(kSymbolDefType, "S", nullptr);
    d.NewPoly3D(def, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true);
    for (int i = 0; i < c.selfSymbols; ++i) d.NewObject(kSymbolType, "", def)->edit().definition = def;
    if (c.mutual) {
      host::HostObject* other = d.NewObject(kSymbolDefType, "T", nullptr);
      d.NewPoly3D(other, {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}}, true);
      d.NewObject(kSymbolType, "", other)->edit().definition = def;
      d.NewObject(kSymbolType, "", def)->edit().definition = other;
    }
    host::HostObject* symbol = d.NewObject(kSymbolType, "", d.NewObject(kLayerType, "L", nullptr));
    symbol->edit().definition = def;
    host::HostObject* g = d.Resolve(GS_ConvertTo3DPolygons(gCBP, symbol->handle(), true));
    ASSERT_NE(g, nullptr) << c.name;
    EXPECT_EQ(g->children.size(), c.mutual ? 2u : 1u) << c.name << ": each definition's own polygon once";
    EXPECT_LT(t.app.conversionSteps, 20u) << c.name;
  }
}

TEST_F(HostCallbacks, ConversionWorkIsLinearInTheDefinitions) {
  // 2^39 symbols of an empty definition: each definition is weighed once.
  host::HostObject* top = Fan(doc(), 40, false);
  host::HostObject* symbol = doc().NewObject(kSymbolType, "", doc().NewObject(kLayerType, "L", nullptr));
  symbol->edit().definition = top;
  EXPECT_EQ(GS_ConvertTo3DPolygons(gCBP, symbol->handle(), true), nullptr);
  // The limit is 82 steps for 40 definitions. Expanding each placed symbol separately would take
  // hundreds of billions.
  EXPECT_LE(host.app.conversionSteps, 2u * 40 + 2);
}

TEST_F(HostCallbacks, BoundsOfNestedAndSelfHoldingSymbolsEnd) {
  host::HostObject* layer = doc().NewObject(kLayerType, "L", nullptr);
  // 2^39 copies of the triangle, the last one 2^40 - 2 up.
  host::HostObject* fan = doc().NewObject(kSymbolType, "", layer);
  fan->edit().definition = Fan(doc(), 40, true);
  WorldRect r;
  GS_GetObjectBounds(gCBP, fan->handle(), r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 1);
  EXPECT_EQ(r.bottom, 0);
  // The offsets 2 + 4 + ... + 2^39 add up to 2^40 - 2, and the triangle is 1 high. The sum is
  // exact in a double, so plain equality works.
  EXPECT_EQ(r.top, std::ldexp(1.0, 40) - 1);

  host::HostObject* self = doc().NewObject(kSymbolDefType, "Self", nullptr);
  doc().NewPoly3D(self, {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}}, true);
  for (int i = 0; i < 2; ++i) {
    host::HostObject* inner = doc().NewObject(kSymbolType, "", self);
    inner->edit().definition = self;
    // Far enough out to show: if the inner symbols counted, the right edge would lie beyond 100
    // and not at 12, which is the offset 10 plus the triangle's width 2.
    inner->edit().matrix.offset = WorldPt3(100, 0, 0);
  }
  host::HostObject* symbol = doc().NewObject(kSymbolType, "", layer);
  symbol->edit().definition = self;
  symbol->edit().matrix.offset = WorldPt3(10, 0, 0);
  GS_GetObjectBounds(gCBP, symbol->handle(), r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right, 12) << "the symbols inside their own definition add nothing";
  EXPECT_EQ(r.top, 3);
}

// The limit applies to the expanded result, not to the number of definitions. A conversion beyond
// it throws std::bad_alloc through the callback to the caller and leaves the layer as it was.
TEST_F(HostCallbacks, ConversionsBeyondTheHostsMemoryMakeNothing) {
  host::HostObject* layer = doc().NewObject(kLayerType, "L", nullptr);
  host::HostObject* symbol = doc().NewObject(kSymbolType, "", layer);
  symbol->edit().definition = Fan(doc(), 4, true);
  host::HostObject* g = doc().Resolve(GS_ConvertTo3DPolygons(gCBP, symbol->handle(), true));
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->children.size(), 8u);
  // The last of the eight copies takes the raised symbol on each of the three levels, hence 14.
  EXPECT_EQ(g->children[7]->vertices[0], WorldPt3(0, 2 + 4 + 8, 0)) << "each copy placed by its symbols";
  GS_DeleteObject(gCBP, g->handle(), false);

  // 8 triangles are 32 polygons and vertices.
  host.app.conversionLimit = 31;
  const size_t before = layer->children.size();
  EXPECT_THROW(GS_ConvertTo3DPolygons(gCBP, symbol->handle(), true), std::bad_alloc);
  EXPECT_EQ(layer->children.size(), before);
  host.app.conversionLimit = 32;
  EXPECT_NE(GS_ConvertTo3DPolygons(gCBP, symbol->handle(), true), nullptr);

  // Thirty levels would be 2^29 triangles.
  host.app.conversionLimit = Uint64(1) << 22;
  // The limit of 2^22 is about four million, while this fan would need 2^31 polygons and vertices,
  // so the conversion must refuse instead of building them.
  symbol->edit().definition = Fan(doc(), 30, true);
  EXPECT_THROW(GS_ConvertTo3DPolygons(gCBP, symbol->handle(), true), std::bad_alloc);
}

TEST_F(HostCallbacks, LayersTheirProjectionAndTheDefaultLight) {
  host::HostObject* a = doc().NewObject(kLayerType, "A", nullptr);
  // Stands between the two layers at the top level, so the layer walk has to pass over it.
  doc().NewObject(kSymbolDefType, "Def", nullptr);
  host::HostObject* b = doc().NewObject(kLayerType, "B", nullptr);
  std::vector<MCObjectHandle> seen;
  GS_ForEachLayer(gCBP, &Collect, &seen);
  EXPECT_EQ(seen, (std::vector<MCObjectHandle>{a->handle(), b->handle()}));
  EXPECT_TRUE(GS_SetProjection(gCBP, b->handle(), 6, false, false));
  EXPECT_EQ(GS_GetProjection(gCBP, b->handle()), 6);
  // A polygon is not a layer, so the call answers false.
  EXPECT_FALSE(GS_SetProjection(gCBP, doc().NewObject(kPoly3DType, "", a)->handle(), 6, false, false));

  MCObjectHandle light = GS_CreateLightN(gCBP, WorldPt3(0, 0, 500), 1, true, 1.0, WorldPt3(0.7, 0.7, 0.7), true);
  host::HostObject* l = doc().Resolve(light);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->type, 81);
  // No call here chose an active layer; the first layer made has that role.
  EXPECT_EQ(l->parent, a);  // the active layer
  // The position passed to the call is stored on the light as variable 54.
  EXPECT_EQ(l->variables().at(54).GetWorldPt3(), WorldPt3(0, 0, 500));
  EXPECT_EQ(l->variables().at(55).GetShort(), 1);
}

template <class I>
I* Query(const SdkIID& iid) {
  ISdkUnknown* unknown = nullptr;
  if (GS_SdkQueryInterface(gCBP, &iid, &unknown) != kVCOMError_NoError) return nullptr;
  return static_cast<I*>(unknown);
}

TEST_F(HostCallbacks, FileChooserAnswersFromTheQueue) {
  host.app.fileChoices().push_back({false, "/tmp/a.slv"});
  // The first member says whether the user cancelled. Each dialog run takes the next entry, so the
  // save dialog gets the path and the first open dialog is cancelled.
  host.app.fileChoices().push_back({true, ""});
  auto* chooser = Query<IFileChooser>(IID_FileChooser);
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->RunSaveDialog(), kVCOMError_NoError);
  IFileIdentifier* file = nullptr;
  ASSERT_EQ(chooser->GetSelectedFile(0, &file), kVCOMError_NoError);
  TXString path;
  file->GetFileFullPath(path);
  EXPECT_EQ(path, "/tmp/a.slv");
  // The identifier is released separately from the chooser that handed it out.
  file->Release();
  EXPECT_NE(chooser->RunOpenDialog(), kVCOMError_NoError);  // cancelled
  // The file chosen earlier is no longer offered once a later dialog has been cancelled.
  EXPECT_NE(chooser->GetSelectedFile(0, &file), kVCOMError_NoError);
  EXPECT_NE(chooser->RunOpenDialog(), kVCOMError_NoError);  // nothing queued: cancelled
  chooser->Release();
}

TEST_F(HostCallbacks, ProgressDialogRecordsAndCancelsWhenAsked) {
  // The second Advance is the first to answer true, which tells the plug-in to stop.
  host.app.cancelAfterAdvances = 2;
  auto* progress = Query<IProgressDialog>(IID_ProgressDialog);
  ASSERT_NE(progress, nullptr);
  progress->SetTitle(TXString("Export"));
  progress->SetSteps(250);
  EXPECT_FALSE(progress->Advance(10));
  EXPECT_TRUE(progress->Advance(10));
  progress->Close();
  EXPECT_EQ(host.app.progress().title, "Export");
  // The advance that reported the cancel is counted too: 10 + 10. The record stays readable after
  // the dialog has been closed.
  EXPECT_EQ(host.app.progress().advanced, 20u);
  EXPECT_FALSE(host.app.progress().open);
  progress->Release();

  // A host may have no progress dialog at all. The query then fails and the helper returns null.
  host.app.offerProgress = false;
  EXPECT_EQ(Query<IProgressDialog>(IID_ProgressDialog), nullptr);
}

}  // namespace
