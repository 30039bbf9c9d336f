// The material-mode dialog on a settings record: what it opens on, what OK
// and Cancel leave in the block, the document and the table object.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "host/DialogHost.h"
#include "materials/DocumentBlocks.h"
#include "materials/ExportSettings.h"
#include "materials/MaterialModeDialog.h"
#include "materials/TSClassOrTxture.h"
#include "materials/TSColor.h"
#include "materials/TabShader.h"
#include "materials/TableForMode.h"
#include "platform/Bundle.h"
#include "support/ResourceStrings.h"
#include "tests/fixtures/TestHost.h"
#include "tests/materials/table_test_support.h"

namespace {

using host::DialogAction;
using testing_support::TestHost;

// Goes by the run-time type and tries TSColor last. A null pointer fails each cast and is named
// "root" as well.
const char* KindOf(const tabShader* t) {
  if (dynamic_cast<const TSClass*>(t)) return "class";
  if (dynamic_cast<const TSTexture*>(t)) return "texture";
  if (dynamic_cast<const TSColor*>(t)) return "colour";
  return "root";
}

class MaterialModeDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // With nothing stored in the document this fills the block with the defaults, from which Load
    // then changes single fields.
    ReadDataTabShader(&settings.block);
    Global = &settings;
  }
  void TearDown() override {
    // Deletes whatever table the record holds now. After OK that is the dialog's replacement, so a
    // test must not delete a table itself.
    delete settings.table;
    Global = nullptr;
  }
  // The record as a routine call would have it, for a stored mode.
  void Load(Uint16 mode, bool rendererModule, Uint8 skipNone = 0, Uint8 asWhole = 0) {
    // Changes the block in memory only. The document stays unwritten, which lets Written tell
    // whether the dialog stored anything.
    settings.block.ShaderInfo = mode;
    settings.block.SkipNoneClass = skipNone;
    settings.block.PIOAsWhole = asWhole;
    settings.rendererModuleInstalled = rendererModule;
    delete settings.table;
    // Made after the block is filled, since the mode decides the kind of table. The one from an
    // earlier case is deleted first, as the loops call Load repeatedly.
    settings.table = NewTabShader(&settings.block, false);
  }
  short Run(host::DialogScript script) {
    dialogs().QueueScript(std::move(script));
    // Answers 0 both for OK and for Cancel, and an error number when storing fails. Tests that
    // need to tell OK from Cancel look at the dialog record's result.
    return DoPrefMaterial();
  }
  // The block as the document now holds it (defaults when none was written).
  DataTabShader Stored() {
    // Reads into a new record, so the checks see what the document holds and not what is in
    // `settings.block`.
    DataTabShader stored{};
    ReadDataTabShader(&stored);
    return stored;
  }
  bool Written() {
    return GS_FindDataObject(gCBP, GS_GetDrawingHeader(gCBP), kTSPrefsTag) != nullptr;
  }
  host::DialogHost& dialogs() { return host::Dialogs(th.app); }
  // Shown gives an item as the dialog opened and Closed as it ended. Both dereference the result
  // of Find, so the item number must exist in the layout.
  const host::DialogItem& Shown(Sint32 item) { return *dialogs().last()->shown.Find(item); }
  const host::DialogItem& Closed(Sint32 item) { return *dialogs().last()->closed.Find(item); }

  TestHost th;
  // Value-initialized, so the table pointer is null and the first delete in Load does nothing.
  TExportSettings settings{};
};

