/*
 * Checks how a fixed-size record is stored in a data object attached to an owner in the host
 * document, and read back. The stored bytes are the host's own 84, then an optional 12-byte header
 * with marker, byte order code and version, then the record. Opening binds the object and works
 * out this shape; reading copies the record and passes it to the swap and update hooks, and
 * writing creates or replaces the object. The expected swaps are those of a little-endian machine.
 * The last tests cover preferences built on the same storage and the byte order helpers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/ByteOrder.h"
#include "support/DataObj.h"
#include "tests/fixtures/TestHost.h"

namespace {

using testing_support::TestHost;

constexpr OSType kTag = MakeOSType('T', 'E', 'S', 'T');

// Records what the hooks were given.
class ProbeDataObj : public DataObj {
 public:
  ProbeDataObj() : DataObj(kTag) {}
  // Touches 8 bytes whatever was stored, so a buffer that may be swapped must be at least that
  // long. The words go through memcpy because a char buffer need not be aligned for int.
  void SwapData(char* record) override {
    ++swaps;
    // A record of two 32-bit words.
    int w[2];
    std::memcpy(w, record, 8);
    w[0] = AlwaysSwapByte(w[0]);
    w[1] = AlwaysSwapByte(w[1]);
    std::memcpy(record, w, 8);
  }
  void UpdateData(char* record, int storedSize, int version, short byteOrder) override {
    updates.push_back({storedSize, version, byteOrder});
  }
  struct Update {
    int size, version;
    short order;
  };
  int swaps = 0;
  std::vector<Update> updates;
};

class DataObjTest : public ::testing::Test {
 protected:
  host::HostObject* header() { return host.doc().header(); }
  // The drawing header serves as the owner to which the data objects are attached.
  char** owner() { return header()->handle(); }
  // A data object with exactly these bytes after the host's part.
  host::HostObject* Stored(const std::vector<unsigned char>& payload) {
    return host.doc().AttachData(header(), kTag, std::vector<char>(payload.begin(), payload.end()));
  }
  // Builds the 12-byte header: four 0xFF as the marker, the order code, three zeros and the
  // version. The caller passes the version bytes already in the order that the code names.
  static std::vector<unsigned char> HeaderBytes(char code, std::vector<unsigned char> version) {
    std::vector<unsigned char> b = {0xFF, 0xFF, 0xFF, 0xFF, static_cast<unsigned char>(code), 0, 0, 0};
    b.insert(b.end(), version.begin(), version.end());
    return b;
  }
  TestHost host;
};

TEST_F(DataObjTest, OpenReadsShapeFromSizeAndHeader) {
  struct Case {
    const char* name;
    std::vector<unsigned char> payload;
    int recordSize;
    char code;
    int version;
    bool header;
  };
  std::vector<unsigned char> little = HeaderBytes(1, {5, 0, 0, 0});
  // 12 header bytes and 104 of record make 116, and with the host's 84 the object has 200.
  little.resize(116, 0x11);
  std::vector<unsigned char> big = HeaderBytes(2, {0, 0, 0, 5});
  big.resize(116, 0x22);
  std::vector<unsigned char> noMarker(116, 0);
  // The six 0xFF bytes do begin with the marker, but a header needs 12 bytes, so they count as
  // record. Without a header the code falls back to 2 and the version to 0.
  const Case cases[] = {
      {"84 bytes: empty, big-endian", {}, 0, 2, 0, false},
      {"90 bytes with all bits set: too short for a header", std::vector<unsigned char>(6, 0xFF), 6, 2, 0, false},
      {"200 bytes, header, little-endian version 5", little, 104, 1, 5, true},
      {"200 bytes, header, big-endian version 5", big, 104, 2, 5, true},
      {"200 bytes without the marker", noMarker, 116, 2, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::HostObject* stored = Stored(c.payload);
    ProbeDataObj d;
    ASSERT_TRUE(d.DataObjectOpenData(owner()));
    // A null owner asks about the object that is already open.
    EXPECT_EQ(d.GetDataObjSize(nullptr), c.recordSize);
    EXPECT_EQ(d.ByteOrder(), c.code);
    EXPECT_EQ(d.Version(), c.version);
    EXPECT_EQ(d.HasHeader(), c.header);
    // Without this the next case would attach a second object with the same tag to the same owner.
    host.doc().DeleteAux(stored, header());
  }
}

TEST_F(DataObjTest, EmptyObjectReadCopiesNothingButCallsBothHooks) {
  Stored({});
  ProbeDataObj d;
  char record[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(d.DataObjectGetData(record, 8, owner()), 0);
  ASSERT_EQ(d.updates.size(), 1u);
  EXPECT_EQ(d.updates[0].size, 0);
  EXPECT_EQ(d.updates[0].version, 0);
  EXPECT_EQ(d.updates[0].order, 2);
  EXPECT_EQ(d.swaps, 1);  // code 2 is not the machine's
}

TEST_F(DataObjTest, BigEndianObjectIsSwappedOnReadAndLittleEndianIsNot) {
  std::vector<unsigned char> big = HeaderBytes(2, {0, 0, 0, 5});
  // The values 7 and 256, high byte first. The little-endian half below stores the same two
  // values, so both reads must give equal numbers.
  for (unsigned char b : {0, 0, 0, 7, 0, 0, 1, 0}) big.push_back(b);
  Stored(big);
  ProbeDataObj d;
  int record[2] = {0, 0};
  ASSERT_EQ(d.DataObjectGetData(reinterpret_cast<char*>(record), 8, owner()), 0);
  EXPECT_EQ(record[0], 7);
  EXPECT_EQ(record[1], 256);
  EXPECT_EQ(d.swaps, 1);

  ProbeDataObj other;
  // The big-endian object has to go first, or the tag would be on two objects.
  host.doc().DeleteAux(host.doc().FindDataObject(header(), kTag), header());
  std::vector<unsigned char> little = HeaderBytes(1, {5, 0, 0, 0});
  for (unsigned char b : {7, 0, 0, 0, 0, 1, 0, 0}) little.push_back(b);
  Stored(little);
  ASSERT_EQ(other.DataObjectGetData(reinterpret_cast<char*>(record), 8, owner()), 0);
  EXPECT_EQ(record[0], 7);
  EXPECT_EQ(record[1], 256);
  EXPECT_EQ(other.swaps, 0);
}

TEST_F(DataObjTest, ReadCopiesOnlyTheCommonPartAndKeepsTheRest) {
  Stored({9, 9});  // a header-less record of 2 bytes
  ProbeDataObj d;
  // After the copy the buffer is 9 9 1 1 and 1 1 1 1. The swap covers the whole buffer, also the
  // part that was not read, and turns the first word into 1 1 9 9.
  char record[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  d.DataObjectGetData(record, 8, owner());
  // Swapped as two words after the copy: the bytes are reversed per word.
  EXPECT_EQ(record[3], 9);
  EXPECT_EQ(record[2], 9);
  EXPECT_EQ(record[1], 1);
  EXPECT_EQ(record[4], 1);
  EXPECT_EQ(d.updates.at(0).size, 2);
}

TEST_F(DataObjTest, RewriteOfAnotherSizeReplacesTheObjectAndSameSizeKeepsIt) {
  // 66 zero bytes after the host's 84 make an object of 150, a size that the write below does not
  // match.
  Stored(std::vector<unsigned char>(150 - 84, 0));
  ProbeDataObj d;
  char record[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(d.WriteData(record, 10, owner(), 1, 3), 0);
  host::HostObject* first = host.doc().FindDataObject(header(), kTag);
  ASSERT_NE(first, nullptr);
  // 84 for the host, 12 for the header and 10 for the record.
  EXPECT_EQ(first->bytes().size(), 106u);
  // A single entry shows that the old object was removed and not left beside the new one.
  EXPECT_EQ(header()->auxList().size(), 1u);
  ASSERT_EQ(d.WriteData(record, 10, owner(), 1, 4), 0);
  // The version changed but the size did not, so the bytes are rewritten in the same object and
  // pointers to it stay valid.
  EXPECT_EQ(host.doc().FindDataObject(header(), kTag), first);
  EXPECT_TRUE(host.doc().changed());
}

TEST_F(DataObjTest, BigEndianWriteLeavesCallerBufferAndReadsBack) {
  ProbeDataObj d;
  int record[2] = {7, 256};
  ASSERT_EQ(d.WriteData(reinterpret_cast<char*>(record), 8, owner(), 2, 5), 0);
  // The swap for storage must not show in the caller's record, which is still in machine order.
  EXPECT_EQ(record[0], 7);
  EXPECT_EQ(record[1], 256);
  const std::vector<char>& bytes = host.doc().FindDataObject(header(), kTag)->bytes();
  // Marker, code 2 with three zeros, version 5, then 7 and 256, the numbers high byte first.
  const unsigned char expected[] = {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 7, 0, 0, 1, 0};
  ASSERT_EQ(bytes.size(), 84u + sizeof expected);
  EXPECT_EQ(std::memcmp(bytes.data() + 84, expected, sizeof expected), 0);

  ProbeDataObj reader;
  int back[2] = {0, 0};
  reader.DataObjectGetData(reinterpret_cast<char*>(back), 8, owner());
  EXPECT_EQ(back[0], 7);
  EXPECT_EQ(back[1], 256);
  EXPECT_EQ(reader.Version(), 5);
}

TEST_F(DataObjTest, SizeQueries) {
  ProbeDataObj d;
  EXPECT_EQ(d.GetDataObjSize(owner()), 0);  // no object
  EXPECT_FALSE(d.IsBound());
  // No marker at the front, so the 20 bytes are record in full.
  Stored(std::vector<unsigned char>(20, 0));
  char record[8];
  d.DataObjectGetData(record, 8, owner());
  EXPECT_EQ(d.GetDataObjSize(nullptr), 20);
}

TEST_F(DataObjTest, UnboundAndOwnerlessCallsFail) {
  ProbeDataObj d;
  char record[4] = {};
  EXPECT_EQ(d.DataObjectGetData(record, 4, nullptr), -1);
  EXPECT_EQ(d.WriteData(record, 4, nullptr, 1, 0), -1);
  EXPECT_FALSE(d.DataObjectOpenData(nullptr));
  EXPECT_EQ(d.GetUserDataPtr(), nullptr);
  d.RemoveDataObj();  // unbound: nothing to do
  // A removal with nothing bound must not mark the document as changed.
  EXPECT_FALSE(host.doc().changed());
}

TEST_F(DataObjTest, RemoveDeletesAndMarksChanged) {
  Stored({1, 2, 3});
  ProbeDataObj d;
  ASSERT_TRUE(d.DataObjectOpenData(owner()));
  d.RemoveDataObj();
  EXPECT_FALSE(d.IsBound());
  EXPECT_EQ(host.doc().FindDataObject(header(), kTag), nullptr);
  EXPECT_TRUE(host.doc().changed());
}

class DefaultsPref : public DVKLocalPref {
 public:
  DefaultsPref() : DVKLocalPref(4, MakeOSType('P', 'R', 'E', 'F')) {}
  void DefaultValues(char* record) override {
    ++defaults;
    // The length matches the record size of 4 given to the constructor; more would run past the
    // caller's buffer.
    std::memset(record, 0x5A, 4);
  }
  int defaults = 0;
};

TEST_F(DataObjTest, LocalPrefDefaultsWhenMissingAndWritesLittleEndian) {
  DefaultsPref pref;
  char record[4] = {};
  // Read reports -1 for a missing object yet still fills the record, here from DefaultValues.
  EXPECT_EQ(pref.Read(record), -1);
  EXPECT_EQ(pref.defaults, 1);
  EXPECT_EQ(record[0], 0x5A);

  char value[4] = {1, 2, 3, 4};
  ASSERT_EQ(pref.Write(value, 9), 0);
  const std::vector<char>& bytes = host.doc().FindDataObject(header(), MakeOSType('P', 'R', 'E', 'F'))->bytes();
  ASSERT_EQ(bytes.size(), 100u);
  // Byte 88 is the order code, 84 + 4, and byte 92 the low byte of the version, 84 + 8.
  EXPECT_EQ(bytes[88], 1);
  EXPECT_EQ(bytes[92], 9);

  // A second object, so the values can come only from the document.
  DefaultsPref again;
  char back[4] = {};
  EXPECT_EQ(again.Read(back), 0);
  EXPECT_EQ(again.defaults, 0);
  EXPECT_EQ(std::memcmp(back, value, 4), 0);
}

TEST(DataObjNoHost, LocalPrefWithoutDrawingHeaderLeavesBuffer) {
  // No host at all: the drawing-header query answers null.
  gCBP = nullptr;
  DefaultsPref pref;
  char record[4] = {7, 7, 7, 7};
  // Unlike a merely missing object, a missing owner brings no defaults: the record keeps its old
  // contents and the caller sees just the -1.
  EXPECT_EQ(pref.Read(record), -1);
  EXPECT_EQ(pref.defaults, 0);
  EXPECT_EQ(record[0], 7);
  EXPECT_EQ(pref.Write(record, 1), -1);
}

// Stored bytes read the same on a machine of either order.
TEST(ByteOrder, StoredBytesReadAsTheirCodeSays) {
  const unsigned char bytes[4] = {0x01, 0x02, 0x03, 0x04};
  int stored;
  std::memcpy(&stored, bytes, sizeof stored);
  EXPECT_EQ(SwapToHost(stored, kBigEndianCode), 0x01020304);
  EXPECT_EQ(SwapToHost(stored, kLittleEndianCode), 0x04030201);
  EXPECT_EQ(SwapToHost(stored, char(7)), 0x01020304) << "an unknown code counts as big-endian";
  EXPECT_EQ(IntelSwapByte(stored), 0x01020304);
  EXPECT_EQ(AlwaysSwapByte(AlwaysSwapByte(stored)), stored);

  const unsigned short one = 1;
  unsigned char first;
  // The byte at the lowest address of a short 1 is 1 on a little-endian machine and 0 on a
  // big-endian one.
  std::memcpy(&first, &one, 1);
  EXPECT_EQ(GetHostByteOrder(), first == 1 ? kLittleEndianCode : kBigEndianCode);
}

}  // namespace

