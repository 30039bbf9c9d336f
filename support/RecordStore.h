// Sorted store of fixed-size records, searched by a virtual record comparison.
//
// BDDDisk holds the store's shape and can search a store file in place;
// BDDRam keeps the records in memory blocks that never move and their order in
// an index of record locators, so an insertion moves only 4-byte entries. A
// concrete store derives from BDDRam and overrides Compare alone.
//
// Record locator: (block << 16) | slot, each half read as a signed 16-bit
// number; it names one slot for the life of the store. Sorted position: index
// 0 .. count - 1 into the sorted index.
//
// Every status is a short: 0 or one of the codes below. Positions and
// locators that a caller passes must come from this store (asserted).
#pragma once

#include <cstddef>
#include <cstdio>

#include "sdk/Types.h"

constexpr short kBddNoMemory = 769;       // memory ran out
constexpr short kBddFull = 770;           // every block is in use
constexpr short kBddCannotOpen = 771;     // the store file cannot be opened
constexpr short kBddCannotCreate = 773;   // the store file cannot be created
constexpr short kBddReadError = 775;      // read, write, seek or range failure; damaged file
constexpr short kBddAlreadyInit = 776;    // the store is initialised already
constexpr short kBddKeyTaken = 777;       // the new key belongs to another record
constexpr short kBddNoFile = 778;         // no store file is open

// Shape limits: every value must fit a signed 16-bit half of a locator.
constexpr int kBddMaxShape = 32767;

// Size of a store file's header; record n follows at kBddHeaderSize + n x record size.
constexpr int kBddHeaderSize = 256;

// Zeroed memory of `size` bytes, or null when it cannot be had. Freed with
// DisposeHandleBloc (null is accepted).
char* NewHandleBloc(int size);
void DisposeHandleBloc(char* block);

// For tests of the out-of-memory paths: while a gate is set, every allocation
// that the store makes asks it first and fails when it answers false. Null
// removes the gate.
using BddAllocGate = bool (*)(size_t bytes);
void SetBddAllocGate(BddAllocGate gate);

class BDDDisk {
 public:
  BDDDisk();
  BDDDisk(const BDDDisk&) = delete;
  BDDDisk& operator=(const BDDDisk&) = delete;
  // Closes the store file when one is open and frees the scratch record.
  virtual ~BDDDisk();

  // Sets the shape (each value 1..32767) and allocates the scratch record;
  // the count becomes 0. 0; 769 no memory; 775 a value out of the limits.
  // Once the scratch record exists: 0 and nothing changes.
  virtual short BddInit(int recordSize, short typeTag, int recordsPerBlock, short maxBlocks);

  // Binary search for `key` (a record-size buffer). True with *pos at the
  // match (among equal records, the first one a probe meets); false with
  // *pos at the insertion point that keeps the order. Uses the scratch
  // record, so no two searches may run on one store at once.
  virtual bool Find(char* key, unsigned int* pos) const;

  // 1 when `record` orders after `key`, 0 when equal, -1 when before. This
  // one compares the Pascal strings at the start of both buffers as C
  // strings; a length byte is bounded by the record size.
  virtual short Compare(char* record, char* key) const;

  // Zeroes record-size bytes of `record`.
  virtual void ClearRecord(char* record);

  // Record `pos` of the open store file, written from or read into a
  // record-size buffer. 0; 778 no file open; 775 seek failure or short
  // transfer (a position beyond the file's end reads short).
  virtual short WriteToPos(char* record, unsigned int pos);
  virtual short ReadFromPos(char* record, unsigned int pos) const;

  int GetNbEleBdd() const { return fNbEle; }
  short GetBddType() const { return fType; }
  int GetSizeData() const { return fSizeData; }

  // Opens a store file and takes the shape and count from its header
  // (forWriting keeps the contents and allows WriteToPos). The header is
  // outside data: a short header, a shape value out of the limits, a
  // negative count, a count above what the store can answer for (its own
  // capacity once initialised; for an in-memory store the positions its
  // index holds), a count of records that the file does not hold, or
  // another record size than an initialised store's give 775 before
  // anything changes: nothing is allocated, the file is closed and a file
  // open before stays open. 0; 771 the file cannot be opened; else the
  // failure of BddInit. On success a file open before is closed first.
  short BddDiskOpen(char* path, bool forWriting);
  // 0; 778 no file open; 775 the close failed (written records may be lost).
  short BddDiskClose();

 protected:
  // The positions a count from a store file may reach; for a store not yet
  // initialised, once BddInit has given it the file's shape.
  virtual long long PositionRoom(int recordsPerBlock, short maxBlocks) const;
  // BddDiskOpen; toLoad bounds the count by the capacity alone, for a load
  // that adds the records itself.
  short OpenStoreFile(char* path, bool forWriting, bool toLoad);

