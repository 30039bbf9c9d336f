// The typed host helpers against the in-process host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/Module.h"
#include "platform/Bundle.h"
#include "support/HostUtils.h"
#include "support/ResourceStrings.h"
#include "tests/fixtures/PascalString.h"
#include "tests/fixtures/TestHost.h"

namespace {

using host::Document;
using host::HostObject;
using testing_support::BundleDir;
using testing_support::PascalString;
using testing_support::PascalText;
using testing_support::TempDir;
using testing_support::TestHost;

// GoogleTest builds a new fixture for each TEST_F, so variables, units, logs and routines set on
// the host in one test do not reach the next.
class HostUtilsTest : public ::testing::Test {
 protected:
  Document& doc() { return host.doc(); }
  // Without a parent the object goes onto the fixture's layer. The name stays empty, which matters
  // to the unique ID test; a named object has to be made through doc() directly.
  HostObject* NewObject(Sint16 type, HostObject* parent = nullptr) {
    return doc().NewObject(type, "", parent ? parent : layer);
  }
  TestHost host;
  // This initializer uses host, and members are built in declaration order, so host must stay
  // declared above layer.
  HostObject* layer = host.doc().NewObject(kLayerType, "Layer-1", nullptr);
};

// ---- Object variables -------------------------------------------------------

TEST_F(HostUtilsTest, WritersStoreTheTypeCodeAndReadersGetTheValueBack) {
  // The C++ type of the argument picks the overload and with it the stored type code, so the
  // variables below must keep their exact types: an int in place of the short would store 7, not
  // 1.
  HostObject* o = NewObject(2);
  char** h = o->handle();
  // Looks at the object's own table rather than going through GetVariable, so a writer and a
  // reader that agree on a wrong code still fail. at() throws if the writer stored nothing.
  auto storedType = [&](short selector) { return o->variables().at(selector).GetType(); };

  // The read-back variable starts with a different value from the one written, here and below. A
  // reader that does nothing leaves its argument alone, and equal starting values would hide that.
  unsigned char b = 1, bBack = 0;
  SetVariable(h, 1, b);
  GetVariable(h, 1, bBack);
  EXPECT_EQ(storedType(1), 0);
  EXPECT_EQ(bBack, 1);

  short s = -1234, sBack = 0;
  SetVariable(h, 2, s);
  GetVariable(h, 2, sBack);
  EXPECT_EQ(storedType(2), 1);
  EXPECT_EQ(sBack, -1234);

  WorldPt p(3, 4), pBack;
  SetVariable(h, 3, p);
  GetVariable(h, 3, pBack);
  EXPECT_EQ(storedType(3), 2);
  EXPECT_EQ(pBack.x, 3);
  EXPECT_EQ(pBack.y, 4);

  double d = 2.75, dBack = 0;
  SetVariable(h, 4, d);
  GetVariable(h, 4, dBack);
  EXPECT_EQ(storedType(4), 3);
  EXPECT_EQ(dBack, 2.75);

  WorldPt3 q(1, 2, 3), qBack;
  SetVariable(h, 5, q);
  GetVariable(h, 5, qBack);
  EXPECT_EQ(storedType(5), 6);
  EXPECT_EQ(qBack, q);

  // 70000 does not fit in 16 bits, so a long that passed through a short on the way would come
  // back changed.
  int l = 70000, lBack = 0;
  SetVariable(h, 6, l);
  GetVariable(h, 6, lBack);
  EXPECT_EQ(storedType(6), 7);
  EXPECT_EQ(lBack, 70000);

  char c = 'Q', cBack = 0;
  SetVariable(h, 7, c);
  GetVariable(h, 7, cBack);
  EXPECT_EQ(storedType(7), 11);
  EXPECT_EQ(cBack, 'Q');

  // The layer's handle serves as a value that is certainly a live handle and differs from h
  // itself.
  char** handle = layer->handle();
  char** handleBack = nullptr;
  SetVariable(h, 8, handle);
  GetVariable(h, 8, handleBack);
  EXPECT_EQ(storedType(8), 18);
  EXPECT_EQ(handleBack, handle);
}

// The reader writes to its argument only when the answer has the matching type. Callers can
// therefore load a default first and call without checking, and no conversion between number types
// takes place.
TEST_F(HostUtilsTest, ReaderKeepsTheValueWhenTheHostAnswersWithAnotherType) {
  HostObject* o = NewObject(2);
  char** h = o->handle();
  // The blocks are planted directly in the object, because SetVariable would pick the type code
  // itself and the mismatches could not be set up.
  o->edit().variables[1] = TVariableBlock(2.5);                  // real
  o->edit().variables[2] = TVariableBlock(Sint16(1));            // short
  o->edit().variables[3] = TVariableBlock(WorldPt3(7, 8, 9));    // 3D point
  o->edit().variables[4] = TVariableBlock(Sint16(5));            // short

  short s = 42;
  GetVariable(h, 1, s);
  EXPECT_EQ(s, 42) << "a real answer for a short";
  unsigned char b = 0;
  GetVariable(h, 2, b);
  EXPECT_EQ(b, 0) << "a short answer for a Boolean";
  // The stored short is 1. Starting from 0 shows that it is not converted, and starting from 2
  // shows that the old byte is not normalised to 0 or 1 either.
  unsigned char notZeroOrOne = 2;
  GetVariable(h, 2, notZeroOrOne);
  EXPECT_EQ(notZeroOrOne, 2) << "a short answer for a Boolean that held 2";
  WorldPt p(1, 2);
  GetVariable(h, 3, p);
  EXPECT_EQ(p, WorldPt(1, 2)) << "a 3D point answer for a 2D point";
  int l = -9;
  GetVariable(h, 4, l);
  EXPECT_EQ(l, -9) << "a short answer for a long";
  double d = 6.5;
  // Selector 99 was never stored, so a missing variable behaves like one of the wrong type.
  GetVariable(h, 99, d);
  EXPECT_EQ(d, 6.5) << "no such variable";
}

// Unlike the typed readers, the string reader converts: the long -17 arrives as the text "-17". A
// missing variable still leaves the caller's text as it was.
TEST_F(HostUtilsTest, VariableStringTakesAnyTypeAsText) {
  HostObject* o = NewObject(2);
  o->edit().variables[1] = TVariableBlock(Sint32(-17));
  TXString text("before");
  GetVariableString(o->handle(), 1, text);
  EXPECT_EQ(text.ToUTF8(), "-17");

  // Selector 2 holds nothing on this object, so the text must survive the call.
  text = TXString("kept");
  GetVariableString(o->handle(), 2, text);
  EXPECT_EQ(text.ToUTF8(), "kept");

  SetVariableString(o->handle(), 3, TXString("Stairs"));
  EXPECT_EQ(o->variables().at(3).GetType(), TVariableBlock::kString);
  EXPECT_EQ(o->variables().at(3).GetTXString().ToUTF8(), "Stairs");
}

// ---- Tolerance ------------------------------------------------------------------

struct NearlyCase {
  const char* name;
  double a, b;
  bool equal;
};

// The tolerance is 1e-13, relative for large values and absolute for tiny ones. At 1e6 a
// difference of 1e-8 is 1e-14 of the value and passes, while 1e-6 is 1e-12 of it and fails. 1e-14
// and 5e-14 differ greatly in proportion but by just 4e-14, so they pass. The limit itself counts
// as equal.
TEST(NearlyEqual, CoordinatePairs) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const NearlyCase cases[] = {
      {"relative tolerance at 1e6", 1e6, 1e6 + 1e-8, true},
      {"beyond the relative tolerance", 1e6, 1e6 + 1e-6, false},
      {"negative, relative", -1e6, -1e6 - 1e-8, true},
      {"both tiny: absolute tolerance", 1e-14, 5e-14, true},
      {"zero and 2e-13", 0, 2e-13, false},
      {"zero and 1e-13 (the tolerance itself)", 0, 1e-13, true},
      {"one tiny, one small: absolute", 1e-14, 1e-12, false},
      {"exactly equal", 12.5, 12.5, true},
      {"NaN", nan, nan, false},
  };
  for (const NearlyCase& c : cases) {
    // The other coordinates are identical, so the result depends on the tested pair alone, and a
    // function that skipped one axis would fail there.
    WorldPt a(c.a, 5), b(c.b, 5);  // the pair in x
    WorldPt ay(5, c.a), by(5, c.b);  // the pair in y
    WorldPt3 a3(1, 2, c.a), b3(1, 2, c.b);  // the pair in z
    EXPECT_EQ(WorldPtsAreNearlyEqual(a, b), c.equal) << c.name << ": x " << c.a << " vs " << c.b;
    EXPECT_EQ(WorldPtsAreNearlyEqual(ay, by), c.equal) << c.name << ": y " << c.a << " vs " << c.b;
    EXPECT_EQ(WorldPt3sAreNearlyEqual(a3, b3), c.equal) << c.name << ": z " << c.a << " vs " << c.b;
  }
}

