/*
 * Lets the user pick a colour from the material table and gives it to the selected objects.
 * DoShaderSLV reloads the table, seeds fCurrent from the first selected object, runs the dialog
 * and, on OK, sends the visited objects through ApplyShader before writing the table. The list
 * controller reads the same Global->table but keeps its rows' records in its own store, so the
 * list is rebuilt after an import.
 */
#include "materials/MaterialPicker.h"

#include "materials/ExchangeFile.h"
#include "materials/ExportSettings.h"
#include "materials/MaterialListControllers.h"
#include "materials/TabShader.h"
#include "sdk/CallBack.h"
#include "sdk_plugin/PluginGlobals.h"
#include "support/ResourceStrings.h"

namespace {

constexpr short kPickerLayout = 11010;
constexpr int kItemName = 4;
constexpr int kItemList = 5;
constexpr int kItemNew = 6;
constexpr int kItemImport = 10;
constexpr int kItemExport = 11;
constexpr int kItemDelete = 12;
constexpr int kErrorColoursOnly = 29;
constexpr short kNothingSelected = 18;
constexpr const char* kHelpTopic = "SLV_MaterialPicker";

// The selected objects and what they contain, on every layer (69).
constexpr Sint16 kApplyTraversal = kTraverseSelectedAndInside | kTraverseDescend | kTraverseAllLayers;
static_assert(kApplyTraversal == 69, "the host's option value for the picker");

tabShader* Table() { return Global ? Global->table : nullptr; }

}  // namespace

void MatToStr(int colour, Uint8* text, bool japanese) {
  text[0] = 0;
  tabShader* table = Table();
  // GetMIndex2 only looks the colour up; TSColor's GetMIndex could number a record or add one,
  // which showing a name must not do.
  if (!table || table->GetMIndex2(colour) < 0) return;
  Uint16 uniName[kMaterialNameUnits + 1] = {};
  table->GetMName(colour, uniName);
  UnicodeToPString(uniName, text, japanese);
}

Sint32 ApplyShader(MCObjectHandle object, CallBackBlock*, void* data) {
  if (tabShader* table = Table()) table->SetShader(object, *static_cast<int*>(data));
  return 0;
}

short DoShaderSLV() {
  tabShader* table = Table();
  if (!table) return -1;
  if (Global->block.ShaderInfo >= kModeClass) {
    DoError(kErrorColoursOnly);
    return 0;
  }
  if (short status = table->LoadTabShaders(1)) return status;
  if (GS_NumSelectedObjects(gCBP) == 0) return kNothingSelected;

  TShadDlg dlg;
  ShaderList keys;
  // A solid gives two keys, its own colour first and a leaf's second; the first is used. When no
  // key comes back, fCurrent stays -1.
  if (table->GetShader(GS_FirstSelectedObject(gCBP), keys) == 0 && keys.count > 0) dlg.fCurrent = keys.keys[0];
  const bool ok = dlg.DoDialog("DV_SLV_GetObjectShader");
  dlg.Free();
  if (!ok) return 0;
  int colour = dlg.fCurrent;
  GS_ForEachObject(gCBP, kApplyTraversal, &ApplyShader, &colour);
  return table->WriteTabShaders();
}

TShadDlg::TShadDlg() : LayoutManagerUI(kPickerLayout, nullptr), fJapanese(IsRunningJapanese() ? 1 : 0) {}

int TShadDlg::Prep() {
  // Order matters: Init tells _BuildList to read the table, and SetSelect needs the store and rows
  // that _BuildList makes.
  fList = new List_Color(this, kItemList);
  fList->Init(1);
  fList->_BuildList();
  fList->SetSelect(fCurrent);
  // The row's own text: an 8-bit form would lose a name outside its encoding.
  TXString name;
  fList->MakeListLine(fCurrent, name);
  PutDlgString(kItemName, name, 0);
  return LayoutManagerUI::Prep();
}

bool TShadDlg::AnyBadValues() {
  const int chosen = fList ? fList->GetSel() : kNoListSelection;
  if (chosen == kNoListSelection) return true;
  fCurrent = chosen;
  return LayoutManagerUI::AnyBadValues();
}

void TShadDlg::ItemHit(int& item) {
  if (!fList) return;
  switch (item) {
    case kItemNew: fList->Do_Bib_Nouveau(); break;
    case kItemImport:
      if (short status = ImportShader()) {
        DoError(status);
      } else {
        // The old store goes first because _BuildList fills a new one from the table. A failed
        // import leaves the rows as they were.
        fList->DeleteAllItems();
        fList->_BuildList();
      }
      break;
    case kItemExport:
      if (short status = ExportShader()) DoError(status);
      break;
    case kItemDelete: fList->Do_Bib_Delete(); break;
    default: break;
  }
}

void TShadDlg::Free() {
  // The pointer is null before Prep and after the first call, so a repeated call does nothing.
  if (!fList) return;
  fList->Free();
  delete fList;
  fList = nullptr;
}

void TShadDlg::ShowContextHelp() { GS_DisplayContextualHelp(gCBP, kHelpTopic); }

void TShadDlg::DoListEvent(long, long row, bool flag) {
  // The event counts rows from 1 and the controller from 0: an event for row 3 edits row 2.
  if (flag && fList) fList->Do_Bib_Modif(int(row - 1));
}

bool TShadDlg::IsListItem(int item) { return item == kItemList; }
