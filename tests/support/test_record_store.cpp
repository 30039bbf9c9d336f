/*
 * Exercises a store of fixed-size records kept in blocks and reached through a sorted index, in
 * memory and on disk. Small subclasses supply an integer ordering and expose counters, so tests
 * can check the search result and also how many comparisons it took. The tests go from searching
 * to changing records, then to full stores and refused allocations, and finally to files with a
 * 256-byte header. Many of them check the store again after a failure, since a refused operation
 * must leave records, index and open file usable.
 */
#include "support/RecordStore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/fixtures/ChildProcess.h"
#include "tests/fixtures/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Two ints make the 8-byte record that the file tests assume. The key has to come first, because
// the swap hook below reverses the leading bytes.
struct Rec {
  int key;
  int payload;
};

// The smallest concrete store: records ordered by an int key.
class IntStore : public BDDRam {
 public:
  // The stored record is the first argument and the searched key the second, so 1 means that the
  // record sorts after the key. Besides the ordering, it counts calls and keeps the key of the
  // first record visited; that works for keys of zero or more, as a negative value means none yet.
  short Compare(char* record, char* key) const override {
    ++compares;
    const int a = reinterpret_cast<const Rec*>(record)->key;
    const int b = reinterpret_cast<const Rec*>(key)->key;
    if (firstProbe < 0) firstProbe = a;
    return a > b ? 1 : (a < b ? -1 : 0);
  }
  // The default shape holds 4 times 8, that is 32 records. Tests about limits pass a smaller one.
  short Init(int perBlock = 4, short blocks = 8) { return BddInit(sizeof(Rec), 0x4B59, perBlock, blocks); }
  // Goes through Load, which replaces a record with an equal key instead of adding a second one.
  short Put(int key, int payload = 0) {
    Rec r{key, payload};
    return Load(reinterpret_cast<char*>(&r));
  }
  // Drops the status of the read, so callers must pass a position below GetNbEleBdd().
  Rec At(unsigned pos) const {
    Rec r{};
    ReadFromPos(reinterpret_cast<char*>(&r), pos);
    return r;
  }
  // Both counters restart here, so afterwards they describe this one search and not the insertions
  // before it.
  bool FindKey(int key, unsigned* pos) const {
    Rec r{key, 0};
    compares = 0;
    firstProbe = -1;
    return Find(reinterpret_cast<char*>(&r), pos);
  }
  // Reads by position in the index, so the result shows the sorted order whatever slots the
  // records occupy.
  std::vector<int> Keys() const {
    std::vector<int> keys;
    for (int i = 0; i < GetNbEleBdd(); ++i) keys.push_back(At(unsigned(i)).key);
    return keys;
  }
  int PerBlock() const { return fNbEleBloc; }
  short MaxBlocks() const { return fMaxBloc; }

  // Mutable because Compare and FindKey are const and still have to update the counters.
  mutable int compares = 0;
  mutable int firstProbe = -1;
};

// Writes keys big-endian to the file, as a store of portable records would.
class SwappingStore : public IntStore {
 public:
  // Reverses the key only; the payload goes to the file in the machine's order.
  void BddSwap(char* record) override {
    std::reverse(record, record + sizeof(int));
  }
};

// Searched on disk, without loading.
class IntDisk : public BDDDisk {
 public:
  short Compare(char* record, char* key) const override {
    const int a = reinterpret_cast<const Rec*>(record)->key;
    const int b = reinterpret_cast<const Rec*>(key)->key;
    return a > b ? 1 : (a < b ? -1 : 0);
  }
};

char* P(Rec& r) { return reinterpret_cast<char*>(&r); }

// Allocation gate: lets `allowed` more allocations through, then refuses;
// counts every request.
int gAllowed = 0;
int gRequests = 0;
// With an allowance of 1 the first request passes and the second is refused. The refused one is
// counted too, so a failure at the second allocation leaves gRequests at 2.
bool CountingGate(size_t) {
  ++gRequests;
  if (gAllowed <= 0) return false;
  --gAllowed;
  return true;
}
// Sets the counters before installing the gate, and takes the gate away on leaving the block, even
// when a failed assertion returns early. Scopes must not be nested, since the inner one would
// remove the gate of the outer.
struct GateScope {
  explicit GateScope(int allowed) {
    gAllowed = allowed;
    gRequests = 0;
    SetBddAllocGate(CountingGate);
  }
  ~GateScope() { SetBddAllocGate(nullptr); }
};

