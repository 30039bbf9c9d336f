// Points and faces of the export's geometry object.
//
// The point store remembers every point stored in the scene by its key, the
// point divided by the run's scaleKey, so that a vertex met again gives back
// the index of the point already there. RegisterPoint, BeginRegisterIndex,
// RegisterIndex and EndRegisterIndex are declared with the other steps in
// export/ExportSteps.h; the faces-with-holes family is here.
//
// Everything works on gExp (its geometry, point store and face fields), which
// must be set.
//
// RegisterPoint: the vertex through the matrix, stored once (when
// de-duplicating) and divided by scale in the scene; index receives its place
// in the point list. 0; 3 when it cannot be stored (the store or the list is
// full, or there is no geometry), with index -1 and nothing added anywhere.
// A vertex that is not finite through the matrix is neither stored nor
// merged: 0 with index kNonFiniteVertex, the user told once per run.
// BeginRegisterIndex: a new face with the material whose index list
// RegisterIndex then fills; a negative material opens none. 0; 3 when the
// scene gives no face. RegisterIndex: 0; -1 when no face is open. Negative
// indices are left out, and so is an index equal to the one before it.
// EndRegisterIndex: 0.
//
// Every contour (a face's own, a hole, a ready list) is a ring: when it ends,
// a last index equal to its first goes too. A contour that lost an index
// either way and is left below three is not written: a face goes whole, a
// hole leaves its face without it. One its caller made short stays.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sdk/Types.h"
#include "support/RecordStore.h"

// The index RegisterPoint gives a vertex that is not finite: left out of faces.
constexpr Sint32 kNonFiniteVertex = -2;

// A record of the point store.
struct PointRecord {
  double x, y, z;      // drawing coordinates / scaleKey
  std::int64_t index;  // the point's place in the geometry's point list (low 32 bits)
};
static_assert(sizeof(PointRecord) == 32);

// The shape the export gives its point store: at most 70,000,000 points.
constexpr int kPointStoreRecordSize = 32;
constexpr short kPointStoreTag = 1;
constexpr int kPointStorePerBlock = 7000;
constexpr short kPointStoreBlocks = 10000;

// The export's point store. Two coordinates are taken as equal when they are
// within kNearlyEqualEpsilonForWorldCoords, relative to the larger magnitude
// when both exceed it, absolute otherwise; Compare orders x, then y, then z
// under that rule (a NaN after every number).
//
// Records keep the order they were added in: a position is a record's place
// in that order. Find looks a key up in a hash of cells of the tolerance,
// probing every cell that can hold an equal point, so it costs about the same
// at any count: true with *pos at the earliest added record that compares
// equal, false with *pos at the count (where Add puts the next record). Add
// appends whatever pos it is given (775 for a store whose records are not
// PointRecords). Keys are never changed or removed: Replace that keeps a
// record's coordinates, Load, Read and BddClear are fine; Delete and
// WriteAndReindex are not for this store.
class BDDPoints : public BDDRam {
 public:
  BDDPoints() = default;
  ~BDDPoints() override;

  short Compare(char* record, char* key) const override;
  bool Find(char* key, unsigned int* pos) const override;
  // 0; 770 the store is full; 769 no memory (nothing is stored).
  short Add(char* record, unsigned int pos, unsigned int* locator) override;
  short ReadFromPos(char* record, unsigned int pos) const override;
  short BddClear() override;
  // A hint before the Finds of several keys (the first kPrefetchMost): their
  // lines are asked for at once, so that the look-ups after it wait on memory
  // once rather than twice per key. Changes nothing a Find gives.
  static constexpr int kPrefetchMost = 16;
  void Prefetch(const PointRecord* keys, int count) const;

 private:
  // Eight slots to a cache line: a look-up reads one line in the usual case,
  // and its branches do not hang on each slot it passes.
  static constexpr int kGroupSlots = 8;
  struct alignas(64) Group {
    std::uint32_t hash[kGroupSlots];     // of the record's cell
    std::uint32_t locator[kGroupSlots];  // kEmpty when free
  };
  bool Grow();
  void Insert(std::uint32_t locator, std::uint32_t hash);

  // Owned; a power of two of them, at most half the slots used. A record
  // sits in the first group from its hash's own that had a free slot, so a
  // look-up ends at the first group with a free slot (nothing is removed).
  Group* fGroups = nullptr;
  std::size_t fGroupMask = 0;  // group count - 1
  // The last key Find was given and its cell's hash, for the Add after it.
  mutable PointRecord fLastKey{};
  mutable std::uint32_t fLastHash = 0;
};

// Faces with holes, and faces from ready index lists. faceState: 1 a face is
// open, 2 its contours are being filled, 3 the face was skipped.

// A negative material skips the face (state 3, no current list); otherwise a
// new face with the material becomes current (state 1). 0; 3 when the scene
// gives no face.
short BeginPolyTroue(short material);
// State 1: the face's own contour becomes the list that RegisterIndex fills
// (state 2); state 2: a new hole's contour does; otherwise nothing. 0; 3 when
// the scene gives no hole.
short AddContour();
// One face of n indices (indices may be null when n <= 0). A negative material
// gives 0 and no face. 0; 3 when the scene gives no face or no index list.
short RegisterPoly(Sint32 n, short material, const Sint32* indices);
// One face of the n indices first, first + step, ... A negative material
// gives 0 and no face. 0; 3 when the scene gives no face.
short RegisterPolyOrdonne(Sint32 n, short material, Sint32 first, Sint32 step);
// Placeholders of a grouping that the scene does not have: 0.
short BeginGroup(Sint32 count, Sint32 value, void* data);
short EndGroup();