// ---- Units ----------------------------------------------------------------------

struct CoefCase {
  const char* name;
  double unitsPerInch, scaleFactor;
  // 0 asks for millimetres and 1 for centimetres; another value is treated as centimetres.
  tCoefUnit unit;
  int expected;
};

TEST_F(HostUtilsTest, GetCoefDividesRoundsAndClamps) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const CoefCase cases[] = {
      {"P 254, millimetres", 25.4, 10, 0, 10},
      {"P 254, centimetres", 25.4, 10, 1, 100},
      {"any other unit is centimetres", 25.4, 10, 7, 100},
      {"half rounds up", 63.5, 1, 0, 3},
      {"negative half rounds away from zero", 63.5, -1, 0, -3},
      {"below half rounds down", 25.4 * 2.4, 1, 0, 2},
      {"too large clamps", 1e300, 1, 0, std::numeric_limits<int>::max()},
      {"too small clamps", -1e300, 1, 0, std::numeric_limits<int>::min()},
      {"NaN gives 0", nan, 1, 0, 0},
  };
  for (const CoefCase& c : cases) {
    // GetCoef takes just the unit and reads the rest from the document, so both settings must be
    // in place before the call.
    doc().units().unitsPerInch = c.unitsPerInch;
    doc().units().scaleFactor = c.scaleFactor;
    EXPECT_EQ(GetCoef(c.unit), c.expected)
        << c.name << ": " << c.unitsPerInch << " x " << c.scaleFactor << ", unit " << c.unit;
  }
}

