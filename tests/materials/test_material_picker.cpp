// The material picker: where it starts, what OK gives the selection and
// writes, the list's commands and the exchange file, and when it does not
// open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/DialogHost.h"
#include "materials/ExportSettings.h"
#include "materials/MaterialPicker.h"
#include "materials/TSColor.h"
#include "materials/TableForMode.h"
#include "platform/Panels.h"
#include "tests/materials/table_test_support.h"

namespace {

using namespace table_tests;
using host::DialogAction;
using host::DialogScript;

// Palette indexes of the host's standard palette.
constexpr int kBlue = 6;
constexpr int kGreen = 31;
constexpr int kRed = 181;
const RGBColor kRedRGB{0xFFFF, 0, 0}, kGreenRGB{0, 0xFFFF, 0};
constexpr Sint32 kName = 4, kList = 5, kNew = 6, kImport = 10, kExport = 11, kDelete = 12;
// List rows are sorted on the names, descending: "Grass" is row 0, "Brick" row 1.
constexpr Sint32 kGrassRow = 0, kBrickRow = 1;

class MaterialPicker : public ::testing::Test {
 protected:
  MaterialPicker() {
    // Makes the table pointer null, so the destructor can delete it even when a test made no
    // table.
    std::memset(&settings, 0, sizeof settings);
    layer = th.doc().NewObject(kLayerType, "Layer-1", nullptr);
    Global = &settings;
    // The queued panel answers are kept outside the fixture. Clearing them here and in the
    // destructor stops an unused answer from serving the next test's file panel.
    platform::ClearPanelAnswers();
  }
  ~MaterialPicker() override {
    Global = nullptr;
    delete settings.table;
    platform::ClearPanelAnswers();
  }
  // The document's table and a table object of its mode (not loaded: the
  // picker loads it).
  void Table(Uint16 mode, const std::vector<StoredColor>& colours = {{kRedRGB, u"Brick"}, {kGreenRGB, u"Grass"}}) {
    StoreColorTable(th.doc(), mode, colours);
    settings.block = *MakeBlock(mode);
    // Replaces the pointer without deleting the earlier table. A test that calls this more than
    // once must delete `settings.table` first.
    settings.table = NewTabShader(&settings.block, false);
  }
  host::HostObject* Filled(int colour, bool selected, host::HostObject* parent = nullptr) {
    host::HostObject* o = th.doc().NewObject(kPolygonType, "", parent ? parent : layer);
    o->colors.fillFore = ColorRef(colour);
    o->selected = selected;
    return o;
  }
  // The picker's script, then those of the dialogs it opens.
  short Run(std::vector<DialogScript> scripts) {
    // Queue order is the order in which dialogs open: the picker takes the first script, an editor
    // opened from it the second.
    for (DialogScript& s : scripts) host::Dialogs(th.app).QueueScript(std::move(s));
    return DoShaderSLV();
  }
  const host::DialogRecord& Picker() {
    // Found by name, newest first, because the editor's dialogs are in the same records. If the
    // picker never opened, an empty record is returned.
    for (auto it = Records().rbegin(); it != Records().rend(); ++it)
      if (it->name == "DV_SLV_GetObjectShader") return *it;
    static host::DialogRecord none;
    return none;
  }
  const std::vector<host::DialogRecord>& Records() { return host::Dialogs(th.app).records(); }
  static std::vector<std::string> Names(const host::DialogLayout& l) {
    std::vector<std::string> out;
    for (const host::ListBrowserRow& r : l.Find(kList)->list.rows) out.push_back(r.cells[0].text);
    return out;
  }
  static std::vector<std::string> SelectedNames(const host::DialogLayout& l) {
    std::vector<std::string> out;
    for (const host::ListBrowserRow& r : l.Find(kList)->list.rows)
      if (r.selected) out.push_back(r.cells[0].text);
    return out;
  }
  // The document's stored materials, sorted.
  std::vector<std::string> Stored() {
    // Reads the document, not the table object, so a change made in the dialog appears here only
    // once it has been written. Sorting makes the result independent of store order.
    std::vector<std::string> out;
    for (const ColorRecordDO& r : StoredRecords(th.doc())) out.push_back(Utf8(Str(r.name)));
    std::sort(out.begin(), out.end());
    return out;
  }

