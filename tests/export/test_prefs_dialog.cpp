// The export-preferences dialog on a settings record, the library-version
// preference in the document and the export it leads to.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "export/ExportState.h"
#include "export/PrefsDialog.h"
#include "export/ResultCodes.h"
#include "host/DialogHost.h"
#include "host/Module.h"
#include "materials/DocumentBlocks.h"
#include "materials/TSColor.h"
#include "materials/TabShader.h"
#include "materials/TableForMode.h"
#include "sdk_plugin/PluginSupport.h"
#include "slvkit/SlvKit.h"
#include "support/ResourceStrings.h"
#include "tests/fixtures/TestHost.h"
#include "tests/materials/table_test_support.h"

namespace {

using host::DialogAction;
using testing_support::TestHost;

// Runs the dialog against a settings record that the code under test reaches through `Global`. The
// fixture owns `settings.table` as a raw pointer: Load replaces it and TearDown deletes it, while
// the host member `th` is still alive.
class PrefsDialog : public ::testing::Test {
 protected:
  void SetUp() override { Load(1); }
  void TearDown() override {
    delete settings.table;
    // The record is a member of this fixture, so the global pointer must not outlast it.
    Global = nullptr;
  }
  // Starts over with a zeroed record in the given mode. The old table is deleted before the record
  // is overwritten, since its pointer would be lost otherwise; on the first call it is null, which
  // delete accepts. The mode is set after the block is read and before the table is built from it.
  // Options a test sets must come after this call, which wipes them.
  void Load(Uint16 mode) {
    delete settings.table;
    settings = TExportSettings{};
    ReadDataTabShader(&settings.block);
    settings.block.ShaderInfo = mode;
    settings.table = NewTabShader(&settings.block, false);
    Global = &settings;
  }
  // A routine of an older library that notes its calls and answers `result`.
  void Install(short version, Sint32 result = 0) {
    th.app.libraryRoutines()["SLV_Export_" + std::to_string(version)] = [this, version, result](VSFunctionArgs& a) {
      // Copies the cells, because `params` points at storage of the caller that need not live
      // beyond the call.
      std::vector<VSArgValue> cells(a.params, a.params + a.paramCount);
      calls.push_back({version, cells});
      SdkFC::PluginSupport::SdkPluginLibraryArgument(&a.result).SetArgLong(result);
      return true;
    };
  }
  // The script has to be queued before the dialog opens, since DoPrefSLV takes no arguments and
  // runs through the queued actions before it returns.
  short Run(host::DialogScript script) {
    dialogs().QueueScript(std::move(script));
    return DoPrefSLV();
  }
  // Looks in the drawing behind `gCBP`, not explicitly in `th`. Tests that create a second
  // TestHost therefore query the drawing by hand through the same global.
  MCObjectHandle StoredPref() { return GS_FindDataObject(gCBP, GS_GetDrawingHeader(gCBP), kVersPrefsTag); }
  bool BlockWritten() { return GS_FindDataObject(gCBP, GS_GetDrawingHeader(gCBP), kTSPrefsTag) != nullptr; }
  host::DialogHost& dialogs() { return host::Dialogs(th.app); }
  // The item as the dialog opened, before the script acted on it. Find's result is dereferenced
  // unchecked, so the item number must exist in the last recorded dialog.
  const host::DialogItem& Shown(Sint32 item) { return *dialogs().last()->shown.Find(item); }
  const host::DialogItem& Closed(Sint32 item) { return *dialogs().last()->closed.Find(item); }
  static std::string Choice(const host::DialogItem& menu) {
    // A negative choice means that nothing is selected and gives an empty text. An index past the
    // menu throws from `at` instead of reading beyond it.
    return menu.choice < 0 ? "" : menu.choices.at(size_t(menu.choice));
  }

