// Plan-vector arithmetic, plan angles in degrees, a point-in-polygon test, a
// classified segment intersection, the opening of a cone-like object and the
// horizontality of working planes. Points compare with the world-coordinate
// tolerance of WorldPtsAreNearlyEqual. Host calls go through gCBP and gSDK;
// their failures are not looked at.
#pragma once

#include "sdk/HostTypes.h"
#include "sdk/Types.h"

// Both coordinates within kNearlyEqualEpsilonForWorldCoords of 0.
bool WorldPtIsNearlyZero(const WorldPt& v);
// Scales v to length 1; a nearly-zero v is left as it is.
void MyNormalize(WorldPt& v);
// (x, y) becomes (y, -x): a quarter turn clockwise.
void MyNormal(WorldPt& v);
// (x, y, z) becomes (y, z, -x).
void MyNormal(WorldPt3& v);
// out gets p's x and y.
void Plan2D(const WorldPt3& p, WorldPt& out);

// Direction of v in degrees, -180 (included) to 180 (excluded); 0 for a
// nearly-zero v.
double GetAngle(const WorldPt& v);
// Folds a into -180 .. 180, both included. An infinite a becomes NaN.
void RecalAngle(double& a);
// The remainder of a modulo 180, 0 .. 179, for any a.
int Modulo180(int a);
// Direction in the plan of the screen's x axis, in degrees.
double GetVCSAngle();
// |d| < 1e-9.
bool dvkDotProductIsNearlyZero(double d);

// Where p lies against the closed plan polygon h (vertices from GS_GetVertex):
// 1 on a vertex, 2 on an edge (within 1e-5 along x), 3 inside, 4 outside (also
// for no vertices), 5 when the horizontal ray through p crosses more than 49
// edges. Vertices are compared in order after the edge that ends at them, so
// a vertex can also answer 2.
short PtInPolygone(MCObjectHandle h, const WorldPt& p);

// Intersection of segments a1-a2 and b1-b2: 5 they share an end point, 1 no
// intersection (also a segment of no length; boxes widened by 0.001 apart; the
// lines meet outside a segment), 2 parallel (|cross product| <= 0.001, in
// squared length units), 4 the intersection is at an end of a segment, 3 it is
// inside both. out gets the lines' meeting point for 3, 4 and the 1 of lines
// that meet outside a segment; otherwise it is left as it was.
short MyLineLineIntersect(const WorldPt& a1, const WorldPt& a2, const WorldPt& b1, const WorldPt& b2, WorldPt& out);

// Of an object whose first two members run from its apex (vertex 1 of the
// first) to its base (vertex 2 of each): the opening angle in whole degrees
// (0 .. 180), the apex and the middle of the two base points. 0 on success;
// 1, with nothing written, for a null h or fewer than two members. Null
// outputs are skipped.
short GetConeParam(MCObjectHandle h, int* angle, WorldPt3* apex, WorldPt3* centre);

// True when the working plane is the layer plane (elevation left as it is) or
// its third axis is vertical within 1e-4 (elevation = the plane's offset z).
// False otherwise, with elevation 0.
bool IsPlanarRefIDHorizontal(const TPlanarRefID& id, double& elevation);
// The same for the working plane that h lies in (the layer plane when the host
// names none); false, elevation 0, for a null h.
bool IsObjectInHorizontalPlanarRef(MCObjectHandle h, double& elevation);