  testing_support::TestHost th;
  TExportSettings settings;
  host::HostObject* layer;
  testing_support::TempDir dir;
};

TEST_F(MaterialPicker, StartsOnTheFirstSelectedColourAndGivesTheChosenOneToTheSelection) {
  Table(kModeFillFore);
  // Red comes first in the drawing, so the picker must open on Brick. The blue of the next
  // selected object has no material and must not count.
  host::HostObject* first = Filled(kRed, true);
  host::HostObject* second = Filled(kBlue, true);
  host::HostObject* group = th.doc().NewObject(kGroupType, "", layer);
  // Selected inside a group that is not selected itself, so the recolouring has to look into
  // groups.
  host::HostObject* member = Filled(kBlue, true, group);
  host::HostObject* other = Filled(kBlue, false);

  // Moves the choice from Brick to Grass, so the green found on the objects below can only come
  // from the list event.
  EXPECT_EQ(Run({{DialogAction::ListEvent(kList, 0, kGrassRow), DialogAction::OK()}}), 0);
  const host::DialogRecord& r = Picker();
  EXPECT_EQ(r.shown.number, 11010);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.shown.Find(kName)->text, "Brick");
  EXPECT_EQ(Names(r.shown), (std::vector<std::string>{"Grass", "Brick"}));
  EXPECT_EQ(SelectedNames(r.shown), std::vector<std::string>{"Brick"});
  EXPECT_EQ(first->colors.fillFore, kGreen);
  EXPECT_EQ(second->colors.fillFore, kGreen);
  EXPECT_EQ(member->colors.fillFore, kGreen);
  EXPECT_EQ(other->colors.fillFore, kBlue) << "an object that is not selected keeps its colour";
  EXPECT_EQ(Stored(), (std::vector<std::string>{"Brick", "Grass"}));
}

TEST_F(MaterialPicker, AColourWithoutMaterialStartsWithNothingChosenAndOkNeedsARow) {
  Table(kModeFillFore);
  host::HostObject* o = Filled(kBlue, true);
  // Blue has no record, so no row is selected and the first OK is refused without an alert. The
  // dialog stays open for the next action, which picks Brick, and the second OK gives red.
  EXPECT_EQ(Run({{DialogAction::OK(), DialogAction::ListEvent(kList, 0, kBrickRow), DialogAction::OK()}}), 0);
  const host::DialogRecord& r = Picker();
  EXPECT_EQ(r.shown.Find(kName)->text, "");
  EXPECT_TRUE(SelectedNames(r.shown).empty());
  EXPECT_EQ(r.refusedOKs, 1);
  EXPECT_TRUE(th.app.alerts().empty());
  EXPECT_EQ(o->colors.fillFore, kRed);
}

TEST_F(MaterialPicker, ANameOutsideAsciiShowsAsInItsRow) {
  // Mac Roman has the first; neither 8-bit encoding of a Western system has
  // the others.
  const std::u16string names[] = {u"B\u00e9ton cir\u00e9", u"\u041a\u0438\u0440\u043f\u0438\u0447", u"\u6728"};
  for (const std::u16string& name : names) {
    SCOPED_TRACE(Utf8(name));
    // Table would otherwise overwrite the pointer and lose the last pass's table. The first time
    // round it is null.
    delete settings.table;
    Table(kModeFillFore, {{kRedRGB, name}});
    Filled(kRed, true);
    Run({{DialogAction::Cancel()}});
    const host::DialogRecord& r = Picker();
    // The name field and the list row must give the same UTF-8 text. A detour through an 8-bit
    // encoding in either one would lose the Cyrillic or Japanese name.
    EXPECT_EQ(r.shown.Find(kName)->text, Utf8(name));
    EXPECT_EQ(Names(r.shown), std::vector<std::string>{Utf8(name)});
  }
}

