/*
 * Shows the export options and a choice of library version in a dialog, then starts the export
 * that the version selects. The choices travel through Global: Prep shows its current values,
 * AnyBadValues writes the new ones back and stores the version in the document, and DoPrefSLV
 * passes on the version and the colour choice only once that store has succeeded. DoExportSLV
 * stops at a nonzero answer from DoPrefSLV, so neither export route starts after Cancel or a
 * failed store.
 */
#include "export/PrefsDialog.h"

#include <cstdlib>
#include <string>

#include "export/ExportState.h"
#include "export/ExportSteps.h"
#include "materials/ColorListDialog.h"
#include "materials/DocumentBlocks.h"
#include "materials/TSColor.h"
#include "materials/TabShader.h"
#include "sdk_plugin/PluginGlobals.h"
#include "sdk_plugin/PluginSupport.h"
#include "sdk_plugin/ResourceString.h"
#include "support/ResourceStrings.h"

namespace {

constexpr int kReplaceLightsItem = 3;
constexpr int kAllObjectsItem = 5, kSelectedOnlyItem = 6;
constexpr int kOptionFirstItem = 7, kOptionLastItem = 8;
constexpr int kColorListItem = 10;
constexpr int kNewFileItem = 11, kUpdateItem = 12;
constexpr int kAddAllColorsItem = 14;
constexpr int kModeNameItem = 15;
constexpr int kVersionMenuItem = 23;

constexpr const char* kVersionsStrings = "11005 SLV versions for dialog";
constexpr Sint16 kEmptyHandling = 2;
constexpr const char* kHelpIdentifier = "Solvane Export: export preferences";
constexpr int kPrefVersion = 1;
// Version 9 plus 8 down to 3 makes seven, so a list of kVersionsListSize zeros always keeps a 0
// after its last entry.
constexpr int kMaxVersions = 7;

// Both the test for a routine and the call to it build the name here, so they cannot differ: 8
// gives "SLV_Export_8".
TXString RoutineName(short version) { return TXString("SLV_Export_" + std::to_string(version)); }

// Prep and AnyBadValues share this test: where the add-all-colours box is hidden, its value is
// taken as 0 and not read.
bool ClassOrTextureMode() {
  Uint16 mode = Global->block.ShaderInfo;
  return mode == kModeClass || mode == kModeTexture;
}

// A range test, so it depends on the colour modes keeping consecutive values between these two
// ends.
bool ColourMode() {
  Uint16 mode = Global->block.ShaderInfo;
  return mode >= kModeFillFore && mode <= kModePenBack;
}

}  // namespace

// ---- 'CsLv' ---------------------------------------------------------------------

VersPrefs::VersPrefs() : DVKLocalPref(1, kVersPrefsTag) {}

void VersPrefs::DefaultValues(char* record) { record[0] = kOwnExportVersion; }

short GetVersionCSLV() {
  char version = 0;
  VersPrefs prefs;
  prefs.Read(&version);
  // Plain char may be unsigned on some platforms; the cast reads the stored byte as signed on all
  // of them.
  return static_cast<signed char>(version);
}

short PutVersionCSLV(char version) {
  VersPrefs prefs;
  return prefs.Write(&version, kPrefVersion);
}

// Newest first: a host with only routines 8 and 5 gives 9, 8, 5, 0. Without gSDK only 9 is listed.
void AvalaibleCSLVVersions(short* versions) {
  if (!versions) return;
  int n = 0;
  versions[n++] = kOwnExportVersion;
  for (short v = 8; v >= 3 && n < kMaxVersions; --v)
    if (gSDK && gSDK->LibraryRoutineExists(RoutineName(v))) versions[n++] = v;
}

// ---- The dialog ---------------------------------------------------------------------

TPrefDlg::TPrefDlg(short* versions) : LayoutManagerUI(kExportPrefsLayout, nullptr), versions(versions) {}

int TPrefDlg::Prep() {
  if (ClassOrTextureMode()) {
    ShowItem(kColorListItem, 0);
    ShowItem(kAddAllColorsItem, 0);
  } else if (ColourMode()) {
    PutDlgChkRadio(kAddAllColorsItem, 1);
  }
  PutDlgChkRadio(kReplaceLightsItem, Global->ReplaceLights ? 1 : 0);
  fileModeGroup = AddRadioGroup(kNewFileItem, kUpdateItem, Global->NewFileMode ? kNewFileItem : kUpdateItem);
  objectGroup =
      AddRadioGroup(kAllObjectsItem, kSelectedOnlyItem, Global->SelectedObjOnly ? kSelectedOnlyItem : kAllObjectsItem);
  optionGroup = AddRadioGroup(kOptionFirstItem, kOptionLastItem, kOptionLastItem);

  // The stored version may have no routine on this host. It is selected only when it is among the
  // offered ones; otherwise no item is selected here.
  short stored = GetVersionCSLV();
  bool offered = false;
  if (auto* menu = GetPullDownMenuCtrlByID(kVersionMenuItem)) {
    for (short* v = versions; v && *v != 0; ++v) {
      TXString text;
      GetSdkRString(text, kLibraryVersionStrings, *v);
      menu->AddItem(text);
      offered = offered || *v == stored;
    }
    if (offered) {
      TXString text;
      GetSdkRString(text, kLibraryVersionStrings, stored);
      menu->SelectItem(text);
    }
  }

  TXString modeName;
  GetSdkRString(modeName, kMaterialModeStrings, short(Global->block.ShaderInfo));
  PutDlgString(kModeNameItem, modeName, 0);
  return LayoutManagerUI::Prep();
}

