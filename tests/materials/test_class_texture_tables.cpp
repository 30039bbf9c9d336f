// The class and texture material tables: numbering on first use, the keys
// that plug-in objects and containers impose, texture parts per object kind,
// and the scene's materials read by name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "materials/TSClassOrTxture.h"
#include "materials/TableForMode.h"
#include "tests/materials/table_test_support.h"

namespace {

using namespace table_tests;
using testing_support::TestHost;

// Tables over a drawing with classes up to ID 12 ("C2" .. "C12"; 1 is None).
class ClassTextureTest : public ::testing::Test {
 protected:
  // Classes are added in ascending order because the tests use bare class IDs: class 7 must be the
  // one named "C7", as the name check in the first test expects.
  ClassTextureTest() {
    for (int id = 2; id <= 12; ++id) doc().AddClass("C" + std::to_string(id));
  }
  host::Document& doc() { return host.doc(); }
  // The table works on the fixture's block rather than a copy, so a test may change a flag after
  // this call and the table obeys it. A second call replaces the block, so a table made earlier
  // must not be used after that.
  std::unique_ptr<tabShader> Table(Uint16 mode) {
    block = MakeBlock(mode);
    std::unique_ptr<tabShader> t(NewTabShader(block.get(), false));
    EXPECT_EQ(t->LoadTabShaders(1), 0);
    return t;
  }
  // Without a parent the object goes on the fixture's layer. The class is written straight into
  // the object, so an ID can be set without asking the document about it.
  host::HostObject* Object(Sint16 type, InternalIndex classId, host::HostObject* parent = nullptr) {
    host::HostObject* o = doc().NewObject(type, "", parent ? parent : layer);
    o->classId = classId;
    return o;
  }

