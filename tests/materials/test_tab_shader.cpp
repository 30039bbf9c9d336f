// The table interface: the factory, the answers of the table that knows
// nothing, and the operations every table shares.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "materials/TSClassOrTxture.h"
#include "materials/TSColor.h"
#include "materials/TabShader.h"
#include "materials/TableForMode.h"
#include "tests/materials/table_test_support.h"

namespace {

using namespace table_tests;
using testing_support::TestHost;

class TabShaderTest : public ::testing::Test {
 protected:
  host::HostObject* Object(Sint16 type, host::HostObject* parent = nullptr) {
    return doc().NewObject(type, "", parent ? parent : layer);
  }
  host::Document& doc() { return host.doc(); }

  // Must stay ahead of `layer`, whose initializer uses it. The member shares its name with the
  // namespace, but a name before `::` is looked up among namespaces and types, so
  // `host::HostObject` still works.
  TestHost host;
  host::HostObject* layer = host.doc().NewObject(kLayerType, "Layer-1", nullptr);
};

// ---- NewTabShader ----------------------------------------------------------------

struct FactoryCase {
  const char* name;
  Uint16 mode;
  const char* kind;
  // What GetShaderInfo must answer. Mode 7, outside the known range, gets a colour table yet is
  // reported as 7 and not corrected.
  short answeredMode;
};

// Class and texture are tried before colour, and a table matching none of them is called "root".
const char* KindOf(const tabShader* t) {
  if (dynamic_cast<const TSClass*>(t)) return "class";
  if (dynamic_cast<const TSTexture*>(t)) return "texture";
  if (dynamic_cast<const TSColor*>(t)) return "colour";
  return "root";
}

TEST_F(TabShaderTest, FactoryBuildsTheTableOfTheBlocksMode) {
  const FactoryCase cases[] = {
      {"mode 0 kept by a new block", 0, "colour", 0},
      {"fill foreground", 1, "colour", 1},
      {"pen background", 4, "colour", 4},
      {"out of range", 7, "colour", 7},
      {"class", 5, "class", 5},
      {"texture", 6, "texture", 6},
  };
  for (const FactoryCase& c : cases) {
    // Declared before the table so that it is destroyed after it: the table holds a plain pointer
    // to the block.
    auto block = MakeBlock(c.mode);
    std::unique_ptr<tabShader> table(NewTabShader(block.get(), false));
    EXPECT_STREQ(KindOf(table.get()), c.kind) << c.name;
    EXPECT_EQ(table->GetDataTS(), block.get()) << c.name;
    EXPECT_EQ(table->GetShaderInfo(), c.answeredMode) << c.name;
    EXPECT_EQ(table->NbMatiere(), 0) << c.name << ": no store before the load";
  }
}

TEST_F(TabShaderTest, ClassAndTextureTablesAnswerTheirOwnModeAndIgnoreSetShaderInfo) {
  for (Uint16 mode : {Uint16(5), Uint16(6)}) {
    auto block = MakeBlock(mode);
    std::unique_ptr<tabShader> table(NewTabShader(block.get(), false));
    // Changes the block behind the table's back. A class or texture table must go on answering its
    // own mode, and its SetShaderInfo must leave this 1 in place.
    block->ShaderInfo = 1;
    EXPECT_EQ(table->GetShaderInfo(), short(mode));
    table->SetShaderInfo(3);
    EXPECT_EQ(block->ShaderInfo, 1) << "mode " << mode;
  }
  auto block = MakeBlock(1);
  std::unique_ptr<tabShader> colour(NewTabShader(block.get(), false));
  // A colour table serves several modes, so here the setter writes through to the block and the
  // getter reads it from there.
  colour->SetShaderInfo(3);
  EXPECT_EQ(block->ShaderInfo, 3);
  EXPECT_EQ(colour->GetShaderInfo(), 3);
}

// ---- The root table ------------------------------------------------------------------

TEST_F(TabShaderTest, RootTableAnswersNoneToEverything) {
  auto block = MakeBlock(1);
  tabShader table(false);
  table.SetDataTS(block.get());
  host::HostObject* o = Object(kPoly3DType);

  EXPECT_EQ(table.LoadTabShaders(1), 0);
  EXPECT_EQ(table.WriteTabShaders(), 0);
  EXPECT_EQ(table.InitTS(), 0);
  EXPECT_EQ(table.CheckTabShader(), 0);
  EXPECT_EQ(table.NbMatiere(), 0);
  EXPECT_EQ(table.GetMIndex(3), -1);
  EXPECT_EQ(table.GetMIndex2(3), -1);
  EXPECT_EQ(table.FindMIndex(0), -1);
  EXPECT_EQ(table.GetIndexMatiere(H(o)), -1);
  EXPECT_EQ(table.GetMaxIndexTabShader(), -1);
  EXPECT_EQ(table.GetMaterialColor(0), -1);
  EXPECT_EQ(table.GetShaderFromIndex(0), -1);
  EXPECT_EQ(table.GetVisibility(3), 1);
  EXPECT_TRUE(table.IsOkForExport());
  EXPECT_FALSE(table.IsThisIndexBeenExported(0));
  ShaderList keys;
  // A marker: GetShader must fail without touching the key list, neither its first entry nor its
  // count.
  keys.keys[0] = 77;
  EXPECT_EQ(table.GetShader(H(o), keys), -1);
  EXPECT_EQ(keys.keys[0], 77);
  EXPECT_EQ(keys.count, 0);

  Name name = Uni(u"untouched");
  // The caller's own buffer comes back with its text unchanged, so a caller can use the returned
  // name without a special case for a material that is not found.
  EXPECT_EQ(table.GetMName(3, name.data()), name.data());
  EXPECT_EQ(Str(name.data()), u"untouched");

  // Passed by reference; on failure the caller's value has to survive.
  short roof = 5;
  EXPECT_EQ(table.PopRooferMaterial(roof), -1);
  EXPECT_EQ(roof, 5);
  // The next index is a plain value the root class keeps itself, so it works even without a store.
  table.SetNextMIndex(9);
  EXPECT_EQ(table.GetNextMIndex(), 9);
}

TEST_F(TabShaderTest, TablesWithoutTheirBlockStillAnswer) {
  host::HostObject* o = Object(kPoly3DType);
  for (Uint16 mode : {Uint16(1), Uint16(5), Uint16(6)}) {
    auto block = MakeBlock(mode);
    std::unique_ptr<tabShader> table(NewTabShader(block.get(), false));
    // The factory needs the block to choose the kind of table, so it is taken away only
    // afterwards.
    table->SetDataTS(nullptr);
    EXPECT_EQ(table->LoadTabShaders(1), 0) << "mode " << mode;
    // Without its block the class table still gives index 0 to an object, while the colour and
    // texture tables find no material.
    EXPECT_EQ(table->GetIndexMatiere(H(o)), mode == 5 ? 0 : -1) << "mode " << mode;
    // These calls give nothing back to compare. The check is that they return at all when there is
    // no block to read.
    table->PushPIO(H(o));
    table->PopPIO();
    table->SetShader(H(o), 1);
    EXPECT_EQ(table->CheckTabShader(), 0);
  }
  tabShader root(false);
  EXPECT_EQ(root.GetShaderInfo(), 0);
  // There is no block to store the mode in, so the call must simply do nothing.
  root.SetShaderInfo(2);
  TSColor colour(false);
  // Unlike loading, writing without a block is reported as an error.
  EXPECT_EQ(colour.WriteTabShaders(), -1);
}

// ---- CheckQuotes -------------------------------------------------------------------------

TEST(CheckQuotesTest, StripsOneQuoteAtEachEnd) {
  struct Case {
    const char* name;
    std::u16string in;
    std::u16string out;
  };
  const Case cases[] = {
      {"wrapped", u"\"Oak\"", u"Oak"},
      {"leading only", u"\"Oak", u"Oak"},
      {"trailing only", u"Oak\"", u"Oak"},
      {"a lone quote", u"\"", u""},
      {"two quotes", u"\"\"", u""},
      {"only one pair goes", u"\"\"Oak\"\"", u"\"Oak\""},
      {"inner quotes stay", u"O\"a\"k", u"O\"a\"k"},
      {"no quotes", u"Oak", u"Oak"},
      {"empty", u"", u""},
  };
  for (const Case& c : cases) {
    Name n = Uni(c.in);
    // A name keeps its length in unit 0 and its text from unit 1. Stripping has to shift the text
    // and adjust the count, and the new count is also the result: the seven units of ""Oak""
    // become five, while a lone quote counts as one quote and leaves 0.
    short result = tabShader::CheckQuotes(n.data());
    EXPECT_EQ(Str(n.data()), c.out) << c.name << ": in \"" << Utf8(c.in) << "\"";
    EXPECT_EQ(result, short(c.out.size())) << c.name;
  }
}

TEST(CheckQuotesTest, ADamagedCountStaysInsideTheBuffer) {
  Name n = Uni(u"\"abc");
  // The count claims far more than a name can hold. It is first held to 63 units, then the leading
  // quote goes, which gives 62 with the text moved up by one.
  n[0] = 500;
  EXPECT_EQ(tabShader::CheckQuotes(n.data()), 62);
  EXPECT_EQ(n[0], 62);
  EXPECT_EQ(n[1], u'a');
}

// ---- Object kinds ----------------------------------------------------------------------

TEST_F(TabShaderTest, ObjectKindsByHostType) {
  // The three kinds do not overlap, and some types, such as 7 and 22, belong to none of them.
  struct Case {
    Sint16 type;
    bool twoD, container, pio;
  };
  const Case cases[] = {
      {2, true, false, false},   {3, true, false, false},   {6, true, false, false},
      {7, false, false, false},  {8, true, false, false},   {12, true, false, false},
      {17, true, false, false},  {21, true, false, false},  {22, false, false, false},
      {24, false, true, false},  {25, false, false, false}, {34, false, true, false},
      {38, false, true, false},  {68, false, false, false}, {71, false, true, false},
      {84, false, false, false}, {86, false, false, true},
  };
  for (const Case& c : cases) {
    MCObjectHandle h = H(Object(c.type));
    EXPECT_EQ(tabShader::Is2DObject(h), c.twoD) << "type " << c.type;
    EXPECT_EQ(tabShader::IsContainerObject(h), c.container) << "type " << c.type;
    EXPECT_EQ(tabShader::IsPIOObject(h), c.pio) << "type " << c.type;
  }
  // A null handle is answered with false, so these two can be called without testing the handle
  // first.
  EXPECT_FALSE(tabShader::Is2DObject(nullptr));
  EXPECT_FALSE(tabShader::IsContainerObject(nullptr));
}

// ---- GetIndexMatiereAllParts -------------------------------------------------------------

TEST_F(TabShaderTest, AllPartsGivesOneIndexPerKey) {
  // Colour mode: a CSG solid has its own colour and that of its last leaf.
  StoreColorTable(doc(), 1, {{{0, 0, 0xFFFF}, u"Blue"}, {{0xFFFF, 0, 0}, u"Red"}});
  // Blue sorts before red by RGB, so the loaded table gives blue index 0 and red index 1.
  auto block = MakeBlock(1);
  std::unique_ptr<tabShader> colours(NewTabShader(block.get(), false));
  ASSERT_EQ(colours->LoadTabShaders(1), 0);
  host::HostObject* solid = Object(kSolidType);
  solid->colors.fillFore = 6;  // blue
  Object(kPoly3DType, solid)->colors.fillFore = 0;
  // The solid's own blue gives index 0 and this leaf gives index 1. The leaf before it has colour
  // 0 and adds nothing to the list.
  Object(kPoly3DType, solid)->colors.fillFore = 181;  // red, the last leaf
  host::HostObject* plain = Object(kPoly3DType);
  plain->colors.fillFore = 181;

  IndexesList list;
  EXPECT_EQ(colours->GetIndexMatiereAllParts(H(solid), list), 0);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.indexes[0], 0);
  EXPECT_EQ(list.indexes[1], 1);
  // The same list is passed again and its count falls from 2 to 1, so the method starts it afresh
  // and does not append.
  EXPECT_EQ(colours->GetIndexMatiereAllParts(H(plain), list), 0);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.indexes[0], 1);

  // Texture mode: an extrude has three parts.
  auto texBlock = MakeBlock(6);
  std::unique_ptr<tabShader> textures(NewTabShader(texBlock.get(), false));
  textures->LoadTabShaders(1);
  host::HostObject* extrude = Object(24);
  // Pairs of part and texture. Texture 1001 is met first and gets index 0, 1002 gets 1, and the
  // third part repeats 0: the list has one entry per part, with duplicates kept. The table was
  // loaded before this object existed, so the indexes are given out on lookup.
  extrude->edit().textures = {{4, 1001}, {5, 1002}, {6, 1001}};
  EXPECT_EQ(textures->GetIndexMatiereAllParts(H(extrude), list), 0);
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list.indexes[0], 0);
  EXPECT_EQ(list.indexes[1], 1);
  EXPECT_EQ(list.indexes[2], 0);
}

