#include "export/Registration.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "export/ExportSteps.h"
#include "export/PointCells.h"
#include "sdk/Geometry.h"
#include "support/HostUtils.h"
#include "support/ResourceStrings.h"

namespace {

char* Bytes(PointRecord& r) { return reinterpret_cast<char*>(&r); }

using namespace point_cells;

inline std::uint32_t RecordHash(const PointRecord& r) { return CellHash(Cell(r.x), Cell(r.y), Cell(r.z)); }

constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
constexpr std::size_t kFirstSlots = 1024;

// Point indices are never negative: a negative value stands for a vertex that
// could not be stored and is left out, so that the face names only real
// points. Gives whether a non-finite vertex was among them.
bool AppendIndices(SlvKit::ISlvList<std::uint32_t>* list, Sint32 count, const Sint32* values) {
  bool lost = false;
  for (Sint32 i = 0; i < count; ++i) {
    if (values[i] < 0) {
      lost = lost || values[i] == kNonFiniteVertex;
      continue;
    }
    if (std::uint32_t* slot = list->add(-1)) *slot = static_cast<std::uint32_t>(values[i]);
  }
  return lost;
}

SlvKit::ISlvFace* NewFace() {
  if (!gExp->geometry) return nullptr;
  SlvKit::ISlvList<SlvKit::ISlvFace>* faces = gExp->geometry->faces();
  return faces ? faces->add(-1) : nullptr;
}

}  // namespace

BDDPoints::~BDDPoints() { std::free(fSlots); }

short BDDPoints::Compare(char* record, char* key) const {
  PointRecord a, b;
  std::memcpy(&a, record, sizeof a);
  std::memcpy(&b, key, sizeof b);
  if (short c = CompareCoord(a.x, b.x)) return c;
  if (short c = CompareCoord(a.y, b.y)) return c;
  return CompareCoord(a.z, b.z);
}

bool BDDPoints::Find(char* key, unsigned int* pos) const {
  *pos = static_cast<unsigned int>(fNbEle);
  PointRecord k;
  std::memcpy(&k, key, sizeof k);
  const CellRange rx = Cells(k.x), ry = Cells(k.y), rz = Cells(k.z);
  fLastKey = k;
  fLastHash = rx.lo == rx.hi && ry.lo == ry.hi && rz.lo == rz.hi ? CellHash(rx.lo, ry.lo, rz.lo)
                                                                 : CellHash(Cell(k.x), Cell(k.y), Cell(k.z));
  if (fNbEle <= 0 || !fSlots) return false;
  std::uint64_t best = ~std::uint64_t(0);
  for (std::int64_t cx = rx.lo; cx <= rx.hi; ++cx)
    for (std::int64_t cy = ry.lo; cy <= ry.hi; ++cy)
      for (std::int64_t cz = rz.lo; cz <= rz.hi; ++cz) {
        const std::uint32_t h = CellHash(cx, cy, cz);
        for (std::size_t i = h & fMask; fSlots[i].locator != kEmpty; i = (i + 1) & fMask) {
          if (fSlots[i].hash != h) continue;
          const std::uint32_t loc = fSlots[i].locator;
          PointRecord r;
          std::memcpy(&r, fBlocs[loc >> 16] + size_t(loc & 0xFFFF) * sizeof r, sizeof r);
          if (CompareCoord(r.x, k.x) != 0 || CompareCoord(r.y, k.y) != 0 || CompareCoord(r.z, k.z) != 0) continue;
          const std::uint64_t p = std::uint64_t(loc >> 16) * std::uint64_t(fNbEleBloc) + (loc & 0xFFFF);
          if (p < best) best = p;
        }
      }
  if (best == ~std::uint64_t(0)) return false;
  *pos = static_cast<unsigned int>(best);
  return true;
}

bool BDDPoints::Grow() {
  const std::size_t count = fSlots ? fMask + 1 : 0;
  const std::size_t next = count ? 2 * count : kFirstSlots;
  Slot* grown = static_cast<Slot*>(std::malloc(next * sizeof(Slot)));
  if (!grown) return false;
  std::memset(static_cast<void*>(grown), 0xFF, next * sizeof(Slot));
  Slot* old = fSlots;
  fSlots = grown;
  fMask = next - 1;
  for (std::size_t i = 0; i < count; ++i)
    if (old[i].locator != kEmpty) Insert(old[i].locator, old[i].hash);
  std::free(old);
  return true;
}

void BDDPoints::Insert(std::uint32_t locator, std::uint32_t hash) {
  std::size_t i = hash & fMask;
  while (fSlots[i].locator != kEmpty) i = (i + 1) & fMask;
  fSlots[i] = Slot{locator, hash};
}

short BDDPoints::Add(char* record, unsigned int, unsigned int* locator) {
  if (fSizeData != int(sizeof(PointRecord))) return kBddReadError;
  // Room first, so that a failure leaves the store as it was.
  if ((!fSlots || 2 * (std::size_t(fNbEle) + 1) > fMask + 1) && !Grow()) return kBddNoMemory;
  unsigned int loc = 0;
  if (short status = BDDRam::Add(record, static_cast<unsigned int>(fNbEle), &loc)) return status;
  PointRecord r;
  std::memcpy(&r, record, sizeof r);
  // The key of the Find just before is the usual record.
  const bool same = r.x == fLastKey.x && r.y == fLastKey.y && r.z == fLastKey.z;
  Insert(loc, same ? fLastHash : RecordHash(r));
  if (locator) *locator = loc;
  return 0;
}

short BDDPoints::ReadFromPos(char* record, unsigned int pos) const {
  // Records are never reordered: the position names the slot directly.
  std::memcpy(record, fBlocs[pos / unsigned(fNbEleBloc)] + size_t(pos % unsigned(fNbEleBloc)) * sizeof(PointRecord),
              sizeof(PointRecord));
  return 0;
}

short BDDPoints::BddClear() {
  if (fSlots) std::memset(static_cast<void*>(fSlots), 0xFF, (fMask + 1) * sizeof(Slot));
  return BDDRam::BddClear();
}

short RegisterPoint(const WorldPt3& vertex, Sint32& index, const TransformMatrix& matrix, bool deduplicate) {
  index = -1;
  const WorldPt3 w = PointTransformN(vertex, matrix);
  SlvKit::ISlvList<SlvKit::SlvVec3>* points = gExp->geometry ? gExp->geometry->points() : nullptr;
  if (!points || (deduplicate && !gExp->points)) return kErrStore;
  if (!std::isfinite(w.x) || !std::isfinite(w.y) || !std::isfinite(w.z)) {
    index = kNonFiniteVertex;
    if (!gExp->nonFiniteTold) DoError(kErrNonFiniteVertex);
    gExp->nonFiniteTold = 1;
    return 0;
  }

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
  gExp->faceLostVertex = 0;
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
  if (AppendIndices(gExp->currentIndices, count, indices)) gExp->faceLostVertex = 1;
  return 0;
}

short EndRegisterIndex() {
  // A face that non-finite vertices left below three is no face; it is still
  // the last one, as the next face begins after this.
  if (gExp->faceLostVertex && gExp->currentIndices && gExp->currentIndices->count() < 3 && gExp->geometry &&
      !gExp->currentFace) {
    if (SlvKit::ISlvList<SlvKit::ISlvFace>* faces = gExp->geometry->faces()) faces->remove(-1);
    gExp->currentIndices = nullptr;
  }
  gExp->faceLostVertex = 0;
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