TEST_F(MaterialModeDialog, OpensOnTheStoredModeAndOptions) {
  struct Case {
    const char* name;
    Uint16 mode;
    bool rendererModule;
    Uint8 skipNone, asWhole;
    // Modes 1 to 6 belong to items 5 to 10, the item being the mode plus 4: mode 4 turns on item
    // 8. Texture mode without the rendering module is the exception and opens on item 6, the
    // button of mode 2.
    int onItem;  // 0: no mode button on
    bool textureShown, classOptions;
  } cases[] = {
      {"fill foreground", 1, true, 0, 0, 5, true, false},
      {"pen background", 4, true, 0, 1, 8, true, false},
      {"class, both options set", 5, true, 1, 1, 9, true, true},
      {"texture", 6, true, 1, 0, 10, true, false},
      {"texture without the rendering module", 6, false, 0, 0, 6, false, false},
      {"class without the rendering module", 5, false, 0, 0, 9, false, true},
      {"a mode without a button", 0, true, 0, 0, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.mode, c.rendererModule, c.skipNone, c.asWhole);
    EXPECT_EQ(Run({DialogAction::Cancel()}), 0);
    const host::DialogRecord& r = *dialogs().last();
    EXPECT_EQ(r.name, "DV_SOlvane_Preferences");
    EXPECT_EQ(r.shown.number, kMaterialModeLayout);
    // Goes through all six buttons, so a second one left on is caught, as is any button on for
    // mode 0.
    for (int item = 5; item <= 10; ++item) EXPECT_EQ(Shown(item).on, item == c.onItem) << "item " << item;
    EXPECT_EQ(Shown(10).shown, c.textureShown);
    // Items 13 and 14 are the two answers for SkipNoneClass, 17 and 18 those for PIOAsWhole. They
    // show the stored value even when the options are disabled, as in the texture case with
    // SkipNoneClass 1.
    EXPECT_EQ(Shown(13).on, c.skipNone == 0);
    EXPECT_EQ(Shown(14).on, c.skipNone == 1);
    EXPECT_EQ(Shown(17).on, c.asWhole == 0);
    EXPECT_EQ(Shown(18).on, c.asWhole == 1);
    // Enabled in class mode alone, and independent of the rendering module.
    EXPECT_EQ(Shown(15).enabled, c.classOptions);
    EXPECT_EQ(Shown(19).enabled, c.classOptions);
  }
}

TEST_F(MaterialModeDialog, ShowsThePluginsVersion) {
  testing_support::TempDir dir;
  // The stream is a temporary, so the file is closed and complete before the bundle is registered
  // on the next line.
  std::ofstream(dir.path / "Info.json") << R"({"identifier": "Solvane.Export", "shortVersion": "8.4b2"})";
  platform::RegisterLoadedBundle(dir.path);
  Load(1, true);
  Run({DialogAction::Cancel()});
  EXPECT_EQ(Shown(12).text, "8.4b2");
}

TEST_F(MaterialModeDialog, ChoosingAModeSwitchesTheClassOptions) {
  Load(1, true);
  // Mode 1 opens with the class options disabled. Item 9 enables them, 7 disables them and 9
  // enables them again, so the end state needs the switch to work both ways.
  Run({DialogAction::Click(9), DialogAction::Click(7), DialogAction::Click(9), DialogAction::Cancel()});
  EXPECT_TRUE(dialogs().last()->ignored.empty());
  EXPECT_TRUE(Closed(15).enabled);
  EXPECT_TRUE(Closed(19).enabled);

  // Cancel left the block on mode 1, so this run starts with the options disabled again.
  Run({DialogAction::Click(9), DialogAction::Click(10), DialogAction::Cancel()});
  EXPECT_FALSE(Closed(15).enabled) << "texture mode";
  EXPECT_FALSE(Closed(19).enabled);
}

