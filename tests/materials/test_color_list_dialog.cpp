// The colour list dialog: the drawing's colours (entered through its
// containers) or used classes, the items of each mode, what OK and Cancel
// leave, and the double-click route.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/DialogHost.h"
#include "host/DrawingFile.h"
#include "materials/ColorListDialog.h"
#include "materials/ExportSettings.h"
#include "materials/TSColor.h"
#include "materials/TableForMode.h"
#include "platform/Panels.h"
#include "support/ResourceStrings.h"
#include "tests/materials/table_test_support.h"

namespace {

using namespace table_tests;
using host::DialogAction;

// These are the drawing's colour indexes as used in fillFore. In the list they appear as the
// swatches 0x000000, 0x0000FF, 0x00FF00 and 0xFF0000.
constexpr int kBlack = 1;
constexpr int kBlue = 6;
constexpr int kGreen = 31;
constexpr int kRed = 181;
// Channels have 16 bits here, while the swatches compared below have 8, so full red is 0xFFFF in
// one and 0xFF in the other.
const RGBColor kRedRGB{0xFFFF, 0, 0};

class ColorListDialog : public ::testing::Test {
 protected:
  // Clearing the settings also makes the table pointer null, which the destructor and the tests
  // that delete it rely on. The layer is red, like the containers in the tests, so another colour
  // in the list must come from the content placed inside them.
  ColorListDialog() {
    std::memset(&settings, 0, sizeof settings);
    layer = th.doc().NewObject(kLayerType, "Layer-1", nullptr);
    layer->colors.fillFore = kRed;
    Global = &settings;
    platform::ClearPanelAnswers();
  }
  // The fixture owns the table and the dialog does not free it. Global and the queued panel
  // answers outlive a test, so both are reset for the next one.
  ~ColorListDialog() override {
    Global = nullptr;
    delete settings.table;
    platform::ClearPanelAnswers();
  }
  // The table refers to the block inside the settings, and the pointer is overwritten without a
  // delete. A test that needs a second table must therefore delete the first one before it calls
  // this.
  void Table(Uint16 mode) {
    settings.block = *MakeBlock(mode);
    settings.table = NewTabShader(&settings.block, false);
  }
  host::HostObject* Obj(Sint16 type, int fill, host::HostObject* parent) {
    host::HostObject* o = th.doc().NewObject(type, "", parent);
    o->colors.fillFore = ColorRef(fill);
    return o;
  }
  // The script has to be queued first, because DoListColor runs the whole dialog before it
  // returns.
  short Run(host::DialogScript script) {
    host::Dialogs(th.app).QueueScript(std::move(script));
    return DoListColor();
  }
  // This needs a dialog that has been shown. When none opens, as in the test without a table,
  // check the records instead.
  const host::DialogRecord& Last() { return *host::Dialogs(th.app).last(); }
  // Item 3 is the list: cell 0 of a row holds the name and cell 1 the swatch.
  static std::vector<std::string> Names(const host::DialogLayout& l) {
    std::vector<std::string> out;
    for (const host::ListBrowserRow& r : l.Find(3)->list.rows) out.push_back(r.cells[0].text);
    return out;
  }
  // Swatch colours in row order, as 8-bit RGB triples packed into one number.
  static std::vector<int> Swatches(const host::DialogLayout& l) {
    std::vector<int> out;
    for (const host::ListBrowserRow& r : l.Find(3)->list.rows)
      out.push_back(r.cells[1].red << 16 | r.cells[1].green << 8 | r.cells[1].blue);
    // Sorting makes the comparison independent of the row order, so expected swatches must be
    // written in ascending order: blue 0x0000FF before green 0x00FF00 before red 0xFF0000.
    std::sort(out.begin(), out.end());
    return out;
  }

