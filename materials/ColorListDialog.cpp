#include "materials/ColorListDialog.h"

#include <unordered_set>
#include <vector>

#include "export/ExportState.h"
#include "materials/ExchangeFile.h"
#include "materials/MaterialListControllers.h"
#include "materials/TSColor.h"
#include "materials/TabShader.h"
#include "sdk/CallBack.h"
#include "sdk/ObjectTypes.h"
#include "sdk_plugin/PluginGlobals.h"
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
    case kGroupType: case kSymbolDefType: case kExtrudeType: case kLayerType: case kExtrude34Type:
    case kExtrude38Type: case kRoofType: case kRoofElementType: case kPluginObjectType:
      return Walk::kKeysAndMembers;
    case kSymbolType:
      return Walk::kDefinition;
    case kWallType:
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

Sint32 CollectBreakObject(MCObjectHandle, Sint32, WorldCoord, Sint32 breakType, void* breakData, CallBackBlock*,
                          void* env) {
  if (breakType == kSymbolBreak && breakData)
    static_cast<std::vector<MCObjectHandle>*>(env)->push_back(static_cast<SymbolBreakType*>(breakData)->theSymbol);
  return 0;
}

// Enters every object at most once, without recursion: a definition may hold
// a symbol of itself, one placed many times would be entered once per
// placement, and a long chain of definitions would exhaust the stack. A
// colour met again adds nothing, so the store ends as a full walk would
// leave it.
class ColourCollector {
 public:
  explicit ColourCollector(BDDColor* store) : fStore(store) {}

  void Collect(const std::vector<MCObjectHandle>& objects) {
    Queue(objects);
    while (!fPending.empty()) {
      MCObjectHandle next = fPending.back();
      fPending.pop_back();
      Enter(next);
    }
  }
  static std::vector<MCObjectHandle> Members(MCObjectHandle container) {
    std::vector<MCObjectHandle> out;
    for (MCObjectHandle m = GS_FirstMemberObj(gCBP, container); m; m = GS_NextObject(gCBP, m)) out.push_back(m);
    return out;
  }

 private:
  // Last pushed, first entered: reversed so that objects go in drawing order.
  void Queue(const std::vector<MCObjectHandle>& objects) {
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
      if (*it && fSeen.insert(*it).second) fPending.push_back(*it);
  }
  void Enter(MCObjectHandle object) {
    switch (WalkOf(gSDK->GetObjectTypeN(object))) {
      case Walk::kKeys:
        AddKeys(object, fStore);
        break;
      case Walk::kKeysAndMembers:
        AddKeys(object, fStore);
        Queue(Members(object));
        break;
      case Walk::kDefinition:
        Queue({GS_GetDefinition(gCBP, object)});
        break;
      case Walk::kKeysAndBreaks: {
        AddKeys(object, fStore);
        std::vector<MCObjectHandle> inserted;
        GS_ForEachBreak(gCBP, object, &CollectBreakObject, &inserted);
        Queue(inserted);
        break;
      }
      case Walk::kNone:
        break;
    }
  }

  BDDColor* fStore;
  std::vector<MCObjectHandle> fPending;
  std::unordered_set<MCObjectHandle> fSeen;
};

}  // namespace

void BuildTabColor(BDDColor* store) {
  if (!store || !Table() || !gSDK) return;
  ColourCollector(store).Collect(ColourCollector::Members(GS_GetDrawingHeader(gCBP)));
}

void _BuildTabColor(MCObjectHandle object, BDDColor* store) {
  if (!object || !store || !gSDK) return;
  ColourCollector(store).Collect({object});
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
    GetSdkRString(text, kErrorStrings, mode == kModeTexture ? 32 : 31);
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

void ListColorDlg::OnListBoxControl(Sint32, SdkFC::SdkUI::SdkDialogEventArgs& args) {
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

void ListColorDlg::DispatchEvent(Sint32 control, SdkFC::SdkUI::SdkDialogEventArgs& args) {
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