// ---- Bundles ----------------------------------------------------------------------

struct BundleCase {
  const char* name;
  // An empty string would still create a file; std::nullopt creates none.
  std::optional<std::string> info;  // Info.json, none for a folder without one
  // 0 means that the information file was read as a JSON object, even if it yields no usable
  // version. -1 means that there was no such object to read.
  short result;
  std::string version;  // as Pascal bytes
};

// A version that cannot be delivered whole is left out, not cut. The 32-byte buffer spends one
// byte on the length, so 31 bytes fit and 32 give an empty string. The limit applies to Mac Roman
// text, where the two UTF-8 bytes of the accented letter become one.
TEST(BundleVersion, FromTheInformationFile) {
  const BundleCase cases[] = {
      {"version present", R"({"identifier": "t.a", "shortVersion": "8.1.2"})", 0, "8.1.2"},
      {"no version key", R"({"identifier": "t.b", "version": "8"})", 0, ""},
      {"no information file", std::nullopt, -1, ""},
      {"not JSON", "{\"shortVersion\": ", -1, ""},
      {"not an object", "[1, 2]", -1, ""},
      {"version not a string", R"({"shortVersion": 8})", 0, ""},
      {"31 bytes fit", R"({"shortVersion": "1234567890123456789012345678901"})", 0,
       "1234567890123456789012345678901"},
      {"32 bytes do not", R"({"shortVersion": "12345678901234567890123456789012"})", 0, ""},
      {"Mac Roman text", "{\"shortVersion\": \"8 b\xC3\xA9ta\"}", 0, "8 b\x8Eta"},
      {"no Mac Roman form", "{\"shortVersion\": \"8 \xE7\x89\x88\"}", 0, ""},
  };
  for (const BundleCase& c : cases) {
    // A folder for each case keeps the Info.json of one case from being found by the next, which
    // the case without a file depends on.
    TempDir dir;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before the bundle is registered and read.
    if (c.info) std::ofstream(dir.path / "Info.json") << *c.info;
    CFBundleRef bundle = platform::RegisterLoadedBundle(dir.path);
    unsigned char out[32];
    // The filler and the false length of 5 make a failure visible: a call that forgot to set the
    // length would return "xxxxx" instead of an empty string.
    std::memset(out, 'x', sizeof out);
    out[0] = 5;
    short r = GetBundleVersion(bundle, out);
    EXPECT_EQ(r, c.result) << c.name;
    EXPECT_EQ(PascalText(out), c.version) << c.name << ": result " << r;
  }
  // A null bundle must also clear the length byte, so that a caller who ignores the result does
  // not use the old text "abc".
  unsigned char out[32] = {3, 'a', 'b', 'c'};
  EXPECT_EQ(GetBundleVersion(nullptr, out), -1);
  EXPECT_EQ(out[0], 0);
}