  testing_support::TestHost th;
  TExportSettings settings;
  host::HostObject* layer;
};

TEST_F(ColorListDialog, ColourModeListsEveryUsedColourOnceFromInsideContainers) {
  StoreColorTable(th.doc(), kModeFillFore, {{kRedRGB, u"Brick"}});
  Table(kModeFillFore);
  Obj(kPolygonType, kRed, layer);
  // Red is now on the layer, on a polygon, on a group and inside that group, and must still give
  // one row.
  Obj(kPolygonType, kRed, Obj(kGroupType, kRed, layer));
  // Blue only inside a symbol definition placed by a symbol.
  host::HostObject* def = Obj(kSymbolDefType, kRed, nullptr);
  Obj(kPolygonType, kBlue, def);
  // The definition has no parent, so this symbol is what leads from the layer to the blue polygon.
  Obj(kSymbolType, kRed, layer)->edit().definition = def;
  // Green only on a symbol in a wall.
  host::HostObject* wall = Obj(kWallType, kRed, layer);
  host::HostObject* inWall = Obj(kPolygonType, kGreen, wall);
  wall->edit().wall.breaks.push_back({kSymbolBreak, 1.0, inWall});
  // Black only inside a plug-in object.
  Obj(kPolygonType, kBlack, Obj(kPluginObjectType, kRed, layer));

  EXPECT_EQ(Run({DialogAction::OK()}), 0);
  const host::DialogRecord& r = Last();
  EXPECT_EQ(r.name, "DV_SLV_ListColors");
  std::vector<std::string> names = Names(r.shown);
  std::sort(names.begin(), names.end());
  // The stored red record supplies "Brick". Blue, green and black have no stored name, and their
  // three empty names sort first.
  EXPECT_EQ(names, (std::vector<std::string>{"", "", "", "Brick"}));
  EXPECT_EQ(Swatches(r.shown), (std::vector<int>{0x000000, 0x0000FF, 0x00FF00, 0xFF0000}));
  // Items 4, 12 and 11 depend on the mode: class mode expects the opposite state for all three.
  EXPECT_TRUE(r.shown.Find(4)->shown);
  EXPECT_FALSE(r.shown.Find(12)->shown);
  EXPECT_TRUE(r.shown.Find(11)->enabled);
  EXPECT_TRUE(th.app.alerts().empty());
}

// A class or texture of a listed object whose name is too long for the scene
// is announced when the dialog opens (entry 31, 32 in texture mode).
TEST_F(ColorListDialog, ALongNameOfAListedKeyShowsTheAlert) {
  struct Case {
    Uint16 mode;
    short entry;
  } cases[] = {{kModeClass, 31}, {kModeTexture, 32}};
  for (const Case& c : cases) {
    // A host of its own gives each case an empty alert list, so exactly one alert can be expected.
    // The script must then go to this host, which is why Run is not used.
    testing_support::TestHost fresh;
    host::HostObject* l = fresh.doc().NewObject(kLayerType, "Layer-1", nullptr);
    const std::string longName(70, 'n');
    host::HostObject* o = fresh.doc().NewObject(kPolygonType, "", l);
    if (c.mode == kModeClass) o->classId = fresh.doc().AddClass(longName);
    else o->edit().textures[3] = fresh.doc().AddTexture(longName);
    delete settings.table;
    Table(c.mode);
    host::Dialogs(fresh.app).QueueScript({DialogAction::OK()});
    EXPECT_EQ(DoListColor(), 0);
    TXString text;
    GetSdkRString(text, kErrorStrings, c.entry);
    // An empty resource string would make the comparison below say nothing about which entry was
    // shown.
    ASSERT_FALSE(text.IsEmpty());
    EXPECT_EQ(fresh.app.alerts(), std::vector<std::string>{text.ToUTF8()}) << "mode " << c.mode;
  }
}

struct SelfHoldingCase {
  const char* name;
  std::string definitions;  // the drawing's definitions, each red (181) itself
  std::vector<int> swatches;
};

// Symbols lead to definitions, which may lead back to themselves; the loader
// takes such a drawing and the list must still end.
TEST_F(ColorListDialog, SymbolsThatLeadBackToTheirDefinitionEndWithEveryColourListed) {
  // In the second case the walk enters A for red and blue, then B for red and green, and then
  // meets A again. It has to stop there with three colours, each listed once.
  const SelfHoldingCase cases[] = {
      {"a definition holding a symbol of itself",
       R"({"type": 16, "name": "A", "colors": {"fillFore": 181}, "children": [
           {"type": 5, "colors": {"fillFore": 6}}, {"type": 15, "definition": "A"}]})",
       {0x0000FF, 0xFF0000}},
      {"two definitions holding each other",
       R"({"type": 16, "name": "A", "colors": {"fillFore": 181}, "children": [
           {"type": 5, "colors": {"fillFore": 6}}, {"type": 15, "definition": "B"}]},
          {"type": 16, "name": "B", "colors": {"fillFore": 181}, "children": [
           {"type": 5, "colors": {"fillFore": 31}}, {"type": 15, "definition": "A"}]})",
       {0x0000FF, 0x00FF00, 0xFF0000}},
      {"a wall in a definition whose symbol break places that definition",
       R"({"type": 16, "name": "A", "colors": {"fillFore": 181}, "children": [
           {"type": 68, "colors": {"fillFore": 31}, "children": [{"type": 15, "definition": "A"}],
            "wall": {"start": [0, 0], "end": [100, 0], "width": 10, "heights": [0, 0, 0, 0],
                     "breaks": [{"type": 1, "position": 50, "object": 0}]}}]})",
       {0x00FF00, 0xFF0000}},
  };
  for (const SelfHoldingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The added layer places definition "A", so the walk starts from there in each case.
    const std::string text = R"({"format": "solvane-drawing", "version": 1, "objects": [)" + c.definitions +
                             R"(, {"type": 31, "name": "L", "colors": {"fillFore": 181},
                                   "children": [{"type": 15, "definition": "A"}]}]})";
    // From here on th.doc() is the parsed drawing, so its colour table has to be stored after
    // this. The fixture's layer belongs to the drawing before it.
    th.app.SetDocument(host::ParseDrawing(text, "self.drawing.json"));
    // With no colours no records are attached, but a block with a count of 0 is still written.
    StoreColorTable(th.doc(), kModeFillFore, {});
    delete settings.table;
    Table(kModeFillFore);
    EXPECT_EQ(Run({DialogAction::OK()}), 0);
    EXPECT_EQ(Swatches(Last().shown), c.swatches);
  }
}

