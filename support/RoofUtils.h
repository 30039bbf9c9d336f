// A roof object's values read through its object variables (reals, points
// and shorts that the host does not give are taken as 0 or, for the axis
// points, kMaxLegalWorldCoord) and what follows from them: the slope, the
// roof's height at a plan point, the thickness allowance at a face and the
// outline's extent. Nothing is reported; host calls go through gCBP and gSDK.
#pragma once

#include "sdk/Types.h"

// True for a roof object (type 71) whose short variable 172 is 1; false for
// null, any other object, or a host that gives no short.
bool IsRoof(MCObjectHandle h);
// Variables 178 and 179; an output is left as it was when the host gives no
// real.
void GetRoofRiseRun(MCObjectHandle h, double& rise, double& run);
// The roof's height above the plan point p for face 0, 1 or 2: the base
// height, the rise over the distance from the axis towards the rising side,
// and GetDeltaWidthRoof. A vertical roof (run 0) adds no slope term. p must
// not be null.
double GetRoofPtHeight(MCObjectHandle h, const WorldPt* p, short face);
// The vertical allowance for the thickness at face 1 or 2; 0 for face 0, any
// other face, and a vertical roof (run 0, rise not 0).
double GetDeltaWidthRoof(MCObjectHandle h, short face);
// The extent of the roof's outline (its first member: a rectangle, or a
// polygon with at least one vertex) along the axis and across it; both 0
// without such an outline.
void GetLongLargRoof(MCObjectHandle h, double& length, double& width);
