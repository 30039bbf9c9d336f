// Matrix arithmetic of the SDK: points as row vectors, p' = p x M + offset.
#pragma once

#include "sdk/Types.h"

void IdentityMatrix(TransformMatrix& m);
// a then b: the result maps p to b(a(p)).
void MatrixMultiply(const TransformMatrix& a, const TransformMatrix& b, TransformMatrix& result);
WorldPt3 PointTransformN(const WorldPt3& p, const TransformMatrix& m);
// The inverse mapping; the matrix's axes are taken as orthonormal.
WorldPt3 InversePointTransformN(const WorldPt3& p, const TransformMatrix& m);
