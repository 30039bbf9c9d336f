// The drawing walk: what it weighs, enters, converts, collects and shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "export/ExportSteps.h"
#include "export/Registration.h"
#include "export/Walk.h"
#include "materials/TableForMode.h"
#include "sdk/CallBack.h"
#include "support/ResourceStrings.h"
// The host keeps an object's parametric format in a record where it models
// records, else as a name on the object.
#include "host/Records.h"
#include "materials/TSColor.h"
#include "tests/fixtures/TestHost.h"

namespace {

using host::HostObject;

// The name a plug-in object's format must have for the walk to enter it as a viewport. The
// comparison ignores case but covers the whole name, as ViewportFormatNameIgnoresCase shows.
constexpr const char* kViewportFormat = "NNA_DesignLayerViewport";

// Makes the object a plug-in object of the parametric format `name`.
void SetFormat(host::Document& doc, HostObject* object, const std::string& name) {
  // An empty name attaches no record, so a table of cases can pass "" for objects that are not
  // plug-in objects.
  if (name.empty()) return;
  host::AttachParametricRecord(doc, object, name);
}

// A matrix that moves without turning: the members other than the offset stay as the default
// constructor leaves them.
TransformMatrix Offset(double x, double y, double z) {
  TransformMatrix m;
  m.offset = WorldPt3(x, y, z);
  return m;
}

std::string Show(const WorldPt3& p) {
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

// One export's records over a drawing of one layer, with the host's progress
// dialog; the records are reached through Global and gExp while it lives.
class WalkScene {
 public:
  // The order matters. The settings block is filled before the table is made from it, and the
  // host, an earlier member, already exists when the progress dialog is asked for through gCBP.
  // Global and gExp then point into this object, so two scenes alive at once would compete for
  // them.
  WalkScene() {
    settings.block.Version = 1300;
    settings.block.ShaderInfo = kModeFillFore;
    settings.table = NewTabShader(&settings.block, false);
    settings.table->InitTS();
    Global = &settings;
    // With a scale of 1 the tests can compare exported coordinates directly with the ones they
    // draw.
    run.scale = 1;
    run.scaleKey = 1;
    // With a step of 1 a gathered weight of 2 already moves the bar, which the cancel test relies
    // on. The progress cases put their own step here.
    run.progressStep = 1;
    SlvKit::ISlvMgr::newSlvMgr(run.manager.put(), SlvKit::eVersionSLV50, nullptr);
    run.geometry = run.manager->objects()->add(-1);
    // The query hands back a plain interface pointer without a smart holder, so the destructor has
    // to release it.
    ISdkUnknown* unknown = nullptr;
    GS_SdkQueryInterface(gCBP, &IID_ProgressDialog, &unknown);
    run.progress = static_cast<IProgressDialog*>(unknown);
    gExp = &run;
    // A layer has no parent. As the first layer made it is also the first one walked, and layers
    // that tests add later follow it.
    layer = doc().NewObject(kLayerType, "Layer-1", nullptr);
  }
  // Runs while the host member is still alive, so the dialog can be released. The table is deleted
  // through settings.table, so a test that swaps the table must delete the old one and leave a
  // pointer that can be deleted here.
  ~WalkScene() {
    if (run.progress) run.progress->Release();
    delete settings.table;
    Global = nullptr;
    gExp = nullptr;
  }

  host::Document& doc() { return host.doc(); }

  // The export pass as the walk driver runs it.
  void ExportPass() {
    // A walk that already has a result does nothing more, so one left from an earlier pass would
    // end this one at its first object.
    run.walkResult = 0;
    WalkDrawing(nullptr);
  }
  Sint32 Count() {
    // Starts at -1 rather than 0, so that the empty drawing's expected 0 proves that CountObjects
    // sets the total itself instead of adding to what it is given.
    Sint32 total = -1;
    CountObjects(total);
    return total;
  }

  HostObject* Light(HostObject* parent) { return doc().NewObject(kLightType, "", parent); }
  // A solid with a one-triangle 3D form.
  HostObject* Solid(Sint16 type, HostObject* parent) {
    HostObject* o = doc().NewObject(type, "", parent);
    o->edit().mesh.push_back({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true});
    return o;
  }
  // Makes a plug-in object that the walk takes for a viewport: the format name marks it, and the
  // model matrix places its members. Members are added by the caller with the viewport as their
  // parent.
  HostObject* Viewport(HostObject* parent, const TransformMatrix& model) {
    HostObject* v = doc().NewObject(kPluginObjectType, "", parent);
    SetFormat(doc(), v, kViewportFormat);
    v->edit().matrix = model;
    v->edit().hasModelMatrix = true;
    return v;
  }
  HostObject* Group(HostObject* parent) { return doc().NewObject(kGroupType, "", parent); }
  // Elevations are lengths in the document's units: in millimetres they are
  // the coordinates' own.
  void Elevate(HostObject* l, double z) {
    // The unit is set for the whole document, not for this layer alone, so coordinates and the
    // elevations of other layers are read in millimetres from then on too.
    doc().units().unitsPerInch = 25.4;
    l->edit().variables[157] = TVariableBlock(z);
  }

  // Declared first, so it is built before the other members and destroyed after them; the
  // constructor and destructor bodies both need a living host.
  testing_support::TestHost host;
  TExportSettings settings{};
  // Starts zeroed, so lightCount and walkResult are 0 before a pass. The tests read the outcome of
  // a walk from here.
  TExportRun run{};
  HostObject* layer = nullptr;
};

// Gives each TEST_F a scene of its own. The tests that loop over cases make a scene per case
// instead, so that no lights, alerts or conversions carry over.
class WalkTest : public ::testing::Test, public WalkScene {};

// ---- Weights of the counting pass ----------------------------------------------

struct WeightCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture. What they need comes in
  // as arguments: the scene for its helpers, the document and the first layer.
  void (*build)(WalkScene& s, host::Document& d, HostObject* layer);
  Sint32 expected;
};

TEST(WalkWeights, CountingPassSumsTheWeightsOfWhatTheWalkVisits) {
  const WeightCase cases[] = {
      {"empty drawing", [](WalkScene&, host::Document&, HostObject*) {}, 0},
      {"wall", [](WalkScene&, host::Document& d, HostObject* l) { d.NewObject(kWallType, "", l); }, 40},
      {"symbol, extrude, roof, solid",
       [](WalkScene&, host::Document& d, HostObject* l) {
         // Four objects that weigh 40 together, as much as one wall.
         for (Sint16 type : {15, 24, 71, 84}) d.NewObject(type, "", l);
       },
       40},
      {"type 40 and a 2D object",
       [](WalkScene&, host::Document& d, HostObject* l) {
         // The rectangle weighs 1, so type 40 accounts for the other 2.
         d.NewObject(kMeshType, "", l);
         d.NewObject(kRectType, "", l);
       },
       3},
      {"group of a wall and a light",
       [](WalkScene&, host::Document& d, HostObject* l) {
         // The group counts as well as its members: 1 for the group, 40 for the wall and 1 for the
         // light.
         HostObject* g = d.NewObject(kGroupType, "", l);
         d.NewObject(kWallType, "", g);
         d.NewObject(kLightType, "", g);
       },
       42},
      {"invisible group is weighed once",
       [](WalkScene&, host::Document& d, HostObject* l) {
         // The group's own 1 is counted but its members are not visited. Were they, the total
         // would be 1 + 40 + 1 = 42.
         HostObject* g = d.NewObject(kGroupType, "", l);
         g->visibility = kVisibilityInvisible;
         d.NewObject(kWallType, "", g);
         d.NewObject(kRectType, "", g);
       },
       1},
      {"group of a hidden class is weighed once",
       [](WalkScene&, host::Document& d, HostObject* l) {
         // The group itself stays visible here; its class alone hides it, and that has to stop the
         // walk just as the group's own visibility does.
         HostObject* g = d.NewObject(kGroupType, "", l);
         g->classId = d.AddClass("Hidden", kVisibilityInvisible);
         d.NewObject(kWallType, "", g);
       },
       1},
      {"roof element and its part",
       [](WalkScene&, host::Document& d, HostObject* l) {
         // The element gives 10 and the polygon inside it 1, so a roof element is entered by the
         // counting pass.
         HostObject* r = d.NewObject(kRoofElementType, "", l);
         d.NewPoly3D(r, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true);
       },
       11},
      {"plug-in object: its parts are not weighed",
       [](WalkScene&, host::Document& d, HostObject* l) {
         // A plug-in object is converted as a whole, so it stands for its parts with a weight of
         // 1. Counting the wall inside would give 41.
         HostObject* p = d.NewObject(kPluginObjectType, "", l);
         d.NewObject(kWallType, "", p);
       },
       1},
      {"viewport: its members are weighed",
       [](WalkScene& s, host::Document& d, HostObject* l) {
         // Unlike other plug-in objects a viewport is entered, so its own 1 is joined by the
         // wall's 40.
         HostObject* v = s.Viewport(l, TransformMatrix());
         d.NewObject(kWallType, "", v);
       },
       41},
      {"layer link: the linked layer's objects are weighed, and again on their layer",
       [](WalkScene&, host::Document& d, HostObject* l) {
         // This is a layer of the drawing as well as the link's target. Through the link it adds 1
         // + 40 + 1, the link included, and the walk then reaches it in its own turn for another
         // 40 + 1.
         HostObject* other = d.NewObject(kLayerType, "Other", nullptr);
         d.NewObject(kWallType, "", other);
         d.NewObject(kRectType, "", other);
         HostObject* link = d.NewObject(kLayerLinkType, "", l);
         link->edit().definition = other;
       },
       42 + 41},
      {"layer link to its own layer is not entered",
       [](WalkScene&, host::Document& d, HostObject* l) {
         d.NewObject(kRectType, "", l);
         HostObject* link = d.NewObject(kLayerLinkType, "", l);
         link->edit().definition = l;
       },
       // rect and link; the link leads back into the layer being walked
       2},
  };
  for (const WeightCase& c : cases) {
    // Made inside the loop, so the previous scene has cleared Global and gExp before this one sets
    // them.
    WalkScene t;
    c.build(t, t.doc(), t.layer);
    const Sint32 total = t.Count();
    EXPECT_EQ(total, c.expected) << c.name << ": total " << total << ", expected " << c.expected;
    EXPECT_EQ(t.run.lightCount, 0) << c.name << ": the counting pass collects no light";
    EXPECT_TRUE(t.host.app.conversions().empty()) << c.name << ": the counting pass converts nothing";
  }
}

TEST_F(WalkTest, SelectedOnlyWeighsOnlyTheSelection) {
  doc().NewObject(kWallType, "", layer)->selected = true;
  doc().NewObject(kWallType, "", layer);
  // The setting is read at each count, which lets the same two walls give 40 with it on and 80
  // with it off.
  settings.SelectedObjOnly = 1;
  EXPECT_EQ(Count(), 40);
  settings.SelectedObjOnly = 0;
  EXPECT_EQ(Count(), 80);
}

// Layers L1 .. Ln, each linking the one below twice, the fixture's layer on
// top; L0 holds one polygon. Walked per link, that is 2^n visits of L0.
HostObject* LinkChain(WalkScene& s, int n) {
  std::vector<HostObject*> layers;
  for (int i = 0; i <= n; ++i) layers.push_back(s.doc().NewObject(kLayerType, "L" + std::to_string(i), nullptr));
  s.doc().NewPoly3D(layers[0], {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true);
  // The scene's layer goes on top of the chain, although it was made first. The walk therefore
  // starts at the top and reaches the lower layers through links before it comes to them on their
  // own.
  layers.push_back(s.layer);
  for (int i = 1; i <= n + 1; ++i)
    for (int k = 0; k < 2; ++k) {
      HostObject* link = s.doc().NewObject(kLayerLinkType, "", layers[size_t(i)]);
      link->edit().definition = layers[size_t(i - 1)];
      // The first link of each pair leaves its layer in place and the second lifts it by 10, so
      // the height of a face tells which links led to it.
      link->edit().matrix = Offset(0, 0, 10.0 * k);
    }
  return layers[0];
}

TEST_F(WalkTest, LinksThatShareLayersWalkEachLayerOnceThroughLinks) {
  LinkChain(*this, 16);
  // 17 layers of two links each, then the polygon under the first links;
  // then each linked layer on its own: its two links or the polygon.
  EXPECT_EQ(Count(), (17 * 2 + 1) + (16 * 2 + 1));
}

TEST_F(WalkTest, DeepNestingEnds) {
  HostObject* parent = layer;
  // Makes 50 groups more than the limit, with the light inside the innermost one.
  for (int i = 0; i < kMaxWalkDepth + 50; ++i) parent = Group(parent);
  Light(parent);
  // Each group reached weighs 1, and those at depths 0 to kMaxWalkDepth are reached. The groups
  // further down and the light add nothing.
  EXPECT_EQ(Count(), kMaxWalkDepth + 1);
  ExportPass();
  // Reaching the nesting limit is no error: the walk leaves out what lies deeper and ends with a
  // result of 0.
  EXPECT_EQ(run.walkResult, 0);
  EXPECT_EQ(run.lightCount, 0) << "the light below the nesting limit is not reached";
}

// ---- Progress ------------------------------------------------------------------

struct ProgressCase {
  const char* name;
  std::vector<Sint16> types;  // top-level objects
  Sint32 step;
  // The sum of the steps given to the dialog, while advances counts the calls that gave them.
  Uint32 advanced;
  int advances;
};

// Weight gathers until it is greater than the step, then the bar moves by the whole steps in it.
// Five objects of weight 1 with step 1 move it by 2 after the second and by 2 after the fourth,
// and the fifth stays gathered: 4 in 2 calls. A wall with step 3 gives 40 / 3 = 13.
TEST(WalkProgress, AdvancesWhenTheGatheredWeightExceedsTheStep) {
  const ProgressCase cases[] = {
      {"five 2D objects, step 1", {kRectType, kRectType, kRectType, kRectType, kRectType}, 1, 4, 2},
      {"five 2D objects, step 10", {kRectType, kRectType, kRectType, kRectType, kRectType}, 10, 0, 0},
      {"a converted wall moves the bar once by its own weight", {kWallType}, 1, 40, 1},
      {"wall, step 3", {kWallType}, 3, 13, 1},
  };
  for (const ProgressCase& c : cases) {
    WalkScene t;
    // Walls get a 3D form so that there is something to convert. The polygons that come out of it
    // must not add to the wall's 40.
    for (Sint16 type : c.types) type == kWallType ? t.Solid(type, t.layer) : t.doc().NewObject(type, "", t.layer);
    t.run.progressStep = c.step;
    t.ExportPass();
    const auto& log = t.host.app.progress();
    EXPECT_EQ(log.advanced, c.advanced) << c.name << ": advanced " << log.advanced << ", expected " << c.advanced;
    EXPECT_EQ(log.advances, c.advances) << c.name << ": advances " << log.advances << ", expected " << c.advances;
    EXPECT_EQ(t.run.walkResult, 0) << c.name;
  }
}

TEST_F(WalkTest, CancelEndsTheWalkWithoutAnAlert) {
  // The second rectangle brings the weight to 2, over the step of 1, so the first advance and with
  // it the cancel come there. The third rectangle and the light are then passed over.
  host.app.cancelAfterAdvances = 1;
  for (int i = 0; i < 3; ++i) doc().NewObject(kRectType, "", layer);
  Light(layer);
  ExportPass();
  EXPECT_EQ(run.walkResult, kWalkCancelled);
  EXPECT_EQ(run.lightCount, 0) << "objects after the cancel are passed over";
  EXPECT_TRUE(host.app.alerts().empty());
}

// ---- Lights and the matrices they are met under --------------------------------

TEST_F(WalkTest, LightsAreCollectedUnderTheirContainersMatrices) {
  HostObject* top = Light(layer);
  // Groups have no placement of their own here, so the light is expected at the origin even two
  // groups deep.
  HostObject* inGroup = Light(Group(Group(layer)));

  HostObject* other = doc().NewObject(kLayerType, "Other", nullptr);
  HostObject* linked = Light(other);
  HostObject* link = doc().NewObject(kLayerLinkType, "", layer);
  link->edit().definition = other;
  link->edit().matrix = Offset(10, 0, 0);

  HostObject* hidden = Group(layer);
  hidden->visibility = kVisibilityInvisible;
  Light(hidden);

  // A link inside a link turned a quarter about z: the inner placement comes
  // first, so its offset turns with the outer link.
  HostObject* middle = doc().NewObject(kLayerType, "Middle", nullptr);
  HostObject* inner = doc().NewObject(kLayerType, "Inner", nullptr);
  HostObject* deep = Light(inner);
  HostObject* turned = doc().NewObject(kLayerLinkType, "", layer);
  turned->edit().definition = middle;
  turned->edit().matrix = Offset(20, 0, 0);
  // The turn sends x to y, so the inner offset (5, 0, 0) becomes (0, 5, 0) and the outer one makes
  // it (20, 5, 0). Multiplied in the other order the light would land at (25, 0, 0).
  turned->edit().matrix.mat[0][0] = turned->edit().matrix.mat[1][1] = 0;
  turned->edit().matrix.mat[0][1] = 1;  // x becomes y
  turned->edit().matrix.mat[1][0] = -1;
  HostObject* innerLink = doc().NewObject(kLayerLinkType, "", middle);
  innerLink->edit().definition = inner;
  innerLink->edit().matrix = Offset(5, 0, 0);

  ExportPass();
  // Six lights from four that can be reached: the two in linked layers are met twice. Middle's own
  // turn adds none, because Inner was already entered through a link; a light at (5, 0, 0) would
  // be a seventh.
  ASSERT_EQ(run.lightCount, 6) << "the light in the invisible group is not collected";
  struct Expected {
    const char* name;
    HostObject* light;
    WorldPt3 offset;
  } expected[] = {
      {"top level", top, {0, 0, 0}},
      {"two groups deep", inGroup, {0, 0, 0}},
      {"through the layer link", linked, {10, 0, 0}},
      {"through a link inside a turned link", deep, {20, 5, 0}},
      {"on its own layer", linked, {0, 0, 0}},
      {"the inner layer on its own", deep, {0, 0, 0}},
  };
  // The position in run.lights is part of the check: lights are stored in the order the walk meets
  // them, the first layer with its links before the later layers.
  for (int i = 0; i < 6; ++i) {
    const TLight& got = run.lights[i];
    EXPECT_EQ(got.handle, expected[i].light->handle()) << expected[i].name;
    EXPECT_EQ(got.matrix.offset, expected[i].offset)
        << expected[i].name << ": offset " << Show(got.matrix.offset) << ", expected " << Show(expected[i].offset);
  }
}

TEST_F(WalkTest, ViewportMatrixIsLoweredByTheLayerElevation) {
  // As the walk starts a top-level object on a layer of elevation 100.
  Elevate(layer, 100);
  HostObject* viewport = Viewport(layer, Offset(5, 0, 50));
  HostObject* light = Light(viewport);
  // Called directly with the matrix a top-level object would get. The viewport's 50 plus the 100
  // passed in, less the layer's elevation of 100, leaves 50; without the lowering it would be 150.
  EXPECT_EQ(_ProcessObject(viewport->handle(), Offset(0, 0, 100), nullptr), 0);
  ASSERT_EQ(run.lightCount, 1);
  EXPECT_EQ(run.lights[0].handle, light->handle());
  EXPECT_EQ(run.lights[0].matrix.offset, WorldPt3(5, 0, 50))
      << "offset " << Show(run.lights[0].matrix.offset) << ": the elevation is counted once";
}

TEST_F(WalkTest, ViewportFormatNameIgnoresCase) {
  HostObject* upper = doc().NewObject(kPluginObjectType, "", layer);
  SetFormat(doc(), upper, "NNA_DESIGNLAYERVIEWPORT");
  HostObject* other = doc().NewObject(kPluginObjectType, "", layer);
  // One letter longer than the viewport format, so a comparison of the beginning alone would
  // wrongly accept it.
  SetFormat(doc(), other, "NNA_DesignLayerViewports");
  EXPECT_TRUE(IsViewport(upper->handle()));
  EXPECT_FALSE(IsViewport(other->handle()));
  EXPECT_FALSE(IsViewport(layer->handle()));
}

// ---- Converted objects -----------------------------------------------------------

struct ConversionCase {
  const char* name;
  Sint16 type;
  bool visible;
  const char* format;  // plug-in objects
  bool converted;
};

TEST(WalkConversion, SolidsAreConvertedAndTheirPolygonsDeleted) {
  const ConversionCase cases[] = {
      {"wall", kWallType, true, "", true},
      {"type 40", kMeshType, true, "", true},
      {"symbol", 15, true, "", true},
      {"plug-in object", kPluginObjectType, true, "Door", true},
      {"invisible wall", kWallType, false, "", false},
      {"2D object", kRectType, true, "", false},
      {"viewport is entered, not converted", kPluginObjectType, true, kViewportFormat, false},
  };
  for (const ConversionCase& c : cases) {
    WalkScene t;
    // Every case gets a 3D form, even the rectangle. Where no conversion follows, the reason is
    // the type, the visibility or the format, not a lack of something to convert.
    HostObject* o = t.Solid(c.type, t.layer);
    SetFormat(t.doc(), o, c.format);
    if (!c.visible) o->visibility = kVisibilityInvisible;
    // Counted before the walk, so that a converted group left behind on the layer would show as an
    // extra child.
    const size_t before = t.layer->children.size();
    t.ExportPass();
    const auto& conversions = t.host.app.conversions();
    ASSERT_EQ(conversions.size(), c.converted ? 1u : 0u) << c.name;
    if (c.converted) {
      // A logged conversion pairs the handle of the group it made with the handle of its source.
      // The first no longer resolves after the walk, while the source must remain in the drawing.
      EXPECT_EQ(conversions[0].second, o->handle()) << c.name;
      EXPECT_EQ(t.doc().Resolve(conversions[0].first), nullptr) << c.name << ": the converted group is deleted";
    }
    EXPECT_EQ(t.layer->children.size(), before) << c.name;
    // The flag has to be down again after the walk, whether or not an object was converted.
    EXPECT_FALSE(t.run.insideVolume) << c.name;
    EXPECT_EQ(t.run.walkResult, 0) << c.name;
    EXPECT_TRUE(t.host.app.alerts().empty()) << c.name;
  }
}

// ---- Faces -------------------------------------------------------------------------

// A walk whose colour table gives every colour a material, over a point store.
class FaceScene : public WalkScene {
 public:
  FaceScene() {
    // The cast relies on the table that the base constructor made for kModeFillFore being a
    // TSColor. A test that wants another kind of table replaces it after this constructor has run.
    static_cast<TSColor*>(settings.table)->AddAllColors();
    run.points = new BDDPoints();
    run.points->BddInit(kPointStoreRecordSize, kPointStoreTag, kPointStorePerBlock, kPointStoreBlocks);
  }
  // The point store belongs to this class, since the base destructor does not delete it. It goes
  // before the base clears gExp and releases the dialog.
  ~FaceScene() { delete run.points; }
  SlvKit::ISlvList<SlvKit::ISlvFace>* faces() { return run.geometry->faces(); }
  // A face holds places in the geometry's shared point list, not coordinates, so corner i takes
  // two lookups. Both results are dereferenced directly, so the face and the corner must exist.
  SlvKit::SlvVec3 Point(SlvKit::ISlvFace* face, int i) {
    return *run.geometry->points()->get(int(*face->indices()->get(i)));
  }
};

class WalkFacesTest : public ::testing::Test, public FaceScene {};

// Lights past the 150th are left out, said once, and the walk goes on: the
// geometry after them, on their layer and on later ones, is still exported.
TEST_F(WalkFacesTest, LightsPastThe150thAreLeftOutOnceAndTheWalkGoesOn) {
  for (int i = 0; i < kMaxLights; ++i) Light(layer);
  // With kMaxLights already taken, this light goes over the limit three groups deep. The walk must
  // carry on from there, not just at the top level.
  Light(Group(Group(Group(layer))));
  Light(layer);
  doc().NewPoly3D(Group(layer), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true);
  HostObject* later = doc().NewObject(kLayerType, "Layer-2", nullptr);
  Light(later);
  doc().NewPoly3D(later, {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}, true);
  ExportPass();
  EXPECT_EQ(run.walkResult, 0);
  EXPECT_EQ(run.lightCount, kMaxLights);
  EXPECT_EQ(faces()->count(), 2) << "the walk stopped at the 151st light";
  // Three lights are left out, two on this layer and one on the next, yet a single alert is shown
  // for the whole walk.
  ASSERT_EQ(host.app.alerts().size(), 1u);
  TXString text;
  GetSdkRString(text, 11000, kErrTooManyLights);
  EXPECT_EQ(host.app.alerts()[0], text.ToUTF8());
}

TEST_F(WalkFacesTest, PolygonsWithoutFillOrWithTwoVerticesGiveNoFace) {
  doc().NewPoly3D(layer, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true)->fillPattern = 0;
  doc().NewPoly3D(layer, {{0, 0, 0}, {1, 0, 0}}, false);
  // Lies at x = 5, away from the two polygons that are left out, so the last check can tell which
  // one became the face.
  doc().NewPoly3D(layer, {{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}, true);
  ExportPass();
  EXPECT_EQ(run.walkResult, 0);
  EXPECT_TRUE(host.app.alerts().empty());
  ASSERT_EQ(faces()->count(), 1);
  EXPECT_EQ(faces()->get(0)->indices()->count(), 3);
  EXPECT_EQ(Point(faces()->get(0), 0).x, 5);
}

// The first triangle takes points 0 to 2, so a kept polygon starts at index 3. Repeated
// neighbours, a last vertex equal to the first and points merged by the store count once, and a
// face needs three left. The spike 10, 11, 10 keeps two and is dropped, while three different
// points in a line are kept.
TEST(WalkFaces, AFaceLeftOutTakesNoMaterialAndTheOthersKeepTheirPlaces) {
  // Between two triangles of their own colours, a polygon in a third colour
  // that the export keeps or leaves out. Every colour is a material once a
  // face of it is written; the faces' materials are the places of their
  // shaders.
  constexpr double kInf = HUGE_VAL;
  using Indexes = std::vector<std::uint32_t>;
  struct Case {
    const char* name;
    std::vector<WorldPt3> vertices;
    bool filled;
    Indexes expected;  // its face's indices; empty: no face
    bool told;         // the user hears of vertices that are not finite
  };
  const Case cases[] = {
      {"closed on its first vertex", {{10, 0, 0}, {11, 0, 0}, {11, 1, 0}, {10, 1, 0}, {10, 0, 0}}, true, {3, 4, 5, 6}, false},
      {"a vertex twice in a row", {{10, 0, 0}, {11, 0, 0}, {11, 0, 0}, {10, 1, 0}}, true, {3, 4, 5}, false},
      {"three points in a line", {{10, 0, 0}, {11, 0, 0}, {12, 0, 0}}, true, {3, 4, 5}, false},
      {"a spike", {{10, 0, 0}, {11, 0, 0}, {10, 0, 0}}, true, {}, false},
      {"two vertices the point store merges", {{100, 0, 0}, {100 + 1e-12, 0, 0}, {105, 0, 0}}, true, {}, false},
      {"two vertices merged with a point stored before", {{0, 0, 0}, {5e-14, 0, 0}, {12, 0, 0}}, true, {}, false},
      {"all on one point", {{10, 0, 0}, {10, 0, 0}, {10, 0, 0}}, true, {}, false},
      {"without fill", {{10, 0, 0}, {11, 0, 0}, {10, 1, 0}}, false, {}, false},
      {"two vertices", {{10, 0, 0}, {11, 0, 0}}, true, {}, false},
      {"a vertex that is not finite among three", {{kInf, 0, 0}, {11, 0, 0}, {10, 1, 0}}, true, {}, true},
      {"a vertex that is not finite among four", {{10, 0, 0}, {kInf, 0, 0}, {11, 0, 0}, {10, 1, 0}}, true, {3, 4, 5},
       true},
  };
  for (const Case& c : cases) {
    FaceScene t;
    t.doc().NewPoly3D(t.layer, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true)->colors.fillFore = ColorRef(1);
    HostObject* polygon = t.doc().NewPoly3D(t.layer, c.vertices, true);
    polygon->colors.fillFore = ColorRef(2);
    if (!c.filled) polygon->fillPattern = 0;
    t.doc().NewPoly3D(t.layer, {{20, 0, 0}, {21, 0, 0}, {20, 1, 0}}, true)->colors.fillFore = ColorRef(3);
    t.ExportPass();
    EXPECT_EQ(t.run.walkResult, 0) << c.name;
    // Just the vertices that are not finite are reported. The other polygons are left out
    // silently, and in neither case does the walk end with an error.
    EXPECT_EQ(t.host.app.alerts().size(), c.told ? 1u : 0u) << c.name;
    const bool kept = !c.expected.empty();
    EXPECT_EQ(t.faces()->count(), kept ? 3 : 2) << c.name;
    const int shaders = t.run.manager->propertiesManager()->count();
    EXPECT_EQ(shaders, t.faces()->count()) << c.name << ": a shader per colour of a written face";
    // Colours differ, so face f must use shader f. If a left-out polygon still took a material,
    // the last triangle would be face 1 with material 2.
    for (int f = 0; f < t.faces()->count(); ++f)
      EXPECT_EQ(t.faces()->get(f)->material(), f) << c.name << ": face " << f;
    if (kept && t.faces()->count() == 3) {
      SlvKit::ISlvList<std::uint32_t>* indices = t.faces()->get(1)->indices();
      Indexes got;
      for (int i = 0; i < indices->count(); ++i) got.push_back(*indices->get(i));
      EXPECT_EQ(got, c.expected) << c.name;
    }
  }
}

TEST_F(WalkFacesTest, PolygonWithoutMaterialGivesNoFace) {
  // A table that does not add colours, with no material.
  delete settings.table;
  settings.table = NewTabShader(&settings.block, false);
  settings.table->InitTS();
  doc().NewPoly3D(layer, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true);
  ExportPass();
  EXPECT_EQ(run.walkResult, 0);
  EXPECT_EQ(faces()->count(), 0);
}

TEST_F(WalkFacesTest, FacesArePlacedByTheirLinkAndShareTheirPoints) {
  HostObject* other = doc().NewObject(kLayerType, "Other", nullptr);
  doc().NewPoly3D(other, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true);
  HostObject* link = doc().NewObject(kLayerLinkType, "", layer);
  link->edit().definition = other;
  link->edit().matrix = Offset(10, 0, 0);
  HostObject* wall = Solid(kWallType, layer);
  wall->edit().mesh.push_back({{{1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, true});
  ExportPass();
  // In walking order: the linked polygon, the wall's two polygons, then the linked polygon again
  // on its own layer.
  ASSERT_EQ(faces()->count(), 4);
  EXPECT_EQ(Point(faces()->get(0), 0).x, 10) << "the linked layer's polygon is placed by the link";
  EXPECT_EQ(*faces()->get(1)->indices()->get(1), *faces()->get(2)->indices()->get(0))
      << "the wall's two polygons share the point (1, 0, 0)";
  EXPECT_EQ(Point(faces()->get(3), 0).x, 0) << "and on its own layer where it lies";
  // The linked polygon brings 3 points and the wall 4, as its triangles share two. On its own
  // layer the polygon lies on points the wall has already stored, so it adds none.
  EXPECT_EQ(run.geometry->points()->count(), 7);
}

// A viewport's matrix already contains its height, so the elevation of the layer that holds it is
// taken off. With the linking layer at 10, the polygon lands at 10 + 30 = 40 and the viewport's at
// 40 + 5 - 30 = 15. Taking off the linking layer's 10 instead would give 35.
TEST(WalkViewports, AViewportMovesWithTheRestOfItsLayer) {
  // The viewport's layer (elevation 30) holds a polygon at z 0 and a viewport
  // placing its own polygon 5 up; the walk's first layer (elevation 10 or 30)
  // shows that layer through a link, or nothing.
  struct Case {
    const char* name;
    double linkingElevation;  // negative: no link
    std::vector<double> faceZ;
  };
  const Case cases[] = {
      {"on its own layer only", -1, {30, 5}},
      {"through a link from a layer of another elevation", 10, {40, 15, 30, 5}},
      {"through a link from a layer of the same elevation", 30, {60, 35, 30, 5}},
  };
  for (const Case& c : cases) {
    FaceScene t;
    HostObject* own = t.doc().NewObject(kLayerType, "Own", nullptr);
    t.Elevate(own, 30);
    t.doc().NewPoly3D(own, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true);
    HostObject* viewport = t.Viewport(own, Offset(0, 0, 5));
    t.doc().NewPoly3D(viewport, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true);
    if (c.linkingElevation >= 0) {
      t.Elevate(t.layer, c.linkingElevation);
      HostObject* link = t.doc().NewObject(kLayerLinkType, "", t.layer);
      link->edit().definition = own;
    }
    t.ExportPass();
    EXPECT_EQ(t.run.walkResult, 0) << c.name;
    std::vector<double> z;
    // Heights are gathered in the order of the faces: first what the link shows, then the layer on
    // its own, each time the polygon before the viewport.
    for (int f = 0; f < t.faces()->count(); ++f) z.push_back(t.Point(t.faces()->get(f), 0).z);
    EXPECT_EQ(z, c.faceZ) << c.name;
  }
}

TEST_F(WalkFacesTest, WallsAndExtrudesTexturedOnTheirOwnPartsGiveFacesInTextureMode) {
  delete settings.table;
  settings.block.ShaderInfo = kModeTexture;
  // The table is made from the block, so the mode has to be changed first and the table rebuilt
  // after it.
  settings.table = NewTabShader(&settings.block, false);
  settings.table->InitTS();
  const std::vector<WorldPt3> triangle{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  HostObject* wall = doc().NewObject(kWallType, "", layer);
  for (Sint16 part = 7; part <= 13; ++part) {
    wall->edit().textures[part] = doc().AddTexture("Wall part " + std::to_string(part));
    std::vector<WorldPt3> moved = triangle;
    // The part number becomes the height, so face i can be recognised by z = 7 + i and a lost or
    // swapped part shows up.
    for (WorldPt3& v : moved) v.z = part;
    wall->edit().mesh.push_back({moved, true, part});
  }
  HostObject* extrude = doc().NewObject(kExtrudeType, "", layer);
  extrude->edit().textures[4] = doc().AddTexture("Extrude side");
  // This polygon carries part 0 while the extrude's one texture sits in slot 4. It still has to
  // give a face, the eighth, with a material of its own.
  extrude->edit().mesh.push_back({triangle, true, 0});
  ExportPass();
  EXPECT_EQ(run.walkResult, 0);
  EXPECT_TRUE(host.app.alerts().empty());
  ASSERT_EQ(faces()->count(), 8);
  EXPECT_EQ(run.manager->propertiesManager()->count(), 8) << "a material per textured part";
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(faces()->get(i)->material(), i) << "face " << i;
    EXPECT_EQ(Point(faces()->get(i), 0).z, 7 + i) << "face " << i;
  }
  EXPECT_EQ(faces()->get(7)->material(), 7);
}

TEST_F(WalkFacesTest, LayerLinkedFromItselfGivesItsFacesOnce) {
  doc().NewPoly3D(layer, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true);
  HostObject* link = doc().NewObject(kLayerLinkType, "", layer);
  link->edit().definition = layer;
  // The offset would put a second copy at x = 10 if the link were followed. The layer is already
  // being walked, so the link is not entered.
  link->edit().matrix = Offset(10, 0, 0);
  ExportPass();
  EXPECT_EQ(run.walkResult, 0);
  EXPECT_EQ(faces()->count(), 1);
}

TEST_F(WalkFacesTest, LayerReachedByManyLinksGivesItsFacesUnderTheFirstLink) {
  LinkChain(*this, 16);
  ExportPass();
  EXPECT_EQ(run.walkResult, 0);
  ASSERT_EQ(faces()->count(), 2) << "once through the first links, once on its own layer";
  // Had a second link been followed at some level, the face would lie 10 higher for each one.
  EXPECT_EQ(Point(faces()->get(0), 0).z, 0) << "every first link places it at 0";
}

TEST_F(WalkFacesTest, EveryVertexOfTheLargestPolygonIsRegistered) {
  // The host gives at most 32767 vertices, the largest 16-bit count.
  std::vector<WorldPt3> ring;
  // x rises with every vertex, so no two coincide and none may be dropped or merged. It also
  // numbers the corners: the last one, 32766, must have x = 32766.
  for (int i = 0; i < 32767; ++i) ring.emplace_back(i, i % 2, 0);
  struct Case {
    const char* name;
    bool solid;
  } cases[] = {{"3D polygon", false}, {"a solid's 3D form", true}};
  for (const Case& c : cases) {
    // This scene takes over Global and gExp from the fixture's own and clears them when it goes,
    // so the fixture's scene is not walked in this test.
    FaceScene t;
    if (c.solid) {
      HostObject* solid = t.doc().NewObject(kSolidType, "", t.layer);
      solid->edit().mesh.push_back({ring, true});
    } else {
      t.doc().NewPoly3D(t.layer, ring, true);
    }
    t.ExportPass();
    EXPECT_EQ(t.run.walkResult, 0) << c.name;
    ASSERT_EQ(t.faces()->count(), 1) << c.name;
    EXPECT_EQ(t.faces()->get(0)->indices()->count(), 32767) << c.name;
    EXPECT_EQ(t.run.geometry->points()->count(), 32767) << c.name;
    EXPECT_EQ(t.Point(t.faces()->get(0), 32766).x, 32766) << c.name;
  }
}

TEST_F(WalkFacesTest, RunningOutOfMemoryStopsTheWalkWithItsOwnAlert) {
  // Lowers what the host can convert, so that converting the plug-in object with its solid of
  // forty triangles fails. The polygon before it has already given its face by then.
  host.app.conversionLimit = 100;
  doc().NewPoly3D(layer, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true);
  HostObject* plugin = doc().NewObject(kPluginObjectType, "", layer);
  HostObject* big = doc().NewObject(kSolidType, "", plugin);
  big->edit().mesh.assign(40, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true});
  Light(layer);
  // Taken once the polygon, the plug-in object and the light are in place, so that remains of the
  // failed conversion would raise the number.
  const size_t before = layer->children.size();
  ExportPass();
  EXPECT_EQ(run.walkResult, kErrOutOfMemory);
  ASSERT_EQ(host.app.alerts().size(), 1u);
  TXString text;
  GetSdkRString(text, 11000, kErrOutOfMemory);
  EXPECT_FALSE(text.IsEmpty());
  EXPECT_EQ(host.app.alerts()[0], text.ToUTF8());
  EXPECT_EQ(faces()->count(), 1) << "what came before is kept";
  EXPECT_EQ(run.lightCount, 0) << "the walk ends there";
  EXPECT_EQ(layer->children.size(), before) << "no converted polygons are left behind";
  EXPECT_FALSE(run.insideVolume);
}

TEST_F(WalkTest, WalkStopsOnceItHasAResult) {
  Light(layer);
  run.walkResult = kErrStore;
  // Calls _ProcessObject directly, because ExportPass would first set the result back to 0. The
  // earlier result is returned unchanged and the light is not collected.
  EXPECT_EQ(_ProcessObject(layer->children[0]->handle(), TransformMatrix(), nullptr), kErrStore);
  EXPECT_EQ(run.lightCount, 0);
  EXPECT_TRUE(host.app.alerts().empty()) << "a result already shown is not shown again";
}

}  // namespace