// Global and the document are already changed before the base class gives its answer.
bool TPrefDlg::AnyBadValues() {
  Global->ReplaceLights = GetDlgChkRadio(kReplaceLightsItem);
  Global->SelectedObjOnly = SelectedRadioButton(objectGroup) == kSelectedOnlyItem ? 1 : 0;
  Global->NewFileMode = SelectedRadioButton(fileModeGroup) == kNewFileItem ? 1 : 0;
  addAllColors = ClassOrTextureMode() ? 0 : GetDlgChkRadio(kAddAllColorsItem);

  TXString chosen;
  if (auto* menu = GetPullDownMenuCtrlByID(kVersionMenuItem)) chosen = menu->GetSelectedItem();
  // The menu holds display text, so the choice is turned back into number text, then parsed; atoi
  // gives 0 when there is no leading number.
  TXResStr number(kVersionsStrings, chosen, kEmptyHandling);
  version = Sint8(std::atoi(number.Get().ToUTF8().c_str()));
  versionStored = PutVersionCSLV(char(version));
  return LayoutManagerUI::AnyBadValues();
}

void TPrefDlg::ItemHit(int& item) {
  if (item == kColorListItem)
    if (short r = DoListColor()) DoError(r);
  LayoutManagerUI::ItemHit(item);
}

void TPrefDlg::ShowContextHelp() { GS_DisplayContextualHelp(gCBP, kHelpIdentifier); }

// ---- Runs ---------------------------------------------------------------------------

short DoPrefSLV() {
  if (!Global) return kExportRefused;
  Global->vers_cslv = 0;
  short versions[kVersionsListSize] = {};
  AvalaibleCSLVVersions(versions);
  TPrefDlg dlg(versions);
  bool ok = dlg.DoDialog("DV_SLV_Preferences");
  // The results are read from the dialog's own members after this, so dlg must stay in scope to
  // the end.
  dlg.Free();
  if (!ok) return kExportRefused;
  // What the document did not take is the dialog's error: the export does
  // not go on as if the choice were kept.
  if (dlg.versionStored != 0) {
    DoError(kErrPrefsNotStored);
    return kErrPrefsNotStored;
  }
  Global->vers_cslv = dlg.version;
  if (dlg.addAllColors) {
    // A table of another type gets no added colours, but the block is written all the same.
    if (auto* colours = dynamic_cast<TSColor*>(Global->table)) colours->AddAllColors();
    if (WriteDataTS(&Global->block) != 0) {
      DoError(kErrTableNotStored);
      return kErrTableNotStored;
    }
  }
  Global->export_all_colors = dlg.addAllColors;
  return 0;
}

int DoExportSLV() {
  short r = DoPrefSLV();
  if (r != 0) return r;
  // Own version 9 runs the export here; 6, for example, goes to "SLV_Export_6".
  if (Global->vers_cslv > 8) return _DoExportSLV();
  return CallExportLibrary(Global->vers_cslv);
}

int CallExportLibrary(short version) {
  if (!Global || !gSDK) return kExportRefused;
  // The arguments are positional: four booleans in the order of flags, then the version as an
  // integer. args only points to cells, so the array must live until the call returns.
  VSArgValue cells[SdkFC::PluginSupport::kMaxFunctionParams];
  const Uint8 flags[] = {Global->ReplaceLights, Global->SelectedObjOnly, Global->NewFileMode,
                         Global->export_all_colors};
  for (int i = 0; i < 4; ++i) {
    cells[i].type = kVSType_Boolean;
    cells[i].boolValue = flags[i] != 0;
  }
  cells[4].type = kVSType_Integer;
  cells[4].intValue = Global->vers_cslv;
  VSFunctionArgs args;
  args.params = cells;
  args.paramCount = 5;

  TXString name = RoutineName(version);
  if (!gSDK->LibraryRoutineExists(name)) return kExportRefused;
  // A call the host could not make leaves no result: not a success.
  if (!gSDK->CallLibraryRoutine(name, args, 0)) return kExportRefused;
  return SdkFC::PluginSupport::SdkPluginLibraryArgument(&args.result).GetArgLong();
}
