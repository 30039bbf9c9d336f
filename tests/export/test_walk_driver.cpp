// The walk driver: layers switched for the walk and restored, the progress
// dialog and screen updates around it, the lights after it.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <string>

#include "export/ExportSteps.h"
#include "tests/fixtures/PascalString.h"
#include "tests/fixtures/TestHost.h"

namespace {

using host::HostObject;

// What the host saw when the walk's traversal started.
struct WalkSeen {
  // The starting values are the opposite of what a walk should report: an observer that was not
  // called leaves screenInvalidation true and progressOpen false, and the checks on them fail.
  int walks = 0;
  Sint16 options = -1;
  std::map<std::string, Sint16> projections;  // layer name -> projection
  bool screenInvalidation = true;
  bool progressOpen = false;
};

// The observers are installed as plain function pointers, which carry no state of their own, so
// the record they fill and the lookup they forward to are held here. SetUp sets both pointers.
WalkSeen* gSeen = nullptr;
GSHostFunction (*gHostLookup)(const CallBackBlock*, Sint32) = nullptr;

// Stands in for the host's traversal. It notes the layers, the screen flag and the dialog before
// the first object is visited, then passes the same arguments on, so the walk still runs in full.
void ObservedForEachObject(CallBackPtr cbp, Sint16 options, GS_ForEachObjectProcPtr proc, void* data) {
  host::Host& h = host::Host::From(cbp);
  ++gSeen->walks;
  gSeen->options = options;
  for (HostObject* o : h.document().topLevel())
    if (o->type == kLayerType) gSeen->projections[o->name] = o->projection();
  gSeen->screenInvalidation = h.screenInvalidation;
  gSeen->progressOpen = h.progress().open;
  // The lookup answers a generic function pointer, which must be cast back to the type of this
  // selector's function before the call. Asking the block's current lookup instead of gHostLookup
  // would give this function again and recurse without end.
  reinterpret_cast<sdk::GSFunctionOf<sdk::kGS_ForEachObject>>(gHostLookup(cbp, sdk::kGS_ForEachObject))(
      cbp, options, proc, data);
}

// One selector is answered with the observer; the others reach the host's functions unchanged.
GSHostFunction ObservingLookup(const CallBackBlock* cbp, Sint32 selector) {
  if (selector == sdk::kGS_ForEachObject) return reinterpret_cast<GSHostFunction>(&ObservedForEachObject);
  return gHostLookup(cbp, selector);
}

class WalkDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = std::make_unique<TExportSettings>();
    settings->table = new tabShader(false);
    settings->NewFileMode = 1;
    run = std::make_unique<TExportRun>();
    run->scale = run->scaleKey = 1;
    run->progressStep = 1;
    // A failed assertion returns from SetUp here, before the next line goes through the manager
    // pointer.
    ASSERT_TRUE(SlvKit::ISlvMgr::newSlvMgr(run->manager.put(), SlvKit::eVersionSLV50, nullptr));
    run->geometry = run->manager->objects()->add(-1);
    Global = settings.get();
    gExp = run.get();

    CallBackBlock* cbp = host.app.callbackBlock();
    // Saved before it is replaced, because ObservingLookup forwards to it and TearDown puts it
    // back.
    gHostLookup = cbp->lookup;
    cbp->lookup = &ObservingLookup;
    gSeen = &seen;
  }
  void TearDown() override {
    host.app.callbackBlock()->lookup = gHostLookup;
    gSeen = nullptr;
    delete settings->table;
    Global = nullptr;
    gExp = nullptr;
  }

  HostObject* Layer(const char* name, Sint16 projection, bool visible = true) {
    HostObject* layer = host.doc().NewObject(kLayerType, name, nullptr);
    layer->edit().projection = projection;
    layer->visibility = visible ? kVisibilityVisible : kVisibilityInvisible;
    return layer;
  }
  // Looks one level down: a light counts when it is a direct child of a top-level object. The
  // comparison adds 0 or 1.
  int DrawingLights() {
    int n = 0;
    for (HostObject* layer : host.doc().topLevel())
      for (HostObject* o : layer->children) n += o->type == kLightType;
    return n;
  }

  testing_support::TestHost host;
  std::unique_ptr<TExportSettings> settings;
  std::unique_ptr<TExportRun> run;
  WalkSeen seen;
};

// The layer is made with the projection in before; during is what the observer notes as the
// traversal starts, after what is left when the export returns.
struct LayerCase {
  const char* name;
  Sint16 before;
  bool visible;
  Sint16 during, after;
};

