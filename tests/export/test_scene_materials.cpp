// The material table's materials as the scene's shaders: a new file's list in
// material-index order, first use during the walk, the merge of an existing
// scene's shaders, names through UTF-8 and colours from the palette. The rule
// every case keeps: a face's material index is the place of its shader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "export/ExportSteps.h"
#include "materials/TSColor.h"
#include "materials/TableForMode.h"
#include "slvkit/SlvKit.h"
#include "support/ResourceStrings.h"
#include "tests/materials/table_test_support.h"

namespace {

using namespace table_tests;
using testing_support::TestHost;

// Palette indexes of the host's standard palette.
constexpr int kBlack = 1;
constexpr int kBlue = 6;
constexpr int kGreen = 31;
constexpr int kRed = 181;
// Palette channels are 16 bits wide, so a full channel is 0xFFFF here and 0xFF in the scene's
// colours below.
const RGBColor kRedRGB{0xFFFF, 0, 0}, kGreenRGB{0, 0xFFFF, 0}, kBlueRGB{0, 0, 0xFFFF};
// The first member is the reserved byte, not red: {0, 0xFF, 0, 0} is full red.
const SlvKit::SlvColor kRedBytes{0, 0xFF, 0, 0}, kGreenBytes{0, 0, 0xFF, 0}, kBlueBytes{0, 0, 0, 0xFF};

std::string Text(const SlvKit::SlvColor& c) {
  char s[32];
  std::snprintf(s, sizeof s, "{%u, 0x%02X, 0x%02X, 0x%02X}", c.reserved, c.red, c.green, c.blue);
  return s;
}

// Stands in for the export run: the constructor points the globals Global and gExp at this
// fixture's own records, because the steps under test read their state from there. A test first
// makes a table, then a scene, then calls a step.
class SceneMaterialsTest : public ::testing::Test {
 protected:
  SceneMaterialsTest() {
    EXPECT_TRUE(SlvKit::ISlvMgr::newSlvMgr(run.manager.put(), SlvKit::eVersionSLV50, nullptr));
    run.scale = 1;
    run.scaleKey = 1;
    Global = &settings;
    gExp = &run;
  }
  // The fixture owns the table that MakeTable leaves in settings as a raw pointer. A test that
  // makes a second table deletes the first one itself, since MakeTable overwrites the pointer.
  ~SceneMaterialsTest() override {
    delete settings.table;
    Global = nullptr;
    gExp = nullptr;
  }

  // The table of the document's block, loaded as the export run loads it.
  void MakeTable(Uint16 mode, const std::vector<StoredColor>& colours, bool addAllColours = false) {
    // The order matters: the colours go into the document, the block is read back from it, and the
    // table is built on that block before it loads. The addAllColours flag is for colour modes,
    // because the cast gives null for a table that is not a TSColor.
    StoreColorTable(doc(), mode, colours);
    ReadDataTabShader(&settings.block);
    settings.table = NewTabShader(&settings.block, false);
    if (addAllColours) dynamic_cast<TSColor*>(settings.table)->AddAllColors();
    ASSERT_EQ(settings.table->LoadTabShaders(1), 0);
  }
  void NewScene() { run.geometry = run.manager->objects()->add(-1); }
  // A scene read from a file: its shaders, then its (first) geometry.
  void ExistingScene(const std::vector<std::pair<std::string, SlvKit::SlvColor>>& shaders) {
    // An index of -1 appends, so the shaders take the places 0, 1, 2 in the order given. Both
    // colours of a shader get the same value.
    for (const auto& [name, colour] : shaders) {
      SlvKit::ISlvShader* s = Shaders()->add(-1);
      s->identity()->setName(name.c_str());
      s->setColorA(colour);
      s->setColorB(colour);
    }
    NewScene();
  }

