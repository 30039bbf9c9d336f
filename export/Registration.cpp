#include "export/Registration.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
constexpr std::size_t kFirstGroups = 128;

// Point indices are never negative: a negative value stands for a vertex that
// could not be stored and is left out, so that the face names only real
// points; so is an index equal to the one before it in the contour, which
// would make an edge of no length. Gives whether a vertex that is not finite
// or such a repeat was left out.
bool AppendIndices(SlvKit::ISlvList<std::uint32_t>* list, Sint32 count, const Sint32* values) {
  bool dropped = false;
  const int had = list->count();
  std::int64_t previous = had > 0 ? std::int64_t(*list->get(had - 1)) : -1;
  for (Sint32 i = 0; i < count; ++i) {
    if (values[i] < 0) {
      dropped = dropped || values[i] == kNonFiniteVertex;
      continue;
    }
    if (values[i] == previous) {
      dropped = true;
      continue;
    }
    if (std::uint32_t* slot = list->add(-1)) {
      *slot = static_cast<std::uint32_t>(values[i]);
      previous = values[i];
    }
  }
  return dropped;
}

// A contour is a ring, so its last index must not repeat its first either.
// Gives whether the contour, having lost a vertex now or while it was filled
// (`dropped`), is left below three: no contour at all.
bool ClosedContourTooShort(SlvKit::ISlvList<std::uint32_t>* list, bool dropped) {
  if (!list) return false;
  while (list->count() >= 2 && *list->get(list->count() - 1) == *list->get(0)) {
    list->remove(-1);
    dropped = true;
  }
  return dropped && list->count() < 3;
}

SlvKit::ISlvFace* NewFace() {
  if (!gExp->geometry) return nullptr;
  SlvKit::ISlvList<SlvKit::ISlvFace>* faces = gExp->geometry->faces();
  return faces ? faces->add(-1) : nullptr;
}

}  // namespace

BDDPoints::~BDDPoints() { std::free(fGroups); }

short BDDPoints::Compare(char* record, char* key) const {
  PointRecord a, b;
  std::memcpy(&a, record, sizeof a);
  std::memcpy(&b, key, sizeof b);
  if (short c = CompareCoord(a.x, b.x)) return c;
  if (short c = CompareCoord(a.y, b.y)) return c;
  return CompareCoord(a.z, b.z);
}

namespace {

// Bit j set where slot j of a group's eight holds the value, without a
// branch, so that a look-up waits on its line only once. Matches leaves out
// the free slots, whose hash means nothing.
#if defined(__SSE2__)
inline unsigned Mask(__m128i lo, __m128i hi) {
  return unsigned(_mm_movemask_ps(_mm_castsi128_ps(lo))) | unsigned(_mm_movemask_ps(_mm_castsi128_ps(hi))) << 4;
}
inline unsigned Equal(const std::uint32_t (&values)[8], std::uint32_t v) {
  const __m128i key = _mm_set1_epi32(int(v));
  return Mask(_mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(values)), key),
              _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(values + 4)), key));
}
#else
inline unsigned Equal(const std::uint32_t (&values)[8], std::uint32_t v) {
  unsigned m = 0;
  for (int j = 0; j < 8; ++j) m |= unsigned(values[j] == v) << j;
  return m;
}
#endif
inline unsigned Free(const std::uint32_t (&locators)[8]) { return Equal(locators, kEmpty); }
inline unsigned Matches(const std::uint32_t (&hashes)[8], std::uint32_t h, unsigned free) {
  return Equal(hashes, h) & ~free;
}

}  // namespace