// The rows in 2 guard the way back: a restore that turned whatever stands in 2 into 6 would pass
// the first row and fail the third and fourth.
const LayerCase kLayerCases[] = {
    {"visible in 6", 6, true, 2, 6},
    {"hidden in 6", 6, false, 6, 6},
    {"visible in 2", 2, true, 2, 2},
    {"hidden in 2", 2, false, 2, 2},
    {"visible in plan", 0, true, 0, 0},
    {"visible in 4", 4, true, 4, 4},
};

TEST_F(WalkDriverTest, LayersInProjection6AreWalkedIn2AndSetBack) {
  for (const LayerCase& c : kLayerCases) Layer(c.name, c.before, c.visible);
  EXPECT_EQ(_DoExportSLV2(), 0);
  ASSERT_EQ(seen.walks, 1);
  for (const LayerCase& c : kLayerCases) {
    HostObject* layer = nullptr;
    for (HostObject* o : host.doc().topLevel())
      if (o->name == c.name) layer = o;
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(seen.projections[c.name], c.during) << c.name << ": projection during the walk";
    EXPECT_EQ(layer->projection(), c.after) << c.name << ": projection after the export";
  }
}

TEST_F(WalkDriverTest, WalkRunsUnderTheProgressDialogWithScreenUpdatesOff) {
  Layer("Design", 0);
  EXPECT_EQ(_DoExportSLV2(), 0);
  EXPECT_EQ(seen.walks, 1);
  EXPECT_EQ(seen.options, ExportCriteria());
  // These two come from the observer's record; the checks further down ask the host once the
  // export has returned.
  EXPECT_FALSE(seen.screenInvalidation);
  EXPECT_TRUE(seen.progressOpen);

  const host::Host::ProgressLog& progress = host.app.progress();
  EXPECT_EQ(progress.dialogs, 1);
  EXPECT_EQ(progress.title, "Solvane Export");
  EXPECT_EQ(progress.message, "Exporting the drawing...");
  EXPECT_EQ(progress.steps, 250u);
  EXPECT_GE(progress.advanced, 250u);
  EXPECT_FALSE(progress.open);
  EXPECT_TRUE(host.app.screenInvalidation);
  EXPECT_EQ(run->progress, nullptr);
}

TEST_F(WalkDriverTest, NoProgressDialogMeansNoWalkAndLayersAsBefore) {
  Layer("Six", 6);
  Layer("Two", 2);
  // A refused dialog is answered with kErrStore, before the traversal and before a light is
  // written to the scene or a default one made in the drawing.
  host.app.offerProgress = false;
  EXPECT_EQ(_DoExportSLV2(), kErrStore);
  EXPECT_EQ(seen.walks, 0);
  EXPECT_EQ(run->manager->lights()->count(), 0);
  EXPECT_EQ(DrawingLights(), 0);
  EXPECT_EQ(host.doc().topLevel()[0]->projection(), 6);
  EXPECT_EQ(host.doc().topLevel()[1]->projection(), 2);
  EXPECT_TRUE(host.app.screenInvalidation);
  EXPECT_EQ(run->progress, nullptr);
}

TEST_F(WalkDriverTest, CancelStillClosesRestoresAndAnswers0) {
  HostObject* six = Layer("Six", 6);
  // A cancel is no error to the caller: the answer is 0, as for a full export.
  host.app.cancelAfterAdvances = 1;
  EXPECT_EQ(_DoExportSLV2(), 0);
  EXPECT_FALSE(host.app.progress().open);
  EXPECT_EQ(six->projection(), 6);
  EXPECT_TRUE(host.app.screenInvalidation);
}

// An error that stops the walk is the driver's answer; no light is written
// or made for a scene that will not be written.
TEST_F(WalkDriverTest, AnErrorThatStopsTheWalkIsAnsweredWithoutLights) {
  HostObject* six = Layer("Six", 6);
  // The forty triangles hang under a visible layer in 6, so the 6 found afterwards covers the
  // restore on the failing path too.
  host.doc().NewObject(kSolidType, "", six)->edit().mesh.assign(40, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true});
  host.app.conversionLimit = 100;
  EXPECT_EQ(_DoExportSLV2(), kErrOutOfMemory);
  EXPECT_EQ(run->manager->lights()->count(), 0);
  EXPECT_EQ(DrawingLights(), 0) << "a default light was made";
  EXPECT_FALSE(host.app.progress().open);
  EXPECT_EQ(six->projection(), 6);
  EXPECT_TRUE(host.app.screenInvalidation);
}