  host::Document& doc() { return host.doc(); }
  host::HostObject* Poly(int fillFore) {
    host::HostObject* o = doc().NewPoly3D(layer, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true);
    o->colors.fillFore = ColorRef(fillFore);
    return o;
  }
  host::HostObject* InClass(InternalIndex classId) {
    // The object's own fill colour is 0 in every case, so that only its class tells two such
    // objects apart.
    host::HostObject* o = Poly(0);
    o->classId = classId;
    return o;
  }
  SlvKit::ISlvList<SlvKit::ISlvShader>* Shaders() { return run.manager->propertiesManager(); }
  int ShaderCount() { return Shaders()->count(); }
  std::string NameAt(int i) {
    // A place outside the list gives a marker text, so that a wrong index shows as a failed
    // comparison instead of a null access. ColourAt has no such check and needs a valid place.
    SlvKit::ISlvShader* s = Shaders()->get(i);
    return s ? s->identity()->name() : "<no shader>";
  }
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (int i = 0; i < ShaderCount(); ++i) out.push_back(NameAt(i));
    return out;
  }
  SlvKit::SlvColor ColourAt(int i) { return Shaders()->get(i)->colorA(); }
  // The name of the shader that a face of this object would point at.
  std::string ShaderOf(host::HostObject* o) {
    // This is not a plain query: the call writes the material's shader when the scene does not
    // have it yet, so it can lengthen the list that Names and ShaderCount report.
    const short m = GetAndExportIndexMatiere(H(o));
    return m < 0 ? "<none>" : NameAt(m);
  }

  TestHost host;
  host::HostObject* layer = host.doc().NewObject(kLayerType, "Layer-1", nullptr);
  TExportSettings settings{};
  TExportRun run{};
};

using Names_ = std::vector<std::string>;

// ---- New file --------------------------------------------------------------------------

TEST_F(SceneMaterialsTest, NewFileWritesEveryColourMaterialInIndexOrder) {
  // The stored order is R, B, G, while both the palette indexes (6, 31, 181) and the names would
  // sort as B, G, R. A list sorted by either would therefore fail the comparison below.
  MakeTable(1, {{kRedRGB, u"R"}, {kBlueRGB, u"B"}, {kGreenRGB, u"G"}});
  NewScene();
  EXPECT_EQ(WriteShadingInfo(), 0);

  ASSERT_EQ(Names(), (Names_{"R", "B", "G"}));
  const SlvKit::SlvColor expected[] = {kRedBytes, kBlueBytes, kGreenBytes};
  for (int i = 0; i < 3; ++i) {
    SlvKit::ISlvShader* s = Shaders()->get(i);
    EXPECT_EQ(s->colorA(), expected[i]) << NameAt(i) << ": " << Text(s->colorA());
    EXPECT_EQ(s->colorB(), expected[i]) << NameAt(i) << ": " << Text(s->colorB());
    EXPECT_EQ(s->paramA(), 1);
    EXPECT_EQ(s->paramB(), 100.0);
    EXPECT_TRUE(settings.table->IsThisIndexBeenExported(Uint32(i))) << NameAt(i);
  }
  EXPECT_EQ(settings.table->GetNextMIndex(), 4);
  EXPECT_TRUE(settings.inShaders);

  // The walk finds them written already.
  EXPECT_EQ(ShaderOf(Poly(kBlue)), "B");
  EXPECT_EQ(ShaderOf(Poly(kRed)), "R");
  // Asking for a material that is already written succeeds and appends nothing, so the count stays
  // at 3.
  EXPECT_EQ(WriteMatiere(0), 0);
  EXPECT_EQ(ShaderCount(), 3);
}

TEST_F(SceneMaterialsTest, AColourMetByTheWalkIsWrittenWithItsFirstFace) {
  // With all colours added the table knows more than the three stored ones, yet WriteShadingInfo
  // writes only those three. The others wait for a face that uses them.
  MakeTable(1, {{kRedRGB, u"R"}, {kBlueRGB, u"B"}, {kGreenRGB, u"G"}}, true);
  NewScene();
  WriteShadingInfo();
  ASSERT_EQ(ShaderCount(), 3);

  // Black was not among the stored colours. The indexes 0 to 2 are taken, so it gets 3, and its
  // shader must land at place 3 of the list. Asking again further down gives the same index and no
  // second shader.
  EXPECT_EQ(GetAndExportIndexMatiere(H(Poly(kBlack))), 3);
  ASSERT_EQ(ShaderCount(), 4);
  Name expected{};
  dynamic_cast<TSColor*>(settings.table)->FindUnikColorName(kBlack, expected.data());
  EXPECT_EQ(NameAt(3), Utf8(Str(expected.data())));
  EXPECT_EQ(ColourAt(3), (SlvKit::SlvColor{0, 0, 0, 0}));
  EXPECT_EQ(GetAndExportIndexMatiere(H(Poly(kBlack))), 3);
  EXPECT_EQ(ShaderCount(), 4);
}