// GetExternalVers is used here without a result, so an empty string is the sign that the bundle
// was not found. The built bundle has to be registered first, because the lookup goes by
// identifier among the loaded bundles.
TEST(BundleVersion, ExternalVersionOfTheBuiltBundle) {
  platform::RegisterLoadedBundle(BundleDir());
  unsigned char out[32] = {3, 'o', 'l', 'd'};
  GetExternalVers("Solvane.Export", out);
  EXPECT_EQ(PascalText(out), SLV_PROJECT_VERSION);

  // The length is set back to 3 before each failing lookup; otherwise a zero left by the previous
  // call would let the check pass.
  out[0] = 3;
  GetExternalVers("Solvane.Nothing", out);
  EXPECT_EQ(out[0], 0) << "unknown identifier";
  out[0] = 3;
  GetExternalVers(nullptr, out);
  EXPECT_EQ(out[0], 0) << "null identifier";
}

TEST(BundleVersion, TheHostsLoaderRegistersTheBundle) {
  // A bundle of its own identifier around the built module: only the loader
  // can have made it known.
  TempDir dir;
  // The link lets the built module load from a folder whose Info.json carries a different
  // identifier, without touching the real bundle.
  std::filesystem::create_symlink(BundleDir() / "SolvaneExport.so", dir.path / "SolvaneExport.so");
  std::ofstream(dir.path / "Info.json")
      << R"({"executable": "SolvaneExport.so", "identifier": "Solvane.Export.LoaderTest", "shortVersion": "9.9"})";
  // Establishes that the identifier is unknown beforehand; without this the final check could be
  // met by an earlier registration.
  ASSERT_EQ(platform::FindLoadedBundle("Solvane.Export.LoaderTest"), nullptr);
  {
    // app is declared before module so that the module is destroyed first, while its host still
    // exists. Both are gone before the version is looked up, so the registration has to outlive
    // them.
    host::Host app;
    std::string error;
    auto module = host::PluginModule::Load(app, dir.path, error);
    ASSERT_NE(module, nullptr) << error;
  }
  unsigned char out[32] = {0};
  GetExternalVers("Solvane.Export.LoaderTest", out);
  EXPECT_EQ(PascalText(out), "9.9");
}

// ---- Host settings and requests -----------------------------------------------------

TEST_F(HostUtilsTest, RenderingModuleFromProgramVariable240) {
  // A program variable that does not exist counts as "not installed" rather than as an error.
  EXPECT_FALSE(RendererModuleInstalled()) << "the host has no such variable";
  doc().programVariables()[240] = TVariableBlock(true);
  EXPECT_TRUE(RendererModuleInstalled());
  doc().programVariables()[240] = TVariableBlock(false);
  EXPECT_FALSE(RendererModuleInstalled());
}

TEST_F(HostUtilsTest, PlanRotationUndoAndUpdateRequest) {
  EXPECT_EQ(GetPlanRotationAngle(), 0) << "no setting 93";
  doc().realSettings()[93] = 30.5;
  EXPECT_EQ(GetPlanRotationAngle(), 30.5);

  // The log is compared as a whole, so the order counts: the undo method is set first and the name
  // after it. The name comes from the string resource at list kMiscStrings, index 22.
  UndoNameMethod(kMiscStrings, 22, 3);
  EXPECT_EQ(host.app.undoLog(), (std::vector<std::string>{"method 3", "name Solvane Export"}));

  RegisterPIOForUpdate(TXString("Door"), 2);
  EXPECT_EQ(host.app.requestLog(), std::vector<Sint16>{3663});
}

struct DocNameCase {
  const char* name;
  // SetFilePath receives this as it is, the empty string included.
  std::string filePath;  // empty: the document has no file
  bool keepExtension;
  std::string expected;
};