TEST_F(WalkDriverTest, LightsAreWrittenForANewFileOrOnRequest) {
  struct Case {
    const char* name;
    bool newFile, replaceLights;
    int sceneLights;
  } cases[] = {
      {"new file", true, false, 1},
      {"update, ReplaceLights set", false, true, 1},
      {"update, ReplaceLights clear", false, false, 0},
  };
  HostObject* layer = Layer("Design", 0);
  HostObject* light = host.doc().NewObject(kLightType, "", layer);
  light->edit().variables[54] = TVariableBlock(WorldPt3(0, 0, 100));
  for (const Case& c : cases) {
    // Run by hand to give each row a new run and scene. TearDown has to come first: SetUp alone
    // would save ObservingLookup as the host's lookup, and it would then forward to itself without
    // end. The host and its drawing stay, so the light made above serves the three rows.
    TearDown();
    SetUp();
    settings->NewFileMode = c.newFile;
    settings->ReplaceLights = c.replaceLights;
    EXPECT_EQ(_DoExportSLV2(), 0) << c.name;
    EXPECT_EQ(run->manager->lights()->count(), c.sceneLights) << c.name;
    // The drawing already has its light, so the count stays 1 and no default light joins it,
    // whether or not the scene received one.
    EXPECT_EQ(DrawingLights(), 1) << c.name;
  }
}

// The elevation is kept in the document's units; drawing coordinates are
// millimetres.
TEST_F(WalkDriverTest, LayerElevation) {
  HostObject* raised = Layer("Raised", 0);
  raised->edit().variables[157] = TVariableBlock(12.5);
  HostObject* flat = Layer("Flat", 0);
  HostObject* oddlyTyped = Layer("Odd", 0);
  oddlyTyped->edit().variables[157] = TVariableBlock(Sint16(7));

  // The expected height is the stored 12.5 divided by unitsPerInch and multiplied by 25.4: in feet
  // 12.5 * 12 * 25.4 = 3810. With a unit of zero or NaN the stored number comes back unconverted.
  struct Case {
    const char* name;
    double unitsPerInch, raised;
  } cases[] = {
      {"millimetres", 25.4, 12.5},
      {"centimetres", 2.54, 125},
      {"inches", 1, 317.5},
      {"feet", 1.0 / 12, 3810},
      {"units of no size", 0, 12.5},
      {"units of no number", std::numeric_limits<double>::quiet_NaN(), 12.5},
  };
  for (const Case& c : cases) {
    host.doc().units().unitsPerInch = c.unitsPerInch;
    EXPECT_EQ(GetLayerZ(nullptr), 0) << c.name;
    EXPECT_DOUBLE_EQ(GetLayerZ(raised->handle()), c.raised) << c.name;
    EXPECT_EQ(GetLayerZ(flat->handle()), 0) << c.name;
    // An elevation stored as an integer instead of a real is not converted: the 7 reads as 0.
    EXPECT_EQ(GetLayerZ(oddlyTyped->handle()), 0) << c.name;
  }
}

TEST_F(WalkDriverTest, LayerPassesByMode) {
  HostObject* visibleSix = Layer("visible 6", 6);
  HostObject* hiddenSix = Layer("hidden 6", 6, false);
  HostObject* two = Layer("2", 2);

  VerifyLayerViews();
  EXPECT_EQ(visibleSix->projection(), 2);
  EXPECT_EQ(hiddenSix->projection(), 6);
  EXPECT_EQ(two->projection(), 2);

  // Called alone, this pass also sets the layer that began in 2 to 6. A whole export leaves such a
  // layer in 2, as kLayerCases checks.
  InitLayers();
  EXPECT_EQ(visibleSix->projection(), 6);
  EXPECT_EQ(hiddenSix->projection(), 6);
  EXPECT_EQ(two->projection(), 6);

  // A mode of 3 and a null mode pointer both answer 0 and leave the layer as it is.
  Sint32 other = 3;
  two->edit().projection = 2;
  EXPECT_EQ(_VerifyLayer(two->handle(), gCBP, &other), 0);
  EXPECT_EQ(_VerifyLayer(two->handle(), gCBP, nullptr), 0);
  EXPECT_EQ(two->projection(), 2);
}

TEST(RmveSpaceStr, RemovesEverySpace) {
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"empty", "", ""},       {"none", "abc", "abc"},  {"inside", "a b", "ab"},
      {"last", "ab ", "ab"},   {"first", " ab", "ab"},  {"only spaces", "   ", ""},
      {"runs", " a  b ", "ab"}, {"tab kept", "a\tb", "a\tb"},
  };
  for (const Case& c : cases) {
    testing_support::PascalString p(c.in);
    // The answer is the buffer passed in: the string is shortened in place.
    EXPECT_EQ(RmveSpaceStr(p), p.data());
    EXPECT_EQ(testing_support::PascalText(p), c.out) << c.name << ": \"" << c.in << "\"";
  }
  EXPECT_EQ(RmveSpaceStr(nullptr), nullptr);
}

}  // namespace
