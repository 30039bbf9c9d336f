// The colour material table: its load from the document, numbering, the
// merge of an existing scene's materials, and the write back.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "materials/TSColor.h"
#include "support/RecordStore.h"
#include "tests/materials/table_test_support.h"

namespace {

using namespace table_tests;
using testing_support::TestHost;

// Palette indexes of the host's standard palette.
constexpr int kWhite = 0;
constexpr int kBlack = 1;
constexpr int kBlackToo = 255;  // a second index with the same RGB
constexpr int kBlue = 6;
constexpr int kGreen = 31;
constexpr int kRed = 181;
// Channels are 16 bits wide. The store sorts records by colour, and the tests expect blue, green,
// red, with white after them. This matches comparing red first, then green, then blue.
const RGBColor kRedRGB{0xFFFF, 0, 0}, kGreenRGB{0, 0xFFFF, 0}, kBlueRGB{0, 0, 0xFFFF};

// Reaches the stores to look at records as they are.
class TSColorProbe : public TSColor {
 public:
  using TSColor::TSColor;
  // Tests use this to read records by position and, in one case, to change a record directly,
  // which bypasses the table's own numbering.
  BDDRam* Main() const { return fStore; }
};

// The position is the place in sorted order, not the slot a record occupies. The record starts
// zeroed, so a read that fills nothing does not return leftover memory.
ColorRecordBDD At(const BDDRam* store, unsigned pos) {
  ColorRecordBDD r{};
  store->ReadFromPos(reinterpret_cast<char*>(&r), pos);
  return r;
}

// The drawing header's data objects, tag -> bytes.
std::map<OSType, std::vector<char>> HeaderBytes(host::Document& doc) {
  std::map<OSType, std::vector<char>> out;
  // The bytes are copied, so a snapshot stays as it was when the document is written to
  // afterwards.
  for (host::HostObject* o : doc.header()->auxList()) out[o->tag()] = o->bytes();
  return out;
}

// The fixture pairs one host document with one table in mode 1, which takes its keys from
// fillFore. Tests put records into the document with StoreColorTable and then load them, so the
// table starts out empty.
class ColorTableTest : public ::testing::Test {
 protected:
  ColorTableTest() : block(MakeBlock(1)), table(std::make_unique<TSColorProbe>(false)) {
    // The table keeps using this block: tests change block->ShaderInfo later and the table
    // follows. The block is therefore declared before the table, so that it is destroyed after it.
    table->SetDataTS(block.get());
  }
  host::Document& doc() { return host.doc(); }
  host::HostObject* Poly(int fillFore) {
    host::HostObject* o = doc().NewObject(kPoly3DType, "", layer);
    o->colors.fillFore = ColorRef(fillFore);
    return o;
  }
  // The record of a colour index, found by colour.
  ColorRecordBDD Record(int colour) {
    ColorRecordBDD r{};
    Uint32 pos = 0;
    // A function that returns a value cannot use ASSERT, so a missing colour marks the test as
    // failed and a zeroed record comes back. Its mIndex of 0 is then not a real number.
    EXPECT_TRUE(table->FindAndGetColor(Uint16(colour), r, pos)) << "colour " << colour;
    return r;
  }
  std::u16string NameOf(int colour) {
    Name n{};
    // The text is copied out of the local buffer before that goes away. A colour without a record
    // gives an empty string.
    return Str(table->GetMName(colour, n.data()));
  }
  void LoadRGB() {
    // Record order red, blue, green; store order blue, green, red.
    StoreColorTable(doc(), 1, {{kRedRGB, u"R"}, {kBlueRGB, u"B"}, {kGreenRGB, u"G"}});
    // A failed ASSERT leaves this helper only, and the calling test carries on. After a good load
    // red has number 0, blue 1 and green 2, while the sorted positions are blue 0, green 1 and red
    // 2.
    ASSERT_EQ(table->LoadTabShaders(1), 0);
  }