// The count includes the descriptor that the directory listing itself uses. That is the same on
// each call, so only the difference between two counts has a meaning.
int OpenFdCount() {
  int n = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// ------------------------------------------------------------ search

TEST(RecordStoreFind, EmptyStoreGivesInsertionPointZero) {
  IntStore s;
  ASSERT_EQ(s.Init(), 0);
  // A starting value that is not the answer proves that the search sets the position even when it
  // finds nothing.
  unsigned pos = 99;
  EXPECT_FALSE(s.FindKey(5, &pos));
  EXPECT_EQ(pos, 0u);
}

// Against lower_bound for every size up to a few blocks, every key present
// and every gap between keys.
TEST(RecordStoreFind, MatchesLowerBoundForEverySize) {
  // The shape has room for 60 records in blocks of 3, so up to 40 records cross many block borders
  // without filling the store.
  for (int n = 0; n <= 40; ++n) {
    IntStore s;
    ASSERT_EQ(s.Init(3, 20), 0);
    std::vector<int> keys;
    // Keys are the even numbers 2 to 2n. Odd probes then fall between records, and 0 and 2n+1 fall
    // before the first and after the last.
    for (int i = 0; i < n; ++i) keys.push_back(2 * (i + 1));
    // Seeding with n makes a failing size repeat with the same insertion order.
    std::mt19937 rng(n);
    std::vector<int> order = keys;
    std::shuffle(order.begin(), order.end(), rng);
    for (int k : order) ASSERT_EQ(s.Put(k), 0);
    ASSERT_EQ(s.Keys(), keys);
    for (int probe = 0; probe <= 2 * n + 1; ++probe) {
      unsigned pos = 12345;
      const bool found = s.FindKey(probe, &pos);
      const auto lb = std::lower_bound(keys.begin(), keys.end(), probe);
      EXPECT_EQ(found, lb != keys.end() && *lb == probe) << "n=" << n << " key=" << probe;
      EXPECT_EQ(pos, unsigned(lb - keys.begin())) << "n=" << n << " key=" << probe;
      // About log2(n) comparisons: the search must never degrade to a scan.
      int bound = 1;
      while ((1 << (bound - 1)) <= n) ++bound;
      // The bound is one more than a binary search needs at worst. For n = 4 the loop stops at 4,
      // as 8 is the first power of two above 4, while three comparisons are enough; for n = 40 it
      // gives 7.
      EXPECT_LE(s.compares, bound) << "n=" << n;
    }
  }
}

TEST(RecordStoreFind, FirstProbeOfFourRecordsIsPositionOne) {
  IntStore s;
  ASSERT_EQ(s.Init(), 0);
  for (int k : {10, 20, 30, 40}) ASSERT_EQ(s.Put(k), 0);
  unsigned pos;
  s.FindKey(35, &pos);
  // The middle of positions 0 to 3 is 1 when rounded down, which holds key 20. A search that
  // starts at half the count would visit position 2 and key 30 first.
  EXPECT_EQ(s.firstProbe, 20);
}

// The base comparison orders Pascal strings as C strings.
TEST(RecordStoreFind, BaseCompareOnPascalStrings) {
  constexpr int kSize = 8;
  // Uses BDDRam directly, so that the comparison of the base class is the one tested.
  BDDRam s;
  ASSERT_EQ(s.BddInit(kSize, 0, 4, 4), 0);
  // Builds a whole record: length byte, text, then zeros. With 8-byte records the text can have at
  // most 7 characters.
  const auto pascal = [](const std::string& t) {
    std::vector<char> r(kSize, 0);
    r[0] = char(t.size());
    std::memcpy(r.data() + 1, t.data(), t.size());
    return r;
  };
  for (const char* t : {"C", "G", "A", "E"}) {
    auto r = pascal(t);
    ASSERT_EQ(s.Load(r.data()), 0);
  }
  struct Case {
    const char* key;
    bool found;
    unsigned pos;
  } cases[] = {{"", false, 0}, {"0", false, 0}, {"A", true, 0}, {"B", false, 1},
               {"E", true, 2}, {"F", false, 3}, {"G", true, 3}, {"H", false, 4},
               {"AB", false, 1}};
  // "AB" must come after "A" and before "C", at position 1: a text that begins another one sorts
  // first.
  for (const auto& c : cases) {
    auto key = pascal(c.key);
    unsigned pos = 99;
    EXPECT_EQ(s.Find(key.data(), &pos), c.found) << c.key;
    EXPECT_EQ(pos, c.pos) << c.key;
  }
}

// A length byte larger than the record must not make the comparison read
// past it (the buffers here are exactly one record long).
TEST(RecordStoreFind, BaseCompareBoundsLengthByRecordSize) {
  BDDRam s;
  ASSERT_EQ(s.BddInit(4, 0, 4, 4), 0);
  auto a = std::make_unique<char[]>(4);
  auto b = std::make_unique<char[]>(4);
  // The length byte claims 255 characters, but a 4-byte record has room for 3. The difference
  // between "abc" and "abd" is in the last of them, so stopping too early would show as well.
  std::memcpy(a.get(), "\xFF" "abc", 4);
  std::memcpy(b.get(), "\xFF" "abd", 4);
  EXPECT_EQ(s.Compare(a.get(), b.get()), -1);
  EXPECT_EQ(s.Compare(b.get(), a.get()), 1);
  EXPECT_EQ(s.Compare(a.get(), a.get()), 0);
}

// ------------------------------------------------------------ changes

TEST(RecordStoreChange, LoadReplacesEqualKeyInItsSlot) {
  IntStore s;
  ASSERT_EQ(s.Init(), 0);
  for (int k : {30, 10, 20}) ASSERT_EQ(s.Put(k, k), 0);
  unsigned pos;
  ASSERT_TRUE(s.FindKey(20, &pos));
  // A position can shift with each insertion, while the locator names the slot of the record.
  // Comparing it before and after shows that the replacement was made in place.
  const unsigned slot = s.GetIndexFromPos(pos);

  ASSERT_EQ(s.Put(20, 99), 0);
  EXPECT_EQ(s.GetNbEleBdd(), 3);
  EXPECT_EQ(s.GetIndexFromPos(pos), slot);
  EXPECT_EQ(s.At(pos).payload, 99);

  ASSERT_EQ(s.Put(15, 1), 0);
  EXPECT_EQ(s.Keys(), (std::vector<int>{10, 15, 20, 30}));
}

TEST(RecordStoreChange, AddReturnsLocatorOfItsSlot) {
  IntStore s;
  ASSERT_EQ(s.Init(2, 4), 0);
  std::vector<unsigned> locs;
  for (int k = 0; k < 5; ++k) {
    Rec r{k, k * 10};
    unsigned loc = 0;
    // Add trusts the caller for the position. Keys rise here, so position k is the end of the
    // index each time.
    ASSERT_EQ(s.Add(P(r), unsigned(k), &loc), 0);
    locs.push_back(loc);
  }
  // A locator has the block in its upper 16 bits and the slot within the block in the lower ones.
  // With 2 records per block, the fifth record lands in block 2, slot 0, which is 0x20000.
  EXPECT_EQ(locs, (std::vector<unsigned>{0x00000, 0x00001, 0x10000, 0x10001, 0x20000}));
  for (int k = 0; k < 5; ++k) {
    Rec r{};
    ASSERT_EQ(s.Read(P(r), locs[k]), 0);
    EXPECT_EQ(r.payload, k * 10);
  }
}

// The new position counts the order after the old entry is gone. When 20 becomes 45, the others
// are 10, 30, 40 and 50, so it goes to position 3.
TEST(RecordStoreChange, WriteAndReindexMovesTheIndexEntry) {
  struct Case {
    const char* name;
    int oldKey;
    int newKey;
    unsigned newPos;
    std::vector<int> keys;
  } cases[] = {
      {"first to last", 10, 90, 4, {20, 30, 40, 50, 90}},
      {"last to first", 50, 5, 0, {5, 10, 20, 30, 40}},
      {"inner forward", 20, 45, 3, {10, 30, 40, 45, 50}},
      {"inner backward", 40, 15, 1, {10, 15, 20, 30, 50}},
      {"same key", 30, 30, 2, {10, 20, 30, 40, 50}},
  };
  for (const auto& c : cases) {
    IntStore s;
    ASSERT_EQ(s.Init(2, 8), 0);
    // Inserted out of order so that slots and positions differ; a mix-up of the two would show.
    for (int k : {30, 10, 50, 20, 40}) ASSERT_EQ(s.Put(k, k), 0);
    unsigned pos;
    ASSERT_TRUE(s.FindKey(c.oldKey, &pos));
    const unsigned loc = s.GetIndexFromPos(pos);
    Rec r{c.newKey, 777};
    EXPECT_EQ(s.WriteAndReindex(P(r), loc, &pos), 0) << c.name;
    EXPECT_EQ(pos, c.newPos) << c.name;
    EXPECT_EQ(s.Keys(), c.keys) << c.name;
    // Same locator, new position: the record is overwritten in its slot and only the index entry
    // moves. Locators that callers hold stay valid.
    EXPECT_EQ(s.GetIndexFromPos(pos), loc) << c.name;
    EXPECT_EQ(s.At(pos).payload, 777) << c.name;
    EXPECT_EQ(s.GetNbEleBdd(), 5) << c.name;
  }
}

TEST(RecordStoreChange, WriteAndReindexRefusesAKeyOfAnotherRecord) {
  IntStore s;
  ASSERT_EQ(s.Init(), 0);
  for (int k : {10, 20, 30}) ASSERT_EQ(s.Put(k, k), 0);
  unsigned pos = 0;
  const unsigned loc = s.GetIndexFromPos(pos);
  Rec r{30, 777};
  // Key 30 belongs to the record at position 2, and keys have to stay unique. The refusal comes
  // before anything is written, so record 10 keeps its payload and pos its value.
  EXPECT_EQ(s.WriteAndReindex(P(r), loc, &pos), kBddKeyTaken);
  EXPECT_EQ(pos, 0u);
  EXPECT_EQ(s.Keys(), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(s.At(0).payload, 10);
  EXPECT_EQ(s.At(2).payload, 30);
}

TEST(RecordStoreChange, DeleteKeepsSlotsInHandOutOrder) {
  IntStore s;
  ASSERT_EQ(s.Init(3, 4), 0);
  for (int k : {10, 20, 30, 40}) ASSERT_EQ(s.Put(k, k), 0);
  // Delete takes both the locator and the position, and they have to describe the same record.
  // Here key 10 is first in the order and first in the slots.
  ASSERT_EQ(s.Delete(s.GetIndexFromPos(0), 0), 0);
  EXPECT_EQ(s.GetNbEleBdd(), 3);
  EXPECT_EQ(s.Keys(), (std::vector<int>{20, 30, 40}));

  Rec r{};
  ASSERT_EQ(s.ReadFromPosNotOrdered(P(r), 0), 0);
  EXPECT_EQ(r.key, 10);  // the deleted record's slot is not cleared
  ASSERT_EQ(s.ReadFromPosNotOrdered(P(r), 2), 0);
  EXPECT_EQ(r.key, 30);
  EXPECT_EQ(s.ReadFromPosNotOrdered(P(r), 3), kBddReadError);
  EXPECT_EQ(s.ReadFromPosNotOrdered(P(r), -1), kBddReadError);

  // A deleted slot is not handed out again.
  ASSERT_EQ(s.Put(5, 5), 0);
  EXPECT_EQ(s.Keys(), (std::vector<int>{5, 20, 30, 40}));
  // With 3 slots per block, 10, 20 and 30 filled block 0 and 40 took the first slot of block 1.
  // Key 5 therefore gets slot 1 of block 1, although the slot of 10 is no longer in the index.
  EXPECT_EQ(s.GetIndexFromPos(0), BDDRam::BuildIndex(1, 1));
}

// Many keys over many blocks, in the way the point store grows.
TEST(RecordStoreChange, ManyRandomKeysStaySorted) {
  IntStore s;
  // Room for 100000 records, so 20000 insertions cannot meet the limit.
  ASSERT_EQ(s.Init(100, 1000), 0);
  std::mt19937 rng(7);
  std::vector<int> keys;
  for (int i = 0; i < 20000; ++i) {
    const int k = int(rng() % 1000000);
    unsigned pos;
    // A search that fails leaves in pos the place where the key belongs, which is just what Add
    // needs. Keys drawn twice are skipped, because Add is told where to insert and would be given
    // a duplicate.
    if (!s.FindKey(k, &pos)) {
      Rec r{k, i};
      ASSERT_EQ(s.Add(P(r), pos, nullptr), 0);
      keys.push_back(k);
    }
  }
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(s.Keys(), keys);
}

// ------------------------------------------------------------ capacity and memory

TEST(RecordStoreCapacity, FullStoreRefusesAndStaysUsable) {
  IntStore s;
  ASSERT_EQ(s.Init(2, 2), 0);
  for (int k : {40, 10, 30, 20}) ASSERT_EQ(s.Put(k, k), 0);
  // Two blocks of 2 are full, and 25 would belong in the middle. The entries after it must not
  // have been shifted when the refusal comes.
  EXPECT_EQ(s.Put(25), kBddFull);
  EXPECT_EQ(s.GetNbEleBdd(), 4);
  EXPECT_EQ(s.Keys(), (std::vector<int>{10, 20, 30, 40}));
  ASSERT_EQ(s.Put(30, 333), 0);  // replacing needs no slot
  EXPECT_EQ(s.At(2).payload, 333);
  EXPECT_EQ(s.Put(25), kBddFull);
}

TEST(RecordStoreCapacity, ClearReusesBlocksWithoutAllocating) {
  IntStore s;
  ASSERT_EQ(s.Init(2, 2), 0);
  for (int k : {1, 2, 3, 4}) ASSERT_EQ(s.Put(k), 0);
  ASSERT_EQ(s.BddClear(), 0);
  EXPECT_EQ(s.GetNbEleBdd(), 0);
  // From here each allocation is refused, so the four insertions can succeed only with the blocks
  // kept by BddClear.
  GateScope noMemory(0);
  for (int k : {8, 6, 7, 5}) ASSERT_EQ(s.Put(k, k), 0);
  EXPECT_EQ(gRequests, 0);
  EXPECT_EQ(s.Keys(), (std::vector<int>{5, 6, 7, 8}));
  EXPECT_EQ(s.Put(9), kBddFull);
}

// Out of memory at each allocation of a new block (k = 0: the block,
// k = 1: the grown index): the add fails, nothing is lost, and once memory
// is back the store goes on as if nothing happened.
TEST(RecordStoreCapacity, FailedBlockAllocationLeavesStoreConsistent) {
  for (int k : {0, 1}) {
    IntStore s;
    ASSERT_EQ(s.Init(2, 4), 0);
    // Fills the first block exactly, so that the next new key needs another one.
    for (int key : {10, 20}) ASSERT_EQ(s.Put(key, key), 0);
    {
      GateScope gate(k);
      EXPECT_EQ(s.Put(15, 15), kBddNoMemory) << k;
      EXPECT_EQ(gRequests, k + 1) << k;
      // The allowance is used up by now, so the retry is refused at its first request. It must not
      // take a half-made block from the first attempt as ready.
      EXPECT_EQ(s.Put(15, 15), kBddNoMemory) << k;  // a retry fails the same way
    }
    EXPECT_EQ(s.GetNbEleBdd(), 2) << k;
    EXPECT_EQ(s.Keys(), (std::vector<int>{10, 20})) << k;
    // Six more records bring the store to 8, its full capacity of 2 times 4. A block lost in the
    // failed attempt would make one of these insertions fail.
    for (int key : {15, 5, 25, 12, 18, 30}) ASSERT_EQ(s.Put(key, key), 0) << k;
    EXPECT_EQ(s.Keys(), (std::vector<int>{5, 10, 12, 15, 18, 20, 25, 30})) << k;
    for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(s.At(i).payload, s.At(i).key) << k;
    EXPECT_EQ(s.Put(99), kBddFull) << k;
  }
}

// Out of memory inside BddInit: each allocation in turn (scratch record,
// block table, first block, first index).
TEST(RecordStoreCapacity, FailedInitAllocationLeavesStoreConsistent) {
  for (int k = 0; k < 4; ++k) {
    IntStore s;
    {
      GateScope gate(k);
      EXPECT_EQ(s.Init(2, 2), kBddNoMemory) << k;
    }
    // Without the scratch record or the block table the store does not count as initialised. With
    // both it does, even if its first block or index is missing, and later insertions have to
    // supply what is missing.
    if (k < 2) {
      ASSERT_EQ(s.Init(2, 2), 0) << k;  // initialising again completes the store
    } else {
      EXPECT_EQ(s.Init(2, 2), 0) << k;  // initialised already: no change
      EXPECT_EQ(s.BddClear(), 0) << k;  // and clearing must not revive a missing block
    }
    for (int key : {3, 1, 4, 2}) ASSERT_EQ(s.Put(key), 0) << k;
    EXPECT_EQ(s.Keys(), (std::vector<int>{1, 2, 3, 4})) << k;
    EXPECT_EQ(s.Put(5), kBddFull) << k;
  }
}

// Each row breaks one limit, with 0 or a negative value below and 32768 above, one more than a
// signed 16-bit number can hold. No block table may exist after the refusal.
TEST(RecordStoreCapacity, ShapeOutOfLimitsIsRefused) {
  struct Case {
    int recordSize, perBlock;
    short blocks;
  } cases[] = {{0, 1, 1}, {32768, 1, 1}, {8, 0, 1}, {8, 32768, 1}, {8, 1, 0}, {8, 1, -1}};
  for (const auto& c : cases) {
    BDDRam s;
    EXPECT_EQ(s.BddInit(c.recordSize, 0, c.perBlock, c.blocks), kBddReadError)
        << c.recordSize << " " << c.perBlock << " " << c.blocks;
    EXPECT_EQ(s.GetHandleBloc(), nullptr);
  }
}

// ------------------------------------------------------------ store files

class RecordStoreFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tmp_.path;
    // A fatal failure in SetUp keeps the test body from running, so files are not written to an
    // empty path.
    ASSERT_FALSE(dir_.empty());
  }

  std::string Path(const char* name) const { return (dir_ / name).string(); }
  // The store functions take a char pointer, and the reference demands a named string. The text
  // therefore lives longer than the call.
  static char* C(std::string& s) { return s.data(); }

  static std::vector<unsigned char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void WriteAll(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // The wide parameter lets a row hold both 40000 and negative values. The conversion to 32 bits
  // wraps, so -8 is stored as FF FF FF F8.
  static void PutBE32(std::vector<unsigned char>& b, size_t at, long long v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (unsigned char)(Uint32(v) >> (24 - 8 * i));
  }
  static void PutBE16(std::vector<unsigned char>& b, size_t at, int v) {
    b[at] = (unsigned char)(Uint16(v) >> 8);
    b[at + 1] = (unsigned char)v;
  }
  // A well-formed file: 8-byte records, 4 per block, 8 blocks, `count` records
  // of which `stored` are present.
  static std::vector<unsigned char> File(int count, int stored) {
    // The header takes 256 bytes: record size at 0, type at 4, maximum of blocks at 6, records per
    // block at 8 and count at 12, with zeros after that. The count is written as given, so a
    // caller can make it disagree with the records that follow.
    std::vector<unsigned char> b(256 + 8 * size_t(stored), 0);
    PutBE32(b, 0, 8);
    PutBE16(b, 4, 0x4B59);
    PutBE16(b, 6, 8);
    PutBE32(b, 8, 4);
    PutBE32(b, 12, count);
    // Keys are 10, 20, 30 and so on, with payloads from 0, in the machine's byte order because
    // IntStore does not swap.
    for (int i = 0; i < stored; ++i) {
      Rec r{(i + 1) * 10, i};
      std::memcpy(b.data() + 256 + 8 * i, &r, 8);
    }
    return b;
  }

  testing_support::TempDir tmp_;
  fs::path dir_;
};

TEST_F(RecordStoreFile, WriteThenLoadReproducesTheStore) {
  IntStore s;
  ASSERT_EQ(s.Init(3, 7), 0);
  for (int k : {50, 10, 40, 20, 30, 60, 70}) ASSERT_EQ(s.Put(k, k * 2), 0);
  ASSERT_EQ(s.Delete(0, 0), 0);  // only what is in the order is written
  std::string path = Path("a.bdd");
  ASSERT_EQ(s.BddDiskWrite(C(path)), 0);

  const auto bytes = ReadAll(path);
  // Seven records less the deleted one leave six, so the file is the header and 48 bytes.
  ASSERT_EQ(bytes.size(), 256u + 6 * 8);
  const std::vector<unsigned char> head(bytes.begin(), bytes.begin() + 16);
  // In order: record size 8, the type, 7 blocks, 3 records per block, 6 records, each with the
  // most significant byte first.
  EXPECT_EQ(head, (std::vector<unsigned char>{0, 0, 0, 8, 0x4B, 0x59, 0, 7, 0, 0, 0, 3, 0, 0, 0, 6}));
  EXPECT_TRUE(std::all_of(bytes.begin() + 16, bytes.begin() + 256, [](unsigned char c) { return c == 0; }));

  IntStore t;
  ASSERT_EQ(t.BddDiskLoad(C(path)), 0);
  EXPECT_EQ(t.GetSizeData(), 8);
  EXPECT_EQ(t.GetBddType(), 0x4B59);
  EXPECT_EQ(t.PerBlock(), 3);
  EXPECT_EQ(t.MaxBlocks(), 7);
  EXPECT_EQ(t.Keys(), (std::vector<int>{20, 30, 40, 50, 60, 70}));
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(t.At(i).payload, t.At(i).key * 2);
  // Key 35 goes between 30 and 40, at position 2 of the loaded order.
  ASSERT_EQ(t.Put(35), 0);  // a loaded store is an ordinary store
  EXPECT_EQ(t.At(2).key, 35);

  // Loading is for a store without a shape. One that is already initialised refuses and keeps its
  // records.
  EXPECT_EQ(s.BddDiskLoad(C(path)), kBddAlreadyInit);
}

TEST_F(RecordStoreFile, RecordsGoThroughTheSwapHook) {
  SwappingStore s;
  ASSERT_EQ(s.Init(), 0);
  ASSERT_EQ(s.Put(0x01020304, 7), 0);
  std::string path = Path("swap.bdd");
  ASSERT_EQ(s.BddDiskWrite(C(path)), 0);
  const auto bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), 264u);
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 256, bytes.begin() + 260),
            (std::vector<unsigned char>{1, 2, 3, 4}));
  EXPECT_EQ(s.At(0).key, 0x01020304);  // the store itself keeps the machine's order

  SwappingStore t;
  ASSERT_EQ(t.BddDiskLoad(C(path)), 0);
  EXPECT_EQ(t.At(0).key, 0x01020304);
  EXPECT_EQ(t.At(0).payload, 7);
}