bool BDDPoints::Find(char* key, unsigned int* pos) const {
  *pos = static_cast<unsigned int>(fNbEle);
  PointRecord k;
  std::memcpy(&k, key, sizeof k);
  const CellRange rx = Cells(k.x), ry = Cells(k.y), rz = Cells(k.z);
  fLastKey = k;
  fLastHash = rx.lo == rx.hi && ry.lo == ry.hi && rz.lo == rz.hi ? CellHash(rx.lo, ry.lo, rz.lo)
                                                                 : CellHash(Cell(k.x), Cell(k.y), Cell(k.z));
  if (fNbEle <= 0 || !fGroups) return false;
  std::uint64_t best = ~std::uint64_t(0);
  for (std::int64_t cx = rx.lo; cx <= rx.hi; ++cx)
    for (std::int64_t cy = ry.lo; cy <= ry.hi; ++cy)
      for (std::int64_t cz = rz.lo; cz <= rz.hi; ++cz) {
        const std::uint32_t h = CellHash(cx, cy, cz);
        for (std::size_t g = h & fGroupMask;; g = (g + 1) & fGroupMask) {
          const Group& group = fGroups[g];
          const unsigned free = Free(group.locator);
          for (unsigned m = Matches(group.hash, h, free); m; m &= m - 1) {
            const std::uint32_t loc = group.locator[__builtin_ctz(m)];
            PointRecord r;
            std::memcpy(&r, fBlocs[loc >> 16] + size_t(loc & 0xFFFF) * sizeof r, sizeof r);
            if (CompareCoord(r.x, k.x) != 0 || CompareCoord(r.y, k.y) != 0 || CompareCoord(r.z, k.z) != 0) continue;
            const std::uint64_t p = std::uint64_t(loc >> 16) * std::uint64_t(fNbEleBloc) + (loc & 0xFFFF);
            if (p < best) best = p;
          }
          if (free) break;
        }
      }
  if (best == ~std::uint64_t(0)) return false;
  *pos = static_cast<unsigned int>(best);
  return true;
}

void BDDPoints::Prefetch(const PointRecord* keys, int count) const {
  if (!fGroups || fNbEle <= 0 || count <= 0) return;
  std::uint32_t hashes[kPrefetchMost];
  const int n = count < kPrefetchMost ? count : kPrefetchMost;
  // The groups first, all of them in flight together; then the record each
  // names. Only the key's own cell: a key near a cell's edge is rare.
  for (int i = 0; i < n; ++i) {
    hashes[i] = RecordHash(keys[i]);
    __builtin_prefetch(&fGroups[hashes[i] & fGroupMask]);
  }
  for (int i = 0; i < n; ++i) {
    const Group& group = fGroups[hashes[i] & fGroupMask];
    if (const unsigned m = Matches(group.hash, hashes[i], Free(group.locator))) {
      const std::uint32_t loc = group.locator[__builtin_ctz(m)];
      __builtin_prefetch(fBlocs[loc >> 16] + size_t(loc & 0xFFFF) * sizeof(PointRecord));
    }
  }
}

bool BDDPoints::Grow() {
  const std::size_t count = fGroups ? fGroupMask + 1 : 0;
  const std::size_t next = count ? 2 * count : kFirstGroups;
  // A large table on large pages where the system gives them: its look-ups
  // land anywhere in it, and with small pages each would also miss the TLB.
  constexpr std::size_t kLargePage = std::size_t(2) << 20;
  const std::size_t bytes = next * sizeof(Group);
  const bool large = bytes >= kLargePage;
  Group* grown = static_cast<Group*>(std::aligned_alloc(large ? kLargePage : alignof(Group), bytes));
  if (!grown) return false;
#ifdef MADV_HUGEPAGE
  if (large) ::madvise(grown, bytes, MADV_HUGEPAGE);
#endif
  std::memset(static_cast<void*>(grown), 0xFF, bytes);
  Group* old = fGroups;
  fGroups = grown;
  fGroupMask = next - 1;
  for (std::size_t g = 0; g < count; ++g)
    for (int j = 0; j < kGroupSlots; ++j)
      if (old[g].locator[j] != kEmpty) Insert(old[g].locator[j], old[g].hash[j]);
  std::free(old);
  return true;
}

void BDDPoints::Insert(std::uint32_t locator, std::uint32_t hash) {
  std::size_t g = hash & fGroupMask;
  unsigned free;
  while (!(free = Free(fGroups[g].locator))) g = (g + 1) & fGroupMask;
  const int j = __builtin_ctz(free);
  fGroups[g].hash[j] = hash;
  fGroups[g].locator[j] = locator;
}

short BDDPoints::Add(char* record, unsigned int, unsigned int* locator) {
  if (fSizeData != int(sizeof(PointRecord))) return kBddReadError;
  // Room first, so that a failure leaves the store as it was.
  if ((!fGroups || 2 * (std::size_t(fNbEle) + 1) > (fGroupMask + 1) * kGroupSlots) && !Grow()) return kBddNoMemory;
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
  if (fGroups) std::memset(static_cast<void*>(fGroups), 0xFF, (fGroupMask + 1) * sizeof(Group));
  return BDDRam::BddClear();
}

namespace {

bool Finite(const WorldPt3& w) { return std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z); }

