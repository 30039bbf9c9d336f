/*
 * Finds fixed-size records by key through a binary search that sees them only via the virtual
 * ReadFromPos and Compare, so one Find serves both a store file and memory. In memory a record
 * stays in the slot where Add put it; what is kept sorted is fIndex, which leads from position to
 * locator, and the locator to block and slot. BddInit, direct or through opening a file, must come
 * first, and fTempRec and fBlocs also mark how far it got. Searches, disk load and disk write
 * share the scratch record fTempRec, so they must not overlap on one store.
 */
#include "support/RecordStore.h"

#include <sys/types.h>

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "filereplace/FileReplace.h"
#include "support/ByteOrder.h"
#include "support/StringForms.h"

namespace {

// One gate for all stores in the process, not one per store.
BddAllocGate gAllocGate = nullptr;

bool GateAllows(size_t bytes) { return gAllocGate == nullptr || gAllocGate(bytes); }

bool ShapeInLimits(long long recordSize, long long recordsPerBlock, long long maxBlocks) {
  // These limits also keep later products in range: 32767 x 32767 is 1,073,676,289, so a block's
  // byte size and a store's capacity both fit an int.
  return recordSize >= 1 && recordSize <= kBddMaxShape && recordsPerBlock >= 1 &&
         recordsPerBlock <= kBddMaxShape && maxBlocks >= 1 && maxBlocks <= kBddMaxShape;
}

// Grows a zeroed allocation in place when the allocator can; the old bytes
// stay valid when it cannot.
char* GrowBloc(char* old, size_t oldSize, size_t newSize) {
  // newSize must not be below oldSize, since the difference is the length of the zeroed tail.
  // After success the old pointer is dead, even if the block did not move.
  if (!GateAllows(newSize)) return nullptr;
  char* grown = static_cast<char*>(std::realloc(old, newSize));
  if (grown == nullptr) return nullptr;
  std::memset(grown + oldSize, 0, newSize - oldSize);
  return grown;
}

void PutBigEndian(unsigned char* at, int value) {
  // The swapped value is copied bytewise, so the target in the header needs no alignment.
  int v = IntelSwapByte(value);
  std::memcpy(at, &v, sizeof v);
}
void PutBigEndian(unsigned char* at, short value) {
  short v = IntelSwapByte(value);
  std::memcpy(at, &v, sizeof v);
}
int GetBigEndianInt(const unsigned char* at) {
  int v;
  std::memcpy(&v, at, sizeof v);
  return IntelSwapByte(v);
}
short GetBigEndianShort(const unsigned char* at) {
  short v;
  std::memcpy(&v, at, sizeof v);
  return IntelSwapByte(v);
}

off_t RecordOffset(unsigned int pos, int recordSize) {
  // Both factors are widened before the multiplication, which could overflow 32 bits. Record 2 of
  // 100-byte records starts at 256 + 200 = 456.
  return off_t(kBddHeaderSize) + off_t(pos) * off_t(recordSize);
}

}  // namespace

char* NewHandleBloc(int size) {
  if (size < 0 || !GateAllows(size_t(size))) return nullptr;
  // One byte at least, so that a successful request never answers null.
  return static_cast<char*>(std::calloc(size > 0 ? size_t(size) : 1, 1));
}

void DisposeHandleBloc(char* block) { std::free(block); }

void SetBddAllocGate(BddAllocGate gate) { gAllocGate = gate; }

// ---------------------------------------------------------------- BDDDisk

BDDDisk::BDDDisk() = default;

BDDDisk::~BDDDisk() {
  if (fFileOpen) BddDiskClose();
  DisposeHandleBloc(fTempRec);
}

short BDDDisk::BddInit(int recordSize, short typeTag, int recordsPerBlock, short maxBlocks) {
  // The scratch record marks an initialised store. It is allocated before any field is set, so a
  // failed call leaves the store uninitialised and can be repeated.
  if (fTempRec != nullptr) return 0;
  if (!ShapeInLimits(recordSize, recordsPerBlock, maxBlocks)) return kBddReadError;
  char* scratch = NewHandleBloc(recordSize);
  if (scratch == nullptr) return kBddNoMemory;
  fTempRec = scratch;
  fSizeData = recordSize;
  fType = typeTag;
  fNbEleBloc = recordsPerBlock;
  fMaxBloc = maxBlocks;
  fNbEle = 0;
  return 0;
}