// A damaged header is refused before anything is allocated, the file is
// closed, and the store can still be loaded from a good file afterwards.
TEST_F(RecordStoreFile, DamagedHeaderIsRefused) {
  // Each row overwrites one header field of an otherwise good file. For the count of 33, one more
  // than 4 times 8, all 33 records are present, so the file's length cannot be the reason for the
  // refusal; the count of 4 with 3 records tests just that.
  struct Case {
    const char* name;
    size_t at;
    int width;
    long long value;
    int stored;  // records present in the file
  } cases[] = {
      {"record size 0", 0, 4, 0, 3},           {"record size too big", 0, 4, 32768, 3},
      {"record size negative", 0, 4, -8, 3},   {"max blocks 0", 6, 2, 0, 3},
      {"max blocks negative", 6, 2, -1, 3},    {"per block 0", 8, 4, 0, 3},
      {"per block too big", 8, 4, 40000, 3},   {"count negative", 12, 4, -1, 3},
      {"count beyond capacity", 12, 4, 33, 33}, {"count beyond the file", 12, 4, 4, 3},
  };
  std::string good = Path("good.bdd");
  WriteAll(good, File(3, 3));
  for (const auto& c : cases) {
    auto bytes = File(3, c.stored);
    if (c.width == 4)
      PutBE32(bytes, c.at, c.value);
    else
      PutBE16(bytes, c.at, int(c.value));
    std::string path = Path("bad.bdd");
    WriteAll(path, bytes);
    const int fds = OpenFdCount();
    IntStore s;
    {
      // The allowance is generous because the gate only counts here: the header has to be judged
      // before memory is requested.
      GateScope gate(1000);
      EXPECT_EQ(s.BddDiskLoad(C(path)), kBddReadError) << c.name;
      EXPECT_EQ(gRequests, 0) << c.name;
    }
    EXPECT_EQ(OpenFdCount(), fds) << c.name;
    EXPECT_EQ(s.GetNbEleBdd(), 0) << c.name;
    // Uses the same store that was just refused, which shows that the refusal left no shape
    // behind; a store with a shape would answer kBddAlreadyInit.
    ASSERT_EQ(s.BddDiskLoad(C(good)), 0) << c.name;
    EXPECT_EQ(s.Keys(), (std::vector<int>{10, 20, 30})) << c.name;
  }
}

