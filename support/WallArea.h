// Measures of host objects: a wall's elevation area and the area of its
// openings, the 3D bounding cube of 3D polygons, extrudes and groups of them,
// and the plan bounds of a container's members. Each takes the callback
// block to call the host with; nothing is reported beyond the results.
#pragma once

#include "sdk/CallBack.h"
#include "sdk/Types.h"

// The running sums of GetWallArea's walk over a wall's breaks.
struct WallAreaRecord {
  double profileSum = 0;   // twice the signed area of the outline so far
  double openingArea = 0;  // summed areas of the inserted objects
  double lastHeight = 0;   // height of the outline's last point
  double lastOffset = 0;   // its position along the wall
};

// *area: the wall's elevation outline (peaks included); *openings: the
// summed width x height of its inserted objects. Mode 0 gives world units,
// 1, 2 and others divide both by f twice with f the document's units per
// inch (1), that times its scale over 2.54 (2) or over 0.0254 (others); a
// factor of 0 or one that is not finite leaves world units. Both 0 for an
// object that is not a wall. Null outputs are skipped.
void GetWallArea(CallBackBlock* cbp, MCObjectHandle wall, double* area, double* openings, short mode);
// One break of the walk: a peak (type 3) extends the outline, an inserted
// object (type 1) adds its opening; other types and breaks without data are
// passed over. Always 0.
short _GetWallArea(MCObjectHandle wall, Sint32 index, double position, Sint32 type, void* breakData,
                   CallBackBlock* cbp, WallAreaRecord* record);

// The bounding cube of h's 3D polygons and extrudes, groups entered; false,
// with the cube all zeros, when there are none. A null cube is allowed.
bool GetSymCube(CallBackBlock* cbp, MCObjectHandle h, WorldCube* cube);
// Merges into *cube the cubes of h's 3D polygons and extrudes, groups
// entered; the first one found replaces *cube and sets found.
void GetGroupCube(CallBackBlock* cbp, MCObjectHandle h, WorldCube* cube, bool& found);
// Of a 3D polygon's vertices; all zeros for fewer than two.
void GetPoly3DCube(CallBackBlock* cbp, MCObjectHandle h, WorldCube* cube);
// Of an extrude: its profile's plan corners at its bottom and top, placed by
// its matrix (only those two corners are mapped).
void GetXtrdCube(CallBackBlock* cbp, MCObjectHandle h, WorldCube* cube);
// Union of the members' plan bounds, empty ones skipped (the first member's
// taken as it comes); four zeros for no members.
void GetGroupBounds(CallBackBlock* cbp, MCObjectHandle h, WorldRect& rect);
// Orders a and b so that a <= b.
void VerifaInfb(double& a, double& b);