  // Members are built in the order declared. The layer's initialiser already uses the host, so the
  // host has to stay first.
  TestHost host;
  host::HostObject* layer = host.doc().NewObject(kLayerType, "Layer-1", nullptr);
  std::unique_ptr<DataTabShader> block;
};

// ---- Class table ----------------------------------------------------------------

TEST_F(ClassTextureTest, ClassesAreNumberedOnFirstUse) {
  auto table = Table(5);
  // An empty table answers -1 here, which keeps it apart from a table whose single material has
  // number 0.
  EXPECT_EQ(table->GetMaxIndexTabShader(), -1);
  EXPECT_EQ(table->GetIndexMatiere(H(Object(kPoly3DType, 12))), 0);
  EXPECT_EQ(table->GetIndexMatiere(H(Object(kPoly3DType, 7))), 1);
  // Class 12 already has a record, so its old number comes back and the count stays at 2.
  EXPECT_EQ(table->GetIndexMatiere(H(Object(kPoly3DType, 12))), 0);
  EXPECT_EQ(table->NbMatiere(), 2);
  EXPECT_EQ(table->GetMaxIndexTabShader(), 1);
  // This is the reverse lookup, from number to key: number 1 went to class 7. A number without a
  // record gives -1.
  EXPECT_EQ(table->FindMIndex(1), 7);
  EXPECT_EQ(table->FindMIndex(5), -1);
  EXPECT_FALSE(table->IsThisIndexBeenExported(0));

  Name n{};
  EXPECT_EQ(Str(table->GetMName(7, n.data())), u"C7");
  EXPECT_TRUE(table->IsOkForExport());
}

TEST_F(ClassTextureTest, TheNoneClassIsSkippedOnlyWithTheFlag) {
  const InternalIndex none = doc().noneClassId();
  struct Case {
    const char* name;
    Uint8 skip;
    short expected;
  };
  for (const Case& c : {Case{"skip flag set", 1, -1}, Case{"flag clear", 0, 0}}) {
    auto table = Table(5);
    // The block is changed after the table was loaded, so the table has to consult these fields at
    // the time of the lookup.
    block->SkipNoneClass = c.skip;
    block->IgnoredKey = c.skip ? Sint16(none) : -1;  // as the block's reader sets it
    EXPECT_EQ(table->GetIndexMatiere(H(Object(kPoly3DType, none))), c.expected) << c.name;
    // A skipped class leaves no gap. With the flag, None makes no record and class 3 gets 0;
    // without it, None takes 0 and class 3 gets 1.
    EXPECT_EQ(table->GetIndexMatiere(H(Object(kPoly3DType, 3))), c.skip ? 0 : 1) << c.name;
  }
}

TEST_F(ClassTextureTest, AClassTheHostDoesNotKnowGetsNoMaterial) {
  auto table = Table(5);
  // The fixture's classes end at 12, so 40 is unknown to the document. The refusal must not leave
  // a record behind, or class 3 would start at 1.
  EXPECT_EQ(table->GetMIndex(40), -1);
  EXPECT_EQ(table->NbMatiere(), 0);
  // The next real class still gets the first number.
  EXPECT_EQ(table->GetMIndex(3), 0);
}

TEST_F(ClassTextureTest, PlugInObjectImposesItsClassWithTheFlag) {
  for (Uint8 flag : {Uint8(1), Uint8(0)}) {
    auto table = Table(5);
    block->PIOAsWhole = flag;
    host::HostObject* pio = Object(kPluginObjectType, 9);
    // With the flag set, class 9 stands in for the class of whatever is looked up until PopPIO.
    // Objects of class 3 and class 4 then share the record with key 9.
    table->PushPIO(H(pio));
    short part = table->GetIndexMatiere(H(Object(kPoly3DType, 3)));
    short other = table->GetIndexMatiere(H(Object(kPoly3DType, 4)));
    table->PopPIO();
    // The answer is 1 in both runs, but for different reasons. With the flag, class 4 gets its own
    // record here, after class 9; without it, class 4 was already numbered 1 inside the plug-in
    // object.
    short after = table->GetIndexMatiere(H(Object(kPoly3DType, 4)));
    if (flag) {
      EXPECT_EQ(part, 0);
      EXPECT_EQ(other, 0);
      EXPECT_EQ(table->FindMIndex(0), 9);
      EXPECT_EQ(after, 1);
    } else {
      EXPECT_EQ(part, 0);
      EXPECT_EQ(other, 1);
      EXPECT_EQ(table->FindMIndex(0), 3);
      EXPECT_EQ(after, 1);
    }
  }
}

TEST_F(ClassTextureTest, TwoDObjectsBorrowTheLastContainersClass) {
  auto table = Table(5);
  EXPECT_EQ(table->GetIndexMatiere(H(Object(kExtrudeType, 4))), 0);  // extrude of class 4
  // The rectangle's own class 6 is ignored and makes no record. It takes key 4 from the extrude
  // before it, hence number 0, and class 6 is numbered first by the polygon below.
  EXPECT_EQ(table->GetIndexMatiere(H(Object(kRectType, 6))), 0);      // a 2D object of class 6
  EXPECT_EQ(table->GetIndexMatiere(H(Object(kPoly3DType, 6))), 1);    // a 3D polygon of class 6
  EXPECT_EQ(table->GetIndexMatiere(H(Object(kRoofType, 8))), 2);      // a roof: the new container
  // Class 6 has number 1 by now, so the answer 2 shows that the key came from the roof and not
  // from the object itself.
  EXPECT_EQ(table->GetIndexMatiere(H(Object(2, 6))), 2);
}

TEST_F(ClassTextureTest, TwoDObjectsBeforeAnyContainerGetNoMaterial) {
  auto table = Table(5);
  // No container has been looked up yet, so there is no class to borrow and the object's own class
  // 6 is not used instead. A null handle gives the same -1.
  EXPECT_EQ(table->GetIndexMatiere(H(Object(kRectType, 6))), -1);
  EXPECT_EQ(table->GetIndexMatiere(nullptr), -1);
}

TEST_F(ClassTextureTest, ClassSceneMaterialsByName) {
  auto table = Table(5);
  table->InitTS();
  Name quoted = Uni(u"\"C8\"");
  Name unknown1 = Uni(u"Glass"), unknown2 = Uni(u"Steel"), again = Uni(u"C8");
  // The buffer is passed writable and shortened by the call: its length unit drops from 4 to 2.
  // That is why the names are held in variables.
  table->AddMaterialFromDB(quoted.data());
  EXPECT_EQ(Str(quoted.data()), u"C8") << "quotes are stripped in place";
  table->AddMaterialFromDB(unknown1.data());
  table->AddMaterialFromDB(unknown2.data());
  table->AddMaterialFromDB(again.data());
  // The scene's second "C8" keeps its place (index 3) under a key that names
  // nothing, so the numbers stay the shaders' places in the scene.
  EXPECT_EQ(table->NbMatiere(), 4);
  EXPECT_EQ(table->FindMIndex(0), 8);
  // The value -1 is also the answer for a number without a record. The count of 4 checked above is
  // what proves that "Glass" really holds place 1.
  EXPECT_EQ(table->FindMIndex(1), -1);
  EXPECT_EQ(table->FindMIndex(2), -2);
  EXPECT_EQ(table->FindMIndex(3), -3);
  // Materials read from the scene count as exported from the start, since the scene already has
  // them.
  for (Uint32 i = 0; i < 4; ++i) EXPECT_TRUE(table->IsThisIndexBeenExported(i)) << i;
  EXPECT_EQ(table->GetMaxIndexTabShader(), 3);

  // Objects of class 8 use the scene's first material of that name; a new
  // class follows the scene's last shader.
  EXPECT_EQ(table->GetIndexMatiere(H(Object(kPoly3DType, 8))), 0);
  EXPECT_EQ(table->GetIndexMatiere(H(Object(kPoly3DType, 5))), 4);
  EXPECT_FALSE(table->IsThisIndexBeenExported(4));
  table->ShaderIndexHasBeenExported(4);
  EXPECT_TRUE(table->IsThisIndexBeenExported(4));
  // This is the "no material" number -1 seen as unsigned. It counts as exported, while an ordinary
  // number past the end, such as 9, does not.
  EXPECT_TRUE(table->IsThisIndexBeenExported(Uint32(-1)));
  EXPECT_FALSE(table->IsThisIndexBeenExported(9));
}

TEST_F(ClassTextureTest, ClassColourVisibilityAndAssignment) {
  auto table = Table(5);
  doc().FindClass(7)->colors = {11, 22, 33, 44};
  doc().FindClass(7)->visibility = kVisibilityInvisible;
  ASSERT_EQ(table->GetMIndex(7), 0);
  // Colours are asked for by material number, here 0, whereas the visibility calls below take the
  // class key 7. Mixing the two would address another class.
  EXPECT_EQ(table->GetMaterialColor(0), 22);
  EXPECT_EQ(table->GetMaterialColor(5), -1);

  EXPECT_EQ(table->GetVisibility(7), Uint8(kVisibilityInvisible));
  EXPECT_EQ(table->GetVisibility(-1), 0);
  table->SetVisibility(7, Uint8(kVisibilityVisible));
  EXPECT_EQ(doc().FindClass(7)->visibility, kVisibilityVisible);

  host::HostObject* o = Object(kPoly3DType, 3);
  // For a class table, assigning a material means changing the object's class. GetShader then
  // reads that class back as a single key.
  table->SetShader(H(o), 7);
  EXPECT_EQ(o->classId, 7);
  ShaderList keys;
  EXPECT_EQ(table->GetShader(H(o), keys), 1);
  EXPECT_EQ(keys.count, 1);
  EXPECT_EQ(keys.keys[0], 7);

  // The argument is the key, not the number: class 7 sits at number 0, and its removal empties the
  // table.
  table->DeleteMaterial(7);
  EXPECT_EQ(table->NbMatiere(), 0);
}

// ---- Texture table -------------------------------------------------------------------

TEST_F(ClassTextureTest, TextureKeysFollowTheObjectKindsParts) {
  struct Case {
    const char* name;
    Sint16 type;
    std::vector<Sint16> parts;
  };
  const Case cases[] = {
      {"extrude", 24, {4, 5, 6}},
      {"sweep", 34, {4, 5, 6}},
      {"mesh-like 38", 38, {4, 5, 6}},
      {"wall", 68, {7, 8, 9, 10, 11, 12, 13}},
      {"roof", 71, {14, 15, 16}},
      {"roof element", 83, {17, 18, 19, 20, 21, 22, 23}},
      {"3D polygon", 25, {3}},
      {"CSG solid", 84, {3}},
  };
  auto table = Table(6);
  for (const Case& c : cases) {
    host::HostObject* o = Object(c.type, 1);
    // Each part gets a value that names it, so a key tells which part it was read from: an extrude
    // must yield 504, 505 and 506.
    for (Sint16 part = 0; part < 30; ++part) o->edit().textures[part] = 500 + part;
    ShaderList keys;
    EXPECT_EQ(table->GetShader(H(o), keys), 0) << c.name;
    // A wrong count has to stop the test here, because the loop below indexes the keys by the
    // expected length.
    ASSERT_EQ(keys.count, Sint16(c.parts.size())) << c.name;
    for (size_t i = 0; i < c.parts.size(); ++i)
      EXPECT_EQ(keys.keys[i], 500 + c.parts[i]) << c.name << " key " << i;
  }
}

TEST_F(ClassTextureTest, TexturesAreNumberedOnFirstUseAndZeroIsNone) {
  auto table = Table(6);
  InternalIndex oak = doc().AddTexture("Oak");
  InternalIndex pine = doc().AddTexture("Pine");
  host::HostObject* a = Object(25, 1);
  a->edit().textures[3] = pine;
  host::HostObject* b = Object(25, 1);
  b->edit().textures[3] = oak;
  host::HostObject* bare = Object(25, 1);
  // Numbers follow the order of use, not of creation: Pine was added second but is met first and
  // gets 0.
  EXPECT_EQ(table->GetIndexMatiere(H(a)), 0);
  EXPECT_EQ(table->GetIndexMatiere(H(b)), 1);
  EXPECT_EQ(table->GetIndexMatiere(H(bare)), -1);
  EXPECT_EQ(table->FindMIndex(1), oak);
  EXPECT_EQ(table->GetMaterialColor(1), 1);
  Name n{};
  EXPECT_EQ(Str(table->GetMName(pine, n.data())), u"Pine");

  table->SetShader(H(bare), oak);
  EXPECT_EQ(bare->edit().textures[0], oak);
}

TEST_F(ClassTextureTest, TextureSceneMaterialsByName) {
  auto table = Table(6);
  InternalIndex oak = doc().AddTexture("Oak");
  Name known = Uni(u"Oak"), unknown = Uni(u"Marble"), quoted = Uni(u"\"Oak\"");
  table->AddMaterialFromDB(unknown.data());
  table->AddMaterialFromDB(known.data());
  table->AddMaterialFromDB(known.data());
  table->AddMaterialFromDB(quoted.data());  // texture names keep their quotes
  // The second "Oak" keeps its place in the scene under a key of its own.
  EXPECT_EQ(table->NbMatiere(), 4);
  // Invented keys count the names that could not be matched, not their places. The names at places
  // 0, 2 and 3 get -1, -2 and -3, while place 1 holds the real key.
  EXPECT_EQ(table->FindMIndex(0), -1);
  EXPECT_EQ(table->FindMIndex(1), oak);
  EXPECT_EQ(table->FindMIndex(2), -2);
  EXPECT_EQ(table->FindMIndex(3), -3);
  host::HostObject* o = Object(25, 1);
  o->edit().textures[3] = oak;
  EXPECT_EQ(table->GetIndexMatiere(H(o)), 1);
}

TEST_F(ClassTextureTest, NameLengthDecidesFitnessForTheScene) {
  auto table = Table(6);
  EXPECT_TRUE(table->IsOkForExport()) << "empty table";
  InternalIndex fits = doc().AddTexture(std::string(63, 'a'));
  InternalIndex tooLong = doc().AddTexture(std::string(64, 'b'));
  table->GetMIndex(fits);
  // The 64-unit name is already in the document, yet the table still fits. What counts is the keys
  // taken into the table, and 63 units is still accepted.
  EXPECT_TRUE(table->IsOkForExport());
  table->GetMIndex(tooLong);
  EXPECT_FALSE(table->IsOkForExport());
  Name n{};
  table->GetMName(tooLong, n.data());
  EXPECT_EQ(n[0], 62) << "a long name keeps 62 units";
}

// The export notes the keys that the walk will ask for before any record
// exists; the test sees their names, not those of refused keys.
TEST_F(ClassTextureTest, NotedKeysCountForFitness) {
  const InternalIndex longClass = doc().AddClass(std::string(70, 'c'));
  auto classes = Table(5);
  auto* keyed = dynamic_cast<TSClassOrTxture*>(classes.get());
  ASSERT_NE(keyed, nullptr);
  keyed->NoteKeyToExport(4);
  EXPECT_TRUE(classes->IsOkForExport());
  keyed->NoteKeyToExport(longClass);
  EXPECT_FALSE(classes->IsOkForExport());
  EXPECT_EQ(classes->NbMatiere(), 0) << "noting makes no material";
  classes->LoadTabShaders(1);
  EXPECT_TRUE(classes->IsOkForExport()) << "a fresh load forgets the noted keys";

  // Refused: the ignored key (the None class with the skip flag).
  auto skipping = Table(5);
  // The second Table call has put a new block in the fixture, so this sets the ignored key for the
  // new table and not for the first one.
  block->IgnoredKey = Sint16(longClass);
  dynamic_cast<TSClassOrTxture*>(skipping.get())->NoteKeyToExport(longClass);
  EXPECT_TRUE(skipping->IsOkForExport());
}

TEST_F(ClassTextureTest, RoofElementRemembersItsMaterial) {
  auto table = Table(6);
  InternalIndex slate = doc().AddTexture("Slate");
  host::HostObject* element = Object(83, 1);
  element->edit().textures[17] = slate;
  table->PushRoofer(H(element));
  // The start value 9 differs from the expected 0, so the check proves that the call wrote the
  // number. Its return value is a separate status.
  short index = 9;
  EXPECT_EQ(table->PopRooferMaterial(index), 0);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(table->FindMIndex(0), slate);
}

TEST_F(ClassTextureTest, AFullStoreGivesNoMaterial) {
  auto table = Table(6);
  // The test adds no textures for these keys. The texture table numbers them anyway, unlike the
  // class table, which refuses an unknown class.
  for (int key = 1; key <= 2000; ++key) ASSERT_EQ(table->GetMIndex(key), short(key - 1)) << key;
  EXPECT_FALSE(table->MaterialsLeftOut());
  // The store holds 2000 records. Key 2001 is refused without disturbing the others, and the
  // refusal is remembered until the next load.
  EXPECT_EQ(table->GetMIndex(2001), -1);
  EXPECT_TRUE(table->MaterialsLeftOut());
  EXPECT_EQ(table->NbMatiere(), 2000);
  EXPECT_EQ(table->GetMaxIndexTabShader(), 1999);
  table->LoadTabShaders(1);
  EXPECT_FALSE(table->MaterialsLeftOut());
}

TEST_F(ClassTextureTest, InitTSForgetsTheRememberedKeys) {
  auto table = Table(5);
  block->PIOAsWhole = 1;
  auto* classes = dynamic_cast<TSClassOrTxture*>(table.get());
  ASSERT_NE(classes, nullptr);
  table->GetIndexMatiere(H(Object(kExtrudeType, 4)));
  table->PushPIO(H(Object(kPluginObjectType, 9)));
  // The two remembered keys are independent: pushing the plug-in object of class 9 leaves the
  // extrude's class 4 in place.
  EXPECT_EQ(classes->LastContainerKey(), 4);
  EXPECT_EQ(classes->PIOKey(), 9);
  ASSERT_EQ(table->InitTS(), 0);
  EXPECT_EQ(classes->LastContainerKey(), -1);
  EXPECT_EQ(classes->PIOKey(), -1);
  EXPECT_EQ(table->NbMatiere(), 0);
  EXPECT_EQ(table->WriteTabShaders(), 0);
  EXPECT_EQ(table->CheckTabShader(), 0);
}

TEST_F(ClassTextureTest, StoreFailureLeavesATableWithoutMaterials) {
  auto table = Table(5);
  // The gate outlives the table, so it has to be cleared again below or later tests would find
  // their allocations refused too.
  SetBddAllocGate([](size_t) { return false; });
  EXPECT_EQ(table->InitTS(), 3);
  // Loading reports 0 even though no store could be made, so its result does not tell whether the
  // table can hold materials.
  EXPECT_EQ(table->LoadTabShaders(1), 0);
  SetBddAllocGate(nullptr);
  // The gate is open again, but the lookup does not retry the allocation. The table stays without
  // materials and still answers every call here.
  EXPECT_EQ(table->GetMIndex(3), -1);
  EXPECT_EQ(table->GetMaxIndexTabShader(), -1);
  EXPECT_TRUE(table->IsOkForExport());
}

}  // namespace