  int fSizeData = 0;     // bytes per record
  short fType = 0;       // kept and written to the file header only
  short fMaxBloc = 0;    // blocks the store may use
  int fNbEleBloc = 0;    // records per block
  int fNbEle = 0;        // records in the store
  char* fTempRec = nullptr;  // scratch record, owned
  bool fFileOpen = false;
  FILE* fFile = nullptr;
};

class BDDRam : public BDDDisk {
 public:
  // Empty; BddInit (or BddDiskLoad) must follow.
  BDDRam();
  // Frees every block, the block table and the index.
  ~BDDRam() override;

  // The base part, then the block table and the first block. 0; 769; 775
  // (shape out of the limits). A store that has its block table: 0, nothing
  // changes. When the first block cannot be had (769) the store is still
  // consistent: the next Add tries again.
  short BddInit(int recordSize, short typeTag, int recordsPerBlock, short maxBlocks) override;

  // Copies the record at sorted position pos (pos < count). 0.
  short ReadFromPos(char* record, unsigned int pos) const override;

  // The store becomes empty; blocks and index stay allocated for reuse. 0.
  virtual short BddClear();

  // Stores a copy of `record` in the next free slot and puts its locator at
  // sorted position pos (0..count; the insertion point of Find: equal keys
  // are not rejected). The locator is returned through `locator` (may be
  // null). 0; 770 store full; 769 no memory. On failure nothing is stored
  // and the store stays usable.
  virtual short Add(char* record, unsigned int pos, unsigned int* locator);

  // Overwrites the record at `locator`; its key must not change. 0.
  virtual short Replace(char* record, unsigned int locator);

  // Upsert by key: replaces the record with an equal key in its slot, else
  // adds it at its sorted place. 0 or the failure of Add.
  virtual short Load(char* record);

  // Rewrites the record at `locator`, whose sorted position is *pos, when
  // its key may have changed, and moves its index entry; *pos receives the
  // new position. 0; 777 the new key belongs to another record (nothing is
  // written).
  virtual short WriteAndReindex(char* record, unsigned int locator, unsigned int* pos);

  // Copy a whole record out of or into the slot of a locator. 0.
  virtual short Read(char* record, unsigned int locator) const;

  // The n-th slot in the order slots were handed out, deleted ones included.
  // 0; 775 when n < 0 or n >= count.
  virtual short ReadFromPosNotOrdered(char* record, int n);

  virtual short Write(char* record, unsigned int locator);

  // Removes sorted position pos (< count) from the order. The slot is
  // neither cleared nor reused until BddClear; `locator` is not used. 0.
  virtual short Delete(unsigned int locator, unsigned int pos);

  // Converts a record in place between the machine's order and the store
  // file's; this one leaves it unchanged.
  virtual void BddSwap(char* record);

  // Makes the next block current, allocating it and growing the index when
  // BddClear did not keep one. 0; 770 no block left; 769 no memory (the
  // current block, the block table and the index are then as before).
  short AllocNewBloc();

  unsigned int GetIndexFromPos(unsigned int pos) const;

  // Fills a store that was never initialised from a store file, taking the
  // file's order as the sorted order. 0; 776 the store has its block table
  // already; else the failure of BddDiskOpen (a damaged header allocates
  // nothing), 775 when a record reads short, or the failure of Add; the
  // records read before a failure stay in the store. The file is closed.
  short BddDiskLoad(char* path);

  // Writes the store as a new store file, records in sorted order through
  // BddSwap. The file is replaced whole: written to a temporary beside it,
  // synced, renamed over it (a link is followed, the file it names
  // replaced). 0; 773 the file cannot be created (also what is not a regular
  // file, or a file the user may not write); 775 a write, the sync or the
  // rename failed, and an older file at path is as it was. Any store file
  // opened by BddDiskOpen is left alone.
  short BddDiskWrite(char* path);

  unsigned int* GetIndexPtr() const { return fIndex; }
  char** GetHandleBloc() const { return fBlocs; }
  char* GetBlocPtr(short n) const;
  static unsigned int BuildIndex(short block, short slot) {
    return (static_cast<unsigned int>(static_cast<Uint16>(block)) << 16) + static_cast<Uint16>(slot);
  }
  // Puts `locator` at pos, moving the count - pos - 1 entries above it up
  // by one; the count is not changed (the caller counts the new entry).
  void InsertIndex(unsigned int locator, unsigned int pos);
  // Moves the count - pos - 1 entries above pos down by one; the count is
  // not changed.
  void DeleteIndex(unsigned int pos);

 protected:
  long long PositionRoom(int recordsPerBlock, short maxBlocks) const override;

  char** fBlocs = nullptr;      // fMaxBloc entries, each null or a block; owned
  short fCurBloc = -1;          // block receiving new records; -1 before the first
  short fNbEleCurBloc = 0;      // slots used in the current block
  unsigned int* fIndex = nullptr;  // sorted locators; owned
  Uint32 fIndexSize = 0;        // bytes allocated for fIndex

 private:
  char* SlotPtr(unsigned int locator) const;
};