bool BDDDisk::Find(char* key, unsigned int* pos) const {
  *pos = 0;
  if (fNbEle <= 0) return false;
  long long lo = 0;
  long long hi = fNbEle - 1;
  long long probe = (fNbEle - 1) / 2;
  for (;;) {
    // A record that cannot be read (a store file gone bad) ends the search
    // rather than comparing against stale scratch bytes.
    if (ReadFromPos(fTempRec, static_cast<unsigned int>(probe)) != 0) return false;
    const short c = Compare(fTempRec, key);
    long long next;
    if (c == 0) {
      *pos = static_cast<unsigned int>(probe);
      return true;
    }
    // Only exactly 1 means "after"; any other nonzero result counts as "before". An override of
    // Compare must therefore return 1, 0 or -1, not just a sign.
    if (c == 1) {
      next = lo + (probe - lo) / 2;
      hi = probe - 1;
      *pos = static_cast<unsigned int>(probe);
    } else {
      next = hi - (hi - probe) / 2;
      lo = probe + 1;
      *pos = static_cast<unsigned int>(probe + 1);
    }
    if (hi < lo || next == probe) return false;
    probe = next;
  }
}

short BDDDisk::Compare(char* record, char* key) const {
  // The length bytes may come from a store file: never read past the record.
  const size_t room = fSizeData > 0 ? size_t(fSizeData) - 1 : 0;
  unsigned char pa[256];
  unsigned char pb[256];
  const auto bound = [room](const char* from, unsigned char* to) {
    size_t len = static_cast<unsigned char>(from[0]);
    if (len > room) len = room;
    to[0] = static_cast<unsigned char>(len);
    std::memcpy(to + 1, from + 1, len);
  };
  bound(record, pa);
  bound(key, pb);
  char ca[257];
  char cb[257];
  P2CStrCopy(pa, ca);
  P2CStrCopy(pb, cb);
  const int c = std::strcmp(ca, cb);
  // strcmp promises only a sign, so it is reduced to the exact values that Find tests.
  return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

void BDDDisk::ClearRecord(char* record) { std::memset(record, 0, size_t(fSizeData)); }

short BDDDisk::WriteToPos(char* record, unsigned int pos) {
  if (!fFileOpen || fFile == nullptr) return kBddNoFile;
  // The seek also meets the C rule that a stream open for update needs a repositioning between a
  // read and a write. Writing past the last record changes neither fNbEle nor the count in the
  // file's header.
  if (fseeko(fFile, RecordOffset(pos, fSizeData), SEEK_SET) != 0) return kBddReadError;
  if (std::fwrite(record, 1, size_t(fSizeData), fFile) != size_t(fSizeData)) return kBddReadError;
  return 0;
}

short BDDDisk::ReadFromPos(char* record, unsigned int pos) const {
  if (!fFileOpen || fFile == nullptr) return kBddNoFile;
  if (fseeko(fFile, RecordOffset(pos, fSizeData), SEEK_SET) != 0) return kBddReadError;
  if (std::fread(record, 1, size_t(fSizeData), fFile) != size_t(fSizeData)) return kBddReadError;
  return 0;
}

short BDDDisk::BddDiskOpen(char* path, bool forWriting) { return OpenStoreFile(path, forWriting, false); }

long long BDDDisk::PositionRoom(int recordsPerBlock, short maxBlocks) const {
  if (fTempRec != nullptr) return (long long)fMaxBloc * fNbEleBloc;
  return (long long)maxBlocks * recordsPerBlock;
}

short BDDDisk::OpenStoreFile(char* path, bool forWriting, bool toLoad) {
  assert(path != nullptr);
  // Both modes need an existing file; "r+b" neither creates nor empties it.
  FILE* f = std::fopen(path, forWriting ? "r+b" : "rb");
  if (f == nullptr) return kBddCannotOpen;

  const auto refuse = [f](short status) {
    std::fclose(f);
    return status;
  };
  unsigned char header[kBddHeaderSize];
  if (std::fread(header, 1, sizeof header, f) != sizeof header) return refuse(kBddReadError);
  // The fields lie at fixed offsets: record size at 0, type at 4, block limit at 6, records per
  // block at 8, count at 12. The rest of the 256 bytes is read but not examined.
  const int recordSize = GetBigEndianInt(header + 0);
  const short typeTag = GetBigEndianShort(header + 4);
  const short maxBlocks = GetBigEndianShort(header + 6);
  const int recordsPerBlock = GetBigEndianInt(header + 8);
  const int count = GetBigEndianInt(header + 12);

  if (!ShapeInLimits(recordSize, recordsPerBlock, maxBlocks)) return refuse(kBddReadError);
  // An initialised store keeps its shape; records of another size would be
  // read as garbage.
  if (fTempRec != nullptr && fSizeData != recordSize) return refuse(kBddReadError);
  // The count is the file's word: it must fit the store that will answer for
  // its positions (a load adds its records one by one, up to the capacity).
  const long long room = toLoad ? BDDDisk::PositionRoom(recordsPerBlock, maxBlocks)
                                : PositionRoom(recordsPerBlock, maxBlocks);
  // A load calls the base PositionRoom by its qualified name, bypassing an override that would
  // limit the count to the index allocated so far.
  if (count < 0 || (long long)count > room) return refuse(kBddReadError);
  if (fseeko(f, 0, SEEK_END) != 0) return refuse(kBddReadError);
  const off_t fileSize = ftello(f);
  // Three records of 100 bytes need a file of at least 556 bytes; extra bytes at the end are
  // accepted.
  if (fileSize < 0 || RecordOffset(unsigned(count), recordSize) > fileSize) return refuse(kBddReadError);
  // The size check left the stream at the end; BddDiskLoad reads on from here without seeking.
  if (fseeko(f, kBddHeaderSize, SEEK_SET) != 0) return refuse(kBddReadError);

  // The call is virtual, so an in-memory store also gets its block table and first block here. It
  // may reset fNbEle to 0, which is why the count is stored only afterwards.
  const short status = BddInit(recordSize, typeTag, recordsPerBlock, maxBlocks);
  if (status != 0) return refuse(status);

  if (fFileOpen) BddDiskClose();
  fFile = f;
  fFileOpen = true;
  fNbEle = count;
  return 0;
}

short BDDDisk::BddDiskClose() {
  if (!fFileOpen || fFile == nullptr) return kBddNoFile;
  // fclose flushes buffered records, so a failed write may show only here. The stream is gone even
  // then, hence the fields are cleared whatever the result.
  const int rc = std::fclose(fFile);
  fFile = nullptr;
  fFileOpen = false;
  return rc == 0 ? 0 : kBddReadError;
}

// ---------------------------------------------------------------- BDDRam

BDDRam::BDDRam() = default;

BDDRam::~BDDRam() {
  if (fBlocs != nullptr) {
    // The blocks go before the table that holds their addresses; entries never allocated are null,
    // which is accepted.
    for (int i = 0; i < fMaxBloc; ++i) DisposeHandleBloc(fBlocs[i]);
    DisposeHandleBloc(reinterpret_cast<char*>(fBlocs));
  }
  DisposeHandleBloc(reinterpret_cast<char*>(fIndex));
}

short BDDRam::BddInit(int recordSize, short typeTag, int recordsPerBlock, short maxBlocks) {
  const short status = BDDDisk::BddInit(recordSize, typeTag, recordsPerBlock, maxBlocks);
  if (status != 0) return status;
  // The base part answers 0 for a repeated call as well. If an earlier call got the scratch record
  // but not the table, this one goes on and completes the store with the shape kept from then.
  if (fBlocs != nullptr) return 0;
  char* table = NewHandleBloc(int(sizeof(char*)) * fMaxBloc);
  if (table == nullptr) return kBddNoMemory;
  fBlocs = reinterpret_cast<char**>(table);
  fCurBloc = -1;
  fNbEleCurBloc = 0;
  return AllocNewBloc();
}

short BDDRam::AllocNewBloc() {
  if (fBlocs == nullptr) return kBddNoMemory;
  const int next = fCurBloc + 1;
  if (next >= fMaxBloc) return kBddFull;
  // A block kept by BddClear already has its share of the index, so it is only made current again.
  if (fBlocs[next] == nullptr) {
    // Both allocations first, so that a failure leaves the store as it was:
    // no current block without memory, no block without room in the index.
    char* block = NewHandleBloc(fSizeData * fNbEleBloc);
    if (block == nullptr) return kBddNoMemory;
    // Each new block adds one 4-byte entry per slot, for instance 400 bytes for 100 records. The
    // index can thus never run out before the slots do, and InsertIndex needs no room check.
    const size_t newSize = size_t(fIndexSize) + sizeof(unsigned int) * size_t(fNbEleBloc);
    char* index = GrowBloc(reinterpret_cast<char*>(fIndex), fIndexSize, newSize);
    if (index == nullptr) {
      DisposeHandleBloc(block);
      return kBddNoMemory;
    }
    fIndex = reinterpret_cast<unsigned int*>(index);
    // At the largest shape this is 4,294,705,156 bytes, which still fits 32 bits.
    fIndexSize = static_cast<Uint32>(newSize);
    fBlocs[next] = block;
  }
  fCurBloc = static_cast<short>(next);
  fNbEleCurBloc = 0;
  return 0;
}

long long BDDRam::PositionRoom(int recordsPerBlock, short) const {
  // The index entries that ReadFromPos reads; a new store has its first block.
  if (fBlocs != nullptr) return (long long)(fIndexSize / sizeof(unsigned int));
  return fTempRec != nullptr ? fNbEleBloc : recordsPerBlock;
}

char* BDDRam::GetBlocPtr(short n) const {
  assert(fBlocs != nullptr && n >= 0 && n < fMaxBloc);
  return fBlocs[n];
}

unsigned int BDDRam::GetIndexFromPos(unsigned int pos) const {
  assert(pos < unsigned(fNbEle));
  return fIndex[pos];
}

char* BDDRam::SlotPtr(unsigned int locator) const {
  // Locator 0x00020005 is block 2, slot 5; with 100-byte records that is byte 500 of the block.
  const short block = static_cast<short>(locator >> 16);
  const short slot = static_cast<short>(locator & 0xFFFF);
  assert(fBlocs != nullptr && block >= 0 && block < fMaxBloc && fBlocs[block] != nullptr);
  assert(slot >= 0 && slot < fNbEleBloc);
  return fBlocs[block] + size_t(slot) * size_t(fSizeData);
}

short BDDRam::ReadFromPos(char* record, unsigned int pos) const {
  return Read(record, GetIndexFromPos(pos));
}

short BDDRam::Read(char* record, unsigned int locator) const {
  std::memcpy(record, SlotPtr(locator), size_t(fSizeData));
  return 0;
}

short BDDRam::Write(char* record, unsigned int locator) {
  char* slot = SlotPtr(locator);
  // The caller may pass a pointer into the store's own memory: the slot itself needs no copy, and
  // memmove copes with an overlap.
  if (slot != record) std::memmove(slot, record, size_t(fSizeData));
  return 0;
}

short BDDRam::BddClear() {
  // Slots are handed out again from the first one, so locators obtained before the clear must no
  // longer be used.
  fNbEle = 0;
  fNbEleCurBloc = 0;
  // Without a first block (its allocation failed) the next Add allocates it.
  fCurBloc = (fBlocs != nullptr && fBlocs[0] != nullptr) ? 0 : -1;
  return 0;
}

void BDDRam::InsertIndex(unsigned int locator, unsigned int pos) {
  assert(pos < unsigned(fNbEle));
  // The count must already include the new entry. With count 4 and pos 1, two entries move from
  // 1..2 to 2..3.
  std::memmove(fIndex + pos + 1, fIndex + pos, sizeof(unsigned int) * (unsigned(fNbEle) - pos - 1));
  fIndex[pos] = locator;
}

void BDDRam::DeleteIndex(unsigned int pos) {
  assert(pos < unsigned(fNbEle));
  // The count must still include the removed entry. With count 4 and pos 1, the entries at 2..3
  // move to 1..2.
  std::memmove(fIndex + pos, fIndex + pos + 1, sizeof(unsigned int) * (unsigned(fNbEle) - pos - 1));
}

short BDDRam::Add(char* record, unsigned int pos, unsigned int* locator) {
  assert(pos <= unsigned(fNbEle));
  if (fCurBloc < 0 || fNbEleCurBloc >= fNbEleBloc) {
    const short status = AllocNewBloc();
    if (status != 0) return status;
  }
  const unsigned int loc = BuildIndex(fCurBloc, fNbEleCurBloc);
  const short status = Write(record, loc);
  if (status != 0) return status;
  // Raised before InsertIndex, which takes the count with the new entry in it; the record is
  // already in its slot, so no index entry points at unwritten data.
  ++fNbEle;
  ++fNbEleCurBloc;
  InsertIndex(loc, pos);
  if (locator != nullptr) *locator = loc;
  return 0;
}

short BDDRam::Replace(char* record, unsigned int locator) { return Write(record, locator); }

short BDDRam::Load(char* record) {
  unsigned int pos;
  // Find overwrites fTempRec, so record must not be that scratch buffer.
  if (Find(record, &pos)) return Replace(record, GetIndexFromPos(pos));
  return Add(record, pos, nullptr);
}

short BDDRam::WriteAndReindex(char* record, unsigned int locator, unsigned int* pos) {
  assert(*pos < unsigned(fNbEle));
  unsigned int newPos;
  // The old record is still in its slot and in the index here, so the search runs over an intact
  // order; the new bytes are written only after the key is accepted.
  if (Find(record, &newPos)) {
    if (newPos == *pos) return Write(record, locator);
    return kBddKeyTaken;
  }
  DeleteIndex(*pos);
  // Removing the old entry shifts the later ones down by one. In A C E G, giving A the key F makes
  // Find answer 3; without A the order is C E G, and F goes to 2.
  if (newPos > *pos) --newPos;
  InsertIndex(locator, newPos);
  *pos = newPos;
  return Write(record, locator);
}

short BDDRam::ReadFromPosNotOrdered(char* record, int n) {
  if (n < 0 || n >= fNbEle) return kBddReadError;
  // With 100 slots per block, n = 250 is block 2, slot 50; the sorted index plays no part.
  return Read(record, BuildIndex(static_cast<short>(n / fNbEleBloc), static_cast<short>(n % fNbEleBloc)));
}

short BDDRam::Delete(unsigned int /*locator*/, unsigned int pos) {
  DeleteIndex(pos);
  // Lowered after DeleteIndex, which needs the old count. The used-slot count stays, so two blocks
  // of 100 filled completely still answer 770 to Add after 50 deletions.
  --fNbEle;
  return 0;
}

// An override must be its own inverse: BddDiskLoad uses it from file to machine order and
// BddDiskWrite in both directions.
void BDDRam::BddSwap(char* /*record*/) {}

short BDDRam::BddDiskLoad(char* path) {
  if (fBlocs != nullptr) return kBddAlreadyInit;
  short status = OpenStoreFile(path, false, true);
  if (status != 0) return status;
  const int n = fNbEle;
  // Add counts the records itself, so the count from the header is set aside as the loop's limit.
  fNbEle = 0;
  for (int i = 0; i < n; ++i) {
    // Read straight from the stream, because ReadFromPos of this class answers from memory.
    if (std::fread(fTempRec, 1, size_t(fSizeData), fFile) != size_t(fSizeData)) {
      status = kBddReadError;
      break;
    }
    BddSwap(fTempRec);
    // Position i is the current end, so each record is appended without a search. A file whose
    // records are not in Compare's order would make later searches miss them.
    status = Add(fTempRec, unsigned(i), nullptr);
    if (status != 0) break;
  }
  BddDiskClose();
  return status;
}

short BDDRam::BddDiskWrite(char* path) {
  assert(path != nullptr);
  unsigned char header[kBddHeaderSize] = {};
  PutBigEndian(header + 0, fSizeData);
  PutBigEndian(header + 4, fType);
  PutBigEndian(header + 6, fMaxBloc);
  PutBigEndian(header + 8, fNbEleBloc);
  PutBigEndian(header + 12, fNbEle);

  // The store goes to a temporary beside the file and replaces it whole: a
  // write that fails or is cut short leaves the old file as it was.
  filereplace::Replacement file;
  if (!filereplace::Begin(path, filereplace::HiddenTemporaries(), file).ok()) return kBddCannotCreate;
  // The header is the first content of the buffer, so an empty store still gives a complete file
  // of 256 bytes.
  std::vector<unsigned char> buffer(header, header + sizeof header);
  constexpr size_t kChunk = size_t(1) << 16;
  bool ok = true;
  for (int i = 0; ok && i < fNbEle; ++i) {
    ReadFromPos(fTempRec, unsigned(i));
    // The conversion works on the scratch copy, so the records in the blocks stay in the machine's
    // order.
    BddSwap(fTempRec);
    buffer.insert(buffer.end(), fTempRec, fTempRec + fSizeData);
    BddSwap(fTempRec);
    // Records gather until at least 65536 bytes are waiting, which saves a write per record; the
    // remainder goes out after the loop.
    if (buffer.size() >= kChunk) {
      ok = filereplace::Write(file.fd, buffer.data(), buffer.size()).ok();
      buffer.clear();
    }
  }
  if (ok) ok = filereplace::Write(file.fd, buffer.data(), buffer.size()).ok();
  if (!ok) {
    filereplace::Abandon(file);
    return kBddReadError;
  }
  return filereplace::Commit(file, filereplace::HiddenTemporaries()).ok() ? 0 : kBddReadError;
}