TEST_F(RecordStoreFile, ShortHeaderGives775AndClosesTheFile) {
  // No byte, only the used fields, and one byte less than a whole header. Each must fail, even
  // though the 16 bytes contain all the fields.
  for (size_t size : {size_t(0), size_t(16), size_t(255)}) {
    auto bytes = File(0, 0);
    bytes.resize(size);
    std::string path = Path("short.bdd");
    WriteAll(path, bytes);
    const int fds = OpenFdCount();
    IntStore s;
    EXPECT_EQ(s.BddDiskOpen(C(path), false), kBddReadError) << size;
    EXPECT_EQ(OpenFdCount(), fds) << size;
    EXPECT_EQ(s.BddDiskClose(), kBddNoFile) << size;
  }
}

TEST_F(RecordStoreFile, MissingOrUncreatableFile) {
  std::string missing = Path("none.bdd");
  IntStore s;
  EXPECT_EQ(s.BddDiskLoad(C(missing)), kBddCannotOpen);
  ASSERT_EQ(s.Init(), 0);
  // The parent folder does not exist, and writing a store does not create it.
  std::string nowhere = Path("no/such/folder.bdd");
  EXPECT_EQ(s.BddDiskWrite(C(nowhere)), kBddCannotCreate);
}

// A write that fails part way (here the file size limit, as a full disk
// would) is not reported as success, and the store file that was there is
// left exactly as it was: the new one is made beside it and renamed over it.
TEST_F(RecordStoreFile, FailedWriteIsReportedAndKeepsTheOldFile) {
  IntStore s;
  ASSERT_EQ(s.Init(64, 64), 0);
  // 2000 records of 8 bytes and the header come to 16256 bytes, well past the 4096 allowed to the
  // child.
  for (int k = 0; k < 2000; ++k) ASSERT_EQ(s.Put(k, k), 0);
  std::string path = Path("kept.bdd");
  const std::vector<unsigned char> old = File(5, 5);
  WriteAll(path, old);
  const int code = testing_support::RunInChild([&] { return s.BddDiskWrite(C(path)) == kBddReadError ? 0 : 1; },
                                               4096);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadAll(path), old);
  // The directory may hold the old file and nothing else.
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir_), {}), std::vector<fs::path>{path})
      << "a temporary was left";
}