// The store's key of a vertex through the matrix.
PointRecord KeyOf(const WorldPt3& w) { return {w.x / gExp->scaleKey, w.y / gExp->scaleKey, w.z / gExp->scaleKey, 0}; }

void TellNonFinite() {
  if (!gExp->nonFiniteTold) DoError(kErrNonFiniteVertex);
  gExp->nonFiniteTold = 1;
}

// A vertex already through the matrix, as RegisterPoint takes it.
short RegisterWorldPoint(const WorldPt3& w, Sint32& index, bool deduplicate) {
  index = -1;
  SlvKit::ISlvList<SlvKit::SlvVec3>* points = gExp->geometry ? gExp->geometry->points() : nullptr;
  if (!points || (deduplicate && !gExp->points)) return kErrStore;
  if (!Finite(w)) {
    index = kNonFiniteVertex;
    TellNonFinite();
    return 0;
  }

  PointRecord key = KeyOf(w);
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

}  // namespace

short RegisterPoint(const WorldPt3& vertex, Sint32& index, const TransformMatrix& matrix, bool deduplicate) {
  return RegisterWorldPoint(PointTransformN(vertex, matrix), index, deduplicate);
}

short RegisterPoints(Sint32 count, const WorldPt3* vertices, Sint32* indices, const TransformMatrix& matrix) {
  constexpr Sint32 kChunk = BDDPoints::kPrefetchMost;
  WorldPt3 world[kChunk];
  PointRecord keys[kChunk];
  for (Sint32 first = 0; first < count; first += kChunk) {
    const Sint32 n = count - first < kChunk ? count - first : kChunk;
    int finite = 0;
    for (Sint32 i = 0; i < n; ++i) {
      world[i] = PointTransformN(vertices[first + i], matrix);
      if (Finite(world[i])) keys[finite++] = KeyOf(world[i]);
    }
    if (gExp->points) gExp->points->Prefetch(keys, finite);
    for (Sint32 i = 0; i < n; ++i)
      if (const short r = RegisterWorldPoint(world[i], indices[first + i], true)) return r;
  }
  return 0;
}

namespace {

// Far enough apart in some coordinate, beyond any rounding, that no stored
// point can be equal to both under the store's tolerance: the two never
// share an index.
bool Apart(const PointRecord& a, const PointRecord& b) {
  auto apart = [](double u, double v) {
    return std::fabs(u - v) > 1e-9 * std::fmax(1.0, std::fmax(std::fabs(u), std::fabs(v)));
  };
  return apart(a.x, b.x) || apart(a.y, b.y) || apart(a.z, b.z);
}

// Counts the runs of equal indices in a ring as they come; the face keeps one
// index per run.
class Runs {
 public:
  void Add(std::int64_t id) {
    if (fRuns == 0) fFirst = id;
    if (fRuns == 0 || id != fLast) ++fRuns;
    fLast = id;
  }
  // The last run joins the first when they are of the same point.
  int Count() const { return fRuns >= 2 && fLast == fFirst ? fRuns - 1 : fRuns; }
  // A later index can join the last run to the first, no more.
  bool Enough() const { return fRuns >= 4; }

 private:
  int fRuns = 0;
  std::int64_t fFirst = 0, fLast = 0;
};

// The indices the finite vertices would get from RegisterWorldPoint, with
// nothing stored: a point the store has keeps its index; one it lacks is the
// earliest new point of this polygon it compares equal to, as it would be
// once that one is stored. Each new point starts a run, so a handful settle
// it. A vertex that is not finite sets nonFinite.
bool ReplayKeepsThree(Sint32 count, const WorldPt3* vertices, const TransformMatrix& matrix, bool& nonFinite) {
  PointRecord fresh[4];
  int freshCount = 0;
  Runs runs;
  for (Sint32 i = 0; i < count; ++i) {
    const WorldPt3 w = PointTransformN(vertices[i], matrix);
    if (!Finite(w)) {
      nonFinite = true;
      continue;
    }
    PointRecord key = KeyOf(w);
    unsigned int pos = 0;
    std::int64_t id = 0;
    if (gExp->points && gExp->points->Find(Bytes(key), &pos)) {
      PointRecord found;
      gExp->points->ReadFromPos(Bytes(found), pos);
      id = std::int64_t(static_cast<std::uint32_t>(found.index));
    } else {
      int f = 0;
      while (f < freshCount &&
             (CompareCoord(fresh[f].x, key.x) || CompareCoord(fresh[f].y, key.y) || CompareCoord(fresh[f].z, key.z)))
        ++f;
      if (f == freshCount) {
        if (freshCount == 4) return true;  // four runs already
        fresh[freshCount++] = key;
      }
      id = -1 - f;
    }
    runs.Add(id);
    if (runs.Enough()) return true;
  }
  return runs.Count() >= 3;
}

}  // namespace

