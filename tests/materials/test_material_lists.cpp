// The material list controllers: rows built from the table or the drawing,
// selection, deletion through the store positions, sort state across
// refreshes, and the class list.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/DialogHost.h"
#include "materials/ExportSettings.h"
#include "materials/MaterialListControllers.h"
#include "materials/TSClassOrTxture.h"
#include "materials/TSColor.h"
#include "materials/TableForMode.h"
#include "sdk/CallBack.h"
#include "support/LayoutManagerUI.h"
#include "tests/materials/table_test_support.h"

namespace {

using namespace table_tests;
using host::DialogAction;

constexpr short kTestLayout = 900;  // tests/fixtures/resources
constexpr short kList = 13;         // its list browser

// Palette indexes of the host's standard palette.
constexpr int kBlack = 1;
constexpr int kBlue = 6;
constexpr int kGreen = 31;
constexpr int kRed = 181;
// The host's colours carry 16 bits per channel while the swatch cells hold 8, so a channel of
// 0xFFFF here is expected as 255 in the list.
const RGBColor kRedRGB{0xFFFF, 0, 0}, kGreenRGB{0, 0xFFFF, 0}, kBlueRGB{0, 0, 0xFFFF};

// A dialog whose set-up and list events the test writes.
class ListDialog : public LayoutManagerUI {
 public:
  ListDialog() : LayoutManagerUI(kTestLayout, nullptr) {}
  // Either hook may stay empty: Prep and ItemHit test them before the call, so a test sets just
  // the ones it needs.
  std::function<void(ListDialog&)> prep, onList;
  // Owned by the dialog but made inside `prep`, since the list takes the dialog in its
  // constructor. A second run replaces it with a new one.
  std::unique_ptr<List_Color> list;
  int Prep() override {
    // The hook comes before the base class's Prep, so the list's columns and rows are already set
    // up when the base does its own work.
    if (prep) prep(*this);
    return LayoutManagerUI::Prep();
  }
  void ItemHit(int& item) override {
    if (item == kList && onList) onList(*this);
  }
  void Free() override {
    // Releases what the list holds but keeps the list object itself, so a test can still ask it
    // for its store after the dialog has closed.
    if (list) list->Free();
  }
};

class MaterialLists : public ::testing::Test {
 protected:
  MaterialLists() {
    th.app.resources().AddSearchRoot(testing_support::SourceDir() / "tests/fixtures/resources");
    // `settings` has no initializer, so its table pointer would be indeterminate. Clearing the
    // record makes the destructor's delete harmless when a test never makes a table.
    std::memset(&settings, 0, sizeof settings);
    layer = th.doc().NewObject(kLayerType, "Layer-1", nullptr);
    Global = &settings;
  }
  ~MaterialLists() override {
    // Cleared before the table goes, so that Global never leads to a deleted table.
    Global = nullptr;
    delete settings.table;
  }
  void ColorTable(const std::vector<StoredColor>& colours) {
    // The records must be in the document before the table object loads them, and the block must
    // hold the mode before NewTabShader picks the kind of table from it.
    StoreColorTable(th.doc(), kModeFillFore, colours);
    // Copied into the fixture because the table keeps the address it is given; the block MakeBlock
    // returns is gone at the end of this statement.
    settings.block = *MakeBlock(kModeFillFore);
    settings.table = NewTabShader(&settings.block, false);
    // A failed ASSERT leaves this helper but not the test that called it, so the test then goes on
    // with a table that is not loaded.
    ASSERT_EQ(settings.table->LoadTabShaders(1), 0);
  }
  host::HostObject* Filled(int colour, host::HostObject* parent = nullptr) {
    host::HostObject* o = th.doc().NewObject(kPolygonType, "", parent ? parent : layer);
    // The foreground fill is the colour that counts here, since ColorTable sets up the
    // kModeFillFore mode.
    o->colors.fillFore = ColorRef(colour);
    return o;
  }
  // Runs the dialog with a list of `fromTable` made in its Prep, then the script.
  const host::DialogRecord& Run(Uint8 fromTable, host::DialogScript script,
                                std::function<void(ListDialog&)> after = nullptr) {
    // Captures by value because the lambda stays in `dlg.prep` after Run has returned. `after`
    // sees a list whose rows are built, still ahead of the base class's Prep.
    dlg.prep = [=](ListDialog& d) {
      d.list = std::make_unique<List_Color>(&d, kList);
      d.list->Init(fromTable);
      d.list->_BuildList();
      if (after) after(d);
    };
    // Queued before DoDialog, which plays the script while it runs.
    host::Dialogs(th.app).QueueScript(std::move(script));
    dlg.DoDialog("DV_Test");
    // The record returned below has its own picture of the rows, so tests can read them although
    // the list has given up its store here.
    dlg.Free();
    return *host::Dialogs(th.app).last();
  }
  static const host::ListBrowser& List(const host::DialogLayout& l) { return l.Find(kList)->list; }
  // Column 0 texts in row order.
  static std::vector<std::string> Names(const host::DialogLayout& l) {
    std::vector<std::string> out;
    // A colour without a material comes out as an empty string and is not skipped, so positions in
    // the result match row numbers.
    for (const host::ListBrowserRow& r : List(l).rows) out.push_back(r.cells[0].text);
    return out;
  }

