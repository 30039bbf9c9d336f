#include "export/Registration.h"

#include <cmath>
#include <cstring>

#include "export/ExportSteps.h"
#include "sdk/Geometry.h"
#include "support/HostUtils.h"

namespace {

char* Bytes(PointRecord& r) { return reinterpret_cast<char*>(&r); }

// -1, 0 or 1 as u orders before, with or after v under the world tolerance.
short CompareCoord(double u, double v) {
  const double e = kNearlyEqualEpsilonForWorldCoords;
  const double au = std::fabs(u), av = std::fabs(v);
  const double t = (au > e && av > e) ? e * std::fmax(au, av) : e;
  if (!(std::fabs(u - v) > t)) return 0;
  return u < v ? -1 : 1;
}

// Point indices are never negative: a negative value stands for a vertex that
// could not be stored and is left out, so that the face names only real
// points.
void AppendIndices(SlvKit::ISlvList<std::uint32_t>* list, Sint32 count, const Sint32* values) {
  for (Sint32 i = 0; i < count; ++i) {
    if (values[i] < 0) continue;
    if (std::uint32_t* slot = list->add(-1)) *slot = static_cast<std::uint32_t>(values[i]);
  }
}

SlvKit::ISlvFace* NewFace() {
  if (!gExp->geometry) return nullptr;
  SlvKit::ISlvList<SlvKit::ISlvFace>* faces = gExp->geometry->faces();
  return faces ? faces->add(-1) : nullptr;
}

}  // namespace

short BDDPoints::Compare(char* record, char* key) const {
  PointRecord a, b;
  std::memcpy(&a, record, sizeof a);
  std::memcpy(&b, key, sizeof b);
  if (short c = CompareCoord(a.x, b.x)) return c;
  if (short c = CompareCoord(a.y, b.y)) return c;
  return CompareCoord(a.z, b.z);
}

short RegisterPoint(const WorldPt3& vertex, Sint32& index, const TransformMatrix& matrix, bool deduplicate) {
  index = -1;
  const WorldPt3 w = PointTransformN(vertex, matrix);
  SlvKit::ISlvList<SlvKit::SlvVec3>* points = gExp->geometry ? gExp->geometry->points() : nullptr;
  if (!points || (deduplicate && !gExp->points)) return kErrStore;

  PointRecord key{w.x / gExp->scaleKey, w.y / gExp->scaleKey, w.z / gExp->scaleKey, 0};
  unsigned int pos = 0;
  if (deduplicate && gExp->points->Find(Bytes(key), &pos)) {
    PointRecord found;
    gExp->points->ReadFromPos(Bytes(found), pos);
    index = static_cast<Sint32>(static_cast<std::uint32_t>(found.index));
    return 0;
  }

  // The key takes the place the point gets in the list, so the two cannot
  // disagree even if the list did not start empty.
  const int place = points->count();
  SlvKit::SlvVec3* p = points->add(-1);
  if (!p) return kErrStore;
  *p = SlvKit::SlvVec3{w.x / gExp->scale, w.y / gExp->scale, w.z / gExp->scale};
  if (deduplicate) {
    key.index = place;
    if (gExp->points->Add(Bytes(key), pos, nullptr) != 0) {
      // A point that the store does not know would be stored again later.
      points->remove(-1);
      return kErrStore;
    }
  }
  ++gExp->pointCount;
  index = place;
  return 0;
}

short BeginRegisterIndex(short material) {
  gExp->currentIndices = nullptr;
  if (material < 0) return 0;
  SlvKit::ISlvFace* face = NewFace();
  if (!face) return kErrStore;
  face->setMaterial(material);
  face->setParamA(1);
  gExp->currentIndices = face->indices();
  return 0;
}

short RegisterIndex(Sint32 count, const Sint32* indices) {
  if (!gExp->currentIndices) return -1;
  if (count <= 0 || !indices) return 0;
  AppendIndices(gExp->currentIndices, count, indices);
  return 0;
}

short EndRegisterIndex() {
  gExp->faceState = 1;
  gExp->currentFace = nullptr;
  return 0;
}

short BeginPolyTroue(short material) {
  gExp->currentIndices = nullptr;
  gExp->currentFace = nullptr;
  gExp->faceState = 3;
  if (material < 0) return 0;
  SlvKit::ISlvFace* face = NewFace();
  if (!face) return kErrStore;
  face->setMaterial(material);
  gExp->currentFace = face;
  gExp->faceState = 1;
  return 0;
}

short AddContour() {
  SlvKit::ISlvFace* face = gExp->currentFace;
  if (!face) return 0;
  if (gExp->faceState == 1) {
    gExp->currentIndices = face->indices();
    gExp->faceState = 2;
  } else if (gExp->faceState == 2) {
    SlvKit::ISlvHole* hole = face->holes()->add(-1);
    // Without its hole, the next contour must not land in the previous one.
    gExp->currentIndices = hole ? hole->indices() : nullptr;
    if (!hole) return kErrStore;
  }
  return 0;
}

short RegisterPoly(Sint32 n, short material, const Sint32* indices) {
  if (material < 0) return 0;
  SlvKit::ISlvFace* face = NewFace();
  if (!face) return kErrStore;
  face->setMaterial(material);
  face->setParamA(1);
  SlvKit::ISlvList<std::uint32_t>* list = face->indices();
  if (!list) return kErrStore;
  if (n > 0 && indices) AppendIndices(list, n, indices);
  return 0;
}

short RegisterPolyOrdonne(Sint32 n, short material, Sint32 first, Sint32 step) {
  if (material < 0) return 0;
  SlvKit::ISlvFace* face = NewFace();
  if (!face) return kErrStore;
  face->setMaterial(material);
  SlvKit::ISlvList<std::uint32_t>* list = face->indices();
  if (!list) return 0;
  for (Sint32 k = 0; k < n; ++k) {
    if (std::uint32_t* slot = list->add(-1))
      *slot = static_cast<std::uint32_t>(std::int64_t(first) + std::int64_t(k) * step);
  }
  return 0;
}

short BeginGroup(Sint32, Sint32, void*) { return 0; }
short EndGroup() { return 0; }
