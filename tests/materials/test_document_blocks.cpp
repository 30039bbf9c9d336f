// The material table's document blocks 'SO4D', 'SHAC', 'SHAD'.
// Fixtures are built byte by byte at the stored offsets (not through the
// structs), so that the layouts are checked along with the behaviour.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "materials/DocumentBlocks.h"
#include "sdk/CallBack.h"
#include "tests/fixtures/TestHost.h"

namespace {

using testing_support::TestHost;
using Bytes = std::vector<unsigned char>;

// ---- Byte builders -------------------------------------------------------------

void Put16LE(Bytes& b, size_t at, unsigned v) {
  // The builders use at(), which throws std::out_of_range past the end, so a wrong offset fails
  // the test instead of writing outside the fixture.
  b.at(at) = Uint8(v);
  b.at(at + 1) = Uint8(v >> 8);
}
void Put16BE(Bytes& b, size_t at, unsigned v) {
  b.at(at) = Uint8(v >> 8);
  b.at(at + 1) = Uint8(v);
}
void Put32LE(Bytes& b, size_t at, Uint32 v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = Uint8(v >> (8 * i));
}
void Put32BE(Bytes& b, size_t at, Uint32 v) {
  // The shift runs 24, 16, 8, 0, so the top byte goes first: 1050 (0x41A) is stored as 00 00 04
  // 1A.
  for (int i = 0; i < 4; ++i) b.at(at + i) = Uint8(v >> (8 * (3 - i)));
}
unsigned Get16LE(const Bytes& b, size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
Uint32 Get32LE(const Bytes& b, size_t at) {
  return Uint32(b.at(at)) | Uint32(b.at(at + 1)) << 8 | Uint32(b.at(at + 2)) << 16 |
         Uint32(b.at(at + 3)) << 24;
}
// Writes a count unit, then the text units with no terminator: u"Oak" becomes 03 00 4F 00 61 00 6B
// 00. The count is in UTF-16 units, not bytes.
void PutUniLE(Bytes& b, size_t at, const std::u16string& s) {
  Put16LE(b, at, unsigned(s.size()));
  for (size_t i = 0; i < s.size(); ++i) Put16LE(b, at + 2 + 2 * i, s[i]);
}
void PutUniBE(Bytes& b, size_t at, const std::u16string& s) {
  Put16BE(b, at, unsigned(s.size()));
  for (size_t i = 0; i < s.size(); ++i) Put16BE(b, at + 2 + 2 * i, s[i]);
}
// Unit 0 holds the length and the text starts at unit 1. The count is used as it stands, so call
// this only on names whose count the reader has already limited.
std::u16string UniOf(const Uint16* u) { return std::u16string(u + 1, u + 1 + u[0]); }

// The stored offsets.
constexpr size_t kSO4DSize = 18432;
// The 256 legacy entries of 70 bytes start after the 4-byte version, so the fixed fields begin at
// 4 + 256 * 70 = 17924.
constexpr size_t kVersion = 0, kLegacy = 4, kNumMatiere = 17924, kShaderInfo = 17926, kSkip = 17928,
                 kPIO = 17929, kIgnored = 17930, kWritten = 17932, kTabColorSize = 17936;
// An entry's name is a count unit and 32 text units, 33 * 2 = 66 bytes, which puts the visible
// byte at 66 and the index at 68.
constexpr size_t kEntry = 70, kEntryVisible = 66, kEntryIndex = 68;
// A record starts with three 16-bit colour components. Its name takes 64 units (a count and 63 of
// text), so 6 + 128 = 134 is the index. That is where the name limit of 63 tested further down
// comes from.
constexpr size_t kRecord = 138, kRecName = 6, kRecIndex = 134, kRecVisible = 136, kRecZero = 137;
constexpr size_t kSHADSize = 9724;
// Old entries hold a length byte and 32 one-byte characters, so visible falls at 33 and the index
// at 34. 256 entries of 36 bytes end at 9216, where the count begins.
constexpr size_t kOldEntry = 36, kOldVisible = 33, kOldIndex = 34, kOldCount = 9216, kOldMode = 9218,
                 kOldVersion = 9220, kOldSkip = 9224, kOldPIO = 9225;

// The 12-byte data-object header.
Bytes Header(Uint8 code, Uint32 version) {
  // Four 0xFF bytes mark the header, byte 4 is the byte-order code and bytes 8 to 11 are the
  // version. The version follows the order that the code announces: code 1 is little-endian, and
  // the tests use code 2 for big-endian.
  Bytes h = {0xFF, 0xFF, 0xFF, 0xFF, code, 0, 0, 0, 0, 0, 0, 0};
  if (code == 1)
    Put32LE(h, 8, version);
  else
    Put32BE(h, 8, version);
  return h;
}
// The first argument is taken by value, so the caller's fixture is left as it was and can be used
// again for a later comparison.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A little-endian 'SO4D' record with default-like legacy entries.
Bytes SO4DLE(Sint32 version, unsigned mode) {
  Bytes r(kSO4DSize, 0);
  Put32LE(r, kVersion, Uint32(version));
  // Zero-filled entries would have index 0, which is a real index. 0xFFFF reads as -1 in the
  // signed field and, together with visible 1, matches what the defaults put into an entry.
  for (int j = 0; j < 256; ++j) {
    r[kLegacy + j * kEntry + kEntryVisible] = 1;
    Put16LE(r, kLegacy + j * kEntry + kEntryIndex, 0xFFFF);
  }
  Put16LE(r, kShaderInfo, mode);
  Put16LE(r, kIgnored, 0x1234);  // stale: every read sets it anew
  return r;
}
// The same record, big-endian.
Bytes SO4DBE(Sint32 version, unsigned mode) {
  Bytes r(kSO4DSize, 0);
  Put32BE(r, kVersion, Uint32(version));
  for (int j = 0; j < 256; ++j) {
    r[kLegacy + j * kEntry + kEntryVisible] = 1;
    Put16BE(r, kLegacy + j * kEntry + kEntryIndex, 0xFFFF);
  }
  Put16BE(r, kShaderInfo, mode);
  Put16BE(r, kIgnored, 0x1234);
  return r;
}

// A 'SHAC' record in the machine's (little-endian) order.
Bytes RecordLE(Uint16 r, Uint16 g, Uint16 b, const std::u16string& name, Sint16 index, Uint8 visible) {
  Bytes out(kRecord, 0);
  Put16LE(out, 0, r);
  Put16LE(out, 2, g);
  Put16LE(out, 4, b);
  // Units of the name field after the text stay zero, and the tests compare whole records, so the
  // converters must clear the unused part of each name as well.
  PutUniLE(out, kRecName, name);
  Put16LE(out, kRecIndex, Uint16(index));
  out[kRecVisible] = visible;
  out[kRecZero] = 0;
  return out;
}

// ---- Host failure injection -----------------------------------------------------------

// The host refuses to create 'SHAC' objects while this is installed.
GSHostFunction (*gRealLookup)(const CallBackBlock*, Sint32) = nullptr;
// Only the creation of colour records fails, with a null handle. Other tags go on to the host's
// own function, so an upgrade under test can still write its 'SO4D' block.
MCObjectHandle RefusingNewDataObject(CallBackPtr cbp, MCObjectHandle owner, OSType tag, Sint32 size) {
  if (tag == kTabColorsTag) return nullptr;
  auto real =
      reinterpret_cast<sdk::GSFunctionOf<sdk::kGS_NewDataObject>>(gRealLookup(cbp, sdk::kGS_NewDataObject));
  return real(cbp, owner, tag, size);
}
// Stands in for the host's lookup and swaps out one selector. gRealLookup must be set before this
// is installed, because the other selectors are answered through it.
GSHostFunction RefusingLookup(const CallBackBlock* cbp, Sint32 selector) {
  if (selector == sdk::kGS_NewDataObject) return reinterpret_cast<GSHostFunction>(&RefusingNewDataObject);
  return gRealLookup(cbp, selector);
}

// ---- Fixture ------------------------------------------------------------------------------

class DocumentBlocksTest : public ::testing::Test {
 protected:
  DocumentBlocksTest() : block(std::make_unique<DataTabShader>()) {
    // The 0xAB fill makes a field that a read leaves untouched visible: it shows up as 0xAB bytes
    // and not as a plausible zero.
    std::memset(block.get(), 0xAB, sizeof(DataTabShader));
    // The coloured palette slots are the table positions that the fixtures use: 0, 7 and 255 for
    // the 1050 block, 3 and 200 for 'SHAD'. The components differ from each other, so a mixed-up
    // channel or slot would show.
    auto& p = host.doc().palette();
    p.resize(256);
    p[0] = {0x1111, 0x2222, 0x3333};
    p[3] = {0x0300, 0x0301, 0x0302};
    p[7] = {0x7000, 0x7001, 0x7002};
    p[200] = {0xC800, 0xC801, 0xC802};
    p[255] = {0xFF00, 0xFF01, 0xFF02};
  }
  // Puts the real lookup back while the host member still exists, since members are destroyed
  // after this body. Clearing the global keeps one test's refusal out of the next. The pointer is
  // null when the test refused nothing.
  ~DocumentBlocksTest() override {
    if (gRealLookup) host.app.callbackBlock()->lookup = gRealLookup;
    gRealLookup = nullptr;
  }
  host::HostObject* header() { return host.doc().header(); }
  host::HostObject* Attach(OSType tag, const Bytes& payload) {
    return host.doc().AttachData(header(), tag, std::vector<char>(payload.begin(), payload.end()));
  }
  host::HostObject* Find(OSType tag) { return host.doc().FindDataObject(header(), tag); }
  // A missing object gives an empty vector, the same as an object without payload. Tests that care
  // about absence check Find for null instead.
  Bytes PayloadOf(OSType tag) {
    host::HostObject* o = Find(tag);
    if (!o) return {};
    std::vector<char> p = o->Payload();
    return Bytes(p.begin(), p.end());
  }
  int CountOf(OSType tag) {
    int n = 0;
    for (host::HostObject* aux : header()->auxList()) n += aux->tag() == tag;
    return n;
  }
  // The real lookup is saved before it is replaced. Call this once per test: a second call would
  // save RefusingLookup as the real one, and it would then call itself without end.
  void RefuseShac() {
    gRealLookup = host.app.callbackBlock()->lookup;
    host.app.callbackBlock()->lookup = &RefusingLookup;
  }
  static Bytes BytesOf(const void* p, size_t n) {
    auto* c = static_cast<const unsigned char*>(p);
    return Bytes(c, c + n);
  }

  TestHost host;
  std::unique_ptr<DataTabShader> block;
};

// ---- ReadDataTabShader: defaults and repairs ----------------------------------------------

TEST_F(DocumentBlocksTest, NeitherBlockGivesTheDefaultsAndWritesNothing) {
  // Clears the flag first, so that the check at the end sees only what the read did.
  host.doc().ClearChanged();
  // A document without either block is not an error: the result is 0, the same as for a successful
  // read.
  EXPECT_EQ(ReadDataTabShader(block.get()), 0);
  EXPECT_EQ(block->Version, 1300);
  EXPECT_EQ(block->ShaderInfo, 5);
  EXPECT_EQ(block->NumMatiere, 0);
  EXPECT_EQ(block->IgnoredKey, -1);
  EXPECT_EQ(block->SkipNoneClass, 0);
  EXPECT_EQ(block->PIOAsWhole, 0);
  for (const LegacyShaderEntry& e : block->LegacyTable) {
    EXPECT_EQ(e.name[0], 0);
    EXPECT_EQ(e.visible, 1);
    EXPECT_EQ(e.mIndex, -1);
  }
  for (Uint8 b : block->Reserved2) ASSERT_EQ(b, 0);
  // The writer's fields are not the defaults' business.
  EXPECT_EQ(block->Written, 0xAB);
  EXPECT_EQ(block->TabColorSize, 0xABABABABu);
  EXPECT_EQ(Find(kTSPrefsTag), nullptr);
  EXPECT_EQ(Find(kTabColorsTag), nullptr);
  EXPECT_FALSE(host.doc().changed());
}

TEST_F(DocumentBlocksTest, ModeAndVersionRepairs) {
  struct Case {
    const char* name;
    Sint32 version;
    unsigned mode;
    Sint32 wantVersion;
    unsigned wantMode;
  };
  // Below version 80 the modes 0 to 3 move up by one, a higher mode becomes 2, and the version
  // becomes 1300. From version 80 on, modes up to 6 stay. A larger one is tried with its bytes
  // reversed, so 0x0300 gives 3, while 9 gives 0x0900, still above 6, and falls back to 2.
  // Negative versions count as old.
  const Case cases[] = {
      {"version 40, mode 0 -> mode 1", 40, 0, 1300, 1},
      {"version 40, mode 2 -> mode 3", 40, 2, 1300, 3},
      {"version 40, mode 3 -> mode 4", 40, 3, 1300, 4},
      {"version 40, mode 4 -> reset", 40, 4, 1300, 2},
      {"version 40, mode 5 -> reset", 40, 5, 1300, 2},
      {"version 40, mode 6 -> reset", 40, 6, 1300, 2},
      {"reversed mode bytes 0x0300 -> mode 3", 1300, 0x0300, 1300, 3},
      {"reversed mode bytes 0x0600 -> mode 6", 1300, 0x0600, 1300, 6},
      {"mode 9, reversed still above 6 -> reset", 1300, 9, 1300, 2},
      {"mode 0xFFFF -> reset", 1300, 0xFFFF, 1300, 2},
      {"version 1300 keeps mode 0", 1300, 0, 1300, 0},
      {"version 80 keeps mode 0", 80, 0, 80, 0},
      {"version 79, mode 1 -> mode 2", 79, 1, 1300, 2},
      {"version 80, mode 4 stays", 80, 4, 80, 4},
      {"negative version, mode 6 -> reset", -5, 6, 1300, 2},
      {"version 1300, mode 6 stays", 1300, 6, 1300, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::HostObject* o = Attach(kTSPrefsTag, Concat(Header(1, 1300), SO4DLE(c.version, c.mode)));
    Bytes before = PayloadOf(kTSPrefsTag);
    ASSERT_EQ(ReadDataTabShader(block.get()), 0);
    EXPECT_EQ(block->Version, c.wantVersion);
    EXPECT_EQ(block->ShaderInfo, c.wantMode);
    EXPECT_EQ(block->IgnoredKey, -1);
    EXPECT_EQ(PayloadOf(kTSPrefsTag), before);  // a read never writes
    // Without this the next case would attach a second object with the same tag, and the read
    // could find the earlier one.
    host.doc().DeleteAux(o, header());
  }
}

TEST_F(DocumentBlocksTest, BigEndianBlocksAreSwappedBeforeTheRepair) {
  // With a header of code 2, and without a header (big-endian, version 0).
  for (bool withHeader : {true, false}) {
    SCOPED_TRACE(withHeader ? "code 2" : "no header");
    // Version 1300 with mode 3 needs no repair, so the values checked below depend on the swap
    // alone. The size 276 is 2 records of 138 bytes.
    Bytes record = SO4DBE(1300, 3);
    Put16BE(record, kNumMatiere, 2);
    Put32BE(record, kTabColorSize, 276);
    PutUniBE(record, kLegacy + 10 * kEntry, u"Oak");
    Put16BE(record, kLegacy + 10 * kEntry + kEntryIndex, 4);
    host::HostObject* o = Attach(kTSPrefsTag, withHeader ? Concat(Header(2, 1300), record) : record);
    ASSERT_EQ(ReadDataTabShader(block.get()), 0);
    EXPECT_EQ(block->Version, 1300);
    EXPECT_EQ(block->ShaderInfo, 3);
    EXPECT_EQ(block->NumMatiere, 2);
    EXPECT_EQ(block->TabColorSize, 276u);
    EXPECT_EQ(block->IgnoredKey, -1);
    EXPECT_EQ(UniOf(block->LegacyTable[10].name), u"Oak");
    EXPECT_EQ(block->LegacyTable[10].mIndex, 4);
    EXPECT_EQ(block->LegacyTable[11].mIndex, -1);
    host.doc().DeleteAux(o, header());
  }
}

TEST_F(DocumentBlocksTest, IgnoredKeyIsTheNoneClassOnlyInMode5WithTheSkipFlag) {
  struct Case {
    unsigned mode;
    Uint8 skip;
    Sint16 want;
  };
  const Sint16 none = Sint16(host.doc().noneClassId());
  // The two conditions are tested apart: mode 5 without the flag and other modes with the flag
  // both give -1. Only the first row has both and yields the host's none class.
  const Case cases[] = {{5, 1, none}, {5, 0, -1}, {6, 1, -1}, {4, 1, -1}, {1, 1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " skip " << int(c.skip));
    Bytes record = SO4DLE(1300, c.mode);
    record[kSkip] = c.skip;
    // A stored key of 77 must not come through in any row, because the read works the key out from
    // the mode and the flag.
    Put16LE(record, kIgnored, 77);
    host::HostObject* o = Attach(kTSPrefsTag, Concat(Header(1, 1300), record));
    ASSERT_EQ(ReadDataTabShader(block.get()), 0);
    EXPECT_EQ(block->IgnoredKey, c.want);
    EXPECT_EQ(block->SkipNoneClass, c.skip);
    host.doc().DeleteAux(o, header());
  }
}

TEST_F(DocumentBlocksTest, AShortStoredBlockGetsTheDefaultsForWhatItLacks) {
  // 100 bytes of record: the version and the first entry; the rest of the
  // caller's block is not the document's and must not survive the read.
  for (Uint8 code : {Uint8(1), Uint8(2)}) {
    SCOPED_TRACE(testing::Message() << "code " << int(code));
    // The fields checked below lie beyond byte 100: entry 5 starts at 4 + 5 * 70 = 354 and the
    // mode is at 17926. They can only come from the defaults, whichever byte order the header
    // names.
    Bytes record(100, 0);
    if (code == 1)
      Put32LE(record, 0, 1300);
    else
      Put32BE(record, 0, 1300);
    host::HostObject* o = Attach(kTSPrefsTag, Concat(Header(code, 1300), record));
    // Filled again on each pass; otherwise the good values from the first pass could hide a field
    // that the second one fails to set.
    std::memset(block.get(), 0xAB, sizeof(DataTabShader));
    ASSERT_EQ(ReadDataTabShader(block.get()), 0);
    EXPECT_EQ(block->Version, 1300);
    EXPECT_EQ(block->ShaderInfo, 5);
    EXPECT_EQ(block->NumMatiere, 0);
    // When no block is stored at all this field keeps the caller's bytes. With a short block it
    // has to become 0, so that no leftover size is taken for the document's.
    EXPECT_EQ(block->TabColorSize, 0u);
    EXPECT_EQ(block->LegacyTable[5].mIndex, -1);
    EXPECT_EQ(block->LegacyTable[5].visible, 1);
    host.doc().DeleteAux(o, header());
  }
}

// ---- The 1050 upgrade -------------------------------------------------------------------------

// A header-less 1050 'SO4D' with used legacy entries at colour indexes 0, 7, 255.
Bytes Legacy1050(Sint16 count) {
  Bytes r = SO4DBE(1050, 1);
  // The cast stores a negative count as its two's complement, so -3 goes in as FF FD.
  Put16BE(r, kNumMatiere, Uint16(count));
  // A meaningless size: the upgrade has to work out its own from the number of records it makes
  // and must not carry this one over.
  Put32BE(r, kTabColorSize, 0xDEADBEEF);
  r[kSkip] = 1;
  r[kPIO] = 1;
  struct E {
    int j;
    std::u16string name;
    Sint16 index;
    Uint8 visible;
  };
  // The table position j picks the palette colour, while the stored index is separate data that is
  // copied into the record. Using different numbers for the two (7 and 1, 255 and 2) shows up a
  // converter that confuses them.
  for (const E& e : {E{0, u"Red", 0, 1}, E{7, u"Bl\u00e9", 1, 0}, E{255, u"Zinc plate", 2, 1}}) {
    size_t at = kLegacy + e.j * kEntry;
    PutUniBE(r, at, e.name);
    r[at + kEntryVisible] = e.visible;
    Put16BE(r, at + kEntryIndex, Uint16(e.index));
  }
  return r;
}

TEST_F(DocumentBlocksTest, Upgrade1050MakesThreeRecordsAndA1300Block) {
  Attach(kTSPrefsTag, Legacy1050(3));
  ASSERT_EQ(ReadDataTabShader(block.get()), 0);

  // 'SHAC': exactly three records, in colour-index order, machine order.
  Bytes shac = PayloadOf(kTabColorsTag);
  // The payload is 3 * 138 = 414 bytes. The object's own bytes count 84 more than its payload.
  ASSERT_EQ(Find(kTabColorsTag)->bytes().size(), 84u + 414u);
  // The colours come from palette slots 0, 7 and 255, the positions of the used entries, and the
  // indexes 0, 1, 2 come from the entries themselves. The second record also keeps its visible
  // value of 0.
  Bytes want = Concat(Concat(RecordLE(0x1111, 0x2222, 0x3333, u"Red", 0, 1),
                             RecordLE(0x7000, 0x7001, 0x7002, u"Bl\u00e9", 1, 0)),
                      RecordLE(0xFF00, 0xFF01, 0xFF02, u"Zinc plate", 2, 1));
  EXPECT_EQ(shac, want);
  // Golden head of the first record: 11 11 22 22 33 33, count 3, 'R' 'e' 'd'.
  const Bytes head = {0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0x03, 0x00, 'R', 0, 'e', 0, 'd', 0};
  EXPECT_EQ(Bytes(shac.begin(), shac.begin() + head.size()), head);

  // 'SO4D' replaced by a block with the header: code 1, version 1300.
  ASSERT_EQ(CountOf(kTSPrefsTag), 1);
  Bytes so4d = PayloadOf(kTSPrefsTag);
  ASSERT_EQ(so4d.size(), 12u + kSO4DSize);
  const Bytes hdr = {0xFF, 0xFF, 0xFF, 0xFF, 0x01};
  EXPECT_EQ(Bytes(so4d.begin(), so4d.begin() + 5), hdr);
  EXPECT_EQ(Get32LE(so4d, 8), 1300u);
  // Drops the 12-byte header, so that the record offsets apply directly.
  Bytes rec(so4d.begin() + 12, so4d.end());
  EXPECT_EQ(Get32LE(rec, kVersion), 1300u);
  EXPECT_EQ(Get16LE(rec, kNumMatiere), 3u);
  // 414 = 3 * 138 has replaced the stored 0xDEADBEEF.
  EXPECT_EQ(Get32LE(rec, kTabColorSize), 414u);
  EXPECT_EQ(rec[kWritten], 1);
  EXPECT_EQ(Get16LE(rec, kShaderInfo), 1u);
  EXPECT_EQ(rec[kSkip], 1);
  EXPECT_EQ(rec[kPIO], 1);
  // The legacy entries are kept, now in the machine's order.
  EXPECT_EQ(Get16LE(rec, kLegacy + 7 * kEntry), 3u);
  EXPECT_EQ(Get16LE(rec, kLegacy + 7 * kEntry + 2), 'B');
  EXPECT_EQ(Get16LE(rec, kLegacy + 7 * kEntry + kEntryIndex), 1u);
  // Entry 8 was unused and still has index -1, so the upgrade leaves the rest of the table alone.
  EXPECT_EQ(Get16LE(rec, kLegacy + 8 * kEntry + kEntryIndex), 0xFFFFu);

  // The caller's block is the block written (its mode needed no repair;
  // the ignored key is the read's).
  EXPECT_EQ(block->Version, 1300);
  EXPECT_EQ(block->NumMatiere, 3);
  EXPECT_EQ(block->TabColorSize, 414u);
  EXPECT_EQ(block->ShaderInfo, 1);
  EXPECT_EQ(block->IgnoredKey, -1);
  Bytes mine = BytesOf(block.get(), sizeof(DataTabShader));
  // The key in the caller's block is set by the read, so the stored one is copied over it before
  // the two are compared. All the other bytes must match exactly.
  Put16LE(mine, kIgnored, Get16LE(rec, kIgnored));
  EXPECT_EQ(mine, rec);

  // The records read back through the reader.
  std::vector<ColorRecordDO> records(3);
  // The reader checks the count and size in the block against the stored object, so a result of 0
  // also shows that the two blocks written by the upgrade agree.
  ASSERT_EQ(ReadDataTabColors(block.get(), records.data()), 0);
  EXPECT_EQ(UniOf(records[2].name), u"Zinc plate");
  EXPECT_EQ(records[1].green, 0x7001);

  // A second read finds the 1300 block and changes nothing.
  Bytes shacBefore = PayloadOf(kTabColorsTag);
  // This block starts as zeros and the first one started as 0xAB, so the equality below also
  // proves that the read sets every byte whatever was there before.
  auto again = std::make_unique<DataTabShader>();
  ASSERT_EQ(ReadDataTabShader(again.get()), 0);
  EXPECT_EQ(std::memcmp(again.get(), block.get(), sizeof(DataTabShader)), 0);
  EXPECT_EQ(PayloadOf(kTabColorsTag), shacBefore);
  EXPECT_EQ(PayloadOf(kTSPrefsTag), so4d);
}

TEST_F(DocumentBlocksTest, Upgrade1050CountsVariants) {
  struct Case {
    const char* name;
    Sint16 count;
    int wantRecords;
  };
  // |count| limits the records; fewer used entries give fewer records.
  const Case cases[] = {{"negative count", -3, 3},
                        {"count 2", 2, 2},
                        {"count 200", 200, 3},
                        {"count -32768", -32768, 3},
                        {"count 0", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ReadDataTabShader takes no document argument. The test relies on the newest TestHost being
    // the current one, and looks for the results there.
    TestHost fresh;
    auto& p = fresh.doc().palette();
    p.resize(256);
    Bytes r = Legacy1050(c.count);
    fresh.doc().AttachData(fresh.doc().header(), kTSPrefsTag, std::vector<char>(r.begin(), r.end()));
    auto b = std::make_unique<DataTabShader>();
    ASSERT_EQ(ReadDataTabShader(b.get()), 0);
    EXPECT_EQ(b->Version, 1300);
    // The sign is ignored, so -3 works like 3. For -32768 the magnitude 32768 does not fit in 16
    // signed bits and needs a wider type. A count of 200 still gives 3, because only three entries
    // are used.
    EXPECT_EQ(b->NumMatiere, c.wantRecords);
    EXPECT_EQ(b->TabColorSize, Uint32(c.wantRecords * 138));
    host::HostObject* shac = fresh.doc().FindDataObject(fresh.doc().header(), kTabColorsTag);
    // With no records the block is still brought to version 1300, but no empty 'SHAC' object is
    // made.
    if (c.wantRecords == 0) {
      EXPECT_EQ(shac, nullptr);
    } else {
      ASSERT_NE(shac, nullptr);
      EXPECT_EQ(shac->bytes().size(), 84u + 138u * c.wantRecords);
    }
  }
}

TEST_F(DocumentBlocksTest, Upgrade1050OnlyFromTheFormConcerned) {
  // Version 1050 little-endian (reads otherwise big-endian): no upgrade.
  Bytes r = SO4DLE(1050, 1);
  Attach(kTSPrefsTag, Concat(Header(1, 1300), r));
  ASSERT_EQ(ReadDataTabShader(block.get()), 0);
  EXPECT_EQ(block->Version, 1050);
  EXPECT_EQ(Find(kTabColorsTag), nullptr);
  // The record stays stored exactly as it was, version 1050 included: finding that version is not
  // enough to start the upgrade.
  EXPECT_EQ(PayloadOf(kTSPrefsTag), Concat(Header(1, 1300), r));
  // Removes the first form, so that the second read can only find the one attached next.
  host.doc().DeleteAux(Find(kTSPrefsTag), header());

  // Record version 1050 big-endian under a header of version 1300: no upgrade.
  Bytes be = Legacy1050(3);
  Attach(kTSPrefsTag, Concat(Header(2, 1300), be));
  ASSERT_EQ(ReadDataTabShader(block.get()), 0);
  EXPECT_EQ(block->Version, 1050);
  // The count was swapped to 3 even though nothing was converted, so reading the byte order and
  // upgrading are separate decisions.
  EXPECT_EQ(block->NumMatiere, 3);
  EXPECT_EQ(Find(kTabColorsTag), nullptr);
}

TEST_F(DocumentBlocksTest, Upgrade1050WithDamagedNamesStaysInsideTheEntries) {
  Bytes r = Legacy1050(3);
  // Entry 0: a count of 0xFFFF; entry 7: a count of 40 (above 32).
  Put16BE(r, kLegacy + 0 * kEntry, 0xFFFF);
  Put16BE(r, kLegacy + 7 * kEntry, 40);
  // Fills the whole text area of the entry with letters, so a name cut at 32 has a known last
  // unit: 'a' + 31 % 26 is 'f'.
  for (int i = 0; i < 32; ++i) Put16BE(r, kLegacy + 7 * kEntry + 2 + 2 * i, 'a' + i % 26);
  Attach(kTSPrefsTag, r);
  ASSERT_EQ(ReadDataTabShader(block.get()), 0);
  ASSERT_EQ(block->NumMatiere, 3);
  std::vector<ColorRecordDO> records(3);
  ASSERT_EQ(ReadDataTabColors(block.get(), records.data()), 0);
  // Entry 0 has only an upper limit to meet, while entry 7 must come out as exactly 32 units.
  EXPECT_LE(records[0].name[0], 32);
  EXPECT_EQ(records[1].name[0], 32);
  EXPECT_EQ(records[1].name[1], 'a');
  EXPECT_EQ(records[1].name[32], 'a' + 31 % 26);
  // The legacy table in the caller's block needs the limit too, not just the records made from it,
  // since later code reads those names by their count.
  for (const LegacyShaderEntry& e : block->LegacyTable) EXPECT_LE(e.name[0], 32);
}

TEST_F(DocumentBlocksTest, Upgrade1050OfATruncatedBlockUsesTheDefaultsForTheRest) {
  // Only the version field: NumMatiere and the entries are not stored.
  Bytes r(4, 0);
  Put32BE(r, 0, 1050);
  Attach(kTSPrefsTag, r);
  ASSERT_EQ(ReadDataTabShader(block.get()), 0);
  EXPECT_EQ(block->Version, 1300);
  // The missing count is taken as the default 0, so there are no records to make. The block is
  // nevertheless written back at full size.
  EXPECT_EQ(block->NumMatiere, 0);
  EXPECT_EQ(block->ShaderInfo, 5);
  EXPECT_EQ(block->TabColorSize, 0u);
  EXPECT_EQ(Find(kTabColorsTag), nullptr);
  EXPECT_EQ(PayloadOf(kTSPrefsTag).size(), 12u + kSO4DSize);
}

TEST_F(DocumentBlocksTest, Upgrade1050NeverAnnouncesRecordsTheHostRefused) {
  RefuseShac();
  Attach(kTSPrefsTag, Legacy1050(3));
  ASSERT_EQ(ReadDataTabShader(block.get()), 0);
  EXPECT_EQ(Find(kTabColorsTag), nullptr);
  // The count and size must drop to 0 together with the records. Otherwise the stored block would
  // promise 414 bytes that ReadDataTabColors could not find.
  EXPECT_EQ(block->NumMatiere, 0);
  EXPECT_EQ(block->TabColorSize, 0u);
  Bytes so4d = PayloadOf(kTSPrefsTag);
  ASSERT_EQ(so4d.size(), 12u + kSO4DSize);
  Bytes rec(so4d.begin() + 12, so4d.end());
  EXPECT_EQ(Get16LE(rec, kNumMatiere), 0u);
  EXPECT_EQ(Get32LE(rec, kTabColorSize), 0u);
}

// ---- 'SHAD' ---------------------------------------------------------------------------------------

// A header-less 'SHAD' (big-endian) with used entries at 3 and 200.
Bytes ShadBE(Sint32 version, Sint16 count) {
  Bytes r(kSHADSize, 0);
  // Marks the entries as unused with index -1 before two of them are filled in.
  for (int j = 0; j < 256; ++j) Put16BE(r, j * kOldEntry + kOldIndex, 0xFFFF);
  // Names in this older layout are a length byte followed by single-byte characters, so the
  // conversion has to widen them to 16-bit units.
  const Bytes wood = {4, 'W', 'o', 'o', 'd'};
  const Bytes cafe = {4, 'C', 'a', 'f', 0x8E};  // Mac Roman 0x8E: e acute
  std::copy(wood.begin(), wood.end(), r.begin() + 3 * kOldEntry);
  r[3 * kOldEntry + kOldVisible] = 1;
  Put16BE(r, 3 * kOldEntry + kOldIndex, 0);
  std::copy(cafe.begin(), cafe.end(), r.begin() + 200 * kOldEntry);
  r[200 * kOldEntry + kOldVisible] = 0;
  Put16BE(r, 200 * kOldEntry + kOldIndex, 5);
  Put16BE(r, kOldCount, Uint16(count));
  Put16BE(r, kOldMode, 3);
  Put32BE(r, kOldVersion, Uint32(version));
  r[kOldSkip] = 1;
  r[kOldPIO] = 0;
  return r;
}

TEST_F(DocumentBlocksTest, Shad806WithTwoEntriesBecomesTwoRecordsAndA1300Block) {
  Bytes shad = ShadBE(806, 2);
  Attach(kTSPrefsBisTag, shad);
  ASSERT_EQ(ReadDataTabShader(block.get()), 0);

  // Entries 3 and 200 take palette slots 3 and 200. The indexes 0 and 5 and the visible bytes are
  // copied, and the byte 0x8E becomes the single unit 0x00E9.
  Bytes want = Concat(RecordLE(0x0300, 0x0301, 0x0302, u"Wood", 0, 1),
                      RecordLE(0xC800, 0xC801, 0xC802, u"Caf\u00e9", 5, 0));
  EXPECT_EQ(PayloadOf(kTabColorsTag), want);

  Bytes so4d = PayloadOf(kTSPrefsTag);
  ASSERT_EQ(so4d.size(), 12u + kSO4DSize);
  EXPECT_EQ(so4d[4], 1);
  EXPECT_EQ(Get32LE(so4d, 8), 1300u);
  Bytes rec(so4d.begin() + 12, so4d.end());
  EXPECT_EQ(Get32LE(rec, kVersion), 1300u);
  EXPECT_EQ(Get16LE(rec, kNumMatiere), 2u);
  EXPECT_EQ(Get32LE(rec, kTabColorSize), 276u);
  EXPECT_EQ(Get16LE(rec, kShaderInfo), 3u);
  EXPECT_EQ(rec[kSkip], 1);
  EXPECT_EQ(rec[kPIO], 0);
  EXPECT_EQ(rec[kWritten], 1);
  EXPECT_EQ(Get16LE(rec, kIgnored), 0xFFFFu);
  // The defaults of the failed 'SO4D' read fill the rest.
  EXPECT_EQ(Get16LE(rec, kLegacy + kEntryIndex), 0xFFFFu);

  EXPECT_EQ(block->ShaderInfo, 3);
  EXPECT_EQ(block->NumMatiere, 2);
  EXPECT_EQ(block->IgnoredKey, -1);
  // The caller gets the block exactly as stored, which works here without patching the key because
  // mode 3 gives -1 on both sides.
  EXPECT_EQ(BytesOf(block.get(), sizeof(DataTabShader)), rec);
  // 'SHAD' stays as it was.
  EXPECT_EQ(PayloadOf(kTSPrefsBisTag), shad);
}

TEST_F(DocumentBlocksTest, Shad953WithAHeaderInTheMachineOrder) {
  // Built little-endian to suit header code 1. This path runs no byte swap, so the name limit has
  // to be applied in the conversion as well.
  Bytes r(kSHADSize, 0);
  for (int j = 0; j < 256; ++j) Put16LE(r, j * kOldEntry + kOldIndex, 0xFFFF);
  // Entry 7: a length byte of 200 that the swap never clamped.
  r[7 * kOldEntry] = 200;
  for (int i = 1; i <= 32; ++i) r[7 * kOldEntry + i] = 'A' + (i - 1) % 26;
  r[7 * kOldEntry + kOldVisible] = 1;
  Put16LE(r, 7 * kOldEntry + kOldIndex, 2);
  Put16LE(r, kOldCount, 1);
  Put16LE(r, kOldMode, 5);
  Put32LE(r, kOldVersion, 953);
  r[kOldSkip] = 1;
  Attach(kTSPrefsBisTag, Concat(Header(1, 0), r));
  ASSERT_EQ(ReadDataTabShader(block.get()), 0);
  EXPECT_EQ(block->ShaderInfo, 5);
  // The old block's mode 5 and skip flag carry over, and the key is derived from them in the same
  // call, with no second read needed.
  EXPECT_EQ(block->IgnoredKey, Sint16(host.doc().noneClassId()));
  ASSERT_EQ(block->NumMatiere, 1);
  std::vector<ColorRecordDO> records(1);
  ASSERT_EQ(ReadDataTabColors(block.get(), records.data()), 0);
  EXPECT_EQ(records[0].name[0], 32);
  // The last unit kept is character 32, 'A' + 31 % 26 = 'F', so the cut loses nothing that the
  // entry really holds.
  EXPECT_EQ(records[0].name[32], 'A' + 31 % 26);
  EXPECT_EQ(records[0].red, 0x7000);
  EXPECT_EQ(records[0].mIndex, 2);
}

TEST_F(DocumentBlocksTest, ShadEntryLengthAbove32IsCutWhenSwapped) {
  // A count of 1 stops the conversion after entry 3, the damaged one, although entry 200 is also
  // used.
  Bytes r = ShadBE(806, 1);
  r[3 * kOldEntry] = 0xFF;  // the name runs into visible and index
  Attach(kTSPrefsBisTag, r);
  ASSERT_EQ(ReadDataTabShader(block.get()), 0);
  ASSERT_EQ(block->NumMatiere, 1);
  std::vector<ColorRecordDO> records(1);
  ASSERT_EQ(ReadDataTabColors(block.get(), records.data()), 0);
  EXPECT_EQ(records[0].name[0], 32);
  EXPECT_EQ(records[0].name[1], 'W');
}

TEST_F(DocumentBlocksTest, ShadOfAnotherVersionChangesNothing) {
  // Version 900 lies between the two versions converted in the tests above, 806 and 953, so the
  // check cannot be a simple range.
  Bytes shad = ShadBE(900, 2);
  Attach(kTSPrefsBisTag, shad);
  host.doc().ClearChanged();
  ASSERT_EQ(ReadDataTabShader(block.get()), 0);
  EXPECT_EQ(block->Version, 1300);
  EXPECT_EQ(block->ShaderInfo, 5);
  EXPECT_EQ(block->NumMatiere, 0);
  EXPECT_EQ(Find(kTSPrefsTag), nullptr);
  EXPECT_EQ(Find(kTabColorsTag), nullptr);
  EXPECT_FALSE(host.doc().changed());
}

TEST_F(DocumentBlocksTest, ShadCountsAreBoundedByTheTable) {
  struct Case {
    Sint16 count;
    int want;
  };
  // The count is an upper limit on the used entries, of which there are two: 5 and 32767 both give
  // 2. A negative count here means none, unlike in the 1050 block, where its sign is dropped.
  for (const Case& c : {Case{1, 1}, Case{5, 2}, Case{32767, 2}, Case{0, 0}, Case{-4, 0}}) {
    SCOPED_TRACE(testing::Message() << "count " << c.count);
    TestHost fresh;
    Bytes r = ShadBE(806, c.count);
    fresh.doc().AttachData(fresh.doc().header(), kTSPrefsBisTag, std::vector<char>(r.begin(), r.end()));
    auto b = std::make_unique<DataTabShader>();
    ASSERT_EQ(ReadDataTabShader(b.get()), 0);
    EXPECT_EQ(b->NumMatiere, c.want);
    EXPECT_EQ(b->TabColorSize, Uint32(138 * c.want));
    // The mode is taken over even when no entry is converted, so a count of 0 still ends in a new
    // 'SO4D' block.
    EXPECT_EQ(b->ShaderInfo, 3);
    host::HostObject* shac = fresh.doc().FindDataObject(fresh.doc().header(), kTabColorsTag);
    EXPECT_EQ(shac != nullptr, c.want > 0);
    EXPECT_NE(fresh.doc().FindDataObject(fresh.doc().header(), kTSPrefsTag), nullptr);
  }
}

TEST_F(DocumentBlocksTest, ShadTruncatedReadsAsZerosAndConvertsNothing) {
  // The version field at 9220 lies far past these 40 bytes. It reads as zero, which is not a
  // version to convert, so the 0xEE bytes are never treated as names.
  Bytes r(40, 0xEE);  // entries only
  Attach(kTSPrefsBisTag, r);
  ASSERT_EQ(ReadDataTabShader(block.get()), 0);
  EXPECT_EQ(block->ShaderInfo, 5);
  EXPECT_EQ(block->NumMatiere, 0);
  EXPECT_EQ(Find(kTSPrefsTag), nullptr);
}

TEST_F(DocumentBlocksTest, ShadUpgradeNeverAnnouncesRecordsTheHostRefused) {
  RefuseShac();
  Attach(kTSPrefsBisTag, ShadBE(806, 2));
  ASSERT_EQ(ReadDataTabShader(block.get()), 0);
  EXPECT_EQ(Find(kTabColorsTag), nullptr);
  EXPECT_EQ(block->NumMatiere, 0);
  Bytes so4d = PayloadOf(kTSPrefsTag);
  ASSERT_EQ(so4d.size(), 12u + kSO4DSize);
  EXPECT_EQ(Get16LE(so4d, 12 + kNumMatiere), 0u);
}

TEST_F(DocumentBlocksTest, SO4DIsPreferredOverShad) {
  Attach(kTSPrefsBisTag, ShadBE(806, 2));
  // Mode 6 tells the blocks apart, since the 'SHAD' fixture has mode 3. The missing 'SHAC' shows
  // that the old block was not converted on the side.
  Attach(kTSPrefsTag, Concat(Header(1, 1300), SO4DLE(1300, 6)));
  ASSERT_EQ(ReadDataTabShader(block.get()), 0);
  EXPECT_EQ(block->ShaderInfo, 6);
  EXPECT_EQ(Find(kTabColorsTag), nullptr);
}

// ---- ReadDataTabColors ---------------------------------------------------------------------------

class TabColorsTest : public DocumentBlocksTest {
 protected:
  void SetUp() override {
    // Replaces the 0xAB fill from the base constructor with zeros. These tests then set only the
    // count and the size, the two fields they vary.
    std::memset(block.get(), 0, sizeof(DataTabShader));
    two = Concat(RecordLE(1, 2, 3, u"One", 0, 1), RecordLE(4, 5, 6, u"Two", 1, 1));
  }
  Bytes two;
};

TEST_F(TabColorsTest, CopiesTheRecords) {
  Attach(kTabColorsTag, two);
  block->NumMatiere = 2;
  block->TabColorSize = 276;
  std::vector<ColorRecordDO> records(2);
  ASSERT_EQ(ReadDataTabColors(block.get(), records.data()), 0);
  // Comparing 276 raw bytes also checks that ColorRecordDO is packed to 138 bytes; padding would
  // shift the second record.
  EXPECT_EQ(BytesOf(records.data(), 276), two);
}

TEST_F(TabColorsTest, AByteReversedSizeIsRepairedAndAWrongOneRefused) {
  Attach(kTabColorsTag, two);
  block->NumMatiere = 2;
  // 276 is 0x114, stored as 14 01 00 00. Read in the other order, that gives 0x14010000.
  block->TabColorSize = 0x14010000;  // 276 with its four bytes reversed
  std::vector<ColorRecordDO> records(2);
  ASSERT_EQ(ReadDataTabColors(block.get(), records.data()), 0);
  EXPECT_EQ(block->TabColorSize, 276u);
  EXPECT_EQ(BytesOf(records.data(), 276), two);

  // 200 matches 2 * 138 neither directly nor reversed. The call then fails before it changes the
  // size or writes to the destination.
  block->TabColorSize = 200;
  std::vector<ColorRecordDO> untouched(2);
  std::memset(untouched.data(), 0x5A, 276);
  EXPECT_EQ(ReadDataTabColors(block.get(), untouched.data()), -1);
  EXPECT_EQ(block->TabColorSize, 200u);
  EXPECT_EQ(BytesOf(untouched.data(), 276), Bytes(276, 0x5A));
}

TEST_F(TabColorsTest, NoObjectGivesMinusOne) {
  block->NumMatiere = 2;
  block->TabColorSize = 276;
  std::vector<ColorRecordDO> records(2);
  EXPECT_EQ(ReadDataTabColors(block.get(), records.data()), -1);
}

TEST_F(TabColorsTest, ZeroRecordsReadAsNothing) {
  Attach(kTabColorsTag, two);
  block->NumMatiere = 0;
  block->TabColorSize = 0;
  // A null destination is allowed here because nothing is copied. The stored object still holds
  // two records, but the block's count decides.
  EXPECT_EQ(ReadDataTabColors(block.get(), nullptr), 0);
}

TEST_F(TabColorsTest, AShortObjectIsNeverReadPastItsEnd) {
  // Two records announced, one and a half stored.
  Attach(kTabColorsTag, Bytes(two.begin(), two.begin() + 200));
  // Count and size agree with each other at 276, so only the comparison with the 200 stored bytes
  // can catch this. It is refused whole: not even the complete first record is copied.
  block->NumMatiere = 2;
  block->TabColorSize = 276;
  std::vector<ColorRecordDO> records(2);
  std::memset(records.data(), 0x5A, 276);
  EXPECT_EQ(ReadDataTabColors(block.get(), records.data()), -1);
  EXPECT_EQ(BytesOf(records.data(), 276), Bytes(276, 0x5A));
}

TEST_F(TabColorsTest, ADamagedNumMatiereIsRefused) {
  Attach(kTabColorsTag, two);
  std::vector<ColorRecordDO> records(2);
  struct Case {
    Sint16 count;
    Uint32 size;
  };
  // Negative counts, with sizes that match them as 32-bit products; a huge
  // count whose size matches but whose records are not stored.
  for (Case c : {Case{-1, Uint32(-138)}, Case{-32768, Uint32(-32768 * 138)}, Case{-2, 0x14010000},
                 Case{30000, 30000u * 138u}}) {
    // The pair -2 and 0x14010000 is the subtle one: reversed, the size is 276, just what two
    // stored records take, so it would pass if the sign were dropped. The count has to be rejected
    // as negative before any size is compared.
    SCOPED_TRACE(c.count);
    block->NumMatiere = c.count;
    block->TabColorSize = c.size;
    EXPECT_EQ(ReadDataTabColors(block.get(), records.data()), -1);
  }
}

TEST_F(TabColorsTest, ANameCountAbove63IsCutTo63) {
  Bytes r = two;
  Put16LE(r, kRecName, 0xFFFF);
  // The second record's name starts at 138 + 6 = 144. A count of 64 is the first value too large,
  // as the field holds 63 units after its count.
  Put16LE(r, kRecord + kRecName, 64);
  Attach(kTabColorsTag, r);
  block->NumMatiere = 2;
  block->TabColorSize = 276;
  std::vector<ColorRecordDO> records(2);
  ASSERT_EQ(ReadDataTabColors(block.get(), records.data()), 0);
  EXPECT_EQ(records[0].name[0], 63);
  EXPECT_EQ(records[1].name[0], 63);
  // The index directly follows the name field, so this shows that cutting the name did not spill
  // into it.
  EXPECT_EQ(records[0].mIndex, 0);
}

// ---- Writers -------------------------------------------------------------------------------------------

TEST_F(DocumentBlocksTest, WriteDataTabColorsReplacesTheObject) {
  Attach(kTabColorsTag, Bytes(10 * 138, 0x77));
  Attach(kTabColorsTag, Bytes(3, 0x66));  // a damaged document with two
  Bytes two = Concat(RecordLE(1, 2, 3, u"One", 0, 1), RecordLE(4, 5, 6, u"Two", 1, 1));
  std::vector<ColorRecordDO> records(2);
  std::memcpy(records.data(), two.data(), 276);
  host.doc().ClearChanged();
  ASSERT_EQ(WriteDataTabColors(records.data(), 2), 0);
  // Both earlier objects are gone. Had only the first been replaced, a later search could still
  // have returned the stale 3-byte one.
  EXPECT_EQ(CountOf(kTabColorsTag), 1);
  EXPECT_EQ(Find(kTabColorsTag)->bytes().size(), 84u + 276u);
  EXPECT_EQ(PayloadOf(kTabColorsTag), two);
}

TEST_F(DocumentBlocksTest, WriteDataTabColorsWithCountZeroKeepsTheObject) {
  Bytes old = Concat(RecordLE(1, 2, 3, u"One", 0, 1), Bytes{});
  host::HostObject* o = Attach(kTabColorsTag, old);
  // A count of zero or less returns success without looking at the pointer or the document. Old
  // records therefore stay stored, and the count in 'SO4D' has to tell readers to ignore them.
  EXPECT_EQ(WriteDataTabColors(nullptr, 0), 0);
  EXPECT_EQ(WriteDataTabColors(nullptr, -5), 0);
  EXPECT_EQ(Find(kTabColorsTag), o);
  EXPECT_EQ(PayloadOf(kTabColorsTag), old);
}

TEST_F(DocumentBlocksTest, WriteDataTabColorsRefusedByTheHostGives3) {
  Attach(kTabColorsTag, RecordLE(1, 2, 3, u"One", 0, 1));
  RefuseShac();
  std::vector<ColorRecordDO> records(1);
  // The old object is deleted before the new one is requested, so a refusal leaves the document
  // with no colour records at all. A caller must not announce any after a 3.
  EXPECT_EQ(WriteDataTabColors(records.data(), 1), 3);
  EXPECT_EQ(Find(kTabColorsTag), nullptr);  // the old records are already gone
}

TEST_F(DocumentBlocksTest, WriteDataTSGoldenHeaderAndFields) {
  TSPrefs prefs(sizeof(DataTabShader), kTSPrefsTag);
  // Sets the block up from the defaults in place of the 0xAB fill. The fields assigned next are
  // the ones the test is about.
  prefs.DefaultValues(reinterpret_cast<char*>(block.get()));
  block->NumMatiere = 3;
  block->ShaderInfo = 2;
  // The size and the written flag are deliberately wrong: the writer must compute them itself, 3 *
  // 138 = 414 and 1, and put them in the caller's block too.
  block->TabColorSize = 1;
  block->Written = 0;
  host.doc().ClearChanged();
  ASSERT_EQ(WriteDataTS(block.get()), 0);
  EXPECT_TRUE(host.doc().changed());
  EXPECT_EQ(block->TabColorSize, 414u);
  EXPECT_EQ(block->Written, 1);
  for (Uint8 b : block->Reserved1) EXPECT_EQ(b, 0);

  Bytes so4d = PayloadOf(kTSPrefsTag);
  ASSERT_EQ(so4d.size(), 12u + kSO4DSize);
  const Bytes golden = {0xFF, 0xFF, 0xFF, 0xFF, 0x01};
  EXPECT_EQ(Bytes(so4d.begin(), so4d.begin() + 5), golden);
  const Bytes version = {0x14, 0x05, 0x00, 0x00};  // 1300, little-endian
  EXPECT_EQ(Bytes(so4d.begin() + 8, so4d.begin() + 12), version);
  Bytes rec(so4d.begin() + 12, so4d.end());
  // Code 1 means the machine's own order, so the stored record is a plain copy of the block in
  // memory.
  EXPECT_EQ(rec, BytesOf(block.get(), sizeof(DataTabShader)));
  const Bytes tail = {0x14, 0x05, 0x00, 0x00};  // the record's version, 1300
  EXPECT_EQ(Bytes(rec.begin(), rec.begin() + 4), tail);
  // The 16 bytes from offset 17924: count 3, mode 2, the two flags at 0, key -1, then the written
  // flag with three zero bytes after it, and the size. The zeros matter, because leftover memory
  // would otherwise reach the document.
  const Bytes fields = {
      0x03, 0x00, 0x02, 0x00, 0x00, 0x00, 0xFF, 0xFF,
      0x01, 0x00, 0x00, 0x00, 0x9E, 0x01, 0x00, 0x00};  // NumMatiere .. TabColorSize (414 = 0x19E)
  EXPECT_EQ(Bytes(rec.begin() + kNumMatiere, rec.begin() + kNumMatiere + 16), fields);
}

TEST_F(DocumentBlocksTest, WriteDataTSClampsANegativeCount) {
  TSPrefs prefs(sizeof(DataTabShader), kTSPrefsTag);
  prefs.DefaultValues(reinterpret_cast<char*>(block.get()));
  block->NumMatiere = -7;
  ASSERT_EQ(WriteDataTS(block.get()), 0);
  // The count is corrected in the caller's block before the size is derived from it; -7 * 138 as
  // an unsigned size would be a huge number.
  EXPECT_EQ(block->NumMatiere, 0);
  EXPECT_EQ(block->TabColorSize, 0u);
}

TEST_F(DocumentBlocksTest, WriteThenReadRoundTrips) {
  TSPrefs prefs(sizeof(DataTabShader), kTSPrefsTag);
  prefs.DefaultValues(reinterpret_cast<char*>(block.get()));
  block->ShaderInfo = 5;
  block->SkipNoneClass = 1;
  block->PIOAsWhole = 1;
  block->NumMatiere = 1;
  block->LegacyTable[4].name[0] = 2;
  block->LegacyTable[4].name[1] = 'H';
  block->LegacyTable[4].name[2] = 'i';
  ASSERT_EQ(WriteDataTS(block.get()), 0);
  // Rewriting with the same size keeps the object.
  host::HostObject* o = Find(kTSPrefsTag);
  ASSERT_EQ(WriteDataTS(block.get()), 0);
  // The same pointer shows that the second write filled the existing object and did not delete and
  // recreate it.
  EXPECT_EQ(Find(kTSPrefsTag), o);

  auto back = std::make_unique<DataTabShader>();
  ASSERT_EQ(ReadDataTabShader(back.get()), 0);
  // The block was written with key -1, but mode 5 with the skip flag makes the read return the
  // none class. The expected block is adjusted to that before the comparison.
  block->IgnoredKey = Sint16(host.doc().noneClassId());
  EXPECT_EQ(std::memcmp(back.get(), block.get(), sizeof(DataTabShader)), 0);
}

TEST_F(DocumentBlocksTest, TSPrefsSwapIsItsOwnInverse) {
  TSPrefs prefs(sizeof(DataTabShader), kTSPrefsTag);
  prefs.DefaultValues(reinterpret_cast<char*>(block.get()));
  // The bytes within each of these values differ, so a byte that ends up in the wrong place cannot
  // go unnoticed, as it would with 0 or -1.
  block->Version = 0x01020304;
  block->ShaderInfo = 0x0102;
  block->NumMatiere = 0x0304;
  block->IgnoredKey = 0x0506;
  block->TabColorSize = 0x0708090A;
  block->LegacyTable[9].name[0] = 3;
  block->LegacyTable[9].name[1] = 0x0041;
  block->LegacyTable[9].mIndex = 0x0B0C;
  Bytes before = BytesOf(block.get(), sizeof(DataTabShader));
  prefs.SwapData(reinterpret_cast<char*>(block.get()));
  Bytes swapped = BytesOf(block.get(), sizeof(DataTabShader));
  const Bytes version = {0x01, 0x02, 0x03, 0x04};
  EXPECT_EQ(Bytes(swapped.begin(), swapped.begin() + 4), version);
  EXPECT_EQ(swapped[kShaderInfo], 0x01);
  EXPECT_EQ(swapped[kNumMatiere], 0x03);
  EXPECT_EQ(swapped[kIgnored], 0x05);
  EXPECT_EQ(swapped[kTabColorSize], 0x07);
  EXPECT_EQ(swapped[kLegacy + 9 * kEntry + kEntryIndex], 0x0B);
  EXPECT_EQ(swapped[kLegacy + 9 * kEntry + 1], 0x03);  // the count unit, big-endian
  EXPECT_EQ(swapped[kLegacy + 9 * kEntry + 3], 0x41);
  // On the way back the name count reads as 0x0300, which is 768, until its bytes are turned. A
  // swap that limited the raw value to 32 first would not return to 3.
  prefs.SwapData(reinterpret_cast<char*>(block.get()));
  EXPECT_EQ(BytesOf(block.get(), sizeof(DataTabShader)), before);
}

TEST_F(DocumentBlocksTest, AllocAndSizeHelpers) {
  EXPECT_EQ(GetDataTabColorsSize(3), 414);
  EXPECT_EQ(GetDataTabColorsSize(0), 0);
  // Nothing is allocated for a count of zero or less, so null here means no records and not a lack
  // of memory.
  EXPECT_EQ(AllocTabColors(0), nullptr);
  EXPECT_EQ(AllocTabColors(-2), nullptr);
  ColorRecordDO* p = AllocTabColors(2);
  ASSERT_NE(p, nullptr);
  // The memory belongs to the host's pointer list, so it has to be released with GS_DisposePtr, as
  // at the end of this test, and not with delete or free.
  EXPECT_EQ(host.app.pointers().count(reinterpret_cast<char*>(p)), 1u);
  // Colour records stay in the machine's order: the swap leaves every byte.
  unsigned char* raw = reinterpret_cast<unsigned char*>(p);
  // Neighbouring bytes differ by 7 modulo 256, so exchanging any pair within a field would be
  // noticed.
  for (int i = 0; i < GetDataTabColorsSize(2); ++i) raw[i] = static_cast<unsigned char>(i * 7 + 1);
  const Bytes before = BytesOf(p, size_t(GetDataTabColorsSize(2)));
  SwapDataTabColors(p, 2);
  EXPECT_EQ(BytesOf(p, before.size()), before);
  GS_DisposePtr(gCBP, reinterpret_cast<char*>(p));
}

TEST_F(DocumentBlocksTest, UpgradesFreeWhatTheyAllocate) {
  Attach(kTSPrefsTag, Legacy1050(3));
  ReadDataTabShader(block.get());
  // The host lists the pointers still allocated, so an empty list after the read means that the
  // temporary records were released. The 1050 path is checked here and the 'SHAD' path below, on a
  // host of its own.
  EXPECT_TRUE(host.app.pointers().empty());
  TestHost fresh;
  Bytes r = ShadBE(806, 2);
  fresh.doc().AttachData(fresh.doc().header(), kTSPrefsBisTag, std::vector<char>(r.begin(), r.end()));
  ReadDataTabShader(block.get());
  EXPECT_TRUE(fresh.app.pointers().empty());
}

}  // namespace