// A device is no store file: it is refused, and not replaced.
TEST_F(RecordStoreFile, ADeviceIsRefused) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  IntStore s;
  ASSERT_EQ(s.Init(), 0);
  ASSERT_EQ(s.Put(1), 0);
  std::string full = "/dev/full";
  EXPECT_EQ(s.BddDiskWrite(C(full)), kBddCannotCreate);
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(RecordStoreFile, DiskStoreSearchesAndWritesInPlace) {
  std::string path = Path("disk.bdd");
  WriteAll(path, File(5, 5));  // keys 10..50

  IntDisk d;
  Rec r{};
  EXPECT_EQ(d.ReadFromPos(P(r), 0), kBddNoFile);
  EXPECT_EQ(d.WriteToPos(P(r), 0), kBddNoFile);
  EXPECT_EQ(d.BddDiskClose(), kBddNoFile);

  // This store was not given a shape before; it takes the record size and the count from the
  // header. The second argument is true because WriteToPos is used on the open file.
  ASSERT_EQ(d.BddDiskOpen(C(path), true), 0);
  EXPECT_EQ(d.GetNbEleBdd(), 5);
  EXPECT_EQ(d.GetSizeData(), 8);
  Rec key{35, 0};
  unsigned pos;
  // 35 belongs between 30 and 40, so the position is 3, the same as for the key 40 that exists.
  // Only the return value tells the two cases apart.
  EXPECT_FALSE(d.Find(P(key), &pos));
  EXPECT_EQ(pos, 3u);
  key.key = 40;
  EXPECT_TRUE(d.Find(P(key), &pos));
  EXPECT_EQ(pos, 3u);

  // The key stays 40. Find searches the file by position, so a different key here could break the
  // order it depends on.
  Rec changed{40, 444};
  ASSERT_EQ(d.WriteToPos(P(changed), 3), 0);
  ASSERT_EQ(d.ReadFromPos(P(r), 3), 0);
  EXPECT_EQ(r.payload, 444);
  EXPECT_EQ(d.ReadFromPos(P(r), 5), kBddReadError);  // beyond the file
  ASSERT_EQ(d.BddDiskClose(), 0);

  // Loading the closed file into another store proves that the change reached the disk and did not
  // stay in the first object.
  IntStore s;
  ASSERT_EQ(s.BddDiskLoad(C(path)), 0);
  EXPECT_EQ(s.Keys(), (std::vector<int>{10, 20, 30, 40, 50}));
  EXPECT_EQ(s.At(3).payload, 444);
  EXPECT_EQ(s.At(4).payload, 4);  // the rest of the file kept
}