  TestHost host;
  host::HostObject* layer = host.doc().NewObject(kLayerType, "Layer-1", nullptr);
  std::unique_ptr<DataTabShader> block;
  std::unique_ptr<TSColorProbe> table;
};

// ---- Load -----------------------------------------------------------------------------

TEST_F(ColorTableTest, LoadNumbersRecordsInStoredOrder) {
  LoadRGB();
  EXPECT_EQ(table->NbMatiere(), 3);
  EXPECT_EQ(table->GetNextMIndex(), 3);
  // This is an upper bound for loops over material numbers, one past the highest: numbers 0 to 2
  // give 3.
  EXPECT_EQ(table->GetMaxIndexTabShader(), 3);
  struct Row {
    int colour;
    short index;
    const char16_t* name;
  };
  for (const Row& r : {Row{kRed, 0, u"R"}, Row{kBlue, 1, u"B"}, Row{kGreen, 2, u"G"}}) {
    ColorRecordBDD rec = Record(r.colour);
    EXPECT_EQ(rec.mIndex, r.index) << Utf8(r.name);
    EXPECT_EQ(rec.visible, 1) << Utf8(r.name);
    EXPECT_EQ(rec.exported, 0) << Utf8(r.name);
    EXPECT_EQ(rec.libraryOnly, 0) << Utf8(r.name);
    EXPECT_EQ(NameOf(r.colour), r.name);
    // GetMIndex goes from colour to number. FindMIndex and GetMaterialColor go back from number to
    // colour; they agree here but answer differently when nothing is found.
    EXPECT_EQ(table->GetMIndex(r.colour), r.index);
    EXPECT_EQ(table->FindMIndex(r.index), r.colour);
    EXPECT_EQ(table->GetMaterialColor(r.index), r.colour);
  }
  // Sorted positions follow the colour, not the numbering.
  EXPECT_EQ(table->GetShaderFromIndex(0), kBlue);
  EXPECT_EQ(table->GetShaderFromIndex(1), kGreen);
  EXPECT_EQ(table->GetShaderFromIndex(2), kRed);
  EXPECT_EQ(table->GetShaderFromIndex(3), -1);
}

// The third record meets the one red already has. It replaces the name but uses up no number, so
// blue keeps 1 and the next free number is 2, not 3.
TEST_F(ColorTableTest, AColourStoredTwiceKeepsItsNumberAndTakesTheLaterName) {
  StoreColorTable(doc(), 1, {{kRedRGB, u"First"}, {kBlueRGB, u"B"}, {kRedRGB, u"Third"}});
  ASSERT_EQ(table->LoadTabShaders(1), 0);
  EXPECT_EQ(table->NbMatiere(), 2);
  EXPECT_EQ(NameOf(kRed), u"Third");
  // Numbers stay 0 .. count - 1: the scene's shader list has no hole.
  EXPECT_EQ(Record(kRed).mIndex, 0);
  EXPECT_EQ(Record(kBlue).mIndex, 1);
  EXPECT_EQ(table->GetNextMIndex(), 2);
}

TEST_F(ColorTableTest, LoadWithResetReplacesWhatTheTableHeld) {
  LoadRGB();
  // The argument 1 in the next load empties the table first. Without that, green would keep the
  // number 2 from the first load and red would still be found.
  StoreColorTable(doc(), 1, {{kGreenRGB, u"Only"}});
  ASSERT_EQ(table->LoadTabShaders(1), 0);
  EXPECT_EQ(table->NbMatiere(), 1);
  EXPECT_EQ(Record(kGreen).mIndex, 0);
  EXPECT_EQ(table->GetMIndex(kRed), -1);
}

// A damaged stored set gives the records it holds whole, never records made
// of unread bytes; unless the table is changed, writing it back leaves the
// document's records and block as they were.
TEST_F(ColorTableTest, DamagedDocumentsKeepTheirWholeRecords) {
  struct Case {
    const char* name;
    void (*damage)(host::Document&);
    // The truncated cases follow from the sizes: 84 + 138 * 2 + 5 = 365 bytes hold two whole
    // records and 5 bytes of a third, giving 2. With 84 + 100 bytes not even one record is whole,
    // giving 0.
    short records;  // whole records loaded; red is the first
  };
  const Case cases[] = {
      {"no 'SHAC' object",
       [](host::Document& d) { d.DeleteAux(d.FindDataObject(d.header(), kTabColorsTag), d.header()); }, 0},
      {"'SHAC' shorter than announced",
       [](host::Document& d) { d.FindDataObject(d.header(), kTabColorsTag)->edit().bytes.resize(84 + 138 * 2 + 5); }, 2},
      {"'SHAC' shorter than one record",
       [](host::Document& d) { d.FindDataObject(d.header(), kTabColorsTag)->edit().bytes.resize(84 + 100); }, 0},
      {"wrong TabColorSize",
       [](host::Document& d) {
         host::HostObject* so4d = d.FindDataObject(d.header(), kTSPrefsTag);
         // Just the announced record size changes, from 138 to 200. The records themselves are
         // intact, so three are still expected.
         Uint32 size = 200;
         std::memcpy(so4d->edit().bytes.data() + 84 + 12 + offsetof(DataTabShader, TabColorSize), &size, 4);
       },
       3},
      {"negative NumMatiere",
       [](host::Document& d) {
         host::HostObject* so4d = d.FindDataObject(d.header(), kTSPrefsTag);
         // A negative count cannot say how many records there are. The three whole records in the
         // other object are expected to load all the same.
         Sint16 n = -3;
         std::memcpy(so4d->edit().bytes.data() + 84 + 12 + offsetof(DataTabShader, NumMatiere), &n, 2);
       },
       3},
  };
  for (const Case& c : cases) {
    TestHost fresh;
    StoreColorTable(fresh.doc(), 1, {{kRedRGB, u"R"}, {kBlueRGB, u"B"}, {kGreenRGB, u"G"}});
    c.damage(fresh.doc());
    // Taken after the damage, so the later comparison asks for the damaged state to be kept byte
    // for byte, not for a repair.
    const auto before = HeaderBytes(fresh.doc());
    auto b = MakeBlock(1);
    TSColor t(false);
    t.SetDataTS(b.get());
    EXPECT_EQ(t.LoadTabShaders(1), 0) << c.name;
    EXPECT_TRUE(t.LoadedDamaged()) << c.name;
    EXPECT_EQ(t.NbMatiere(), c.records) << c.name;
    host::HostObject* o = fresh.doc().NewObject(kPoly3DType, "", nullptr);
    o->colors.fillFore = kRed;
    EXPECT_EQ(t.GetIndexMatiere(H(o)), c.records > 0 ? 0 : -1) << c.name;
    EXPECT_EQ(t.CheckTabShader(), 0) << c.name;
    EXPECT_EQ(t.WriteTabShaders(), 0) << c.name;
    EXPECT_EQ(HeaderBytes(fresh.doc()), before) << c.name << ": an unchanged table replaced the stored one";

    // A change is the user's: the whole records and the change are written.
    EXPECT_EQ(t.AddMaterial(kWhite, Uni(u"W").data()), 0) << c.name;
    EXPECT_EQ(t.WriteTabShaders(), 0) << c.name;
    // The added white comes on top of what was loaded. In the case cut to 365 bytes that makes 2 +
    // 1 = 3, and the partial third record is gone for good.
    EXPECT_EQ(StoredRecords(fresh.doc()).size(), size_t(c.records + 1)) << c.name;
  }

  // A short 'SO4D' gets the defaults for its missing part: no records.
  TestHost fresh;
  StoreColorTable(fresh.doc(), 1, {{kRedRGB, u"R"}});
  // The record object stays whole here. Only 100 bytes of the block are left, and the record count
  // lies in the part that is filled with defaults.
  fresh.doc().FindDataObject(fresh.doc().header(), kTSPrefsTag)->edit().bytes.resize(84 + 12 + 100);
  auto b = MakeBlock(1);
  TSColor t(false);
  t.SetDataTS(b.get());
  EXPECT_EQ(t.LoadTabShaders(1), 0);
  EXPECT_EQ(t.NbMatiere(), 0);
}

TEST_F(ColorTableTest, AStoredNameCountAbove63IsCut) {
  StoreColorTable(doc(), 1, {{kRedRGB, u"R"}});
  host::HostObject* shac = doc().FindDataObject(doc().header(), kTabColorsTag);
  Uint16 count = 4000;
  // The first unit of a name is its length, and this overwrites that unit alone. Taken as it
  // stands, 4000 would make readers run far past the end of the name.
  std::memcpy(shac->edit().bytes.data() + 84 + offsetof(ColorRecordDO, name), &count, 2);
  ASSERT_EQ(table->LoadTabShaders(1), 0);
  ASSERT_EQ(table->NbMatiere(), 1);
  EXPECT_EQ(Record(kRed).name[0], kMaterialNameUnits);
}

TEST_F(ColorTableTest, StoreFailuresGive3) {
  StoreColorTable(doc(), 1, {{kRedRGB, u"R"}});
  // The gate refuses each store allocation until it is lifted below. The checks in between use
  // EXPECT, because a return from the test before that point would leave later tests without
  // stores.
  SetBddAllocGate([](size_t) { return false; });
  EXPECT_EQ(table->InitTS(), 3);
  EXPECT_EQ(table->LoadTabShaders(0), 3) << "the staging store cannot be made";
  EXPECT_EQ(table->LoadTabShaders(1), 0) << "the main store's failure is not passed on";
  SetBddAllocGate(nullptr);
  // After the failed load the table has no main store, so queries must cope with that: the count
  // is 0 and a lookup gives -1.
  EXPECT_EQ(table->NbMatiere(), 0);
  EXPECT_EQ(table->GetMIndex(kRed), -1);
  EXPECT_EQ(table->WriteTabShaders(), 3) << "a table without a store leaves the document alone";
  EXPECT_EQ(StoredRecords(doc()).size(), 1u);
}

// ---- Numbering and queries -------------------------------------------------------------

TEST_F(ColorTableTest, IndexesWithTheSameRGBShareTheMaterial) {
  StoreColorTable(doc(), 1, {{{0, 0, 0}, u"Black"}});
  ASSERT_EQ(table->LoadTabShaders(1), 0);
  // Lookup goes by the RGB value behind the palette index. Indexes 1 and 255 are both black, so
  // both reach material 0.
  EXPECT_EQ(table->GetIndexMatiere(H(Poly(kBlack))), 0);
  EXPECT_EQ(table->GetIndexMatiere(H(Poly(kBlackToo))), 0);
}

TEST_F(ColorTableTest, UnnumberedRecordGetsTheNextIndexOnlyFromGetMIndex) {
  LoadRGB();
  ColorRecordBDD r{};
  Uint32 pos = 0;
  ASSERT_TRUE(table->FindAndGetColor(Uint16(kGreen), r, pos));
  r.mIndex = -1;
  // FindAndGetColor gives a sorted position while Replace wants a slot, hence the conversion.
  // Writing in place is fine here because the colour, which decides the order, is unchanged.
  table->Main()->Replace(reinterpret_cast<char*>(&r), table->Main()->GetIndexFromPos(pos));
  // The value 7 differs from the loaded numbers 0 to 2 and from the 3 that would come next, so the
  // number handed out below can only come from this counter.
  table->SetNextMIndex(7);

  // GetMIndex2 just reports what the record holds. GetMIndex hands out 7, stores it in the record
  // and moves the counter to 8, so asking again gives 7 and not 8.
  EXPECT_EQ(table->GetMIndex2(kGreen), -1);
  EXPECT_EQ(Record(kGreen).mIndex, -1);
  EXPECT_EQ(table->GetMIndex(kGreen), 7);
  EXPECT_EQ(table->GetNextMIndex(), 8);
  EXPECT_EQ(table->GetMIndex(kGreen), 7);
  EXPECT_EQ(table->GetMIndex2(kGreen), 7);
}

TEST_F(ColorTableTest, AddAllColoursCreatesNamedMaterialsInOrderOfUse) {
  LoadRGB();
  EXPECT_EQ(table->GetMIndex(kWhite), -1) << "without the flag";
  EXPECT_EQ(table->GetMIndex(kBlack), -1);
  EXPECT_EQ(table->NbMatiere(), 3);

  table->AddAllColors();
  EXPECT_EQ(table->GetMIndex2(kWhite), -1) << "GetMIndex2 never creates";
  // Numbers go out in the order colours are first asked for: white gets 3, black 4, and a second
  // request for white finds its record. The generated name is "Color " followed by the palette
  // index.
  EXPECT_EQ(table->GetMIndex(kWhite), 3);
  EXPECT_EQ(table->GetMIndex(kBlack), 4);
  EXPECT_EQ(table->GetMIndex(kWhite), 3);
  EXPECT_EQ(NameOf(kWhite), u"Color 0");
  EXPECT_EQ(NameOf(kBlack), u"Color 1");
  ColorRecordBDD made = Record(kBlack);
  EXPECT_EQ(made.visible, 1) << "a new material hides its objects";
  EXPECT_EQ(made.exported, 0);
  EXPECT_EQ(made.libraryOnly, 0);
}

TEST_F(ColorTableTest, AGeneratedNameTakenByAnotherRecordGivesNoMaterial) {
  // Blue is palette index 6, so its generated name would be "Color 6", which red already has.
  // Names must stay distinct, so the request gives -1 and adds no record.
  StoreColorTable(doc(), 1, {{kRedRGB, u"Color 6"}});
  ASSERT_EQ(table->LoadTabShaders(1), 0);
  table->AddAllColors();
  EXPECT_EQ(table->GetMIndex(kBlue), -1);
  EXPECT_EQ(table->NbMatiere(), 1);
}

TEST_F(ColorTableTest, FindMIndexOfAnIndexNoRecordHolds) {
  LoadRGB();
  // The two lookups report a miss differently, 65535 from one and -1 from the other, so a caller
  // has to test for the value that belongs to the method it uses.
  EXPECT_EQ(table->FindMIndex(9), 65535);
  EXPECT_EQ(table->GetMaterialColor(9), -1);
  EXPECT_EQ(NameOf(kWhite), u"");
}

TEST_F(ColorTableTest, AddMaterialOutcomes) {
  LoadRGB();
  struct Case {
    const char* name;
    int colour;
    std::u16string material;
    short result;
    const char16_t* nameAfter;
  };
  // The cases share one table and build on each other. An existing colour counts as success but
  // keeps its old name, and a taken name is refused without a trace, which leaves white free for
  // the last case.
  const Case cases[] = {
      {"colour has a record", kRed, u"Other", 0, u"R"},
      {"name of another record", kWhite, u"B", -1, u""},
      {"new", kWhite, u"W", 0, u"W"},
  };
  for (const Case& c : cases) {
    Name n = Uni(c.material);
    EXPECT_EQ(table->AddMaterial(c.colour, n.data()), c.result) << c.name;
    EXPECT_EQ(NameOf(c.colour), c.nameAfter) << c.name;
  }
  // White gets 3, the first number after the load, so neither of the earlier attempts used one up.
  EXPECT_EQ(Record(kWhite).mIndex, 3);
}

TEST_F(ColorTableTest, ExportedFlags) {
  LoadRGB();
  EXPECT_FALSE(table->IsThisIndexBeenExported(1));
  table->ShaderIndexHasBeenExported(1);
  EXPECT_TRUE(table->IsThisIndexBeenExported(1));
  EXPECT_TRUE(Record(kBlue).exported);
  EXPECT_FALSE(Record(kRed).exported);
  EXPECT_FALSE(table->IsThisIndexBeenExported(9));
  table->ShaderIndexHasBeenExported(9);
  // As a signed number this is -1, the mark of a record without a number. It must not count as an
  // exported material.
  EXPECT_FALSE(table->IsThisIndexBeenExported(Uint32(-1)));
}

TEST_F(ColorTableTest, VisibilityAndDeletion) {
  LoadRGB();
  EXPECT_EQ(table->GetVisibility(kRed), 1);
  table->SetVisibility(kRed, 0);
  EXPECT_EQ(table->GetVisibility(kRed), 0);
  // A result of 0 can mean a hidden material or none at all, so this call cannot tell whether a
  // record exists.
  EXPECT_EQ(table->GetVisibility(kWhite), 0) << "no record";
  table->DeleteMaterial(kBlue);
  table->DeleteMaterial(kWhite);
  EXPECT_EQ(table->NbMatiere(), 2);
  EXPECT_EQ(table->GetMIndex(kBlue), -1);
  // Deleting does not renumber. Green keeps 2 after blue's 1 is gone, so the numbers may have
  // holes, and the count of 2 is no longer a bound for them.
  EXPECT_EQ(table->GetMIndex(kGreen), 2);
}

TEST_F(ColorTableTest, ReplaceMaterialKeepsTheStoreSearchable) {
  LoadRGB();
  Name n = Uni(u"Now white");
  // The record keeps its number 1 but must move from the first sorted position to the last. Left
  // in its old place with a new colour, it would break the ordered search, and the position checks
  // below would fail.
  table->ReplaceMaterial(kBlue, kWhite, n.data());  // blue sorts first, white last
  EXPECT_EQ(table->NbMatiere(), 3);
  EXPECT_EQ(table->GetMIndex2(kBlue), -1);
  EXPECT_EQ(table->GetMIndex2(kWhite), 1);
  EXPECT_EQ(NameOf(kWhite), u"Now white");
  EXPECT_EQ(table->GetShaderFromIndex(0), kGreen);
  EXPECT_EQ(table->GetShaderFromIndex(1), kRed);
  EXPECT_EQ(table->GetShaderFromIndex(2), kWhite);

  Name taken = Uni(u"Clash");
  // Red has its own record, so the call changes nothing at all, not even green's name. Passing the
  // same colour twice, as further down, is a plain rename.
  table->ReplaceMaterial(kGreen, kRed, taken.data());
  EXPECT_EQ(NameOf(kGreen), u"G") << "the new colour belongs to another record";
  EXPECT_EQ(NameOf(kRed), u"R");

  Name same = Uni(u"Renamed");
  table->ReplaceMaterial(kRed, kRed, same.data());
  EXPECT_EQ(NameOf(kRed), u"Renamed");
  EXPECT_EQ(Record(kRed).mIndex, 0);
}

TEST_F(ColorTableTest, CheckTabShaderFindsSharedNames) {
  struct Case {
    const char* name;
    std::vector<std::u16string> names;
    short result;
  };
  const Case cases[] = {
      {"distinct", {u"A", u"B", u"C"}, 0},
      {"two alike", {u"A", u"B", u"A"}, 36},
      {"case counts", {u"A", u"a"}, 0},
      {"empty names never match", {u"", u"", u"X"}, 0},
  };
  const RGBColor rgbs[] = {kRedRGB, kGreenRGB, kBlueRGB};
  for (const Case& c : cases) {
    // AddMaterial refuses taken names: the records come from the document.
    std::vector<StoredColor> stored;
    // Each name is paired with a colour of its own, so equal names stay separate records. There
    // are three colours, so a case can hold at most three names.
    for (size_t i = 0; i < c.names.size(); ++i) stored.push_back({rgbs[i], c.names[i]});
    StoreColorTable(doc(), 1, stored);
    TSColor t(false);
    t.SetDataTS(block.get());
    ASSERT_EQ(t.LoadTabShaders(1), 0) << c.name;
    ASSERT_EQ(t.NbMatiere(), short(c.names.size())) << c.name;
    EXPECT_EQ(t.CheckTabShader(), c.result) << c.name;
  }
}

// ---- Objects -------------------------------------------------------------------------

TEST_F(ColorTableTest, KeysFollowTheModesColourMember) {
  host::HostObject* o = Poly(1);
  o->colors = {10, 20, 30, 40};
  struct Case {
    Uint16 mode;
    Sint32 key;
  };
  for (const Case& c : {Case{1, 10}, Case{2, 20}, Case{3, 30}, Case{4, 40}, Case{0, -1}, Case{5, -1}}) {
    // The mode is changed under a table that is already set up, so GetShader has to read it from
    // the block at each call. Modes outside 1 to 4 still succeed with one key, which is -1.
    block->ShaderInfo = c.mode;
    ShaderList keys;
    EXPECT_EQ(table->GetShader(H(o), keys), 0) << "mode " << c.mode;
    EXPECT_EQ(keys.count, 1) << "mode " << c.mode;
    EXPECT_EQ(keys.keys[0], c.key) << "mode " << c.mode;
  }
  ShaderList untouched;
  untouched.keys[0] = 99;
  // A null object gives -1 and leaves the list exactly as the caller passed it, both the count and
  // the old key.
  EXPECT_EQ(table->GetShader(nullptr, untouched), -1);
  EXPECT_EQ(untouched.keys[0], 99);
  EXPECT_EQ(untouched.count, 0);
}

TEST_F(ColorTableTest, ACsgSolidAddsTheColourOfItsLastLeaf) {
  host::HostObject* solid = doc().NewObject(kSolidType, "", layer);
  solid->colors.fillFore = 5;
  host::HostObject* inner = doc().NewObject(kSolidType, "", solid);
  doc().NewObject(kPoly3DType, "", inner)->colors.fillFore = 7;
  // Leaves count in tree order, not in order of creation. The walk meets 7 and 9 inside the inner
  // solid and then 8, so 8 is the last leaf although 9 is created after it.
  doc().NewObject(kPoly3DType, "", solid)->colors.fillFore = 8;
  doc().NewObject(kPoly3DType, "", inner)->colors.fillFore = 9;  // not last overall

  ShaderList keys;
  ASSERT_EQ(table->GetShader(H(solid), keys), 0);
  ASSERT_EQ(keys.count, 2);
  EXPECT_EQ(keys.keys[0], 5);
  EXPECT_EQ(keys.keys[1], 8);

  host::HostObject* bare = doc().NewObject(kSolidType, "", layer);
  bare->colors.fillFore = 12;
  // The list from the previous call is reused on purpose. A count of 2 and not 4 shows that
  // GetShader starts the list anew instead of appending.
  ASSERT_EQ(table->GetShader(H(bare), keys), 0);
  EXPECT_EQ(keys.count, 2);
  EXPECT_EQ(keys.keys[1], 12) << "a solid without leaves answers its own colour";

  block->ShaderInfo = 0;
  ASSERT_EQ(table->GetShader(H(solid), keys), 0);
  EXPECT_EQ(keys.keys[0], -1);
  EXPECT_EQ(keys.keys[1], -1);
}

TEST_F(ColorTableTest, SetShaderColoursContainersAndTheirMembers) {
  host::HostObject* extrude = doc().NewObject(kExtrudeType, "", layer);
  extrude->colors = {1, 2, 3, 4};
  host::HostObject* group = doc().NewObject(kGroupType, "", extrude);
  group->colors = {1, 2, 3, 4};
  host::HostObject* deep = doc().NewObject(kPoly3DType, "", group);
  host::HostObject* member = doc().NewObject(kPoly3DType, "", extrude);
  block->ShaderInfo = 3;
  // Mode 3 selects penFore, so the other colours stay. The extrude passed in is coloured itself,
  // while the group inside it is just passed through to reach the deep polygon.
  table->SetShader(H(extrude), 77);
  EXPECT_EQ(extrude->colors.penFore, 77);
  EXPECT_EQ(extrude->colors.fillFore, 1);
  EXPECT_EQ(member->colors.penFore, 77);
  EXPECT_EQ(deep->colors.penFore, 77);
  EXPECT_EQ(group->colors.penFore, 3) << "a container member is entered, not coloured";

  block->ShaderInfo = 0;
  host::HostObject* plain = Poly(1);
  plain->colors = {5, 6, 7, 8};
  table->SetShader(H(plain), 77);
  EXPECT_EQ(plain->colors.fillFore, 5);
  EXPECT_EQ(plain->colors.penBack, 8);
  table->SetShader(nullptr, 77);
}

// ---- Update of an existing scene ------------------------------------------------------

TEST_F(ColorTableTest, UpdateKeepsTheScenesNumbersAndWritesOnlyTheTablesOwn) {
  StoreColorTable(doc(), 1, {{kRedRGB, u"A"}, {kBlueRGB, u"B"}});
  // A fixed seed makes the rand sequence the same on each run.
  std::srand(1);
  ASSERT_EQ(table->InitTS(), 0);
  // The argument 0 adds the staging store that the merge needs. Scene materials are then fed one
  // by one with AddMaterialFromDB, and Destock ends the merge by moving the staged records into
  // the main store.
  ASSERT_EQ(table->LoadTabShaders(0), 0);
  ASSERT_NE(table->StagingStore(), nullptr);
  EXPECT_EQ(table->NbMatiere(), 2);

  Name b = Uni(u"B"), x = Uni(u"X");
  // Fed materials are numbered by their place in the scene. B is known, so its record moves to
  // staging as number 0 instead of its loaded 1. X is unknown and gets a new record as number 1,
  // marked libraryOnly.
  table->AddMaterialFromDB(b.data());
  table->AddMaterialFromDB(x.data());
  const BDDRam* staging = table->StagingStore();
  ASSERT_EQ(staging->GetNbEleBdd(), 2);
  EXPECT_EQ(table->NbMatiere(), 1) << "B left the main store";
  ColorRecordBDD stagedX{};
  // X has a colour the test does not know, so its sorted position is not known either and the two
  // records are told apart by name.
  for (unsigned i = 0; i < 2; ++i) {
    ColorRecordBDD r = At(staging, i);
    EXPECT_EQ(r.exported, 1);
    EXPECT_EQ(r.visible, 1);
    if (Str(r.name) == u"B") {
      EXPECT_EQ(r.mIndex, 0);
      EXPECT_EQ(r.libraryOnly, 0);
      EXPECT_EQ(r.blue, 0xFFFF);
    } else {
      EXPECT_EQ(Str(r.name), u"X");
      EXPECT_EQ(r.mIndex, 1);
      EXPECT_EQ(r.libraryOnly, 1);
      stagedX = r;
    }
  }

  table->Destock();
  EXPECT_EQ(table->StagingStore(), nullptr);
  EXPECT_EQ(table->NbMatiere(), 3);
  EXPECT_EQ(table->GetMIndex(kBlue), 0);
  // A was not in the scene. It loses its loaded number 0, which B now has, and is numbered after
  // the scene's two materials.
  EXPECT_EQ(table->GetMIndex(kRed), 2);
  EXPECT_TRUE(table->IsThisIndexBeenExported(0));
  EXPECT_TRUE(table->IsThisIndexBeenExported(1));
  EXPECT_FALSE(table->IsThisIndexBeenExported(2));
  ColorRecordBDD x1{};
  ASSERT_TRUE(table->GetRecordFromIndex(1, x1));
  EXPECT_EQ(Str(x1.name), u"X");
  EXPECT_EQ(x1.red, stagedX.red);

  ASSERT_EQ(table->WriteTabShaders(), 0);
  std::vector<ColorRecordDO> stored = StoredRecords(doc());
  // The table holds three records but two are written: X exists for the scene alone and stays out
  // of the document.
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(Str(stored[0].name), u"B");  // store order: blue before red
  EXPECT_EQ(Str(stored[1].name), u"A");
  EXPECT_EQ(block->NumMatiere, 2);
}

TEST_F(ColorTableTest, DestockOfALargeTableLosesNothing) {
  // More records than the store has slots left once the scene's materials
  // were taken out and put back.
  auto& palette = doc().palette();
  palette.resize(1500);
  std::vector<StoredColor> colors;
  for (int i = 0; i < 1500; ++i) {
    // The first channel equals i, so the 1500 colours differ and no two records merge. The palette
    // is enlarged to match, because lookups go through palette indexes.
    palette[size_t(i)] = {Uint16(i), Uint16(i * 7), Uint16(i * 13)};
    colors.push_back({palette[size_t(i)], u"M" + sdk::DecodeUTF8(std::to_string(i))});
  }
  StoreColorTable(doc(), 1, colors);
  ASSERT_EQ(table->InitTS(), 0);
  ASSERT_EQ(table->LoadTabShaders(0), 0);
  ASSERT_EQ(table->NbMatiere(), 1500);
  for (int i = 0; i < 1000; ++i) {
    Name n = Uni(colors[size_t(i)].name);
    table->AddMaterialFromDB(n.data());
  }
  table->Destock();
  ASSERT_EQ(table->NbMatiere(), 1500);
  std::vector<bool> seen(1500, false);
  for (int i = 0; i < 1500; ++i) {
    ColorRecordBDD r = At(table->Main(), unsigned(i));
    ASSERT_GE(r.mIndex, 0);
    ASSERT_LT(r.mIndex, 1500);
    // With 1500 records, numbers limited to 0 to 1499 and no repeats, each number is used exactly
    // once.
    EXPECT_FALSE(seen[size_t(r.mIndex)]) << "index " << r.mIndex << " twice";
    seen[size_t(r.mIndex)] = true;
  }
  EXPECT_EQ(table->GetMIndex(0), 0);
  EXPECT_EQ(table->GetMIndex(999), 999);
  EXPECT_TRUE(table->IsThisIndexBeenExported(999));
  EXPECT_FALSE(table->IsThisIndexBeenExported(1000));
}

// Near the store's limit the merge keeps every record of the document's own;
// records made for scene materials alone take the room left. Own materials
// are numbered after every place of the scene's list.
TEST_F(ColorTableTest, DestockNearTheLimitKeepsEveryOwnRecord) {
  struct Case {
    const char* name;
    int own, matched, sceneOnly;
  };
  const Case cases[] = {
      {"1995 own, 10 scene-only", 1995, 0, 10},
      {"1995 own of which 5 in the scene, 10 scene-only", 1995, 5, 10},
      {"3 own, 2000 scene-only (the staging store is full)", 3, 0, 2000},
      {"3 own of which 1 in the scene after 2000 scene-only", 3, 1, 2000},
  };
  for (const Case& c : cases) {
    TestHost fresh;
    auto b = MakeBlock(1);
    TSColorProbe t(false);
    t.SetDataTS(b.get());
    std::vector<StoredColor> colors;
    for (int i = 0; i < c.own; ++i)
      colors.push_back({RGBColor{Uint16(i + 1), 3, 5}, u"M" + sdk::DecodeUTF8(std::to_string(i))});
    StoreColorTable(fresh.doc(), 1, colors);
    ASSERT_EQ(t.InitTS(), 0);
    ASSERT_EQ(t.LoadTabShaders(0), 0);
    // Counts the places in the scene's list, including those of materials that find no room in a
    // store. Own records outside the scene are numbered from this value on.
    int fed = 0;
    for (int i = 0; i < c.sceneOnly; ++i, ++fed) {
      Name n = Uni(u"Scene " + sdk::DecodeUTF8(std::to_string(i)));
      t.AddMaterialFromDB(n.data());
    }
    // Matched materials are fed last. In the fourth case the 2000 scene-only ones have already
    // filled the staging store when the document's own record arrives at place 2000, and it must
    // still survive.
    for (int i = 0; i < c.matched; ++i, ++fed) {
      Name n = Uni(colors[size_t(i)].name);
      t.AddMaterialFromDB(n.data());
    }
    t.Destock();

    int own = 0;
    std::vector<bool> seen(size_t(fed + c.own), false);
    for (int pos = 0; pos < t.NbMatiere(); ++pos) {
      ColorRecordBDD r = At(t.Main(), unsigned(pos));
      ASSERT_GE(r.mIndex, 0) << c.name;
      ASSERT_LT(r.mIndex, fed + c.own) << c.name;
      EXPECT_FALSE(seen[size_t(r.mIndex)]) << c.name << ": index " << r.mIndex << " twice";
      seen[size_t(r.mIndex)] = true;
      if (r.libraryOnly) continue;
      ++own;
      // Staged own records keep their scene place; the others follow the scene.
      if (r.exported) EXPECT_LT(r.mIndex, fed) << c.name;
      else EXPECT_GE(r.mIndex, fed) << c.name;
    }
    EXPECT_EQ(own, c.own) << c.name;
    // The bound can exceed the number of records. In the first case 10 places and 1995 own records
    // need 2005, while the store holds 2000, so a loop that used the record count would miss the
    // last ones.
    EXPECT_GE(t.GetMaxIndexTabShader(), fed + c.own - c.matched) << c.name << ": the update's loop stops short";
    EXPECT_EQ(t.WriteTabShaders(), 0) << c.name;
    EXPECT_EQ(StoredRecords(fresh.doc()).size(), size_t(c.own)) << c.name;
  }
}

// Stored records past the store's room are kept aside and written back after
// the store's own, so the document loses none.
TEST_F(ColorTableTest, RecordsPastTheStoresRoomAreWrittenBack) {
  std::vector<StoredColor> colors;
  for (int i = 0; i < 2500; ++i)
    colors.push_back({RGBColor{Uint16(i + 1), 3, 5}, u"M" + sdk::DecodeUTF8(std::to_string(i))});
  StoreColorTable(doc(), 1, colors);
  ASSERT_EQ(table->LoadTabShaders(1), 0);
  EXPECT_EQ(table->NbMatiere(), 2000);
  // The store takes 2000 of the 2500 records and the other 500 wait outside it.
  EXPECT_EQ(table->RecordsKeptAside().size(), 500u);
  EXPECT_TRUE(table->MaterialsLeftOut());
  ASSERT_EQ(table->WriteTabShaders(), 0);
  std::vector<ColorRecordDO> stored = StoredRecords(doc());
  ASSERT_EQ(stored.size(), 2500u);
  EXPECT_EQ(block->NumMatiere, 2500);
  // Red rises with i, so sorted order equals stored order for the first 2000. The 500 kept aside
  // follow, which makes the whole sequence 1 to 2500 without a gap.
  for (size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(stored[i].red, Uint16(i + 1)) << i;
  ASSERT_EQ(table->LoadTabShaders(1), 0);
  EXPECT_EQ(table->NbMatiere(), 2000) << "the same records load again";
}

// A material made after the load (editor, import, all colours) keeps its
// objects visible through the visibility pass.
TEST_F(ColorTableTest, TheVisibilityPassKeepsNewMaterialsVisible) {
  LoadRGB();
  // A new record has to start with its visible flag set, because the pass below carries that flag
  // over to the objects that use the material.
  ASSERT_EQ(table->AddMaterial(kWhite, Uni(u"New").data()), 0);
  host::HostObject* loaded = Poly(kRed);
  host::HostObject* made = Poly(kWhite);
  table->ApplyShaderVisibility();
  EXPECT_EQ(loaded->visibility, kVisibilityVisible);
  EXPECT_EQ(made->visibility, kVisibilityVisible);
}

// LoadRGB loads with the argument 1, which makes no staging store. Both merge calls must then
// leave the count and the numbers alone.
TEST_F(ColorTableTest, MergeCallsWithoutAStagingStoreDoNothing) {
  LoadRGB();
  Name x = Uni(u"X");
  table->AddMaterialFromDB(x.data());
  table->Destock();
  EXPECT_EQ(table->NbMatiere(), 3);
  EXPECT_EQ(table->GetMIndex(kRed), 0);
}

// ---- Write back ----------------------------------------------------------------------

TEST_F(ColorTableTest, WriteBackGoldenRecordAndBlock) {
  StoreColorTable(doc(), 1, {{{0x1234, 0xABCD, 0x00FF}, u"Oak"}});
  // The stored colour is not one the test can count on finding in the palette, so index 2 is given
  // exactly this RGB. The calls below can then address the material as colour 2.
  doc().palette()[2] = {0x1234, 0xABCD, 0x00FF};
  ASSERT_EQ(table->LoadTabShaders(1), 0);
  table->SetVisibility(2, 0);
  table->AddMaterial(kRed, nullptr);  // unnamed: stays out of the document
  table->ShaderIndexHasBeenExported(0);
  ASSERT_EQ(table->WriteTabShaders(), 0);

  host::HostObject* shac = doc().FindDataObject(doc().header(), kTabColorsTag);
  ASSERT_NE(shac, nullptr);
  std::vector<char> payload = shac->Payload();
  std::vector<unsigned char> expected(138, 0);
  // Values are 16 bits with the low byte first: 0x1234 becomes 34 12. After the three channels
  // come the name's length, 3, and one 16-bit unit for each letter. The remaining bytes are
  // expected to be zero.
  const unsigned char head[] = {0x34, 0x12, 0xCD, 0xAB, 0xFF, 0x00, 3, 0, 'O', 0, 'a', 0, 'k', 0};
  std::memcpy(expected.data(), head, sizeof head);
  expected[136] = 0;  // visible as set
  ASSERT_EQ(payload.size(), expected.size());
  EXPECT_EQ(std::vector<unsigned char>(payload.begin(), payload.end()), expected);

  EXPECT_EQ(block->NumMatiere, 1);
  EXPECT_EQ(block->TabColorSize, 138u);
  EXPECT_EQ(block->Written, 1);
  // A second table with its own block loads from the document, which shows that the written block
  // and record fit together.
  TSColor reread(false);
  auto b = MakeBlock(1);
  reread.SetDataTS(b.get());
  ASSERT_EQ(reread.LoadTabShaders(1), 0);
  EXPECT_EQ(reread.NbMatiere(), 1);
  EXPECT_EQ(reread.GetMIndex(2), 0);
}

TEST_F(ColorTableTest, WriteBackWithNothingNamedKeepsTheOldRecordsButAnnouncesNone) {
  LoadRGB();
  for (int c : {kRed, kGreen, kBlue}) table->DeleteMaterial(c);
  ASSERT_EQ(table->WriteTabShaders(), 0);
  EXPECT_EQ(block->NumMatiere, 0);
  TSColor reread(false);
  auto b = MakeBlock(1);
  reread.SetDataTS(b.get());
  reread.LoadTabShaders(1);
  EXPECT_EQ(reread.NbMatiere(), 0);
}

TEST_F(ColorTableTest, WriteBackFailuresNeverAnnounceUnwrittenRecords) {
  LoadRGB();
  Name w = Uni(u"W");
  table->AddMaterial(kWhite, w.data());
  {
    // Refusing memory stops the write before the document is touched, so block and records still
    // agree on 3. The braces end the refusal before the checks run.
    RefusingHost refuse({sdk::kGS_NewPtr});
    EXPECT_EQ(table->WriteTabShaders(), 3);
  }
  EXPECT_EQ(block->NumMatiere, 3) << "the document's own block and records stay";
  EXPECT_EQ(StoredRecords(doc()).size(), 3u);
  {
    // Here the write fails later, when the record object is to be made. The block must then say 0,
    // since a count without records behind it would mislead the next load.
    RefusingHost refuse({sdk::kGS_NewDataObject}, kTabColorsTag);
    EXPECT_EQ(table->WriteTabShaders(), 3);
  }
  EXPECT_EQ(block->NumMatiere, 0);
  TSColor reread(false);
  auto b = MakeBlock(1);
  reread.SetDataTS(b.get());
  EXPECT_EQ(reread.LoadTabShaders(1), 0);
  EXPECT_EQ(reread.NbMatiere(), 0) << "no records were written, none are announced";
}

TEST_F(ColorTableTest, ListControllerStoreKeepsColourIndexes) {
  // This store is used on its own, without a table. Its mIndex holds the palette index passed to
  // AddColor, not a material number.
  BDDColor store;
  ASSERT_EQ(store.InitColorStore(), 0);
  Name n = Uni(u"Red");
  EXPECT_EQ(store.AddColor(kRed, n.data()), 0u);
  EXPECT_EQ(store.AddColor(kBlue, nullptr), 0u);
  EXPECT_EQ(store.AddColor(kBlack, nullptr), 0u);
  EXPECT_EQ(store.AddColor(kBlackToo, nullptr), 0u) << "same RGB: the record is replaced";
  ASSERT_EQ(store.GetNbEleBdd(), 3);
  // Index 255 has the same RGB as index 1, so it takes over black's record and the count stays 3.
  // Sorted by colour, black is at 0, blue at 1 and red at 2.
  EXPECT_EQ(At(&store, 0).mIndex, kBlackToo);
  EXPECT_EQ(At(&store, 2).mIndex, kRed);
  EXPECT_EQ(Str(At(&store, 2).name), u"Red");
  EXPECT_EQ(At(&store, 2).visible, 1);
}

}  // namespace