TEST_F(MaterialPicker, DoesNotOpen) {
  struct Case {
    const char* name;
    Uint16 mode;
    bool selection;
    // Two ways of not opening: a mode without colours tells the user and answers 0, while an empty
    // selection answers 18 and leaves the message out.
    short result;
    size_t alerts;
  } cases[] = {
      {"class mode", kModeClass, true, 0, 1},
      {"texture mode", kModeTexture, true, 0, 1},
      {"nothing selected", kModeFillFore, false, 18, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delete settings.table;
    Table(c.mode);
    th.app.ClearAlerts();
    host::HostObject* o = Filled(kRed, c.selection);
    EXPECT_EQ(Run({{DialogAction::OK()}}), c.result);
    EXPECT_TRUE(Records().empty());
    // Fatal on a mismatch, since the next line reads the first alert.
    ASSERT_EQ(th.app.alerts().size(), c.alerts);
    if (c.alerts) EXPECT_NE(th.app.alerts()[0].find("colours only"), std::string::npos) << th.app.alerts()[0];
    // The picker did not open, so the script is still queued and would be waiting in the next
    // case.
    host::Dialogs(th.app).scripts().clear();
    // The objects stay in the document from case to case. Without this the last case would still
    // find a selection.
    o->selected = false;
  }
  // Without a settings record the picker gives up with -1. The fixture still holds the table and
  // deletes it.
  Global = nullptr;
  EXPECT_EQ(DoShaderSLV(), -1);
}

TEST_F(MaterialPicker, NewEntryThroughTheEditorIsChosenAndWritten) {
  Table(kModeFillFore);
  host::HostObject* o = Filled(kRed, true);
  // The click on New opens the editor, which plays the second script. Back in the picker the new
  // Sky entry is already selected, so OK works without a list event and gives its blue to the
  // object.
  EXPECT_EQ(Run({{DialogAction::Click(kNew), DialogAction::OK()},
                 {DialogAction::SetColor(3, kBlue), DialogAction::SetText(4, "Sky"), DialogAction::OK()}}),
            0);
  ASSERT_EQ(Records().size(), 2u);
  // The editor's record comes first because it closes while the picker is still open.
  EXPECT_EQ(Records()[0].name, "DV_SLV_EditShader");
  // -1 is a colour not yet chosen: a new entry does not start on the red of the selection.
  EXPECT_EQ(Records()[0].shown.Find(3)->color, -1);
  EXPECT_EQ(SelectedNames(Picker().closed), std::vector<std::string>{"Sky"});
  EXPECT_EQ(o->colors.fillFore, kBlue);
  EXPECT_EQ(Stored(), (std::vector<std::string>{"Brick", "Grass", "Sky"}));
}

TEST_F(MaterialPicker, DeleteThenOkWritesTheTableWithoutTheEntry) {
  Table(kModeFillFore);
  host::HostObject* o = Filled(kRed, true);
  // Brick is selected on opening and gets deleted, so the first OK has nothing to give and is
  // refused. Grass has moved up to row 0; the event picks it, and the second OK writes the table
  // and recolours the object green.
  EXPECT_EQ(Run({{DialogAction::Click(kDelete), DialogAction::OK(), DialogAction::ListEvent(kList, 0, 0),
                  DialogAction::OK()}}),
            0);
  const host::DialogRecord& r = Picker();
  EXPECT_EQ(Names(r.closed), std::vector<std::string>{"Grass"});
  EXPECT_EQ(r.refusedOKs, 1) << "the deleted row was the selected one";
  EXPECT_EQ(o->colors.fillFore, kGreen);
  EXPECT_EQ(Stored(), std::vector<std::string>{"Grass"});
}

TEST_F(MaterialPicker, CancelWritesNothingAndRecoloursNothing) {
  Table(kModeFillFore);
  host::HostObject* o = Filled(kRed, true);
  // The list itself loses Brick, but the deletion lives in the table object until OK. After Cancel
  // the document still has both records and the object its red.
  EXPECT_EQ(Run({{DialogAction::Click(kDelete), DialogAction::ListEvent(kList, 0, 0), DialogAction::Cancel()}}), 0);
  EXPECT_EQ(Names(Picker().closed), std::vector<std::string>{"Grass"});
  EXPECT_EQ(o->colors.fillFore, kRed);
  EXPECT_EQ(Stored(), (std::vector<std::string>{"Brick", "Grass"}));
}

TEST_F(MaterialPicker, ImportRebuildsTheList) {
  Table(kModeFillFore);
  Filled(kRed, true);
  // One line of the exchange file: blue, "Sky" as UTF-16 high byte first.
  const std::string path = (dir.path / "in.mat").string();
  // Binary mode keeps the bytes as they are, and the explicit length of 6 is needed because the
  // name begins with a zero byte, at which a plain literal would end. Tabs part the 16-bit
  // channels and the name, and a carriage return ends the line.
  std::ofstream(path, std::ios::binary) << "0\t0\t65535\t" << std::string("\0S\0k\0y", 6) << "\r";
  platform::QueuePanelAnswer(path);
  EXPECT_EQ(Run({{DialogAction::Click(kImport), DialogAction::Cancel()}}), 0);
  EXPECT_TRUE(th.app.alerts().empty());
  // The row order proves a rebuild: Sky takes the top row by descending name and is not appended
  // at the end.
  EXPECT_EQ(Names(Picker().closed), (std::vector<std::string>{"Sky", "Grass", "Brick"}));
}

TEST_F(MaterialPicker, CancelledPanelsShowNothingAndKeepTheList) {
  Table(kModeFillFore);
  Filled(kRed, true);
  // One cancel for each panel, import first and then export.
  platform::QueuePanelCancel();
  platform::QueuePanelCancel();
  EXPECT_EQ(Run({{DialogAction::Click(kImport), DialogAction::Click(kExport), DialogAction::Cancel()}}), 0);
  EXPECT_TRUE(th.app.alerts().empty());
  EXPECT_EQ(Names(Picker().closed), (std::vector<std::string>{"Grass", "Brick"}));
  // Cancelling a panel must not cost the user the selection made on opening.
  EXPECT_EQ(SelectedNames(Picker().closed), std::vector<std::string>{"Brick"});
}

TEST_F(MaterialPicker, AnImportErrorIsShownAndTheDialogStaysOpen) {
  Table(kModeFillFore);
  host::HostObject* o = Filled(kRed, true);
  const std::string path = (dir.path / "empty.mat").string();
  // The braces matter: with parentheses this would declare a stream named `path` and create no
  // file.
  std::ofstream{path};
  platform::QueuePanelAnswer(path);
  // The script goes on after the failed import. That the row event and OK still take effect shows
  // that the error did not close the dialog.
  EXPECT_EQ(Run({{DialogAction::Click(kImport), DialogAction::ListEvent(kList, 0, kGrassRow), DialogAction::OK()}}),
            0);
  EXPECT_EQ(th.app.alerts().size(), 1u);
  EXPECT_EQ(Names(Picker().closed), (std::vector<std::string>{"Grass", "Brick"}));
  EXPECT_EQ(Picker().result, 1);
  EXPECT_EQ(o->colors.fillFore, kGreen);
}

}  // namespace
