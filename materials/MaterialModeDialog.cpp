/*
 * Shows the material-mode choice and carries it into the settings block, the document and a fresh
 * table. DoPrefMaterial seeds the dialog's mode from the block, Prep turns it into a selected
 * radio button, and ClassMode reads the button back after a click. The mode stays in the dialog
 * until OK, whereas AnyBadValues writes the two class options straight into Global->block. The
 * table is replaced only after the document has taken the block.
 */
#include "materials/MaterialModeDialog.h"

#include "materials/DocumentBlocks.h"
#include "materials/ExportSettings.h"
#include "materials/TabShader.h"
#include "materials/TableForMode.h"
#include "sdk_plugin/PluginGlobals.h"
#include "support/HostUtils.h"
#include "support/ResourceStrings.h"
#include "support/StringForms.h"

namespace {

constexpr int kFirstModeItem = 5;  // the button of mode m is item m + 4
constexpr int kLastModeItem = 10;
constexpr int kTextureItem = 10;
constexpr int kVersionItem = 12;
constexpr int kNoneClassOff = 13, kNoneClassOn = 14;
constexpr int kClassOptions1 = 15;
constexpr int kPluginWholeOff = 17, kPluginWholeOn = 18;
constexpr int kClassOptions2 = 19;

constexpr const char* kBundleIdentifier = "Solvane.Export";
// The error table's entry for a block the document did not take.
constexpr short kErrorTableNotStored = 46;
constexpr const char* kHelpIdentifier = "Solvane Export: material mode";

bool IsMode(int mode) { return mode >= kModeFillFore && mode <= kModeTexture; }

}  // namespace

PrefMatDlg::PrefMatDlg() : LayoutManagerUI(kMaterialModeLayout, nullptr) {}

int PrefMatDlg::Prep() {
  DataTabShader& block = Global->block;
  // Must run before the radio group is made, since the group's starting button comes from mode. OK
  // then stores the fill mode in place of the texture mode.
  if (!Global->rendererModuleInstalled) {
    ShowItem(kTextureItem, 0);
    if (mode == kModeTexture) mode = kModeFillBack;
  }
  // The class mode, 5, turns on item 9; a mode outside the range passes 0 instead of an item.
  modeGroup = AddRadioGroup(kFirstModeItem, kLastModeItem, IsMode(mode) ? mode + 4 : 0);
  noneClassGroup = AddRadioGroup(kNoneClassOff, kNoneClassOn, kNoneClassOff + (block.SkipNoneClass ? 1 : 0));
  pluginObjectGroup = AddRadioGroup(kPluginWholeOff, kPluginWholeOn, kPluginWholeOff + (block.PIOAsWhole ? 1 : 0));

  unsigned char version[32];
  GetExternalVers(kBundleIdentifier, version);
  unsigned short uni[sizeof version + 1] = {};
  RomanStringToUniString(version, uni);
  TXString text;
  UniStringToTXString(uni, text);
  PutDlgString(kVersionItem, text, 0);

  // Needs modeGroup, and sets the greying for the starting mode before any click.
  ClassMode();
  return LayoutManagerUI::Prep();
}

void PrefMatDlg::ClassMode() {
  int selected = SelectedRadioButton(modeGroup);
  // No button on (a stored mode without one): keep what the block had.
  if (selected >= kFirstModeItem) mode = short(selected - 4);
  unsigned char gray = mode != kModeClass;
  GrayItem(kClassOptions1, gray);
  GrayItem(kClassOptions2, gray);
}

void PrefMatDlg::ItemHit(int& item) {
  if (item >= kFirstModeItem && item <= kLastModeItem) ClassMode();
  else LayoutManagerUI::ItemHit(item);
}

bool PrefMatDlg::AnyBadValues() {
  int selected = SelectedRadioButton(modeGroup);
  if (selected >= kFirstModeItem) mode = short(selected - 4);
  // Both options are read back whichever mode is chosen, not just in the class mode.
  Global->block.SkipNoneClass = SelectedRadioButton(noneClassGroup) == kNoneClassOn ? 1 : 0;
  Global->block.PIOAsWhole = SelectedRadioButton(pluginObjectGroup) == kPluginWholeOn ? 1 : 0;
  return LayoutManagerUI::AnyBadValues();
}

void PrefMatDlg::ShowContextHelp() { GS_DisplayContextualHelp(gCBP, kHelpIdentifier); }

short DoPrefMaterial() {
  if (!Global) return 0;
  // The dialog's OK changes the block before it is stored; a block the
  // document does not take is given back as it was.
  const DataTabShader before = Global->block;
  PrefMatDlg dlg;
  dlg.mode = short(Global->block.ShaderInfo);
  bool ok = dlg.DoDialog("DV_SOlvane_Preferences");
  dlg.Free();
  if (ok) {
    Global->block.ShaderInfo = Uint16(dlg.mode);
    if (WriteDataTS(&Global->block) != 0) {
      Global->block = before;
      DoError(kErrorTableNotStored);
      return kErrorTableNotStored;
    }
    // The new table's class follows ShaderInfo, which is already set here. Pointers to the old
    // table end with the delete, so code that held one must take Global->table again.
    delete Global->table;
    Global->table = NewTabShader(&Global->block, IsRunningJapanese());
  }
  return 0;
}
