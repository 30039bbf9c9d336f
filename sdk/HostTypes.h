// Value types the host's callbacks take and give.
#pragma once

#include "sdk/ObjectTypes.h"
#include "sdk/TXString.h"
#include "sdk/Types.h"

using ColorRef = Uint16;      // index into the document's colour palette
using InternalIndex = Sint32;  // class IDs, texture indexes and other named resources

// Three 16-bit channels.
struct RGBColor {
  Uint16 red = 0;
  Uint16 green = 0;
  Uint16 blue = 0;
  bool operator==(const RGBColor& o) const { return red == o.red && green == o.green && blue == o.blue; }
  bool operator!=(const RGBColor& o) const { return !(*this == o); }
};

// The four colours of an object, in this order.
struct ObjectColorType {
  ColorRef fillFore = 0;
  ColorRef fillBack = 0;
  ColorRef penFore = 0;
  ColorRef penBack = 0;
};

// The document's units. The export's scale is unitsPerInch x scaleFactor.
struct UnitsType {
  double unitsPerInch = 1;  // e.g. 25.4 for millimetres
  double areaPerSquareInch = 1;
  double scaleFactor = 1;
  Sint16 unitKind = 0;
  Sint16 reserved = 0;
};
static_assert(offsetof(UnitsType, scaleFactor) == 16, "the third real sits at byte 16");

// Class and object visibility.
constexpr Sint16 kVisibilityVisible = 0;
constexpr Sint16 kVisibilityInvisible = -1;
constexpr Sint16 kVisibilityGrayed = 2;

// Called for each object; a non-zero answer ends the traversal.
using GS_ForEachObjectProcPtr = Sint32 (*)(MCObjectHandle object, struct CallBackBlock* cbp, void* data);

// A typed value of an object or program variable.
class TVariableBlock {
 public:
  enum Type : Sint16 {
    kBoolean = 0,
    kShort = 1,
    kWorldPt = 2,
    kReal = 3,
    kWorldPt3 = 6,
    kLong = 7,
    kChar = 11,
    kHandle = 18,
    kString = 20,
    kNone = -1,
  };

  TVariableBlock() = default;
  explicit TVariableBlock(bool v) : fType(kBoolean), fLong(v ? 1 : 0) {}
  explicit TVariableBlock(Sint16 v) : fType(kShort), fLong(v) {}
  explicit TVariableBlock(Sint32 v) : fType(kLong), fLong(v) {}
  explicit TVariableBlock(double v) : fType(kReal), fReal(v) {}
  explicit TVariableBlock(char v) : fType(kChar), fLong(v) {}
  explicit TVariableBlock(const WorldPt& v) : fType(kWorldPt), fPt3(v.x, v.y, 0) {}
  explicit TVariableBlock(const WorldPt3& v) : fType(kWorldPt3), fPt3(v) {}
  explicit TVariableBlock(MCObjectHandle v) : fType(kHandle), fHandle(v) {}
  explicit TVariableBlock(const TXString& v) : fType(kString), fText(v) {}

  Type GetType() const { return fType; }
  bool GetBoolean() const { return fLong != 0; }
  Sint16 GetShort() const { return Sint16(fLong); }
  Sint32 GetLong() const { return fLong; }
  double GetReal() const { return fReal; }
  char GetChar() const { return char(fLong); }
  WorldPt GetWorldPt() const { return WorldPt(fPt3.x, fPt3.y); }
  WorldPt3 GetWorldPt3() const { return fPt3; }
  MCObjectHandle GetHandle() const { return fHandle; }
  // The value as text, whatever its type.
  TXString GetTXString() const;

 private:
  Type fType = kNone;
  Sint32 fLong = 0;
  double fReal = 0;
  WorldPt3 fPt3;
  MCObjectHandle fHandle = nullptr;
  TXString fText;
};

// Identifier of a working plane; 0 is the layer plane.
using TPlanarRefID = Uint32;

// Kinds of wall break that GS_ForEachBreak reports, and what the break's data
// begins with.
constexpr Sint32 kSymbolBreak = 1;  // SymbolBreakType
constexpr Sint32 kPeakBreak = 3;    // PeakType
struct SymbolBreakType {
  MCObjectHandle theSymbol = nullptr;  // the inserted object
};
struct PeakType {
  WorldCoord height = 0;
};
// A cap at one end of a wall: how far each corner of the end lies along the
// wall from its end point, on the right and on the left looking into the wall.
constexpr Sint32 kCapBreak = 4;  // CapBreakType
struct CapBreakType {
  WorldCoord rightOffset = 0;
  WorldCoord leftOffset = 0;
};
// Called for each break of a wall, in the wall's order; `position` is the
// distance from the wall's start. A non-zero answer ends the walk.
using GS_ForEachBreakProcPtr = Sint32 (*)(MCObjectHandle wall, Sint32 index, WorldCoord position, Sint32 breakType,
                                          void* breakData, struct CallBackBlock* cbp, void* env);