// An extension is dropped only if the dot is fourth from the end, so "Plan.drn" loses it and
// "Plan.vw" does not. The result is then limited to 63 bytes: 61 letters plus ".drn" make 65 and
// are cut after ".d". With 62 letters and a two-byte character the cut would fall inside that
// character, so it is left out whole and 62 bytes remain.
TEST_F(HostUtilsTest, ActiveDocumentName) {
  const std::string base61(61, 'a');
  const DocNameCase cases[] = {
      {"extension dropped", "/d/Plan.drn", false, "Plan"},
      {"extension kept", "/d/Plan.drn", true, "Plan.drn"},
      {"no extension", "/d/Plan", false, "Plan"},
      {"two characters", "/d/Pl", false, "Pl"},
      {"dot not fourth from the end", "/d/Plan.vw", false, "Plan.vw"},
      {"only an extension", "/d/.drn", false, ""},
      {"long name: extension dropped before the cut", "/d/" + base61 + ".drn", false, base61},
      {"long name kept: cut to 63", "/d/" + base61 + ".drn", true, base61 + ".d"},
      {"cut never splits a character", "/d/" + std::string(62, 'b') + "\xC3\xA9" + ".drn", true,
       std::string(62, 'b')},
      {"UTF-8 bytes", "/d/Pl\xC3\xA4n.drn", false, "Pl\xC3\xA4n"},
      {"no file: untouched", "", false, "untouched"},
  };
  for (const DocNameCase& c : cases) {
    doc().SetFilePath(c.filePath);
    // The preset text tells "set to empty" apart from "not written": the path "/d/.drn" must clear
    // it, while a document without a file must leave it.
    PascalString name("untouched");
    GetActiveDocumentName(name.data(), c.keepExtension);
    EXPECT_EQ(PascalText(name.data()), c.expected)
        << c.name << ": path \"" << c.filePath << "\" keepExtension " << c.keepExtension;
  }
}

// ---- Dimensionality -----------------------------------------------------------------

struct DimCase {
  const char* name;
  // A function rather than a finished object, because the document exists only once the fixture
  // does; it returns the object to be asked about.
  std::function<HostObject*(Document&, HostObject* layer)> build;
  short expected;
};

// The members become children of the new group, and the group is returned so that calls can be
// nested. An empty list gives a group with nothing in it.
HostObject* Group(Document& d, HostObject* parent, std::initializer_list<Sint16> memberTypes) {
  HostObject* g = d.NewObject(kGroupType, "", parent);
  for (Sint16 t : memberTypes) d.NewObject(t, "", g);
  return g;
}

// The definition has no parent and carries a ready answer instead of contents, so the tests show
// that a symbol takes its dimensionality from there and not from children of its own.
HostObject* Symbol(Document& d, HostObject* parent, Sint16 definitionAnswer) {
  HostObject* def = d.NewObject(kSymbolDefType, "", nullptr);
  def->edit().symbolDefinitionType = definitionAnswer;
  HostObject* s = d.NewObject(kSymbolType, "", parent);
  s->edit().definition = def;
  return s;
}

// A container is judged by what is found inside it at any depth, and finding both kinds gives
// hybrid. A type 83 object is hybrid by itself but adds neither kind to a group, so a group
// holding nothing else answers kDimNone.
TEST_F(HostUtilsTest, ObjectDimensionality) {
  const DimCase cases[] = {
      {"rectangle (3)", [](Document& d, HostObject* l) { return d.NewObject(kRectType, "", l); }, kDim2D},
      {"extrude (24)", [](Document& d, HostObject* l) { return d.NewObject(kExtrudeType, "", l); }, kDim3D},
      {"roof element (83)", [](Document& d, HostObject* l) { return d.NewObject(kRoofElementType, "", l); },
       kDimHybrid},
      {"unlisted type (7)", [](Document& d, HostObject* l) { return d.NewObject(7, "", l); }, kDimNone},
      {"group of 2D and 3D", [](Document& d, HostObject* l) { return Group(d, l, {3, 24}); }, kDimHybrid},
      {"group of 2D only", [](Document& d, HostObject* l) { return Group(d, l, {3, 5}); }, kDim2D},
      {"empty group", [](Document& d, HostObject* l) { return Group(d, l, {}); }, kDimNone},
      {"group of a hybrid only", [](Document& d, HostObject* l) { return Group(d, l, {83}); }, kDimNone},
      {"3D deep in nested groups",
       [](Document& d, HostObject* l) {
         // Three levels: outer holds an empty group, which holds a group with the type 25 object.
         // A search that stopped at the first or second level would answer kDimNone.
         HostObject* outer = Group(d, l, {});
         Group(d, Group(d, outer, {}), {25});
         return outer;
       },
       kDim3D},
      {"plug-in object with 2D and 3D parts",
       [](Document& d, HostObject* l) {
         // One part is a direct child and the other sits in a group, so both ways of finding parts
         // are needed to reach hybrid.
         HostObject* p = d.NewObject(kPluginObjectType, "", l);
         d.NewObject(2, "", p);
         Group(d, p, {68});
         return p;
       },
       kDimHybrid},
      {"symbol: the definition's answer", [](Document& d, HostObject* l) { return Symbol(d, l, kDim3D); },
       kDim3D},
      {"group of a 2D symbol and a 3D polygon",
       [](Document& d, HostObject* l) {
         HostObject* g = Group(d, l, {25});
         Symbol(d, g, kDim2D);
         return g;
       },
       kDimHybrid},
      {"symbol without definition", [](Document& d, HostObject* l) { return d.NewObject(kSymbolType, "", l); },
       kDimNone},
      {"symbol whose definition is itself",
       [](Document& d, HostObject* l) {
         // The definition link forms a loop, so the lookup must stop by itself; following the link
         // blindly would never return.
         HostObject* s = d.NewObject(kSymbolType, "", l);
         s->edit().definition = s;
         return s;
       },
       kDimNone},
  };
  for (const DimCase& c : cases) {
    HostObject* o = c.build(doc(), layer);
    EXPECT_EQ(GS_GetObjectDimType(o->handle()), c.expected) << c.name;
  }
  EXPECT_EQ(GS_GetObjectDimType(nullptr), kDimNone);
}

