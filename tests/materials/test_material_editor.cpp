// The material editor in both forms, run from scripts: what it shows, what
// OK does to the colour table, and the values that keep it open.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/DialogHost.h"
#include "materials/ExportSettings.h"
#include "materials/MaterialEditor.h"
#include "materials/TSClassOrTxture.h"
#include "materials/TSColor.h"
#include "materials/TableForMode.h"
#include "platform/Sound.h"
#include "tests/materials/table_test_support.h"

namespace {

using host::DialogAction;
using host::DialogScript;
using namespace table_tests;
using testing_support::TestHost;

// Item numbers of the dialog: the colour, the name field and the check box that says whether the
// colour has a material.
constexpr Sint32 kColour = 3, kName = 4, kHas = 10;

// Runs EditShader against a scripted dialog host. A test queues its actions through Edit(), then
// checks the recorded dialog through Shown() and Closed() and the effect on the table through
// Material().
class MaterialEditorTest : public ::testing::Test {
 protected:
  MaterialEditorTest() {
    std::memset(&settings, 0, sizeof settings);
    settings.block = *MakeBlock(kModeFillFore);
    Global = &settings;
    // The indices have to be known before Reset(), which files its two materials under them.
    red = Index({0xFFFF, 0, 0});
    green = Index({0, 0xFFFF, 0});
    blue = Index({0, 0, 0xFFFF});
    Reset();
  }
  // The table of every test: red "Brick", green "Grass", blue without.
  void Reset() {
    delete settings.table;
    settings.table = table = new TSColor(false);
    table->SetDataTS(&settings.block);
    ASSERT_EQ(table->InitTS(), 0);
    Add(red, u"Brick");
    Add(green, u"Grass");
  }
  ~MaterialEditorTest() override {
    Global = nullptr;
    delete settings.table;
  }
  int Index(const RGBColor& c) { return GS_RGBToColorIndex(gCBP, c); }
  void Add(int colour, const std::u16string& name) {
    Name n = Uni(name);
    ASSERT_EQ(table->AddMaterial(colour, n.data()), 0);
  }
  // The colour's material name; "-" when it has none.
  std::string Material(int colour) {
    // The lookup comes first, so that a colour without a material is told apart from one with an
    // empty name. No accepted name can be "-", since names need three characters.
    if (table->GetMIndex2(colour) < 0) return "-";
    Name n{};
    return Utf8(Str(table->GetMName(colour, n.data())));
  }
  short Edit(int& colour, Uint8 isNew, Uint8 objectForm, DialogScript script) {
    // The script has to be queued before the call, because EditShader runs the whole dialog before
    // it returns. The result is 0 for an accepted OK and -1 otherwise, also when the script ends
    // after a refused OK.
    dialogs().QueueScript(std::move(script));
    return EditShader(&colour, isNew, objectForm);
  }
  host::DialogHost& dialogs() { return host::Dialogs(th.app); }
  // Valid only once a dialog has run, as the pointer is followed unchecked. Shown() and Closed()
  // likewise need an item that the dialog has.
  const host::DialogRecord& Last() { return *dialogs().last(); }
  const host::DialogItem& Shown(Sint32 item) { return *Last().shown.Find(item); }
  const host::DialogItem& Closed(Sint32 item) { return *Last().closed.Find(item); }

