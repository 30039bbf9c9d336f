// The SDK's wall object: a straight or round wall over the host's GS_ calls.
#pragma once

#include <vector>

#include "sdk/Types.h"

namespace SdkFC {
namespace SdkObjects {

// One cap break of a wall, as the host reports it. The record is four 8-byte
// values: the break's index and kind, its position along the wall, then the
// offsets along the wall of the end's right and left corners (right and left
// looking into the wall from that end).
struct SWallCapBreak {
  Sint32 index = 0;
  Sint32 kind = 0;
  WorldCoord position = 0;
  WorldCoord rightOffset = 0;
  WorldCoord leftOffset = 0;
};
static_assert(sizeof(SWallCapBreak) == 32, "four 8-byte values");

class SdkWallObj {
 public:
  // h is not owned; a null h gives an object that answers nothing.
  explicit SdkWallObj(MCObjectHandle h) : fWall(h) {}

  MCObjectHandle handle() const { return fWall; }
  // True for a round (curved) wall.
  bool IsRound() const;
  // Replaces the list's contents with the wall's cap breaks, in the wall's
  // order (the start's cap before the end's); empty for no wall.
  void EnumerateBreaks(std::vector<SWallCapBreak>& capBreaks) const;

 private:
  MCObjectHandle fWall;
};

}  // namespace SdkObjects
}  // namespace SdkFC