// The flags add up over recursive calls, so the function may set them but not reset them. The
// caller has to clear both before the first call.
TEST_F(HostUtilsTest, RecursGetDimTypeOnlySetsFlags) {
  HostObject* g = Group(doc(), layer, {24});
  // has2D starts true although the group holds just a type 24 object, so a function that assigned
  // its findings would turn it false.
  unsigned char has2D = true, has3D = false;
  RecursGetDimType(g->handle(), has2D, has3D);
  EXPECT_TRUE(has2D) << "set before, never cleared";
  EXPECT_TRUE(has3D);
}

// ---- Unique IDs, polygons, layers -----------------------------------------------------

TEST_F(HostUtilsTest, UniqueIdIsGivenOnlyWhenMissing) {
  // Asking for the ID does not create one: 0 means that the object has none. DV_AddAndGetUniqID
  // creates it, and a second call has to return the same one.
  HostObject* unnamed = NewObject(kRectType);
  EXPECT_EQ(DV_GetUniqID(unnamed->handle()), 0);
  int id = DV_AddAndGetUniqID(unnamed->handle());
  EXPECT_NE(id, 0);
  EXPECT_EQ(unnamed->name, "");
  EXPECT_EQ(DV_AddAndGetUniqID(unnamed->handle()), id);

  HostObject* named = doc().NewObject(kRectType, "Door-1", layer);
  // Taken before the call, so an ID newly given to an object that already had one would show up as
  // a difference.
  int namedId = named->uniqueId;
  EXPECT_EQ(DV_AddAndGetUniqID(named->handle()), namedId);
  EXPECT_EQ(named->name, "Door-1") << "a named object keeps its name";
}

TEST_F(HostUtilsTest, ConvertNurbsToPoly3D) {
  // The ends of the ring differ by 1e-14 in z, so the polygon closes only if they are compared
  // with a tolerance. The repeated last vertex is still copied: four vertices go in and four come
  // out.
  const std::vector<WorldPt3> ring = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 1e-14}};
  const std::vector<WorldPt3> open = {{0, 0, 0}, {10, 0, 0}, {10, 10, 5}};
  for (const auto& [name, vertices, closed] :
       {std::tuple{"first and last coincide", ring, true}, std::tuple{"open", open, false}}) {
    HostObject* source = NewObject(k3DObject111Type);
    source->vertices = vertices;
    char** made = ConvertNurbsToPoly3D(source->handle(), 0);
    // Turns the returned handle back into an object; the assertion stops the test here if nothing
    // was made, before poly is dereferenced.
    HostObject* poly = doc().Resolve(made);
    ASSERT_NE(poly, nullptr) << name;
    EXPECT_EQ(poly->type, kPoly3DType) << name;
    EXPECT_EQ(poly->vertices, vertices) << name << ": every vertex, the last one included";
    EXPECT_EQ(poly->closed, closed) << name;
    EXPECT_EQ(source->vertices, vertices) << name << ": the source is left as it was";
  }
}

