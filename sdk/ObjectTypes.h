// The host's object type codes, as the object-type query answers them, and
// the traversal options of GS_ForEachObject. Both sides use these names; a
// code written as a bare number elsewhere is a second home for it.
#pragma once

#include "sdk/Types.h"

// Object types. The object-type query answers 0 also for a null handle or an
// object the host does not know.
constexpr Sint16 kDrawingHeaderType = 0;
constexpr Sint16 kDataObjectType = 1;
constexpr Sint16 kRectType = 3;  // keeps its four corners as vertices
constexpr Sint16 kPolygonType = 5;
constexpr Sint16 kLocus3DType = 9;
constexpr Sint16 kGroupType = 11;
constexpr Sint16 kSymbolType = 15;
constexpr Sint16 kSymbolDefType = 16;
constexpr Sint16 kLocusType = 17;
constexpr Sint16 kPolylineType = 21;  // also the hole of an object, as an auxiliary object
constexpr Sint16 kExtrudeType = 24;
constexpr Sint16 kPoly3DType = 25;
constexpr Sint16 kLayerLinkType = 29;
constexpr Sint16 kLayerType = 31;
constexpr Sint16 kRecordFormatType = 47;
constexpr Sint16 kRecordType = 48;
constexpr Sint16 kFormatListType = 57;  // holds the record formats, on the drawing header
constexpr Sint16 kWallType = 68;
constexpr Sint16 kRoofType = 71;  // its values are object variables; its first member the outline
constexpr Sint16 kLightType = 81;
constexpr Sint16 kRoofElementType = 83;
constexpr Sint16 kSolidType = 84;         // a CSG solid, made of its members
constexpr Sint16 kPluginObjectType = 86;  // a parametric object, defined by a record format

// More 3D kinds, which the export only weighs and (but for 111) converts
// into 3D polygons; those it knows by their code alone carry it in their
// name. 34 and 38 take the extrude's texture parts.
constexpr Sint16 kExtrude34Type = 34;
constexpr Sint16 kExtrude38Type = 38;
constexpr Sint16 kMeshType = 40;
constexpr Sint16 k3DObject95Type = 95;
constexpr Sint16 k3DObject111Type = 111;
constexpr Sint16 k3DObject113Type = 113;

// Traversal options of GS_ForEachObject: bits 0-1 say which objects (0 the
// selected ones, 1 the selected ones and everything inside them, 2 all); the
// other bits widen the walk.
constexpr Sint16 kTraverseSelected = 0;
constexpr Sint16 kTraverseSelectedAndInside = 1;
constexpr Sint16 kTraverseAll = 2;
constexpr Sint16 kTraverseDescend = 4;       // also the members of groups and plug-in objects
constexpr Sint16 kTraverseAllLayers = 64;    // the hidden layers too, not only those shown
constexpr Sint16 kTraverseSymbolDefs = 128;  // also the symbol definitions and their members
