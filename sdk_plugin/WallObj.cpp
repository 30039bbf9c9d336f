#include "sdk_plugin/WallObj.h"

#include "sdk/CallBack.h"
#include "sdk/ISDK.h"
#include "sdk_plugin/PluginGlobals.h"

namespace SdkFC {
namespace SdkObjects {
namespace {

// The host's object type of a round wall.
constexpr Sint16 kRoundWallType = 89;

Sint32 CollectCap(MCObjectHandle, Sint32 index, WorldCoord position, Sint32 breakType, void* breakData,
                  CallBackPtr, void* env) {
  // This test must precede the cast: breakData is read as a CapBreakType only for cap breaks.
  // Others are skipped.
  if (breakType != kCapBreak || !breakData) return 0;
  const CapBreakType& cap = *static_cast<const CapBreakType*>(breakData);
  SWallCapBreak b;
  b.index = index;
  b.kind = breakType;
  b.position = position;
  b.rightOffset = cap.rightOffset;
  b.leftOffset = cap.leftOffset;
  static_cast<std::vector<SWallCapBreak>*>(env)->push_back(b);
  return 0;
}

}  // namespace

bool SdkWallObj::IsRound() const { return fWall && gSDK && gSDK->GetObjectTypeN(fWall) == kRoundWallType; }

void SdkWallObj::EnumerateBreaks(std::vector<SWallCapBreak>& capBreaks) const {
  capBreaks.clear();
  if (!fWall || !gCBP) return;
  GS_ForEachBreak(gCBP, fWall, CollectCap, &capBreaks);
}

}  // namespace SdkObjects
}  // namespace SdkFC