// ---- Visibility pass -------------------------------------------------------------------

TEST_F(TabShaderTest, VisibilityPassHidesObjectsOfHiddenMaterials) {
  StoreColorTable(doc(), 1, {{{0, 0, 0xFFFF}, u"Blue"}, {{0xFFFF, 0, 0}, u"Red"}});
  auto block = MakeBlock(1);
  std::unique_ptr<tabShader> table(NewTabShader(block.get(), false));
  ASSERT_EQ(table->LoadTabShaders(1), 0);
  // Takes the palette index of the colour, not its position in the store, where red is 1.
  table->SetVisibility(181, 0);  // red hidden

  host::HostObject* blue = Object(kPoly3DType);
  blue->colors.fillFore = 6;
  host::HostObject* red = Object(kPoly3DType);
  red->colors.fillFore = 181;
  host::HostObject* group = Object(kGroupType);
  // Shows that the pass goes into groups, because the object to hide is not directly on the layer.
  host::HostObject* redInGroup = Object(kPoly3DType, group);
  redInGroup->colors.fillFore = 181;
  host::HostObject* other = doc().NewObject(kLayerType, "Layer-2", nullptr);
  // On a second layer, so the pass must cover more than the first one. An object whose colour has
  // no material ends up hidden too.
  host::HostObject* white = Object(kPoly3DType, other);  // no material
  white->colors.fillFore = 0;
  // Set to visible beforehand, so the invisible state found afterwards must be the work of the
  // pass.
  white->visibility = kVisibilityVisible;
  red->visibility = kVisibilityVisible;

  table->ApplyShaderVisibility();
  EXPECT_EQ(blue->visibility, kVisibilityVisible);
  EXPECT_EQ(red->visibility, kVisibilityInvisible);
  EXPECT_EQ(redInGroup->visibility, kVisibilityInvisible);
  EXPECT_EQ(white->visibility, kVisibilityInvisible);
}