  struct Call {
    short version;
    std::vector<VSArgValue> cells;
  };
  std::vector<Call> calls;
  TestHost th;
  TExportSettings settings{};
};

TEST_F(PrefsDialog, OffersNineAndTheInstalledOlderVersions) {
  struct Case {
    const char* name;
    std::vector<short> installed;
    std::vector<short> offered;
    std::vector<std::string> menu;
  } cases[] = {
      {"nothing else installed", {}, {9}, {"SLV 9"}},
      {"the own routine", {8}, {9, 8}, {"SLV 9", "SLV 8"}},
      {"older ones, newest first; 2 and 10 are never asked", {4, 8, 6, 2, 10}, {9, 8, 6, 4},
       {"SLV 9", "SLV 8", "SLV 6", "SLV 4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one host, so routines left by the previous case would be offered again.
    th.app.libraryRoutines().clear();
    for (short v : c.installed) Install(v);
    short versions[kVersionsListSize] = {};
    AvalaibleCSLVVersions(versions);
    std::vector<short> got;
    // The list ends at the first zero. With 4, 8, 6, 2 and 10 installed it reads 9, 8, 6, 4, 0:
    // installation order has no effect, and 2 and 10 are left out.
    for (short* v = versions; *v; ++v) got.push_back(*v);
    EXPECT_EQ(got, c.offered);
    // Cancel is enough here, as the menu is recorded when the dialog opens.
    EXPECT_EQ(Run({DialogAction::Cancel()}), -1);
    EXPECT_EQ(Shown(23).choices, c.menu);
  }
  // All seven: the list keeps its ending zero.
  for (short v = 3; v <= 8; ++v) Install(v);
  short versions[kVersionsListSize] = {};
  AvalaibleCSLVVersions(versions);
  // The full list is 9, 8, 7, 6, 5, 4, 3, so 3 lands at index 6 and the ending zero at index 7.
  // The array therefore needs at least eight places.
  EXPECT_EQ(versions[6], 3);
  EXPECT_EQ(versions[7], 0);
}

TEST_F(PrefsDialog, OpensOnTheSettings) {
  struct Case {
    const char* name;
    Uint16 mode;
    Uint8 replaceLights, selectedOnly, newFile;
    const char* modeName;
  } cases[] = {
      {"fill colours, all objects, update", 1, 0, 0, 0, "Fill foreground colour"},
      {"pen background, selected only, new file, lights", 4, 1, 1, 1, "Pen background colour"},
      {"class", 5, 1, 0, 1, "Class"},
      {"texture", 6, 0, 1, 0, "Texture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to precede the three options below, because it resets the whole record.
    Load(c.mode);
    settings.ReplaceLights = c.replaceLights;
    settings.SelectedObjOnly = c.selectedOnly;
    settings.NewFileMode = c.newFile;
    Run({DialogAction::Cancel()});
    const host::DialogRecord& r = *dialogs().last();
    EXPECT_EQ(r.name, "DV_SLV_Preferences");
    EXPECT_EQ(r.shown.number, kExportPrefsLayout);
    EXPECT_EQ(Shown(3).on, c.replaceLights == 1);
    // Items 5 and 6 are the two sides of one field: 5 is on for 0 and 6 is on for 1. Items 12 and
    // 11 show NewFileMode in the same way.
    EXPECT_EQ(Shown(5).on, c.selectedOnly == 0);
    EXPECT_EQ(Shown(6).on, c.selectedOnly == 1);
    EXPECT_FALSE(Shown(7).on);
    EXPECT_TRUE(Shown(8).on);
    EXPECT_EQ(Shown(11).on, c.newFile == 1);
    EXPECT_EQ(Shown(12).on, c.newFile == 0);
    // Modes 1 to 4 take colours, so the colour list button (10) and the add-all-colours box (14)
    // are visible. For class (5) and texture (6) both are hidden and the box is off.
    bool colours = c.mode <= 4;
    EXPECT_EQ(Shown(10).shown, colours);
    EXPECT_EQ(Shown(14).shown, colours);
    // The box opens switched on in a colour mode although Load left export_all_colors at 0, so it
    // does not mirror the stored setting.
    EXPECT_EQ(Shown(14).on, colours);
    EXPECT_EQ(Shown(15).text, c.modeName);
  }
}

TEST_F(PrefsDialog, SelectsTheStoredVersionWhenOffered) {
  struct Case {
    const char* name;
    int stored;  // -1: no preference in the document
    std::vector<short> installed;
    const char* selected;
  } cases[] = {
      {"no preference: 9", -1, {8}, "SLV 9"},
      {"8 stored and offered", 8, {8}, "SLV 8"},
      {"6 stored and offered", 6, {8, 6}, "SLV 6"},
      {"7 stored, no longer offered: the host's first entry", 7, {8}, "SLV 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHost fresh;  // a document of its own
    th.app.libraryRoutines().clear();
    fresh.app.libraryRoutines().clear();
    // Install would register in `th.app`, but the dialog of this case runs on `fresh`, so the
    // routines have to be put there.
    for (short v : c.installed) fresh.app.libraryRoutines()["SLV_Export_" + std::to_string(v)] = [](auto&) {
      return true;
    };
    // With -1 nothing is written, which leaves the document without a preference instead of
    // storing -1 as a version.
    if (c.stored >= 0) ASSERT_EQ(PutVersionCSLV(char(c.stored)), 0);
    host::Dialogs(fresh.app).QueueScript({DialogAction::Cancel()});
    DoPrefSLV();
    EXPECT_EQ(Choice(*host::Dialogs(fresh.app).last()->shown.Find(23)), c.selected);
  }
}

TEST_F(PrefsDialog, OkSetsTheOptionsAndStoresTheVersion) {
  Install(8);
  // Starts on the opposite setting, so that the click on item 5 has something to change.
  settings.SelectedObjOnly = 1;
  ASSERT_EQ(Run({DialogAction::Click(3), DialogAction::Click(5), DialogAction::Click(11), DialogAction::Click(7),
                 DialogAction::Choose(23, "SLV 8"), DialogAction::OK()}),
            0);
  // No scripted action was passed over, so the values below result from the whole script.
  EXPECT_TRUE(dialogs().last()->ignored.empty());
  EXPECT_EQ(settings.ReplaceLights, 1);
  EXPECT_EQ(settings.SelectedObjOnly, 0);
  EXPECT_EQ(settings.NewFileMode, 1);
  EXPECT_EQ(settings.vers_cslv, 8);
  EXPECT_EQ(GetVersionCSLV(), 8);
  // The chosen text is looked up as a key of the versions strings file.
  bool asked = false;
  for (const auto& q : th.app.resourceRequests())
    asked = asked || (q.key == "SLV 8" && q.flag == 2 && q.listName.find("11005 SLV versions for dialog") != std::string::npos);
  EXPECT_TRUE(asked);

  // Check box 14 starts on in a colour mode: every colour gets a material.
  EXPECT_EQ(settings.export_all_colors, 1);
  // A cast to a reference throws if the table is not a TSColor, so a table of the wrong kind fails
  // the test instead of skipping the check.
  EXPECT_TRUE(dynamic_cast<TSColor&>(*settings.table).AddsAllColors());
  EXPECT_TRUE(BlockWritten());
}

TEST_F(PrefsDialog, AllColoursOnlyWithTheBoxOnAndInAColourMode) {
  struct Case {
    const char* name;
    Uint16 mode;
    host::DialogScript script;
  } cases[] = {
      {"box switched off", 2, {DialogAction::Click(14), DialogAction::OK()}},
      {"class mode", 5, {DialogAction::OK()}},
      {"texture mode", 6, {DialogAction::OK()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHost fresh;
    Load(c.mode);
    // Set beforehand, so the 0 expected below shows that OK overwrote it and not that it was never
    // touched.
    settings.export_all_colors = 1;
    host::Dialogs(fresh.app).QueueScript(c.script);
    EXPECT_EQ(DoPrefSLV(), 0);
    EXPECT_EQ(settings.export_all_colors, 0);
    EXPECT_EQ(settings.vers_cslv, 9);
    // The preference block goes into the document just when the add-all-colours box takes effect.
    // OK without it still stores the version but leaves the block out.
    EXPECT_EQ(GS_FindDataObject(gCBP, GS_GetDrawingHeader(gCBP), kTSPrefsTag), nullptr) << "block not written";
    // In class and texture mode the table need not be a TSColor; the cast then gives null and
    // there is no flag to check.
    if (auto* colours = dynamic_cast<TSColor*>(settings.table)) EXPECT_FALSE(colours->AddsAllColors());
  }
}

TEST_F(PrefsDialog, CancelChangesNothingButTheVersionField) {
  // Starts at 1 because the script clicks item 3. If the cancelled click reached the record, the
  // value would become 0.
  settings.ReplaceLights = 1;
  settings.vers_cslv = 8;
  EXPECT_EQ(Run({DialogAction::Click(3), DialogAction::Click(6), DialogAction::Click(11), DialogAction::Cancel()}),
            -1);
  EXPECT_EQ(settings.ReplaceLights, 1);
  EXPECT_EQ(settings.SelectedObjOnly, 0);
  EXPECT_EQ(settings.NewFileMode, 0);
  // The version field is cleared even on Cancel, from 8 to 0 here, so a caller cannot expect its
  // earlier value to survive the dialog.
  EXPECT_EQ(settings.vers_cslv, 0);
  EXPECT_EQ(StoredPref(), nullptr);
  EXPECT_FALSE(BlockWritten());
  EXPECT_FALSE(dynamic_cast<TSColor&>(*settings.table).AddsAllColors());
}

// OK whose version or block the document does not take: the dialog says so
// and answers the error, and nothing is said to be stored or exported.
TEST_F(PrefsDialog, WhatTheDocumentDoesNotTakeIsTheDialogsError) {
  struct Case {
    const char* name;
    OSType refused;
    short result;
    bool versionStored;
  } cases[] = {
      {"the version", kVersPrefsTag, kErrPrefsNotStored, false},
      {"the block of the add-all-colours box", kTSPrefsTag, kErrTableNotStored, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHost fresh;
    Load(1);
    // The first pass opens the preferences alone and the second goes through the export. Both must
    // return the same error for the same refusal.
    for (int exported = 0; exported < 2; ++exported) {
      // Bait for the file dialog: had an export gone on, it would have taken a choice from this
      // list. Both entries must still be there after the two passes.
      fresh.app.fileChoices().push_back({false, "/nonexistent/never-chosen.slv"});
      host::Dialogs(fresh.app).QueueScript({DialogAction::OK()});
      // Refuses to create the data object with this tag for as long as it lives. Its scope is one
      // pass, so the lookups after the loop run without it.
      table_tests::RefusingHost refusing({sdk::kGS_NewDataObject}, c.refused);
      EXPECT_EQ(exported ? DoExportSLV() : DoPrefSLV(), c.result);
    }
    TXString text;
    // The result code also selects the message in the error strings. The text must not be empty,
    // or two blank alerts would satisfy the comparison.
    GetSdkRString(text, kErrorStrings, c.result);
    ASSERT_FALSE(text.IsEmpty());
    EXPECT_EQ(fresh.app.alerts(), std::vector<std::string>(2, text.ToUTF8()));
    EXPECT_EQ(fresh.app.fileChoices().size(), 2u) << "an export was run";
    // The version is written before the block, so a refused block leaves the new version in the
    // document: a failed OK is not rolled back.
    EXPECT_EQ(GS_FindDataObject(gCBP, GS_GetDrawingHeader(gCBP), kVersPrefsTag) != nullptr, c.versionStored);
    EXPECT_FALSE(BlockWritten());
    EXPECT_EQ(settings.export_all_colors, 0);
    // Checked for the refused version alone; where the version was stored, the test says nothing
    // about this field.
    if (!c.versionStored) EXPECT_EQ(settings.vers_cslv, 0);
  }
}

TEST_F(PrefsDialog, VersionPreferenceInTheDocument) {
  EXPECT_EQ(GetVersionCSLV(), 9) << "none stored";
  ASSERT_EQ(PutVersionCSLV(-3), 0);
  EXPECT_EQ(GetVersionCSLV(), -3) << "signed";
  ASSERT_EQ(PutVersionCSLV(6), 0);
  EXPECT_EQ(GetVersionCSLV(), 6);
  MCObjectHandle stored = StoredPref();
  ASSERT_NE(stored, nullptr);
  // The version is the last of the 97 bytes, at offset 96. The byte-order code sits at 84 + 4 =
  // 88. Documents carry this layout, so changing it affects reading what is already stored.
  ASSERT_EQ(GS_GetHandleSize(gCBP, stored), 97);
  const char* bytes = *stored;
  EXPECT_EQ(bytes[84 + 4], 1) << "byte-order code";
  EXPECT_EQ(bytes[96], 6);

  // Without a drawing header there is nothing to read or write.
  CallBackPtr saved = gCBP;
  // The pointer must be put back before the test goes on, because the remaining calls and the
  // fixture depend on it.
  gCBP = nullptr;
  // 0 means that there was no drawing to ask, unlike the 9 returned for a drawing without a
  // preference.
  EXPECT_EQ(GetVersionCSLV(), 0);
  EXPECT_EQ(PutVersionCSLV(7), -1);
  gCBP = saved;
  // Still 6 and not 7: the refused write left the stored preference alone.
  EXPECT_EQ(GetVersionCSLV(), 6);
}

TEST_F(PrefsDialog, ExportGoesToTheOwnRunOrToTheRoutineOfTheVersion) {
  Install(8, 42);
  // 9: this system's run; the empty drawing has nothing to export.
  dialogs().QueueScript({DialogAction::OK()});
  // The routine for 8 is installed, yet `calls` stays empty, so version 9 does not go through the
  // library routines.
  EXPECT_EQ(DoExportSLV(), kErrNothingToExport);
  EXPECT_TRUE(calls.empty());

  // 8: the routine through the host, with the dialog's options.
  dialogs().QueueScript({DialogAction::Click(3), DialogAction::Click(6), DialogAction::Click(14),
                         DialogAction::Choose(23, "SLV 8"), DialogAction::OK()});
  // 42 is what the installed routine answers, and it comes back unchanged as the result of the
  // export.
  EXPECT_EQ(DoExportSLV(), 42);
  ASSERT_EQ(calls.size(), 1u);
  const std::vector<VSArgValue>& cells = calls[0].cells;
  ASSERT_EQ(cells.size(), 5u);
  // In the order of the routine's parameters. Clicks on 3 and 6 turn the first two on, new file
  // was not clicked and stays off, and the click on 14 switches off a box that opens on.
  const bool expected[] = {true, true, false, false};  // lights, selected only, new file, all colours
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(cells[i].type, kVSType_Boolean) << "cell " << i;
    EXPECT_EQ(cells[i].boolValue, expected[i]) << "cell " << i;
  }
  EXPECT_EQ(cells[4].type, kVSType_Integer);
  EXPECT_EQ(cells[4].intValue, 8);

  dialogs().QueueScript({DialogAction::Cancel()});
  // The export turns the dialog's -1 into its own code for a refusal. The call count stays at 1,
  // so no routine ran.
  EXPECT_EQ(DoExportSLV(), kExportRefused);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(PrefsDialog, WithTheRealBundleLoadedEightIsOfferedAndRunsThroughTheHost) {
  std::string error;
  std::unique_ptr<host::PluginModule> module = host::PluginModule::Load(th.app, testing_support::BundleDir(), error);
  ASSERT_NE(module, nullptr) << error;
  EXPECT_EQ(Run({DialogAction::Cancel()}), -1);
  EXPECT_EQ(Shown(23).choices, (std::vector<std::string>{"SLV 9", "SLV 8"}));
  // The module's own export, reached through the host, finds nothing to
  // export in the empty drawing.
  dialogs().QueueScript({DialogAction::Choose(23, "SLV 8"), DialogAction::OK()});
  EXPECT_EQ(DoExportSLV(), kErrNothingToExport);

  // Unloads while the host is still in use, to show that the menu is built anew from the routines
  // present at each opening.
  module.reset();
  EXPECT_EQ(Run({DialogAction::Cancel()}), -1);
  EXPECT_EQ(Shown(23).choices, std::vector<std::string>{"SLV 9"}) << "an unloaded module's routines are gone";
}

// Version 8 through the host to the module's own routine, loaded as the host
// loads it: its export runs with the dialog's options and writes the scene.
TEST_F(PrefsDialog, Version8ReachesTheModulesOwnExportRoutine) {
  std::string error;
  std::unique_ptr<host::PluginModule> module = host::PluginModule::Load(th.app, testing_support::BundleDir(), error);
  ASSERT_NE(module, nullptr) << error;

  // Red has a material, blue none; two of the three triangles are selected.
  constexpr RGBColor kRed{0xFFFF, 0, 0}, kBlue{0, 0, 0xFFFF};
  // Stored before Load, which builds the settings and their table afresh.
  table_tests::StoreColorTable(th.doc(), 1, {{kRed, u"Red"}});
  Load(1);
  host::HostObject* layer = th.doc().NewObject(kLayerType, "Layer-1", nullptr);
  const struct {
    double x;
    RGBColor colour;
    bool selected;
  } triangles[] = {{0, kRed, true}, {200, kBlue, true}, {400, kRed, false}};
  for (const auto& t : triangles) {
    // Each triangle is 100 wide and starts 200 after the last, so no two share a corner. The point
    // count therefore tells how many were exported: 3 for one, 6 for two.
    host::HostObject* p = th.doc().NewPoly3D(layer, {{t.x, 0, 0}, {t.x + 100, 0, 0}, {t.x, 100, 0}}, true);
    // The polygon holds an index into the document's colours, not the RGB value itself.
    p->colors.fillFore = th.doc().NearestColorIndex(t.colour);
    p->selected = t.selected;
  }
  testing_support::TempDir dir;
  const auto file = dir.path / "scene.slv";
  th.app.fileChoices().push_back({false, file.string()});
  // Selected objects only, a new file, no material for every colour: an
  // option that went astray changes the scene or the result.
  dialogs().QueueScript({DialogAction::Click(6), DialogAction::Click(11), DialogAction::Click(14),
                         DialogAction::Choose(23, "SLV 8"), DialogAction::OK()});
  EXPECT_EQ(DoExportSLV(), 0);
  // The queued file choice was used, so the export did ask for its file.
  EXPECT_TRUE(th.app.fileChoices().empty());
  EXPECT_EQ(th.app.exportsEnded, 1);

  ASSERT_TRUE(std::filesystem::exists(file));
  SlvKit::TSlvComPtr<SlvKit::ISlvMgr> scene;
  ASSERT_TRUE(SlvKit::ISlvMgr::newSlvMgr(scene.put(), SlvKit::eVersionSLV50, nullptr));
  SlvKit::CSlvFileReadStream stream(file.c_str());
  ASSERT_TRUE(scene->read(stream, 0));
  ASSERT_NE(scene->objects()->get(0), nullptr);
  // Two options meet in this number. Ignoring "selected only" would bring in the second red
  // triangle, and adding all colours would bring in the blue one along with a second material.
  EXPECT_EQ(scene->objects()->get(0)->points()->count(), 3) << "the selected red triangle only";
  EXPECT_EQ(scene->objects()->get(0)->faces()->count(), 1);
  EXPECT_EQ(scene->propertiesManager()->count(), 1);
}

TEST_F(PrefsDialog, AMissingOrFailingRoutineIsAFailure) {
  EXPECT_EQ(CallExportLibrary(5), -1) << "no such routine";
  // The routine exists but reports failure. It gives the same -1 as a missing one, so the caller
  // cannot tell the two apart.
  th.app.libraryRoutines()["SLV_Export_5"] = [](VSFunctionArgs&) { return false; };
  EXPECT_EQ(CallExportLibrary(5), -1) << "the call failed";
  // Assigns to the same key and so replaces the failing routine with one that answers 0.
  Install(5, 0);
  EXPECT_EQ(CallExportLibrary(5), 0);
  // CallExportLibrary reports failure through its result alone and shows no message itself.
  EXPECT_TRUE(th.app.alerts().empty());
}

TEST_F(PrefsDialog, TheColourListButtonOpensTheColourListAndTheDialogStays) {
  // Scripts are used in the order they were queued: the preferences take this one, and the colour
  // list opened by the click on 10 takes the next. The click on 3 comes after that, so it works
  // only if the preferences are still open.
  dialogs().QueueScript({DialogAction::Click(10), DialogAction::Click(3), DialogAction::OK()});
  dialogs().QueueScript({DialogAction::Cancel()});  // the colour list's
  ASSERT_EQ(DoPrefSLV(), 0);
  const auto& runs = dialogs().records();
  ASSERT_EQ(runs.size(), 2u);
  // A run is recorded when it ends, so the inner colour list comes first and the preferences
  // second, the reverse of the order in which they opened.
  EXPECT_EQ(runs[0].shown.number, 11014);
  EXPECT_EQ(runs[1].name, "DV_SLV_Preferences");
  EXPECT_EQ(settings.ReplaceLights, 1);
  EXPECT_TRUE(th.app.alerts().empty());
}

TEST_F(PrefsDialog, ContextHelpNamesTheTopic) {
  short versions[kVersionsListSize] = {};
  // Built directly and never run. The versions list is all zeros, which is a valid empty list, as
  // zero ends it.
  TPrefDlg dlg(versions);
  dlg.ShowContextHelp();
  ASSERT_EQ(th.app.helpTopics().size(), 1u);
  EXPECT_FALSE(th.app.helpTopics()[0].empty());
}

}  // namespace
