/*
 * Maps points through a matrix and back, and chains two matrices by carrying the first one's
 * offset through the second.
 */
#include "sdk/Geometry.h"

void IdentityMatrix(TransformMatrix& m) { m = TransformMatrix(); }

WorldPt3 PointTransformN(const WorldPt3& p, const TransformMatrix& m) {
  return WorldPt3(p.x * m.mat[0][0] + p.y * m.mat[1][0] + p.z * m.mat[2][0] + m.offset.x,
                  p.x * m.mat[0][1] + p.y * m.mat[1][1] + p.z * m.mat[2][1] + m.offset.y,
                  p.x * m.mat[0][2] + p.y * m.mat[1][2] + p.z * m.mat[2][2] + m.offset.z);
}

void MatrixMultiply(const TransformMatrix& a, const TransformMatrix& b, TransformMatrix& result) {
  // Built in a local so that result may be the same object as a or b.
  TransformMatrix r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double v = 0;
      for (int k = 0; k < 3; ++k) v += a.mat[i][k] * b.mat[k][j];
      r.mat[i][j] = v;
    }
  r.offset = PointTransformN(a.offset, b);
  result = r;
}

WorldPt3 InversePointTransformN(const WorldPt3& p, const TransformMatrix& m) {
  // The offset was added last, so it comes off first. With axes of length 2 and no offset, x = 1
  // maps to 2 and comes back as 4.
  WorldPt3 d(p.x - m.offset.x, p.y - m.offset.y, p.z - m.offset.z);
  // For orthonormal axes the inverse is the transpose.
  return WorldPt3(d.x * m.mat[0][0] + d.y * m.mat[0][1] + d.z * m.mat[0][2],
                  d.x * m.mat[1][0] + d.y * m.mat[1][1] + d.z * m.mat[1][2],
                  d.x * m.mat[2][0] + d.y * m.mat[2][1] + d.z * m.mat[2][2]);
}
