// The legacy light symbol: a group standing for a scene light, made of a 3D
// axis line from the light to its target, a small drawing of the light's kind
// and a 'LIGH' data object carrying the light's settings, which are copied
// as they are and never interpreted here.
#pragma once

#include "sdk/Types.h"

constexpr OSType kLightSymbolTag = MakeOSType('L', 'I', 'G', 'H');
// Bytes of the 'LIGH' data object, host part included; no record header.
constexpr Sint32 kLightSymbolSize = 136;

// Light kinds that have a drawing of their own.
constexpr Sint16 kLightSymbolCross = 1;  // a cross at the position
constexpr Sint16 kLightSymbolCone = 2;   // two edge lines towards the target

struct LightVueType {
  WorldPt position;
  WorldPt target;
  WorldPt edge1;  // plan ends of the edge lines (kind 2)
  WorldPt edge2;
  double size;  // width of the cross (kind 1)
  double positionHeight;
  double targetHeight;  // also of the edge ends
  WorldPt3 position3D;  // filled by DoDrawLight and GetLightInfo
  WorldPt3 target3D;
  Sint16 setting1;
  Uint8 setting2[16];
  Sint16 kind;
  Uint8 setting3;
  Uint8 setting4;
  Sint32 setting5;
  Sint16 setting6;
};

// Draws the symbol of `light` (not null) in the active layer with the pen
// colour index `colour`, and fills the record's 3D points. Returns the new
// group, owned by the drawing, or null when the host makes no group or no
// data object (an empty group may then stay in the drawing).
Handle DoDrawLight(LightVueType* light, unsigned char colour);

// Reads a symbol back into `light` (not null): the points from the group's
// first member, the kind and settings from its 'LIGH' data object. Returns 0,
// or 7 when `group` (may be null) is not a light symbol: no member, a first
// member of fewer than two vertices, or no 'LIGH' data object of full size.
// The points may already be written when 7 comes from the data object.
short GetLightInfo(LightVueType* light, Handle group);

// A two-vertex 3D line from (a, heightA) to (b, heightB) in the active layer,
// weight 10, pen colour `colour` (low 8 bits), the other colours 0. Null when
// the host makes no polygon. `a` and `b` are not null.
Handle CreatePoly3D(WorldPt* a, WorldPt* b, double heightA, double heightB, short colour);

// The plan vector of `length` at `angle` degrees into `out` (not null).
void MakeVector(double angle, double length, WorldPt* out);