TEST_F(RecordStoreFile, OpenRefusesAnotherRecordSizeOnAnInitialisedStore) {
  std::string path = Path("other.bdd");
  WriteAll(path, File(1, 1));
  IntDisk d;
  // The store expects 16-byte records and the file has 8-byte ones, so a read would not match the
  // buffers its users supply.
  ASSERT_EQ(d.BddInit(16, 0, 4, 4), 0);
  EXPECT_EQ(d.BddDiskOpen(C(path), false), kBddReadError);
  EXPECT_EQ(d.BddDiskClose(), kBddNoFile);
}

// The file's count must fit the store that answers for its positions: an
// in-memory store reads them from its own index, a disk store from its shape.
// A refusal changes nothing, not even a file that was open before.
TEST_F(RecordStoreFile, ACountThatTheStoreCannotHoldIsRefusedFirst) {
  // What counts for a store in memory is the room in its index, which grows block by block. With
  // blocks of 2, one record held leaves room for 2, so a file of 3 is refused although the
  // capacity is 4; three held have brought in the second block, and a file of 4 fits. A disk store
  // is measured by its shape, here 2 times 2.
  struct Case {
    const char* name;
    bool inMemory;
    int perBlock;   // 0: the store is not initialised
    short blocks;
    int held;       // records put before the opening (in-memory stores)
    int fileCount;  // records in the file, all present
    short status;
  } cases[] = {
      {"room for 4, a file of 100", true, 2, 2, 3, 100, kBddReadError},
      {"within the capacity, past the index", true, 2, 2, 1, 3, kBddReadError},
      {"a new store, past its first block", true, 0, 0, 0, 5, kBddReadError},
      {"as many as the index holds", true, 2, 2, 3, 4, 0},
      {"a disk store for 4, a file of 5", false, 2, 2, 0, 5, kBddReadError},
      {"a disk store for 4, a file of 4", false, 2, 2, 0, 4, 0},
  };
  for (const Case& c : cases) {
    std::string path = Path("count.bdd");
    WriteAll(path, File(c.fileCount, c.fileCount));
    // Both kinds are handled through the common base, so the same opening call is checked for
    // each.
    std::unique_ptr<BDDDisk> store;
    if (c.inMemory) {
      auto ram = std::make_unique<IntStore>();
      if (c.perBlock) ASSERT_EQ(ram->Init(c.perBlock, c.blocks), 0) << c.name;
      for (int i = 0; i < c.held; ++i) ASSERT_EQ(ram->Put(i + 1), 0) << c.name;
      store = std::move(ram);
    } else {
      store = std::make_unique<IntDisk>();
      ASSERT_EQ(store->BddInit(8, 0, c.perBlock, c.blocks), 0) << c.name;
    }
    const int fds = OpenFdCount();
    {
      GateScope gate(1000);
      EXPECT_EQ(store->BddDiskOpen(C(path), false), c.status) << c.name;
      if (c.status != 0) EXPECT_EQ(gRequests, 0) << c.name;
    }
    if (c.status != 0) {
      EXPECT_EQ(OpenFdCount(), fds) << c.name;
      // The count must still be the number of records held, not the one from the refused header.
      EXPECT_EQ(store->GetNbEleBdd(), c.held) << c.name;
      EXPECT_EQ(store->BddDiskClose(), kBddNoFile) << c.name;
      continue;
    }
    EXPECT_EQ(store->GetNbEleBdd(), c.fileCount) << c.name;
    Rec r{};
    // Each position below the file's count has to be readable, which is the reason for limiting
    // that count at opening.
    for (int pos = 0; pos < c.fileCount; ++pos) EXPECT_EQ(store->ReadFromPos(P(r), unsigned(pos)), 0) << c.name;
    EXPECT_EQ(store->BddDiskClose(), 0) << c.name;
  }
}

TEST_F(RecordStoreFile, ARefusedOpeningKeepsTheFileOpenBefore) {
  std::string good = Path("good.bdd"), bad = Path("bad.bdd");
  WriteAll(good, File(4, 4));
  WriteAll(bad, File(5, 5));
  IntDisk d;
  ASSERT_EQ(d.BddInit(8, 0, 2, 2), 0);
  ASSERT_EQ(d.BddDiskOpen(C(good), false), 0);
  // Five records are one too many for a shape of 2 times 2. The check must come before the current
  // file is closed.
  EXPECT_EQ(d.BddDiskOpen(C(bad), false), kBddReadError);
  Rec r{};
  // Position 3 still answers from the first file, with its fourth key.
  ASSERT_EQ(d.ReadFromPos(P(r), 3), 0);
  EXPECT_EQ(r.key, 40);
  EXPECT_EQ(d.BddDiskClose(), 0);
}

}  // namespace