// The active layer can be a container that is open for editing. The real layer is then found by
// going up through the parents until a layer is reached.
TEST_F(HostUtilsTest, CurrentRealLayerLooksPastAnEditedContainer) {
  HostObject* other = doc().NewObject(kLayerType, "Layer-2", nullptr);
  doc().SetActiveLayer(other);
  EXPECT_EQ(GetCurrentRealLayer(), other->handle());

  // The group lies on the fixture's layer while Layer-2 was active last, so an answer that merely
  // remembered the last real layer would be wrong.
  HostObject* group = Group(doc(), layer, {3});
  doc().SetActiveLayer(group);
  EXPECT_EQ(GetCurrentRealLayer(), layer->handle()) << "a group being edited";
  // Two steps up are needed here: from the plug-in object to the group, then to the layer.
  HostObject* plugin = doc().NewObject(kPluginObjectType, "", group);
  doc().SetActiveLayer(plugin);
  EXPECT_EQ(GetCurrentRealLayer(), layer->handle()) << "a plug-in object inside a group";
}

// ---- Numbers ----------------------------------------------------------------------------

struct NumCase {
  const char* name;
  std::string text;
  std::optional<double> value;  // none: NaN
};

// Blanks may come before the number but nothing may follow it. Too large a value gives a signed
// infinity and too small a one gives 0, both of which count as numbers. The text "1", NUL, "2" has
// a Pascal length of 3, so stopping at the NUL as for a C string would wrongly yield 1.
TEST(Str2Num, WholeTextMustBeOneNumber) {
  const NumCase cases[] = {
      {"decimal", "12.5", 12.5},
      {"negative integer", "-3", -3.0},
      {"leading blanks", " \t7", 7.0},
      {"plus and leading point", "+.5", 0.5},
      {"trailing point", "5.", 5.0},
      {"exponent", "1.5e3", 1500.0},
      {"negative exponent", "25E-1", 2.5},
      {"beyond a double", "1e400", std::numeric_limits<double>::infinity()},
      {"beyond a double, negative", "-0.00012e99999999999", -std::numeric_limits<double>::infinity()},
      {"below a double", "0.0001e-400", 0.0},
      {"followed by a letter", "12.5a", std::nullopt},
      {"empty", "", std::nullopt},
      {"a word", "abc", std::nullopt},
      {"a cut exponent", "12e", std::nullopt},
      {"trailing blank", "12 ", std::nullopt},
      {"decimal comma", "1,5", std::nullopt},
      {"sign only", "-", std::nullopt},
      {"point only", ".", std::nullopt},
      {"two points", "1.2.3", std::nullopt},
      {"NUL inside", std::string("1\0" "2", 3), std::nullopt},
      {"hexadecimal", "0x10", std::nullopt},
      {"infinity word", "inf", std::nullopt},
  };
  for (const NumCase& c : cases) {
    PascalString p(c.text);
    double v = Str2Num(p.data());
    // NaN compares unequal to itself, so the cases without a value need isnan instead of
    // EXPECT_EQ.
    if (c.value)
      EXPECT_EQ(v, *c.value) << c.name << ": \"" << c.text << "\"";
    else
      EXPECT_TRUE(std::isnan(v)) << c.name << ": \"" << c.text << "\" gave " << v;
  }
  EXPECT_TRUE(std::isnan(Str2Num(nullptr)));
}

// ---- Another module's routine ---------------------------------------------------------

TEST_F(HostUtilsTest, CheckNameAvailabilityAsksTheOtherModule) {
  TXString name("Wall-7");
  // Must run before the routine is registered below: with nobody to ask, a name counts as
  // available.
  EXPECT_TRUE(CheckNameAvailability(name, 2, true)) << "no such module";

  std::vector<VSArgValue> seen;
  // The routine captures both by reference, so changing them between calls changes its next reply
  // without registering it again.
  bool answer = false, succeed = true;
  host.app.libraryRoutines()["DV_IsNameAvailable"] = [&](VSFunctionArgs& args) {
    // Copies the arguments so that they can be examined after the call has returned.
    seen.assign(args.params, args.params + args.paramCount);
    args.result.type = kVSType_Boolean;
    args.result.boolValue = answer;
    return succeed;
  };
  EXPECT_FALSE(CheckNameAvailability(name, 2, true));
  ASSERT_EQ(seen.size(), 3u);
  // The type codes are part of the agreement with the other module: 18 for the text, 1 for the
  // integer, 16 for the Boolean, in this order.
  EXPECT_EQ(seen[0].type, 18);
  EXPECT_EQ(seen[0].textValue.ToUTF8(), "Wall-7");
  EXPECT_EQ(seen[1].type, 1);
  EXPECT_EQ(seen[1].intValue, 2);
  EXPECT_EQ(seen[2].type, 16);
  EXPECT_TRUE(seen[2].boolValue);

  answer = true;
  EXPECT_TRUE(CheckNameAvailability(name, 2, false));
  answer = false;
  // The routine still fills in false as its result but reports failure. The reply must then be
  // ignored, which gives the same true as a missing module.
  succeed = false;
  EXPECT_TRUE(CheckNameAvailability(name, 2, false)) << "a failed call";
}