  testing_support::TestHost th;
  TExportSettings settings;
  host::HostObject* layer;
  ListDialog dlg;
};

TEST_F(MaterialLists, TableListShowsNamedColoursWithSwatchesAndColumns) {
  ColorTable({{kRedRGB, u"Brick"}, {kBlueRGB, u"Azure"}, {kGreenRGB, u"Grass"}});
  const host::DialogRecord& r = Run(1, {DialogAction::OK()});
  const host::ListBrowser& list = List(r.shown);
  ASSERT_EQ(list.columns.size(), 2u);
  EXPECT_EQ(list.columns[0].title, "Material");
  EXPECT_EQ(list.columns[0].width, 240);
  EXPECT_EQ(list.columns[1].title, "Colour");
  EXPECT_EQ(list.columns[1].width, 80);
  EXPECT_EQ(list.columns[1].controlType, 1);
  EXPECT_EQ(list.columns[1].displayType, 1);
  EXPECT_TRUE(list.singleLineSelection);
  EXPECT_TRUE(list.sortingEnabled);
  EXPECT_EQ(list.sortColumn, 0);
  EXPECT_FALSE(list.ascending);
  // Sorted descending by name; each row names its store position and colour.
  EXPECT_EQ(Names(r.shown), (std::vector<std::string>{"Grass", "Brick", "Azure"}));
  struct Want {
    int red, green, blue;
  } want[] = {{0, 255, 0}, {255, 0, 0}, {0, 0, 255}};
  // `want` follows the rows, not the store: Grass is green, Brick red, Azure blue.
  for (size_t i = 0; i < 3; ++i) {
    const host::ListBrowserCell& swatch = list.rows[i].cells[1];
    EXPECT_EQ(swatch.ownerDrawnType, 1) << i;
    EXPECT_EQ(std::vector<int>({swatch.red, swatch.green, swatch.blue}),
              std::vector<int>({want[i].red, want[i].green, want[i].blue}))
        << i;
  }
  // Store order is by RGB: blue, green, red.
  EXPECT_EQ(list.rows[0].cells[0].data, 1);
  EXPECT_EQ(list.rows[1].cells[0].data, 2);
  EXPECT_EQ(list.rows[2].cells[0].data, 0);
}

TEST_F(MaterialLists, EmptyTableGivesTheColumnsAndNoRows) {
  // Columns do not depend on there being rows: a table without records still has to give both of
  // them.
  ColorTable({});
  const host::DialogRecord& r = Run(1, {DialogAction::OK()});
  EXPECT_EQ(List(r.shown).columns.size(), 2u);
  EXPECT_TRUE(List(r.shown).rows.empty());
}

TEST_F(MaterialLists, DrawingListShowsUnnamedColoursToo) {
  ColorTable({{kRedRGB, u"Brick"}, {kGreenRGB, u"Grass"}});
  // The layer gets red too, so that it cannot bring a further colour into a list that should hold
  // just red and blue.
  layer->colors.fillFore = kRed;
  // Two red polygons and the red layer must still give a single Brick row.
  Filled(kRed);
  Filled(kRed);
  Filled(kBlue);
  const host::DialogRecord& r = Run(0, {DialogAction::OK()});
  // Green is in the table but not in the drawing; blue has no material.
  EXPECT_EQ(Names(r.shown), (std::vector<std::string>{"Brick", ""}));
  // The unnamed blue is row 1 because an empty name comes last in descending order. Its swatch is
  // then the one thing that tells the user which colour it is.
  const host::ListBrowserCell& swatch = List(r.shown).rows[1].cells[1];
  EXPECT_EQ(std::vector<int>({swatch.red, swatch.green, swatch.blue}), std::vector<int>({0, 0, 255}));
}

TEST_F(MaterialLists, RebuildingListsEachColourOnce) {
  ColorTable({{kRedRGB, u"Brick"}, {kGreenRGB, u"Grass"}});
  // Run has already built the list once, so this is the second build on the same browser. Without
  // clearing first it would show four rows and four columns.
  const host::DialogRecord& r = Run(1, {DialogAction::OK()}, [](ListDialog& d) { d.list->_BuildList(); });
  EXPECT_EQ(Names(r.shown), (std::vector<std::string>{"Grass", "Brick"}));
  EXPECT_EQ(List(r.shown).columns.size(), 2u);
}

TEST_F(MaterialLists, SelectionByColour) {
  ColorTable({{kRedRGB, u"Brick"}, {kGreenRGB, u"Grass"}});
  int none = 0, afterMissing = 0, afterRed = 0;
  short rowAfterMissing = 0;
  // Rows are Grass (0) and Brick (1). Green selects row 0; black is not found and must leave that
  // selection alone; red then moves it to row 1. In a single-line list row 0 has to lose its mark,
  // which the last two checks confirm.
  const host::DialogRecord& r = Run(1, {DialogAction::OK()}, [&](ListDialog& d) {
    none = d.list->GetSel();
    d.list->SetSelect(kGreen);
    d.list->SetSelect(kBlack);  // not in the store
    afterMissing = d.list->GetSel();
    rowAfterMissing = d.list->GetSelItem();
    d.list->SetSelect(kRed);
    afterRed = d.list->GetSel();
  });
  EXPECT_EQ(none, kNoListSelection);
  EXPECT_EQ(afterMissing, kGreen);
  EXPECT_EQ(rowAfterMissing, 0);
  EXPECT_EQ(afterRed, kRed);
  EXPECT_FALSE(List(r.shown).rows[0].selected);
  EXPECT_TRUE(List(r.shown).rows[1].selected);
}

TEST_F(MaterialLists, RowsWithoutAnEntryNameNoColour) {
  ColorTable({{kRedRGB, u"Brick"}});
  int beyond = 0;
  short modif = 0;
  Run(1, {DialogAction::OK()}, [&](ListDialog& d) {
    // The table has one record, so row 5 does not exist. Both calls must answer -1 and not take a
    // colour or a record from beyond the end.
    beyond = d.list->GetShader(5);
    modif = d.list->Do_Bib_Modif(5);
  });
  EXPECT_EQ(beyond, -1);
  EXPECT_EQ(modif, -1);
}

// Deleting a record shifts the store positions of those after it; the rows
// must follow, or the next command acts on another colour.
TEST_F(MaterialLists, DeletesActOnTheRowsOwnColourAfterAnEarlierDelete) {
  // Store order by RGB: blue (0), green (1), red (2).
  ColorTable({{kRedRGB, u"Brick"}, {kGreenRGB, u"Grass"}, {kBlueRGB, u"Water"}});
  // Each list event selects its row before the handler runs, so the delete works on the row the
  // event names.
  dlg.onList = [](ListDialog& d) { d.list->Do_Bib_Delete(); };
  // Rows by name descending: Water, Grass, Brick.
  const host::DialogRecord& r =
      Run(1, {DialogAction::ListEvent(kList, 0, 0), DialogAction::ListEvent(kList, 0, 1), DialogAction::OK()});
  EXPECT_EQ(Names(r.closed), (std::vector<std::string>{"Grass"}));
  EXPECT_EQ(List(r.closed).rows[0].cells[0].data, 0);
  // The table's index and the row's store position part ways after a delete: Grass's row now holds
  // 0, while GetMIndex2 goes on answering 1, the place green had before.
  EXPECT_EQ(settings.table->GetMIndex2(kGreen), 1);
  EXPECT_LT(settings.table->GetMIndex2(kBlue), 0);
  EXPECT_LT(settings.table->GetMIndex2(kRed), 0);
  EXPECT_EQ(dlg.list->store(), nullptr) << "Free released the store";
}

TEST_F(MaterialLists, DeleteWithoutSelectionChangesNothing) {
  ColorTable({{kRedRGB, u"Brick"}});
  // Nothing has selected a row at this point, so the delete finds no colour to act on. Falling
  // back to row 0 would remove Brick.
  const host::DialogRecord& r = Run(1, {DialogAction::OK()}, [](ListDialog& d) { d.list->Do_Bib_Delete(); });
  EXPECT_EQ(Names(r.shown), (std::vector<std::string>{"Brick"}));
  EXPECT_EQ(settings.table->GetMIndex2(kRed), 0);
}

TEST_F(MaterialLists, RefreshKeepsTheSortState) {
  ColorTable({{kRedRGB, u"Brick"}, {kGreenRGB, u"Grass"}, {kBlueRGB, u"Water"}});
  struct Case {
    bool ascending;
    std::vector<std::string> names;
  } cases[] = {{true, {"Brick", "Grass", "Water"}}, {false, {"Water", "Grass", "Brick"}}};
  // A new list starts out descending, so the ascending case is the one that shows the refresh
  // keeping the state and not setting it back. Each pass makes a new list on the same table.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ascending ? "ascending" : "descending");
    Sint32 state = 0;
    const host::DialogRecord& r = Run(1, {DialogAction::OK()}, [&](ListDialog& d) {
      GS_SetListBrowserSortColumn(gCBP, d.GetDialogID(), kList, 0, c.ascending);
      d.list->RefreshList();
      // Read after RefreshList and while the dialog is still open. The host answers 1 for
      // ascending and -1 for descending.
      state = GS_GetListBrowserColumnSortState(gCBP, d.GetDialogID(), kList, 0);
    });
    EXPECT_EQ(state, c.ascending ? 1 : -1);
    EXPECT_EQ(Names(r.shown), c.names);
  }
}

