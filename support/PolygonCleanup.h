// Polygon clean-up, conversion of plan polygons to 3D, symbol placement
// values, regular polygons, wall end corners, master snap loci and trace
// output of points and matrices. Vertices are numbered from 1. Host calls go
// through gCBP and gSDK; their failures are not looked at, and none of these
// functions reports one. Objects are the host's; nothing here takes
// ownership, and a null handle does nothing (or gives null).
#pragma once

#include "sdk/Types.h"

// By object type: MakePoly3DValid(h, 100) for a 3D polygon (25),
// MakePoly2DValid(h, 70) for a plan polygon (5), nothing otherwise.
void MakePolyValid(MCObjectHandle h);
// Deletes vertices nearer than minDistance to the vertex kept before them
// (plan or 3D distance). The last vertex stays on an open polygon (the one
// before it goes instead, when nearer than half the distance). Nothing for a
// distance <= 0 or fewer than two vertices.
void MakePoly2DValid(MCObjectHandle h, double minDistance);
void MakePoly3DValid(MCObjectHandle h, double minDistance);
// Deletes the vertices that lie within tolerance of a chord between kept
// vertices, after SuppressDoublePoints. Nothing for a tolerance <= 0.
void SimplifyPoly2D(MCObjectHandle h, double tolerance);
// Deletes repeats of the vertex before them (the last vertex is compared
// with the first only); a first vertex that repeats the last goes and the
// polygon is marked closed. Stops early should the host not delete.
void SuppressDoublePoints(MCObjectHandle h);
// The largest distance of vertices first+1 .. last-1 from the line through
// vertices first and last; 0 for none between; kMaxLegalWorldCoord when the
// two are the same point.
double _DistMaxPoly2D(MCObjectHandle h, short first, short last);

// A new 3D polygon in h's working plane (else the inverse of the active
// layer's view) with h's vertices and closed state; h is deleted unless keep.
// Null, h untouched, when h is not a plan polygon (5) or the host makes none.
MCObjectHandle ConvertToPoly3D(MCObjectHandle h, bool keep);
// Plan rotation of h's entity matrix in degrees, -180 .. 180.
double GetSymbolRot(MCObjectHandle h);
// The union of the members' plan bounds and the origin (empty bounds left
// out); four zeros for a container without members.
void SymdefRect(MCObjectHandle h, WorldRect& rect);
// The offset of h's entity matrix.
void GetSymInsertPoint(MCObjectHandle h, WorldPt& p);
void GetSymInsertPoint3D(MCObjectHandle h, WorldPt3& p);
// A new closed polygon in the layer plane with count vertices on the circle,
// the first on the +x side, counter-clockwise; empty for count <= 0. Null
// when the host makes no polygon.
MCObjectHandle CreatePseudoCircle(const WorldPt& centre, const double& radius, short count);
// The two corners of a straight wall's end (1: the second end point, any
// other value: the first), moved along the wall by the end's cap offsets:
// first the corner on the left looking into the wall, then the right one.
// Both (0, 0) for a null or round wall, or one without a cap entry number end.
void GetWallRealEndPt(MCObjectHandle wall, short end, WorldPt& c1, WorldPt& c2);
// Marks a locus as a master snap point (variable 1400 for 2D, 1402 for 3D).
void TransformLocusHandleToMasterSnap(MCObjectHandle locus, bool is3D);
// A new master-snap locus at p, moved into the container. Nothing when the
// host makes no locus.
void AddMasterSnap(const WorldPt& p, MCObjectHandle container);
void AddMasterSnap(const WorldPt3& p, MCObjectHandle container);

// Trace lines through DvkNoDebug. Null pointers are skipped.
void Debug2DPoint(const WorldPt* p);
void Debug3DPoint(const WorldPt3* p);
void DebugMat(const TransformMatrix& m);
void DebugMat(MCObjectHandle h);
void TestPixels(MCObjectHandle h);
