// A convex plan polygon grown one point at a time: a point inside it, on its
// boundary or within 5 (sum of the x and y distances) of a stored point is
// ignored; a point outside replaces the part of the boundary it can see.
#pragma once

#include "sdk/Types.h"

class DVKPolygone {
 public:
  static constexpr short kMaxPoints = 500;

  // Takes the 8000-byte point block from the system allocator; when that
  // fails every operation below reports failure (or does nothing).
  DVKPolygone();
  ~DVKPolygone();
  DVKPolygone(const DVKPolygone&) = delete;
  DVKPolygone& operator=(const DVKPolygone&) = delete;

  // A stored point within 5 of p (|dx| + |dy| < 5).
  bool PtInTab(const WorldPt& p) const;
  // 0 when p was taken or ignored; -1 when 500 points are stored (or there is
  // no block), with nothing changed.
  short Add(const WorldPt& p);
  DVKPolygone& operator+=(const WorldPt& p) {
    Add(p);
    return *this;
  }
  // Add of each plan vertex of h in order; the first non-zero result at once
  // (the vertices before it stay added), else 0.
  short AddPoly(MCObjectHandle h);
  DVKPolygone& operator+=(MCObjectHandle h) {
    AddPoly(h);
    return *this;
  }
  // Add of each 3D vertex of h as the plan point (x, z); -1 at the first
  // failure, else 0.
  short Add3DPoly(MCObjectHandle h);
  // The points become h's plan vertices as they are, untested. 0; -1, with the
  // points unchanged, when h has more than 500 vertices or there is no block.
  short BuildFromPolygone(MCObjectHandle h);

  short CountVertices() const { return fPointCount; }
  // Point `index` (from 0) into out; -1, out untouched, for an index out of range.
  short GetVertex(short index, WorldPt& out) const;
  // Negate every point's x (SymXPoly) or y (SymYPoly); 0.
  short SymXPoly();
  short SymYPoly();
  // A new host plan polygon through the points, closed or open as asked; the
  // caller owns it. Null when there are no points or the host makes none.
  MCObjectHandle CreateIt(bool closed) const;
  void Debug() const {}

 private:
  // Drops the boundary part that the new point sees and puts the point in.
  void RemoveBadPoints();
  // 4 when q lies across the chord between the two touching points from the
  // new point, else 3.
  short IsBadPoint(const WorldPt& q) const;

  WorldPt* fPoints = nullptr;
  short fPointCount = 0;
  short fTangentLow = -1;
  short fTangentHigh = -1;
  WorldPt fNewPoint;
  WorldPt fTangentLowPt;
  WorldPt fTangentHighPt;
  double fAngles[kMaxPoints] = {};
};
