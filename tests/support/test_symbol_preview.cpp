/*
 * Checks dialogs that show temporary symbol definitions in image items. The two test dialogs
 * forward the host's Prep and ItemHit calls to lambdas set by a test, and their fill hooks record
 * the arguments and draw polygons into the definition they are given. A test fixes the clock,
 * queues a script of clicks, runs DoDialog and then compares the host's snapshots of the image
 * items with the recorded fills. The clock must be set before a dialog is built, because the
 * expected symbol names follow from the time.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../fixtures/TestHost.h"
#include "host/DialogHost.h"
#include "platform/Dates.h"
#include "support/SymbolPreviewDialogs.h"

namespace {

using host::DialogAction;
using host::DialogScript;
using host::HostObject;

constexpr short kPreviewLayout = 902;  // tests/fixtures/resources: images 3 and 4, buttons 5 and 6
constexpr int64_t kFiveAfterMidnight = 1700006400 + 5;  // 2023-11-15 00:00:05 UTC

// What a fill hook was given.
struct Fill {
  // 1 for FillSymbolDC and FillSymbolDC1, 2 for FillSymbolDC2, so a test can tell which hook ran.
  int which;
  int item;
  MCObjectHandle definition;
  void* data;
};

// Puts two 3D polygons into the definition, so a shown definition can be told
// from an empty one.
void AddGeometry(host::Document& doc, MCObjectHandle definition) {
  HostObject* d = doc.Resolve(definition);
  // ASSERT_NE returns from this helper only, so the calling test goes on after a failed lookup.
  ASSERT_NE(d, nullptr);
  doc.NewPoly3D(d, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true);
  doc.NewPoly3D(d, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}, true);
}

class OneSymbolDialog : public LayoutManagerPreviewUI {
 public:
  explicit OneSymbolDialog(host::Document& doc) : LayoutManagerPreviewUI(kPreviewLayout, nullptr), fDoc(doc) {}
  // Tests may leave either function empty. Prep and ItemHit check before calling, since calling an
  // empty std::function throws.
  std::function<void(OneSymbolDialog&)> prep;
  std::function<void(OneSymbolDialog&, int)> hit;
  std::vector<Fill> fills;
  int Prep() override {
    if (prep) prep(*this);
    return 1;
  }
  void ItemHit(int& item) override {
    if (hit) hit(*this, item);
  }
  void FillSymbolDC(int item, MCObjectHandle definition, void* data) override {
    fills.push_back({1, item, definition, data});
    AddGeometry(fDoc, definition);
  }

 private:
  host::Document& fDoc;
};

class TwoSymbolDialog : public LayoutManagerPreviewUI2 {
 public:
  explicit TwoSymbolDialog(host::Document& doc) : LayoutManagerPreviewUI2(kPreviewLayout, nullptr), fDoc(doc) {}
  std::function<void(TwoSymbolDialog&)> prep;
  std::function<void(TwoSymbolDialog&, int)> hit;
  std::vector<Fill> fills;
  int Prep() override {
    if (prep) prep(*this);
    return 1;
  }
  void ItemHit(int& item) override {
    if (hit) hit(*this, item);
  }
  void FillSymbolDC1(int item, MCObjectHandle definition, void* data) override {
    fills.push_back({1, item, definition, data});
    AddGeometry(fDoc, definition);
  }
  void FillSymbolDC2(int item, MCObjectHandle definition, void* data) override {
    fills.push_back({2, item, definition, data});
    AddGeometry(fDoc, definition);
    // The second call makes four polygons where FillSymbolDC1 makes two, so the member count alone
    // shows which hook filled an image.
    AddGeometry(fDoc, definition);
  }

 private:
  host::Document& fDoc;
};

// Expected values in the order the tests' brace lists give them: {-1, -1, 22, 11, 4, 0, 0} means
// at12 is 22, at14 is 11 and at16 is 4.
struct View {
  Sint64 at0;
  Sint32 at8;
  Sint16 at12, at14;
  int at16;
  Sint32 at20;
  int at24;
};

void ExpectView(const sdk::SymbolPreviewView& v, const View& want) {
  EXPECT_EQ(v.at0, want.at0);
  EXPECT_EQ(v.at8, want.at8);
  EXPECT_EQ(v.at12, want.at12);
  EXPECT_EQ(v.at14, want.at14);
  EXPECT_EQ(int(v.at16), want.at16);
  EXPECT_EQ(v.at20, want.at20);
  EXPECT_EQ(int(v.at24), want.at24);
}

class SymbolPreview : public ::testing::Test {
 protected:
  // The resource folder must be known before a dialog with kPreviewLayout runs. The fixed clock
  // makes the expected name DVK_TempSymdef5 in each test that doesn't set its own time.
  void SetUp() override {
    th.app.resources().AddSearchRoot(testing_support::SourceDir() / "tests/fixtures/resources");
    platform::SetFixedClock(kFiveAfterMidnight);
  }
  // The clock setting doesn't belong to the fixture, so it would carry over into later tests if it
  // weren't cleared.
  void TearDown() override { platform::SetFixedClock(std::nullopt); }
  host::DialogHost& dialogs() { return host::Dialogs(th.app); }
  host::Document& doc() { return th.doc(); }
  HostObject* Named(const std::string& name) { return doc().Resolve(gSDK->GetNamedObject(TXString(name))); }
  int SymbolDefinitions() {
    int n = 0;
    // Adds one for each match. Only top-level objects are visited, which is where
    // CreateSymbolDefinition puts its results.
    for (HostObject* o : doc().topLevel()) n += o->type == kSymbolDefType;
    return n;
  }
  // The state once Prep has run, before the scripted clicks; Closed gives the state at the end of
  // the run. Both need a finished run and an item number that is in the layout.
  const host::DialogItem& Shown(Sint32 item) { return *dialogs().last()->shown.Find(item); }
  const host::DialogItem& Closed(Sint32 item) { return *dialogs().last()->closed.Find(item); }
  testing_support::TestHost th;
};

TEST_F(SymbolPreview, NamesCountTheSecondsSinceMidnightUtc) {
  struct Case {
    // The expected number is the remainder within the day: 3600 + 2 gives 3602, and 86399 is the
    // last second before the count starts again at 0.
    int64_t unixTime;
    const char* name;
  } cases[] = {
      {kFiveAfterMidnight, "DVK_TempSymdef5"},
      {1700006400 + 86399, "DVK_TempSymdef86399"},
      {1700006400, "DVK_TempSymdef0"},
      {1700006400 + 3600 + 2, "DVK_TempSymdef3602"},
  };
  for (const Case& c : cases) {
    platform::SetFixedClock(c.unixTime);
    // Built inside the loop, after the clock is set, so that each pair of dialogs takes its names
    // from this case's time.
    OneSymbolDialog one(doc());
    TwoSymbolDialog two(doc());
    EXPECT_EQ(one.symbolName().ToUTF8(), c.name);
    EXPECT_EQ(two.symbolName1().ToUTF8(), c.name);
    EXPECT_EQ(two.symbolName2().ToUTF8(), std::string(c.name) + "_2");
  }
}

TEST_F(SymbolPreview, UpdateShowsTheFilledDefinitionAndTheRunRemovesIt) {
  OneSymbolDialog dlg(doc());
  int data = 0;
  MCObjectHandle during = nullptr;
  Sint16 duringType = 0;
  dlg.hit = [&](OneSymbolDialog& d, int item) {
    // The script also presses OK, so the hook must react to its own button only.
    if (item != 5) return;
    d.UpdateSymbolDC(3, &data, 11, 22);
    // Looked up while the dialog is open, because the definition is gone once DoDialog returns.
    during = gSDK->GetNamedObject("DVK_TempSymdef5");
    duringType = gSDK->GetObjectTypeN(during);
  };
  dialogs().QueueScript({DialogAction::Click(5), DialogAction::OK()});
  EXPECT_TRUE(dlg.DoDialog("DV_Preview"));

  ASSERT_EQ(dlg.fills.size(), 1u);
  EXPECT_EQ(dlg.fills[0].item, 3);
  EXPECT_EQ(dlg.fills[0].data, &data);
  ASSERT_NE(during, nullptr);
  EXPECT_EQ(duringType, kSymbolDefType);
  // Compares handle values only. The object behind them no longer exists here.
  EXPECT_EQ(dlg.fills[0].definition, during);

  const host::DialogItem& image = Closed(3);
  EXPECT_EQ(image.previewSymbol, "DVK_TempSymdef5");
  EXPECT_EQ(image.previewMembers, 2);
  // The arguments 11 and 22 come back swapped in position: 11 in at14 and 22 in at12.
  ExpectView(image.previewView, {-1, -1, 22, 11, 4, 0, 0});
  EXPECT_TRUE(Closed(4).previewSymbol.empty());

  EXPECT_EQ(Named("DVK_TempSymdef5"), nullptr);
  EXPECT_EQ(SymbolDefinitions(), 0);
}

TEST_F(SymbolPreview, EveryEndOfTheRunRemovesTheDefinitions) {
  struct Case {
    const char* name;
    std::vector<DialogScript> scripts;  // empty: no script, the host cancels
    bool ok;
  } cases[] = {
      {"OK", {{DialogAction::OK()}}, true},
      {"Cancel", {{DialogAction::Cancel()}}, false},
      {"no script", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const DialogScript& s : c.scripts) dialogs().QueueScript(s);
    OneSymbolDialog one(doc());
    one.prep = [](OneSymbolDialog& d) { d.UpdateSymbolDC(3, nullptr, 0, 0); };
    EXPECT_EQ(one.DoDialog("DV_Preview"), c.ok);
    EXPECT_EQ(Shown(3).previewMembers, 2);

    // Queued a second time because the first dialog's run has used up the script.
    for (const DialogScript& s : c.scripts) dialogs().QueueScript(s);
    TwoSymbolDialog two(doc());
    two.prep = [](TwoSymbolDialog& d) {
      d.UpdateSymbolDC1(3, nullptr, 0, 0);
      // Clearing an image that was never updated still creates a definition, which also has to be
      // removed at the end.
      d.ClearSymbolDC2(4);
    };
    EXPECT_EQ(two.DoDialog("DV_Preview"), c.ok);
    EXPECT_EQ(Shown(4).previewMembers, 0);

    EXPECT_EQ(SymbolDefinitions(), 0);
  }
}

TEST_F(SymbolPreview, ClearAfterUpdateShowsAFreshEmptyDefinition) {
  // Handles of deleted objects may come back for new ones, so the document's
  // contents tell the definitions apart.
  OneSymbolDialog dlg(doc());
  dlg.prep = [](OneSymbolDialog& d) { d.UpdateSymbolDC(3, nullptr, 1, 2); };
  // Starts at a value the test can't expect, so a hook that never ran fails the check for 0 below.
  size_t members = 99;
  int definitions = 0;
  dlg.hit = [&](OneSymbolDialog& d, int item) {
    if (item != 6) return;
    d.ClearSymbolDC(3);
    members = Named("DVK_TempSymdef5")->children.size();
    definitions = SymbolDefinitions();
  };
  // No OK follows the click, so the run ends as cancelled and DoDialog returns false.
  dialogs().QueueScript({DialogAction::Click(6)});
  EXPECT_FALSE(dlg.DoDialog("DV_Preview"));

  EXPECT_EQ(Shown(3).previewMembers, 2);
  EXPECT_EQ(Closed(3).previewSymbol, "DVK_TempSymdef5");
  EXPECT_EQ(Closed(3).previewMembers, 0);
  // Clearing sends a view of its own. An update with 1 and 2 gives at14 1, at16 4 and at20 0; here
  // they are 0, 1 and 2.
  ExpectView(Closed(3).previewView, {-1, -1, 2, 0, 1, 2, 0});
  EXPECT_EQ(dlg.fills.size(), 1u) << "clearing does not fill";
  EXPECT_EQ(members, 0u);
  EXPECT_EQ(definitions, 1) << "the filled definition is gone";
  EXPECT_EQ(SymbolDefinitions(), 0);
}

TEST_F(SymbolPreview, TwoSymbolsKeepTheirOwnNamesHooksAndViews) {
  TwoSymbolDialog dlg(doc());
  // Two variables have two addresses, so a data pointer passed to the wrong hook shows up.
  int data1 = 0, data2 = 0;
  dlg.prep = [&](TwoSymbolDialog& d) {
    d.UpdateSymbolDC1(3, &data1, 5, 6);
    d.UpdateSymbolDC2(4, &data2, 7, 8);
  };
  dlg.hit = [](TwoSymbolDialog& d, int item) {
    if (item == 6) d.ClearSymbolDC1(3);
  };
  dialogs().QueueScript({DialogAction::Click(6), DialogAction::OK()});
  EXPECT_TRUE(dlg.DoDialog("DV_Preview"));

  ASSERT_EQ(dlg.fills.size(), 2u);
  EXPECT_EQ(dlg.fills[0].which, 1);
  EXPECT_EQ(dlg.fills[0].item, 3);
  EXPECT_EQ(dlg.fills[0].data, &data1);
  EXPECT_EQ(dlg.fills[1].which, 2);
  EXPECT_EQ(dlg.fills[1].item, 4);
  EXPECT_EQ(dlg.fills[1].data, &data2);

  EXPECT_EQ(Shown(3).previewSymbol, "DVK_TempSymdef5");
  EXPECT_EQ(Shown(3).previewMembers, 2);
  ExpectView(Shown(3).previewView, {-1, -1, 6, 5, 4, 0, 0});
  EXPECT_EQ(Shown(4).previewSymbol, "DVK_TempSymdef5_2");
  EXPECT_EQ(Shown(4).previewMembers, 4);
  ExpectView(Shown(4).previewView, {-1, -1, 8, 7, 4, 0, 0});

  EXPECT_EQ(Closed(3).previewMembers, 0);
  // The two-symbol dialog clears with other values than the one-symbol dialog does, and they don't
  // depend on the 5 and 6 of the update.
  ExpectView(Closed(3).previewView, {-1, -1, 7, 1, 4, 0, 0});
  EXPECT_EQ(Closed(4).previewMembers, 4) << "clearing the first leaves the second";
  EXPECT_EQ(SymbolDefinitions(), 0);
}

TEST_F(SymbolPreview, CreateTempDefinitionReplacesAnOlderOne) {
  // An earlier run that never cleaned up left a definition under the name.
  HostObject* left = doc().NewObject(kSymbolDefType, "DVK_TempSymdef5_2", nullptr);
  doc().NewPoly3D(left, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true);
  TwoSymbolDialog dlg(doc());
  MCObjectHandle second = dlg.CreateTempSDCdef(2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(SymbolDefinitions(), 1);
  // The old definition held a polygon, so an empty one proves it was replaced and not reused.
  EXPECT_TRUE(doc().Resolve(second)->children.empty());

  MCObjectHandle first = dlg.CreateTempSDCdef(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(gSDK->GetNamedObject("DVK_TempSymdef5"), first);
  MCObjectHandle again = dlg.CreateTempSDCdef(0);
  EXPECT_EQ(gSDK->GetNamedObject("DVK_TempSymdef5_2"), again) << "any value but 1 takes the second name";
  // Three calls leave two definitions, since the call with 0 replaced the one made with 2.
  EXPECT_EQ(SymbolDefinitions(), 2);

  dlg.RemoveTempSymbols();
  EXPECT_EQ(SymbolDefinitions(), 0);
  dlg.RemoveTempSymbols();  // nothing left: skipped
}

TEST_F(SymbolPreview, AnotherObjectUnderTheNameIsKeptAndNothingIsShown) {
  // Differs from DVK_TempSymdef5 only in case, which is enough to occupy the name.
  HostObject* layer = doc().NewObject(kLayerType, "dvk_tempsymdef5", nullptr);
  HostObject* member = doc().NewPoly3D(layer, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true);
  OneSymbolDialog dlg(doc());
  dlg.prep = [](OneSymbolDialog& d) {
    d.UpdateSymbolDC(3, nullptr, 0, 0);
    d.ClearSymbolDC(4);
  };
  dialogs().QueueScript({DialogAction::OK()});
  EXPECT_TRUE(dlg.DoDialog("DV_Preview"));
  EXPECT_TRUE(dlg.fills.empty());
  EXPECT_TRUE(Shown(3).previewSymbol.empty());
  EXPECT_TRUE(Shown(4).previewSymbol.empty());
  // Both handles must still resolve to the same objects, so neither the layer nor its polygon was
  // deleted to free the name.
  EXPECT_EQ(doc().Resolve(layer->handle()), layer);
  EXPECT_EQ(doc().Resolve(member->handle()), member);
  EXPECT_EQ(SymbolDefinitions(), 0);
}

TEST_F(SymbolPreview, HostNamesAndDefinitions) {
  HostObject* layer = doc().NewObject(kLayerType, "Layer-1", nullptr);
  HostObject* member = doc().NewObject(kPoly3DType, "Deep", layer);
  EXPECT_EQ(Named("deep"), member) << "members are found, names compared as host strings";
  EXPECT_EQ(Named("Nowhere"), nullptr);
  EXPECT_EQ(gSDK->CreateSymbolDefinition(""), nullptr);
  // Refused because the layer above already has this name, whatever the case of its letters.
  EXPECT_EQ(gSDK->CreateSymbolDefinition("LAYER-1"), nullptr);
  HostObject* made = doc().Resolve(gSDK->CreateSymbolDefinition("Sym"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->type, kSymbolDefType);
  EXPECT_EQ(made->parent, nullptr);
  EXPECT_TRUE(made->children.empty());
}

}  // namespace