TEST_F(TabShaderTest, ClassTableLeavesVisibilityToTheHost) {
  auto block = MakeBlock(5);
  std::unique_ptr<tabShader> table(NewTabShader(block.get(), false));
  table->LoadTabShaders(1);
  InternalIndex hidden = doc().AddClass("Hidden", kVisibilityInvisible);
  host::HostObject* o = Object(kPoly3DType);
  o->classId = hidden;
  table->ApplyShaderVisibility();
  // The object's own flag stays visible although its class is hidden; the class table's pass does
  // not copy the class state onto it.
  EXPECT_EQ(o->visibility, kVisibilityVisible);
}

// ---- Name conversions -------------------------------------------------------------------

TEST(NameConversionTest, PascalFormsFollowTheLanguageFlag) {
  Name oak = Uni(u"Oak \u00e9");  // é: 0x8E in Mac Roman
  // A length byte and up to 255 bytes of text, the most a Pascal string can hold.
  Uint8 p[256];
  UnicodeToPString(oak.data(), p, false);
  // Five characters give five bytes in Mac Roman. With the flag set the encoding is Shift-JIS,
  // where the single character below takes two bytes, so the length counts bytes and not
  // characters.
  ASSERT_EQ(p[0], 5);
  EXPECT_EQ(p[5], 0x8E);

  Name kanji = Uni(u"\u6728");  // 木: 0x96 0xD8 in Shift-JIS
  UnicodeToPString(kanji.data(), p, true);
  ASSERT_EQ(p[0], 2);
  EXPECT_EQ(p[1], 0x96);
  EXPECT_EQ(p[2], 0xD8);

  Name back{};
  // Converts the bytes just written back, with the same flag, so the round trip must give the
  // first character again.
  PStringToUnicode(p, back.data(), true);
  EXPECT_EQ(Str(back.data()), u"\u6728");
  const Uint8 roman[] = {2, 'A', 0x8E};
  PStringToUnicode(roman, back.data(), false);
  EXPECT_EQ(Str(back.data()), u"A\u00e9");
}

TEST(NameConversionTest, ALongPascalTextNeverOverflowsAName) {
  Uint8 p[256];
  p[0] = 255;
  std::memset(p + 1, 'x', 255);
  // Room for a full name with its count, then eight guard units whose pattern shows any write past
  // the end.
  std::vector<Uint16> buffer(kMaterialNameUnits + 1 + 8, 0xBEEF);
  PStringToUnicode(p, buffer.data(), false);
  // A text too long for a name leaves an empty name, not a shortened one.
  EXPECT_EQ(buffer[0], 0);
  PStringToUnicode(p, buffer.data(), true);
  EXPECT_EQ(buffer[0], 0);
  for (size_t i = kMaterialNameUnits + 1; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xBEEF) << i;

  // A damaged count is read no further than a name's 63 units.
  Name damaged = Uni(u"abc");
  damaged[0] = 300;
  UnicodeToPString(damaged.data(), p, false);
  EXPECT_LE(p[0], 63);
}

}  // namespace