TEST_F(SceneMaterialsTest, AnEmptyColourTableWritesNothing) {
  MakeTable(1, {});
  NewScene();
  // An arbitrary value that the step would not produce by itself: finding 7 afterwards shows that
  // an empty table leaves the counter alone.
  settings.table->SetNextMIndex(7);
  EXPECT_EQ(WriteShadingInfo(), 0);
  EXPECT_EQ(ShaderCount(), 0);
  EXPECT_EQ(settings.table->GetNextMIndex(), 7);
}

TEST_F(SceneMaterialsTest, AClassMaterialIsWrittenOnFirstUseWithTheClassColour) {
  MakeTable(kModeClass, {});
  const InternalIndex walls = doc().AddClass("Walls");
  const InternalIndex roof = doc().AddClass("Roof");
  // The expected shader colours are those of the class's fillBack. The objects' own fillFore is 0
  // and plays no part in the result.
  doc().FindClass(walls)->colors.fillBack = ColorRef(kRed);
  doc().FindClass(roof)->colors.fillBack = ColorRef(kGreen);
  NewScene();
  EXPECT_EQ(WriteShadingInfo(), 0);
  // A class table writes nothing ahead, unlike the colour table with its stored materials: both
  // the list and the counter stay at 0 until an object of a class is met.
  EXPECT_EQ(ShaderCount(), 0);
  EXPECT_EQ(settings.table->GetNextMIndex(), 0);

  EXPECT_EQ(GetAndExportIndexMatiere(H(InClass(walls))), 0);
  EXPECT_EQ(GetAndExportIndexMatiere(H(InClass(walls))), 0);
  EXPECT_EQ(GetAndExportIndexMatiere(H(InClass(roof))), 1);
  EXPECT_EQ(Names(), (Names_{"Walls", "Roof"}));
  EXPECT_EQ(ColourAt(0), kRedBytes) << Text(ColourAt(0));
  EXPECT_EQ(ColourAt(1), kGreenBytes) << Text(ColourAt(1));
}

TEST_F(SceneMaterialsTest, AMaterialNumberedBeforeAnEarlierOneIsWrittenStillLandsAtItsIndex) {
  // The texture table numbers a roof's material when the roof is met and
  // leaves the writing to the roof's faces; the same happens here with a
  // class whose object is asked without export.
  MakeTable(kModeClass, {});
  const InternalIndex first = doc().AddClass("First");
  const InternalIndex second = doc().AddClass("Second");
  NewScene();
  // GetIndexMatiere gives the class its number without writing a shader, which leaves index 0
  // taken while the list is still empty.
  ASSERT_EQ(settings.table->GetIndexMatiere(H(InClass(first))), 0);
  ASSERT_EQ(ShaderCount(), 0);

  // First holds index 0, so Second gets 1. Its shader can only stand at place 1 if place 0 is
  // filled as well; appending Second alone would put it at 0, and the faces of First would point
  // at it.
  EXPECT_EQ(ShaderOf(InClass(second)), "Second");
  EXPECT_EQ(ShaderOf(InClass(first)), "First");
  EXPECT_EQ(Names(), (Names_{"First", "Second"}));
}

TEST_F(SceneMaterialsTest, AMaterialIndexWithoutAMaterialGetsTheDefaultName) {
  MakeTable(kModeClass, {});
  NewScene();
  EXPECT_EQ(WriteMatiere(0), 0);
  TXString text;
  GetSdkRString(text, kMiscStrings, 10);
  ASSERT_EQ(ShaderCount(), 1);
  // Guards the comparison below: if the resource were missing, two empty names would match and
  // prove nothing.
  ASSERT_FALSE(text.ToUTF8().empty());
  EXPECT_EQ(NameAt(0), text.ToUTF8());
  // A negative index means no material. It is not an error, and no shader is added for it.
  EXPECT_EQ(WriteMatiere(-1), 0);
  EXPECT_EQ(ShaderCount(), 1);
}

TEST_F(SceneMaterialsTest, ShaderColoursAreTheHighBytesOfThePaletteChannels) {
  struct Row {
    const char* name;
    int paletteIndex;
    RGBColor rgb;
    SlvKit::SlvColor expected;
  };
  // The low byte is dropped, not rounded: 0x1234 gives 0x12, 0x00FF gives 0x00 although it is just
  // under 0x0100, and 0x0100 gives 0x01.
  const Row rows[] = {
      {"mixed channels", 100, {0x1234, 0xFFFF, 0x00FF}, {0, 0x12, 0xFF, 0x00}},
      {"just below and above a byte", 101, {0x00FF, 0x0100, 0xFF00}, {0, 0x00, 0x01, 0xFF}},
  };
  std::vector<StoredColor> colours;
  for (const Row& r : rows) {
    // The palette entry and the stored colour get the same RGB, so that the stored colour has an
    // exact match in the palette.
    doc().palette()[r.paletteIndex] = r.rgb;
    colours.push_back({r.rgb, std::u16string(r.name, r.name + std::strlen(r.name))});
  }
  MakeTable(1, colours);
  NewScene();
  WriteShadingInfo();
  ASSERT_EQ(ShaderCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(NameAt(i), r.name);
    EXPECT_EQ(ColourAt(i), r.expected) << r.name << ": " << Text(ColourAt(i)) << ", expected " << Text(r.expected);
  }
}

