#include "materials/DrawingColours.h"

#include <unordered_set>
#include <vector>

#include "materials/ExportSettings.h"
#include "materials/TSColor.h"
#include "materials/TabShader.h"
#include "sdk/CallBack.h"
#include "sdk/ObjectTypes.h"
#include "sdk_plugin/PluginGlobals.h"

namespace {

tabShader* Table() { return Global ? Global->table : nullptr; }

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