TEST_F(ColorListDialog, ADefinitionPlacedManyTimesIsEnteredOnce) {
  // Each definition (red) holds two symbols of the next: 2^15 placements of
  // the last one, which alone holds blue.
  constexpr int kLevels = 16;
  StoreColorTable(th.doc(), kModeFillFore, {});
  Table(kModeFillFore);
  std::vector<host::HostObject*> defs;
  for (int i = 0; i < kLevels; ++i) defs.push_back(Obj(kSymbolDefType, kRed, nullptr));
  // The last definition gets no symbols. The other 15 hold two each, so following each placement
  // would double the work at every level, up to 32768 visits to the last one.
  for (int i = 0; i + 1 < kLevels; ++i)
    for (int k = 0; k < 2; ++k) th.doc().NewObject(kSymbolType, "", defs[size_t(i)])->edit().definition = defs[size_t(i) + 1];
  Obj(kPolygonType, kBlue, defs.back());
  // The symbols here are made without Obj and get no fill of their own. The expected list has blue
  // and red alone, so whatever colour a symbol carries must not add a row.
  th.doc().NewObject(kSymbolType, "", layer)->edit().definition = defs[0];

  // The count is taken after the drawing is built, so the limit covers the dialog run alone. The
  // drawing has 49 objects, which leaves ample room below 2000, while a visit per placement would
  // exceed it.
  const Uint64 before = th.app.callCount();
  EXPECT_EQ(Run({DialogAction::OK()}), 0);
  EXPECT_EQ(Swatches(Last().shown), (std::vector<int>{0x0000FF, 0xFF0000}));
  // A few calls per object and per row, not per placement.
  EXPECT_LT(th.app.callCount() - before, 2000u);
}