// ---- Names -------------------------------------------------------------------------------

TEST_F(SceneMaterialsTest, AFullLengthNameGoesOutAsUtf8AndComesBackAsTheSameMaterial) {
  // 63 units: accented letters, a character beyond the 16-bit range (a
  // surrogate pair) and one of three UTF-8 bytes.
  const std::u16string name = std::u16string(59, u'\u00E9') + u"\U0001F600" + u"\u20AC" + u"z";
  // 59 accented letters, 2 units of the surrogate pair, 1 and 1 make 63 units. In UTF-8 the same
  // name takes 118 + 4 + 3 + 1 = 126 bytes, so a buffer sized by units would be too short.
  ASSERT_EQ(name.size(), 63u);
  MakeTable(1, {{kRedRGB, name}, {kBlueRGB, u"B"}});
  NewScene();
  WriteShadingInfo();
  ASSERT_EQ(ShaderCount(), 2);
  EXPECT_EQ(NameAt(0), Utf8(name));
  Name uni = Uni(name);
  EXPECT_TRUE(FindShaderInSlvLib(uni.data()));

  // The written scene updated: the name read back finds its material, which
  // keeps its place; nothing is appended.
  delete settings.table;
  // The manager stays, and with it the shaders just written, which now play the scene being
  // updated. Only the table and the geometry are made anew.
  settings.table = nullptr;
  gExp->geometry = nullptr;
  // The table's order is now the reverse of the scene's. The scene has the long name at 0 and B at
  // 1, so indexes taken from the table's order would point each face at the wrong shader.
  MakeTable(1, {{kBlueRGB, u"B"}, {kRedRGB, name}});
  NewScene();
  EXPECT_EQ(UpdateShaders(), 0);
  EXPECT_EQ(ShaderCount(), 2);
  EXPECT_EQ(ShaderOf(Poly(kRed)), Utf8(name));
  EXPECT_EQ(ShaderOf(Poly(kBlue)), "B");
}

TEST_F(SceneMaterialsTest, FindShaderComparesWholeNames) {
  MakeTable(1, {});
  ExistingScene({{"Brick", kRedBytes}, {"Glass", kBlueBytes}});
  struct Row {
    const char16_t* name;
    bool found;
  };
  // The near misses are a prefix, a different case, a longer name and the empty name; each must
  // fail although "Brick" is in the list.
  for (const Row& r : {Row{u"Glass", true}, Row{u"Brick", true}, Row{u"Bric", false}, Row{u"brick", false},
                       Row{u"Bricks", false}, Row{u"", false}}) {
    Name uni = Uni(r.name);
    EXPECT_EQ(FindShaderInSlvLib(uni.data()), r.found) << Utf8(r.name);
  }
}

TEST_F(SceneMaterialsTest, AnyUseOfTheShaderListMarksTheExportAsInsideTheMaterials) {
  MakeTable(1, {});
  NewScene();
  ASSERT_FALSE(settings.inShaders);
  Name uni = Uni(u"X");
  // Even a lookup that finds nothing sets the flag. It matters beyond the shaders, because the
  // warning log stops taking lines once inShaders is set.
  FindShaderInSlvLib(uni.data());
  EXPECT_TRUE(settings.inShaders);
}

// ---- First use -----------------------------------------------------------------------

