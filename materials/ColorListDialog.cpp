#include "materials/ColorListDialog.h"

#include "export/ExportState.h"
#include "materials/TSColor.h"
#include "materials/TabShader.h"
#include "sdk/CallBack.h"
#include "sdk/PluginGlobals.h"

namespace {

tabShader* Table() { return Global ? Global->table : nullptr; }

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
