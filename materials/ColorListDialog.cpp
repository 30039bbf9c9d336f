#include "materials/ColorListDialog.h"

#include "export/ExportState.h"
#include "materials/ExchangeFile.h"
#include "materials/MaterialListControllers.h"
#include "materials/TSColor.h"
#include "materials/TabShader.h"
#include "sdk/CallBack.h"
#include "sdk/PluginGlobals.h"
#include "support/ResourceStrings.h"

namespace {

tabShader* Table() { return Global ? Global->table : nullptr; }

constexpr short kColorListLayout = 11014;
constexpr Sint32 kListItem = 3;
constexpr Sint32 kDoubleClick = -5;
constexpr const char* kHelpTopic = "Solvane_Export_EN/Help/MaterialList";

bool ColourMode(short mode) { return mode < kModeClass; }

enum class Walk { kNone, kKeys, kKeysAndMembers, kDefinition, kKeysAndBreaks };

Walk WalkOf(Sint16 type) {
  switch (type) {
    case 2: case 3: case 4: case 5: case 6: case 8: case 12: case 13: case 21: case 25: case 40: case 84:
    case 95: case 113:
      return Walk::kKeys;
    case 11: case 16: case 24: case 31: case 34: case 38: case 71: case 83: case 86:
      return Walk::kKeysAndMembers;
    case 15:
      return Walk::kDefinition;
    case 68:
      return Walk::kKeysAndBreaks;
    default:
      return Walk::kNone;
  }
}

void AddKeys(MCObjectHandle object, BDDColor* store) {
  tabShader* table = Table();
  if (!table) return;
  ShaderList keys;
  if (table->GetShader(object, keys) < 0) return;
  for (Sint16 i = 0; i < keys.count && i < kMaxObjectKeys; ++i)
    if (keys.keys[i] >= 0) store->AddColor(keys.keys[i], nullptr);
}

void AddMembers(MCObjectHandle object, BDDColor* store) {
  for (MCObjectHandle m = GS_FirstMemberObj(gCBP, object); m; m = GS_NextObject(gCBP, m)) _BuildTabColor(m, store);
}

}  // namespace

void BuildTabColor(BDDColor* store) {
  if (!store || !Table()) return;
  MCObjectHandle header = GS_GetDrawingHeader(gCBP);
  AddMembers(header, store);
}

void _BuildTabColor(MCObjectHandle object, BDDColor* store) {
  if (!object || !store) return;
  switch (WalkOf(gSDK->GetObjectTypeN(object))) {
    case Walk::kKeys:
      AddKeys(object, store);
      break;
    case Walk::kKeysAndMembers:
      AddKeys(object, store);
      AddMembers(object, store);
      break;
    case Walk::kDefinition:
      _BuildTabColor(GS_GetDefinition(gCBP, object), store);
      break;
    case Walk::kKeysAndBreaks:
      AddKeys(object, store);
      GS_ForEachBreak(gCBP, object, &_TabColorBreak, store);
      break;
    case Walk::kNone:
      break;
  }
}

Sint32 _TabColorBreak(MCObjectHandle, Sint32, WorldCoord, Sint32 breakType, void* breakData, CallBackBlock*,
                      void* env) {
  if (breakType == kSymbolBreak && breakData)
    _BuildTabColor(static_cast<SymbolBreakType*>(breakData)->theSymbol, static_cast<BDDColor*>(env));
  return 0;
}

// ---- ListColorDlg -------------------------------------------------------------

ListColorDlg::ListColorDlg() : LayoutManagerUI(kColorListLayout, nullptr) {}

ListColorDlg::~ListColorDlg() { delete fList; }

int ListColorDlg::Prep() {
  tabShader* table = Table();
  const short mode = table ? table->GetShaderInfo() : 0;
  delete fList;
  if (ColourMode(mode)) {
    fList = new List_Color(this, kListItem);
  } else {
    fList = new List_ClassTxture(this, kListItem);
    EnableControl(11, false);
  }
  fList->Init(0);
  fList->_BuildList();
  ShowItem(4, mode < kModeClass);
  ShowItem(12, mode > kModePenBack);
  if (table && !table->IsOkForExport()) {
    TXString text;
    GetVWRString(text, kErrorStrings, mode == kModeTexture ? 32 : 31);
    gSDK->AlertMessage(text);
  }
  return LayoutManagerUI::Prep();
}

bool ListColorDlg::AnyBadValues() { return LayoutManagerUI::AnyBadValues(); }

void ListColorDlg::ItemHit(int& item) {
  if (item == 9) {
    const short result = ImportShader();
    if (result == 0 && fList) {
      fList->DeleteAllItems();
      fList->_BuildList();
    } else {
      DoError(result);
    }
  } else if (item == 10) {
    DoError(ExportShader());
  }
}

void ListColorDlg::Free() {
  if (!fList) return;
  fList->Free();
  delete fList;
  fList = nullptr;
}

void ListColorDlg::ShowContextHelp() { GS_DisplayContextualHelp(gCBP, kHelpTopic); }

void ListColorDlg::OnListBoxControl(Sint32, VWFC::VWUI::VWDialogEventArgs& args) {
  Sint32 row = 0;
  const Sint32 code = args.GetListBrowserEvent(&row);
  tabShader* table = Table();
  if (code != kDoubleClick || !fList || !table || !ColourMode(table->GetShaderInfo())) return;
  fList->Do_Bib_Modif(row);
}

void ListColorDlg::InitDispatchEventMapIfNeeded() {
  if (fEvents) return;
  fEvents = std::make_shared<EventMap>();
  (*fEvents)[kListItem] = &ListColorDlg::OnListBoxControl;
}

void ListColorDlg::DispatchEvent(Sint32 control, VWFC::VWUI::VWDialogEventArgs& args) {
  InitDispatchEventMapIfNeeded();
  auto it = fEvents->find(control);
  if (it != fEvents->end() && it->second) (this->*(it->second))(control, args);
}

short DoListColor() {
  tabShader* table = Table();
  if (!table) return -1;
  const short loaded = table->LoadTabShaders(1);
  if (loaded != 0) return loaded;
  ListColorDlg dialog;
  const bool ok = dialog.DoDialog("DV_SLV_ListColors");
  dialog.Free();
  if (ok && ColourMode(table->GetShaderInfo())) return table->WriteTabShaders();
  return 0;
}