// ---- Graphic attributes ----------------------------------------------------------------

std::string Describe(const GrafAttrib& a) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "fill %d/%d%s pen %d/%d%s fillPat %d%s penPat %d%s weight %d%s", a.fillFore,
                a.fillBack, a.fillColorByClass ? "(class)" : "", a.penFore, a.penBack,
                a.penColorByClass ? "(class)" : "", a.fillPattern, a.fillPatByClass ? "(class)" : "", a.penPattern,
                a.penPatByClass ? "(class)" : "", a.lineWeight, a.lineWeightByClass ? "(class)" : "");
  return buf;
}

TEST_F(HostUtilsTest, GrafAttributesReadExplicitValuesOrClassFlags) {
  HostObject* o = NewObject(kRectType);
  o->colors = {4, 5, 6, 7};
  o->fillPattern = 9;
  o->penPattern = 11;
  o->lineWeight = 14;
  GrafAttrib a;
  DV_GetGrafAttributes(o->handle(), &a);
  EXPECT_EQ(Describe(a), Describe({4, 5, false, 6, 7, false, 9, false, 11, false, 14, false}));

  // The object keeps its explicit values, and a still holds those of the first read. The expected
  // zeros therefore have to be written by the second read, not just left over.
  o->fillColorByClass = o->penColorByClass = o->fillPatByClass = o->penPatByClass = o->lineWeightByClass = true;
  DV_GetGrafAttributes(o->handle(), &a);
  EXPECT_EQ(Describe(a), Describe({0, 0, true, 0, 0, true, 0, true, 0, true, 0, true}))
      << "values beside a by-class flag are not read";
}

struct GrafCase {
  const char* name;
  GrafAttrib attrib;
};

// Where a flag is set, the cases hold 0 as the value beside it, since that is what the reader
// returns for a by-class attribute; another number there would not read back equal.
TEST_F(HostUtilsTest, GrafAttributesWrittenReadBackEqual) {
  const GrafCase cases[] = {
      {"all explicit", {1, 2, false, 3, 4, false, 5, false, 6, false, 7, false}},
      {"all by class", {0, 0, true, 0, 0, true, 0, true, 0, true, 0, true}},
      {"fill by class, pen explicit", {0, 0, true, 3, 4, false, 5, false, 0, true, 7, false}},
      {"fill explicit, pen by class", {1, 2, false, 0, 0, true, 0, true, 6, false, 0, true}},
  };
  for (const GrafCase& c : cases) {
    HostObject* o = NewObject(kRectType);
    // Starting indices that occur in none of the cases, so an index overwritten despite a by-class
    // flag can be told from one that was kept.
    o->colors = {40, 41, 42, 43};
    // The setter gets a copy, and the comparison uses the untouched case, so a setter that altered
    // its argument could not hide a difference.
    GrafAttrib in = c.attrib, back;
    DV_SetGrafAttributes(o->handle(), &in);
    DV_GetGrafAttributes(o->handle(), &back);
    EXPECT_EQ(Describe(back), Describe(c.attrib)) << c.name;
    if (c.attrib.fillColorByClass)
      EXPECT_EQ(o->colors.fillFore, 40) << c.name << ": the object's own fill index is kept";
    if (c.attrib.penColorByClass)
      EXPECT_EQ(o->colors.penBack, 43) << c.name << ": the object's own pen index is kept";
  }
}

TEST_F(HostUtilsTest, GrafAttributesIgnoreNullArguments) {
  HostObject* o = NewObject(kRectType);
  o->lineWeight = 14;
  // The weight 99 differs from the object's 14, so a copy in either direction would show in one of
  // the two checks.
  GrafAttrib a{1, 2, false, 3, 4, false, 5, false, 6, false, 99, false};
  DV_GetGrafAttributes(nullptr, &a);
  EXPECT_EQ(a.lineWeight, 99);
  DV_SetGrafAttributes(nullptr, &a);
  DV_SetGrafAttributes(o->handle(), nullptr);
  DV_GetGrafAttributes(o->handle(), nullptr);
  EXPECT_EQ(o->lineWeight, 14);
}

}  // namespace