TEST_F(ColorListDialog, OkWritesTheColourTableAndCancelDoesNot) {
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    // A stored block whose reserved bytes only a write clears.
    StoreColorTable(th.doc(), kModeFillFore, {{kRedRGB, u"Brick"}});
    host::HostObject* so4d = th.doc().FindDataObject(th.doc().header(), kTSPrefsTag);
    // The 7 is a marker put into the stored bytes after the block was written. The block in the
    // settings has 0 there, so a write by the dialog replaces the marker.
    so4d->edit().bytes[84 + 12 + offsetof(DataTabShader, Reserved1)] = 7;
    delete settings.table;
    Table(kModeFillFore);
    // OK and Cancel both return 0, so the stored block is the thing that tells them apart.
    EXPECT_EQ(Run({ok ? DialogAction::OK() : DialogAction::Cancel()}), 0);
    auto stored = MakeBlock(0);
    ReadDataTabShader(stored.get());
    EXPECT_EQ(stored->Reserved1[0], ok ? 0 : 7);
    // The count is 1 either way: the layer's red is the one colour in use, and it matches the
    // stored "Brick".
    EXPECT_EQ(stored->NumMatiere, 1);
  }
}

TEST_F(ColorListDialog, CancelledImportKeepsTheListAndShowsNoAlert) {
  StoreColorTable(th.doc(), kModeFillFore, {{kRedRGB, u"Brick"}});
  Table(kModeFillFore);
  // The answer must be waiting before the dialog runs, because the click on item 9 asks for the
  // file while the script is being played.
  platform::QueuePanelCancel();
  EXPECT_EQ(Run({DialogAction::Click(9), DialogAction::ListEvent(3, -5, 0), DialogAction::OK()}), 0);
  // The rows are taken as they were when the dialog closed, after the cancelled import, so a list
  // emptied by it would show here.
  EXPECT_EQ(Names(Last().closed), (std::vector<std::string>{"Brick"}));
  EXPECT_TRUE(th.app.alerts().empty());
}

TEST_F(ColorListDialog, ClassModeListsUsedClassesAndWritesNothing) {
  const InternalIndex walls = th.doc().AddClass("Walls");
  // Three objects share one class, which must give one row.
  for (int i = 0; i < 3; ++i) Obj(kPolygonType, kRed, layer)->classId = walls;
  Table(kModeClass);
  EXPECT_EQ(Run({DialogAction::ListEvent(3, -5, 0), DialogAction::OK()}), 0);
  const host::DialogRecord& r = Last();
  EXPECT_EQ(Names(r.closed), (std::vector<std::string>{"Walls"}));
  EXPECT_FALSE(r.shown.Find(4)->shown);
  EXPECT_TRUE(r.shown.Find(12)->shown);
  EXPECT_FALSE(r.shown.Find(11)->enabled);
  // The dialog was left with OK, yet no colour records may appear in the document: in class mode
  // the list belongs to the drawing's classes.
  EXPECT_EQ(th.doc().FindDataObject(th.doc().header(), kTabColorsTag), nullptr);
}

TEST_F(ColorListDialog, NoTableIsAFailureWithoutADialog) {
  // The fixture made no table, so the pointer is still null. The call fails with -1 and the queued
  // script is not played.
  EXPECT_EQ(Run({DialogAction::OK()}), -1);
  EXPECT_TRUE(host::Dialogs(th.app).records().empty());
}

}  // namespace