TEST_F(SceneMaterialsTest, ObjectsWithoutAMaterialWriteNothing) {
  MakeTable(1, {{kRedRGB, u"R"}});
  NewScene();
  EXPECT_EQ(GetAndExportIndexMatiere(nullptr), -1);
  // Green is in the palette but not in this table, so the object has no material and gets -1, just
  // as a null handle does.
  EXPECT_EQ(GetAndExportIndexMatiere(H(Poly(kGreen))), -1);
  EXPECT_EQ(ShaderCount(), 0);
  EXPECT_EQ(GetAndExportIndexMatiere(H(Poly(kRed))), 0);
  EXPECT_EQ(Names(), (Names_{"R"}));

  IndexesList parts;
  EXPECT_EQ(GetAndExportIndexMatiereAllParts(nullptr, parts), -1);
  EXPECT_EQ(GetAndExportIndexMatiereAllParts(H(Poly(kRed)), parts), 0);
  EXPECT_EQ(ShaderCount(), 1);
  // The way back from a material index: it gives the palette index of the colour, 181, not the
  // place of the shader.
  EXPECT_EQ(FindMatiere(0), kRed);
}

// ---- Update --------------------------------------------------------------------------

TEST_F(SceneMaterialsTest, UpdateKeepsTheSceneShadersAndAppendsTheTablesMissingOnes) {
  MakeTable(1, {{kRedRGB, u"A"}, {kBlueRGB, u"B"}});
  // Colours that differ from the table's blue for B, so that a shader overwritten by the update
  // would show.
  const SlvKit::SlvColor sceneB{0, 1, 2, 3}, sceneX{0, 4, 5, 6};
  ExistingScene({{"B", sceneB}, {"X", sceneX}});

  EXPECT_EQ(UpdateShaders(), 0);
  // The scene's shaders keep the places 0 and 1, and the table's missing A follows at 2. In a new
  // file A would have been 0 and B 1, so the update has to renumber the table's own materials.
  ASSERT_EQ(Names(), (Names_{"B", "X", "A"}));
  EXPECT_EQ(ColourAt(0), sceneB);
  EXPECT_EQ(ColourAt(1), sceneX);
  EXPECT_EQ(ColourAt(2), kRedBytes) << Text(ColourAt(2));
  EXPECT_EQ(settings.table->GetNextMIndex(), 4);
  EXPECT_TRUE(settings.inShaders);

  // Faces point at the shader of their own material, and nothing more is
  // written for materials the scene has.
  EXPECT_EQ(ShaderOf(Poly(kBlue)), "B");
  EXPECT_EQ(ShaderOf(Poly(kRed)), "A");
  EXPECT_EQ(ShaderCount(), 3);

  // The document keeps its own materials, not the scene's.
  ASSERT_EQ(settings.table->WriteTabShaders(), 0);
  std::vector<std::u16string> stored;
  for (const ColorRecordDO& r : StoredRecords(doc())) stored.push_back(Str(r.name));
  // Only the set of stored names counts here, not their order. X must not be among them, although
  // the table had to reserve its place during the update.
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, (std::vector<std::u16string>{u"A", u"B"}));
}

TEST_F(SceneMaterialsTest, UpdateOfAClassTableNumbersTheSceneShadersByPlace) {
  MakeTable(kModeClass, {});
  const InternalIndex walls = doc().AddClass("Walls");
  const InternalIndex glass = doc().AddClass("Glass");
  ExistingScene({{"Unknown", kGreenBytes}, {"Walls", kRedBytes}});

  EXPECT_EQ(UpdateShaders(), 0);
  EXPECT_EQ(ShaderCount(), 2);
  // The two scene shaders take the indexes 0 and 1, the unknown one included, so the next class
  // without a shader, Glass, gets 2 when its first object is met.
  EXPECT_EQ(settings.table->GetNextMIndex(), 2);
  EXPECT_EQ(ShaderOf(InClass(walls)), "Walls");
  EXPECT_EQ(ShaderOf(InClass(glass)), "Glass");
  EXPECT_EQ(Names(), (Names_{"Unknown", "Walls", "Glass"}));
}

TEST_F(SceneMaterialsTest, UpdateCutsASceneNameTooLongForTheTable) {
  MakeTable(1, {{kRedRGB, u"A"}});
  const std::string longName(70, 'x');
  ExistingScene({{longName, kGreenBytes}});
  EXPECT_EQ(UpdateShaders(), 0);
  ASSERT_EQ(Names(), (Names_{longName, "A"}));
  ColorRecordBDD scene{};
  // Only the table's record is cut; the scene's shader keeps all 70 characters. The long name
  // still takes index 0, so A follows at 1.
  ASSERT_TRUE(dynamic_cast<TSColor*>(settings.table)->GetRecordFromIndex(0, scene));
  EXPECT_EQ(Utf8(Str(scene.name)), std::string(kMaterialNameUnits, 'x'));
  EXPECT_EQ(ShaderOf(Poly(kRed)), "A");
}

}  // namespace