  TestHost th;
  TExportSettings settings;
  TSColor* table = nullptr;
  int red = 0, green = 0, blue = 0;
};

// The colour passed in is red, but a new entry ignores it and shows -1. The first OK is refused
// without an alert because no colour is chosen; the second succeeds and writes blue back to the
// caller. Red keeps its own material.
TEST_F(MaterialEditorTest, NewEntryStartsWithoutAColourAndNeedsOne) {
  int colour = red;
  EXPECT_EQ(Edit(colour, 1, 1,
                 {DialogAction::SetText(kName, "Sky"), DialogAction::OK(), DialogAction::SetColor(kColour, blue),
                  DialogAction::OK()}),
            0);
  EXPECT_EQ(Last().name, "DV_SLV_EditShader");
  EXPECT_EQ(Last().shown.number, 11012);
  EXPECT_EQ(Shown(kColour).color, -1);
  EXPECT_EQ(Shown(kName).text, "");
  EXPECT_FALSE(Shown(kHas).shown);
  EXPECT_EQ(Last().refusedOKs, 1);
  EXPECT_TRUE(th.app.alerts().empty());
  EXPECT_EQ(colour, blue);
  EXPECT_EQ(Material(blue), "Sky");
  EXPECT_EQ(Material(red), "Brick");
}

// A colour that another entry holds is refused with an alert, a name that another entry holds
// without one. Either way the table and the caller's colour stay as they were.
TEST_F(MaterialEditorTest, ObjectFormOnAnExistingEntry) {
  struct Case {
    const char* name;
    bool toGreen, toBlue;  // the colour chosen: red (own), green (taken), blue (free)
    const char* typed;
    short result;
    const char *red, *blue;  // afterwards
    bool alert;
  } cases[] = {
      {"own colour, new name renames", false, false, "Clay", 0, "Clay", "-", false},
      {"free colour moves the material", false, true, "Brick", 0, "-", "Brick", false},
      {"free colour and new name", false, true, "Slate", 0, "-", "Slate", false},
      {"another entry's colour is refused", true, false, "Clay", -1, "Brick", "-", true},
      {"another entry's name is refused", false, true, "Grass", -1, "Brick", "-", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier cases rename or move the red material, so each one starts from a fresh table.
    Reset();
    th.app.ClearAlerts();
    int colour = red;
    DialogScript script{DialogAction::SetText(kName, c.typed), DialogAction::OK()};
    // Put in front, because the colour has to be chosen before the OK at the end of the script.
    if (c.toGreen) script.insert(script.begin(), DialogAction::SetColor(kColour, green));
    if (c.toBlue) script.insert(script.begin(), DialogAction::SetColor(kColour, blue));
    EXPECT_EQ(Edit(colour, 0, 1, script), c.result);
    EXPECT_EQ(Shown(kColour).color, red);
    EXPECT_EQ(Shown(kName).text, "Brick");
    EXPECT_EQ(Material(red), c.red);
    EXPECT_EQ(Material(blue), c.blue);
    EXPECT_EQ(Material(green), "Grass");
    EXPECT_EQ(colour, c.result == 0 ? (c.toBlue ? blue : red) : red);
    EXPECT_EQ(th.app.alerts().size(), c.alert ? 1u : 0u);
    if (c.result != 0) EXPECT_EQ(Last().refusedOKs, 1);
  }
}

// Checks both sides of each limit: 3 to 63 characters are accepted, 2 and 64 are not.
TEST_F(MaterialEditorTest, NameLengthLimitsInBothForms) {
  struct Case {
    size_t length;
    bool accepted;
  } cases[] = {{2, false}, {3, true}, {63, true}, {64, false}};
  for (Uint8 objectForm : {1, 0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE((objectForm ? "object form, " : "list form, ") + std::to_string(c.length));
      const std::string name(c.length, 'm');
      // The count runs on through the whole program, so only the difference is compared.
      const unsigned beeps = platform::BeepCount();
      int colour = red;
      EXPECT_EQ(Edit(colour, 0, objectForm, {DialogAction::SetText(kName, name), DialogAction::OK()}),
                c.accepted ? 0 : -1);
      EXPECT_EQ(Material(red), c.accepted ? name : std::string("Brick"));
      EXPECT_EQ(platform::BeepCount() - beeps, c.accepted ? 0u : 1u);
      if (!c.accepted) EXPECT_EQ(Last().closed.selectedItem, kName);
      // An accepted name has replaced "Brick", which the next round expects to find again.
      Reset();
    }
  }
}

// The colour is free and only the name clashes, so the dialog stays open on the name field and
// blue gets no material.
TEST_F(MaterialEditorTest, NewEntryWithANameInUseIsRefused) {
  int colour = 0;
  EXPECT_EQ(Edit(colour, 1, 1,
                 {DialogAction::SetColor(kColour, blue), DialogAction::SetText(kName, "Grass"), DialogAction::OK()}),
            -1);
  EXPECT_EQ(Last().refusedOKs, 1);
  EXPECT_EQ(Last().closed.selectedItem, kName);
  EXPECT_EQ(Material(blue), "-");
}

TEST_F(MaterialEditorTest, ListFormShowsTheColourFixedAndItsMaterial) {
  struct Case {
    const char* name;
    bool withMaterial;
  } cases[] = {{"colour with material", true}, {"colour without", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int colour = c.withMaterial ? red : blue;
    // An empty script changes nothing; only the state in which the dialog opens is of interest, so
    // the result isn't looked at.
    Edit(colour, 0, 0, {});
    EXPECT_FALSE(Shown(kColour).enabled);
    EXPECT_EQ(Shown(kColour).color, colour);
    EXPECT_EQ(Shown(kHas).on, c.withMaterial);
    EXPECT_EQ(Shown(kName).enabled, c.withMaterial);
    EXPECT_EQ(Shown(kName).text, c.withMaterial ? "Brick" : "");
    EXPECT_EQ(Last().shown.selectedItem, c.withMaterial ? kName : -1);
  }
}

TEST_F(MaterialEditorTest, ListFormCheckBoxGivesAndTakesTheMaterial) {
  int colour = red;
  // Clearing the box and confirming removes the material from the colour.
  EXPECT_EQ(Edit(colour, 0, 0, {DialogAction::Click(kHas), DialogAction::OK()}), 0);
  EXPECT_FALSE(Closed(kName).enabled);
  EXPECT_EQ(Material(red), "-");

  // Off and on again: item 4 follows the box, and the name is given anew.
  EXPECT_EQ(Edit(colour, 0, 0,
                 {DialogAction::Click(kHas), DialogAction::SetText(kName, "Clay"), DialogAction::Click(kHas),
                  DialogAction::Click(kHas), DialogAction::OK()}),
            0);
  // Nothing may have been skipped, typing into the name field included. front() is evaluated only
  // if the check fails, and then the list isn't empty.
  EXPECT_TRUE(Last().ignored.empty()) << Last().ignored.front();
  EXPECT_TRUE(Closed(kName).enabled);
  EXPECT_EQ(Last().closed.selectedItem, kName);
  // Red had no material left, so the three clicks mean on, off, on, and "Clay" was typed while the
  // box was on. The name outlasts the off and on.
  EXPECT_EQ(Material(red), "Clay");
  EXPECT_EQ(colour, red);
}

TEST_F(MaterialEditorTest, ListFormRenameKeepsTheColour) {
  int colour = green;
  EXPECT_EQ(Edit(colour, 0, 0, {DialogAction::SetText(kName, "Moss"), DialogAction::OK()}), 0);
  EXPECT_EQ(Material(green), "Moss");
  // Still two materials: the rename did not add a third.
  EXPECT_EQ(table->NbMatiere(), 2);
}

// The refused OK leaves the dialog open for the Cancel, and the name tried in between must not
// have reached the table.
TEST_F(MaterialEditorTest, ARefusedNameThenCancelKeepsTheOldMaterial) {
  int colour = red;
  EXPECT_EQ(Edit(colour, 0, 0, {DialogAction::SetText(kName, "Grass"), DialogAction::OK(), DialogAction::Cancel()}),
            -1);
  EXPECT_EQ(Last().refusedOKs, 1);
  EXPECT_EQ(Last().closed.selectedItem, kName);
  EXPECT_EQ(Material(red), "Brick");
  EXPECT_EQ(Material(green), "Grass");
}

// Cancel comes after the fields were changed, so this shows that edits reach the table and the
// caller's colour only through an accepted OK.
TEST_F(MaterialEditorTest, CancelChangesNothing) {
  for (Uint8 objectForm : {1, 0}) {
    int colour = red;
    EXPECT_EQ(Edit(colour, 0, objectForm,
                   {DialogAction::SetText(kName, "Clay"), DialogAction::SetColor(kColour, blue),
                    DialogAction::Cancel()}),
              -1);
    EXPECT_EQ(Material(red), "Brick");
    EXPECT_EQ(Material(blue), "-");
    EXPECT_EQ(colour, red);
  }
}

TEST_F(MaterialEditorTest, NoDialogWithoutAColourOrAColourTable) {
  EXPECT_EQ(EditShader(nullptr, 0, 1), -1);
  // A class table stands in for the colour table, which is kept aside in colours.
  auto block = MakeBlock(kModeClass);
  tabShader* classes = NewTabShader(block.get(), false);
  tabShader* colours = settings.table;
  settings.table = classes;
  int colour = red;
  EXPECT_EQ(Edit(colour, 0, 1, {DialogAction::OK()}), -1);
  // Put back before the class table is deleted, so that settings.table doesn't point to a dead
  // object and the fixture deletes the right one.
  settings.table = colours;
  delete classes;
  Global = nullptr;
  EXPECT_EQ(EditShader(&colour, 0, 1), -1);
  // No record means that no dialog was opened, not merely that one was closed without effect.
  EXPECT_TRUE(dialogs().records().empty());
}

}  // namespace