TEST_F(MaterialLists, CancelledEditorsChangeNothing) {
  ColorTable({{kRedRGB, u"Brick"}});
  dlg.onList = [](ListDialog& d) { d.list->Do_Bib_Modif(0); };
  // Starts at a value the call is not expected to give, so the 0 below must come from
  // Do_Bib_Nouveau. A cancelled editor answers 0, unlike the -1 for a row without an entry.
  short added = -7;
  const host::DialogRecord& r = Run(1, {DialogAction::ListEvent(kList, -5, 0), DialogAction::OK()},
                                    [&](ListDialog& d) { added = d.list->Do_Bib_Nouveau(); });
  EXPECT_EQ(added, 0);
  EXPECT_EQ(Names(r.closed), (std::vector<std::string>{"Brick"}));
  EXPECT_EQ(settings.table->NbMatiere(), 1);
}

// ---- Class and texture list ----

TEST_F(MaterialLists, ClassListShowsEachUsedClassOnce) {
  const InternalIndex walls = th.doc().AddClass("Walls");
  const InternalIndex roofs = th.doc().AddClass("Roofs");
  th.doc().AddClass("Unused");
  // Walls is used four times, three times on the layer and once inside the group, and must still
  // give one row. Roofs is used by the group itself, and the third class by no object.
  for (int i = 0; i < 3; ++i) Filled(kRed)->classId = walls;
  host::HostObject* group = th.doc().NewObject(kGroupType, "", layer);
  group->classId = roofs;
  Filled(kRed, group)->classId = walls;
  settings.block = *MakeBlock(kModeClass);
  settings.table = NewTabShader(&settings.block, false);
  ASSERT_EQ(settings.table->LoadTabShaders(1), 0);

  dlg.prep = [](ListDialog& d) {
    // Run is not used here because it makes a List_Color. The class list goes into the same
    // pointer, so the dialog's Free releases it in the same way.
    d.list = std::make_unique<List_ClassTxture>(&d, kList);
    d.list->Init(0);
    d.list->_BuildList();
  };
  host::Dialogs(th.app).QueueScript({DialogAction::OK()});
  dlg.DoDialog("DV_Test");
  dlg.Free();
  const host::DialogLayout& shown = host::Dialogs(th.app).last()->shown;
  // A class has no colour to show, so there is a name column and no swatch column.
  ASSERT_EQ(List(shown).columns.size(), 1u);
  EXPECT_EQ(List(shown).columns[0].width, 300);
  EXPECT_EQ(Names(shown), (std::vector<std::string>{"Walls", "Roofs"}));
  // The cell data is the class index in the document, not a row number. A row with some other name
  // is compared with the none class.
  for (const host::ListBrowserRow& row : List(shown).rows)
    EXPECT_EQ(row.cells[0].data, row.cells[0].text == "Walls"   ? walls
                                 : row.cells[0].text == "Roofs" ? roofs
                                                                : th.doc().noneClassId());
}

}  // namespace