TEST_F(MaterialModeDialog, OkStoresTheChoiceAndReplacesTheTable) {
  struct Case {
    const char* name;
    Uint16 from;
    bool rendererModule;
    host::DialogScript script;
    // A clicked button stores its item number less 4: item 9 gives mode 5, item 7 gives 3. Without
    // a click the mode the dialog opened on is stored, so texture without the rendering module
    // turns into 2.
    Uint16 mode;
    Uint8 skipNone, asWhole;
    const char* kind;
  } cases[] = {
      {"colour to class with both options", 1, true,
       {DialogAction::Click(9), DialogAction::Click(14), DialogAction::Click(18), DialogAction::OK()}, 5, 1, 1,
       "class"},
      {"class to pen foreground", 5, true, {DialogAction::Click(7), DialogAction::OK()}, 3, 0, 0, "colour"},
      {"texture", 2, true, {DialogAction::Click(10), DialogAction::OK()}, 6, 0, 0, "texture"},
      {"stored texture without the rendering module", 6, false, {DialogAction::OK()}, 2, 0, 0, "colour"},
      {"a mode without a button is kept", 0, true, {DialogAction::OK()}, 0, 0, 0, "colour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sets both options back to 0, so the values the first case chose do not carry over into the
    // later ones.
    Load(c.from, c.rendererModule);
    tabShader* before = settings.table;
    EXPECT_EQ(Run(c.script), 0);
    // Run's 0 would also fit a cancelled dialog; this makes sure that OK closed it before the
    // stored values are compared.
    ASSERT_EQ(dialogs().last()->result, 1);
    EXPECT_EQ(settings.block.ShaderInfo, c.mode);
    EXPECT_EQ(settings.block.SkipNoneClass, c.skipNone);
    EXPECT_EQ(settings.block.PIOAsWhole, c.asWhole);
    EXPECT_NE(settings.table, before);
    EXPECT_STREQ(KindOf(settings.table), c.kind);
    // The new table must work on the record's own block, not on a copy the dialog edited, or later
    // changes to the settings would not reach it.
    EXPECT_EQ(settings.table->GetDataTS(), &settings.block);
    // Must hold before Stored is used, because a document without the block would answer with
    // defaults that could match by chance.
    ASSERT_TRUE(Written());
    DataTabShader stored = Stored();
    EXPECT_EQ(stored.SkipNoneClass, c.skipNone);
    EXPECT_EQ(stored.PIOAsWhole, c.asWhole);
    // A written block carries version 1300, whose mode 0 the reader keeps.
    EXPECT_EQ(stored.Version, kDataTabShaderVersion);
    EXPECT_EQ(stored.ShaderInfo, c.mode);
  }
}

TEST_F(MaterialModeDialog, CancelChangesNothing) {
  Load(1, true, 0, 1);
  DataTabShader before;
  // Copied as raw bytes so that the memcmp below is sound: plain assignment need not carry over
  // padding.
  std::memcpy(&before, &settings.block, sizeof before);
  tabShader* table = settings.table;
  // Starting from mode 1, SkipNoneClass 0 and PIOAsWhole 1, the clicks choose 5, 1 and 0. Each
  // field differs from its stored value, so a leak of any of them shows up.
  EXPECT_EQ(Run({DialogAction::Click(9), DialogAction::Click(14), DialogAction::Click(17), DialogAction::Cancel()}),
            0);
  EXPECT_EQ(std::memcmp(&before, &settings.block, sizeof before), 0);
  EXPECT_EQ(settings.table, table);
  EXPECT_FALSE(Written());
}

// OK whose block the document does not take: the dialog says so and answers
// the error, and the block and the table stay as they were, as after Cancel.
TEST_F(MaterialModeDialog, ABlockTheDocumentDoesNotTakeIsTheDialogsError) {
  Load(1, true, 0, 1);
  DataTabShader before;
  std::memcpy(&before, &settings.block, sizeof before);
  tabShader* table = settings.table;
  {
    // Lives just for this scope: creating the data object is refused while the dialog runs, and
    // the host behaves normally again for the checks that follow.
    table_tests::RefusingHost refusing({sdk::kGS_NewDataObject}, kTSPrefsTag);
    EXPECT_EQ(Run({DialogAction::Click(9), DialogAction::Click(14), DialogAction::Click(17), DialogAction::OK()}),
              46);
  }
  EXPECT_EQ(std::memcmp(&before, &settings.block, sizeof before), 0);
  EXPECT_EQ(settings.table, table);
  EXPECT_FALSE(Written());
  TXString text;
  GetSdkRString(text, kErrorStrings, 46);
  // An empty string would let the comparison below accept an alert without text.
  ASSERT_FALSE(text.IsEmpty());
  EXPECT_EQ(th.app.alerts(), std::vector<std::string>{text.ToUTF8()});
}

TEST_F(MaterialModeDialog, ContextHelpNamesTheTopic) {
  // Help works on a dialog that has been constructed but never run.
  PrefMatDlg dlg;
  dlg.ShowContextHelp();
  ASSERT_EQ(th.app.helpTopics().size(), 1u);
  EXPECT_FALSE(th.app.helpTopics()[0].empty());
}

}  // namespace