bool PolygonKeepsAFace(Sint32 count, const WorldPt3* vertices, const TransformMatrix& matrix) {
  // Three keys apart from each other are three points whatever the store
  // holds: the usual polygon is settled by its first vertices.
  PointRecord apart[2];
  int found = 0;
  for (Sint32 i = 0; i < count; ++i) {
    const WorldPt3 w = PointTransformN(vertices[i], matrix);
    if (!Finite(w)) continue;
    const PointRecord key = KeyOf(w);
    if (found == 2 && Apart(key, apart[0]) && Apart(key, apart[1])) return true;
    if (found == 0 || (found == 1 && Apart(key, apart[0]))) apart[found++] = key;
  }
  bool nonFinite = false;
  if (ReplayKeepsThree(count, vertices, matrix, nonFinite)) return true;
  if (nonFinite) TellNonFinite();
  return false;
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

namespace {

// The geometry's last face, null when it has none.
SlvKit::ISlvFace* LastFace() {
  SlvKit::ISlvList<SlvKit::ISlvFace>* faces = gExp->geometry ? gExp->geometry->faces() : nullptr;
  return faces && faces->count() > 0 ? faces->get(faces->count() - 1) : nullptr;
}

// The face just made, when it is still the geometry's last.
void DropFace(SlvKit::ISlvFace* face) {
  if (face && LastFace() == face) gExp->geometry->faces()->remove(-1);
}

// Ends the contour being filled. One left below three is no contour: the
// face goes when it is the face's own, the hole when it is a hole.
void EndContour() {
  SlvKit::ISlvList<std::uint32_t>* list = gExp->currentIndices;
  const bool dropped = gExp->faceLostVertex != 0;
  gExp->faceLostVertex = 0;
  if (!list || !ClosedContourTooShort(list, dropped)) return;
  gExp->currentIndices = nullptr;
  SlvKit::ISlvFace* face = gExp->currentFace;
  if (!face) {
    // The face of BeginRegisterIndex: the last, as the next begins after this.
    SlvKit::ISlvFace* last = LastFace();
    if (last && last->indices() == list) DropFace(last);
  } else if (list == face->indices()) {
    DropFace(face);
    gExp->currentFace = nullptr;
    gExp->faceState = 3;
  } else {
    face->holes()->remove(-1);
  }
}

}  // namespace

short EndRegisterIndex() {
  EndContour();
  gExp->faceLostVertex = 0;
  gExp->faceState = 1;
  gExp->currentFace = nullptr;
  return 0;
}

short BeginPolyTroue(short material) {
  gExp->currentIndices = nullptr;
  gExp->currentFace = nullptr;
  gExp->faceLostVertex = 0;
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
    gExp->faceLostVertex = 0;
    gExp->faceState = 2;
  } else if (gExp->faceState == 2) {
    EndContour();
    // The face's own contour was left below three: the face is skipped.
    if (!gExp->currentFace) return 0;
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
  const bool dropped = n > 0 && indices && AppendIndices(list, n, indices);
  if (ClosedContourTooShort(list, dropped)) DropFace(face);
  return 0;
}

short RegisterPolyOrdonne(Sint32 n, short material, Sint32 first, Sint32 step) {
  if (material < 0) return 0;
  SlvKit::ISlvFace* face = NewFace();
  if (!face) return kErrStore;
  face->setMaterial(material);
  SlvKit::ISlvList<std::uint32_t>* list = face->indices();
  if (!list) return 0;
  bool dropped = false;
  for (Sint32 k = 0; k < n; ++k) {
    const auto value = static_cast<std::uint32_t>(std::int64_t(first) + std::int64_t(k) * step);
    if (list->count() > 0 && *list->get(list->count() - 1) == value) {
      dropped = true;
      continue;
    }
    if (std::uint32_t* slot = list->add(-1)) *slot = value;
  }
  if (ClosedContourTooShort(list, dropped)) DropFace(face);
  return 0;
}

short BeginGroup(Sint32, Sint32, void*) { return 0; }
short EndGroup() { return 0; }
