// One export from the routine's call to its result code, with the in-process
// host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <ostream>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>

#include "export/ExportSteps.h"
#include "export/FunctionLibrary.h"
#include "export/Registration.h"
#include "export/Walk.h"
#include "host/Records.h"
#include "materials/DocumentBlocks.h"
#include "materials/TableForMode.h"
#include "tests/fixtures/ExportCall.h"
#include "tests/fixtures/TestHost.h"
#include "support/ResourceStrings.h"
#include "tests/materials/table_test_support.h"

namespace {

using table_tests::StoreColorTable;
using testing_support::TestHost;

constexpr RGBColor kRed{0xFFFF, 0, 0};
constexpr RGBColor kGreen{0, 0xFFFF, 0};
constexpr RGBColor kBlue{0, 0, 0xFFFF};

using Flags = testing_support::ExportFlags;

// The routine as the host calls it; the result slot must come back a long.
Sint32 RunRoutine(const Flags& f) {
  // A wrong type is reported without ending the helper, so the caller still gets longValue to
  // compare with its expected code.
  const VSArgValue result = testing_support::CallExportRoutine(f);
  EXPECT_EQ(result.type, kVSType_LongInt);
  return result.longValue;
}

// The drawing header's data objects, tag -> bytes: what an export may write.
std::map<OSType, std::vector<char>> HeaderData(host::Document& doc) {
  // Copies the bytes, so a snapshot taken before a run stays as it was while the run changes the
  // document. Keyed by tag: of two objects with the same tag only the later one in the list is
  // kept.
  std::map<OSType, std::vector<char>> out;
  for (host::HostObject* o : doc.header()->auxList()) out[o->tag()] = o->bytes();
  return out;
}

// What a written scene file holds.
struct SceneCounts {
  // -1 marks a file that could not be read, which keeps it apart from a readable scene that holds
  // nothing and counts 0.
  int points = -1, faces = -1, shaders = -1, lights = -1;
  bool operator==(const SceneCounts&) const = default;
};
std::ostream& operator<<(std::ostream& os, const SceneCounts& c) {
  return os << "{points " << c.points << ", faces " << c.faces << ", shaders " << c.shaders << ", lights "
            << c.lights << "}";
}
// Each early return gives the untouched -1 counts, also when opening or reading the stream throws.
// Points and faces are those of the first geometry only, and 0 when the scene has none; shaders
// and lights are counted over the whole scene.
SceneCounts ReadScene(const std::filesystem::path& path) {
  SceneCounts c;
  SlvKit::TSlvComPtr<SlvKit::ISlvMgr> manager;
  if (!SlvKit::ISlvMgr::newSlvMgr(manager.put(), SlvKit::eVersionSLV50, nullptr)) return c;
  try {
    SlvKit::CSlvFileReadStream stream(path.c_str());
    if (!manager->read(stream, 0)) return c;
  } catch (const std::exception&) {
    return c;
  }
  SlvKit::ISlvGeometry* geometry = manager->objects()->get(0);
  c.points = geometry ? geometry->points()->count() : 0;
  c.faces = geometry ? geometry->faces()->count() : 0;
  c.shaders = manager->propertiesManager()->count();
  c.lights = manager->lights()->count();
  return c;
}

// The layer is made only when the document has no active one, so further triangles join the layer
// already there. One triangle with a material is what the counts of 3 points and 1 face in the
// tests below stand for.
host::HostObject* AddTriangle(host::Document& doc, bool selected = false) {
  host::HostObject* layer = doc.activeLayer();
  if (!layer) layer = doc.NewObject(kLayerType, "Layer-1", nullptr);
  host::HostObject* p = doc.NewPoly3D(layer, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}, true);
  p->selected = selected;
  return p;
}

class ExportRun : public ::testing::Test {
 protected:
  host::Document& doc() { return host.doc(); }
  TestHost host;
};

// An export that finds nothing to visit ends before the precondition, the
// material table, the scene library or the file chooser are asked.
TEST_F(ExportRun, NothingToVisitGives30BeforeAnythingElse) {
  struct Case {
    const char* name;
    void (*setUp)(host::Document&);
    Flags flags;
  };
  const Case cases[] = {
      {"empty drawing", [](host::Document&) {}, {}},
      {"empty layer", [](host::Document& d) { d.NewObject(kLayerType, "Layer-1", nullptr); }, {}},
      {"no precondition", [](host::Document& d) { d.exportPossible = false; }, {}},
      {"two materials named alike",
       [](host::Document& d) { StoreColorTable(d, 1, {{kRed, u"A"}, {kBlue, u"A"}}); }, {}},
      {"selected only, none selected", [](host::Document& d) { AddTriangle(d, false); },
       {.selectedOnly = true}},
  };
  for (const Case& c : cases) {
    TestHost fresh;
    c.setUp(fresh.doc());
    // An answer is queued although none should be taken: a queue still holding 1 entry after the
    // run proves that the chooser was not asked.
    fresh.app.fileChoices().push_back({false, "/nonexistent/never-chosen.slv"});
    // Taken after the case's setup, so that the comparison shows only what the run itself writes.
    const auto before = HeaderData(fresh.doc());
    EXPECT_EQ(RunRoutine(c.flags), kErrNothingToExport) << c.name;
    EXPECT_EQ(fresh.app.exportsEnded, 1) << c.name << ": the host is told once that the export ended";
    EXPECT_EQ(HeaderData(fresh.doc()), before) << c.name << ": the material table was written back";
    EXPECT_EQ(fresh.app.fileChoices().size(), 1u) << c.name << ": the file chooser was run";
    EXPECT_EQ(fresh.app.progress().dialogs, 0) << c.name;
    EXPECT_TRUE(fresh.app.alerts().empty()) << c.name;
    EXPECT_EQ(Global, nullptr) << c.name;
    EXPECT_EQ(gExp, nullptr) << c.name;
  }
}

// Runs that reach the file step and write: a new file, its update, another
// new file, with the flags varied.
TEST_F(ExportRun, EveryExportEndsOnceAndLeavesNoRecordBehind) {
  testing_support::TempDir dir;
  AddTriangle(doc())->colors.fillFore = doc().NearestColorIndex(kRed);
  // Indexed by i, which starts at 1, so the empty first entry is not used. Exports 1 and 2 share
  // new.slv: the first creates it, the second, with newFile false, updates it.
  const char* files[] = {"", "new.slv", "new.slv", "other.slv"};
  for (int i = 1; i <= 3; ++i) {
    const auto file = dir.path / files[i];
    host.app.fileChoices().push_back({false, file.string()});
    EXPECT_EQ(RunRoutine({.replaceLights = i % 2 == 0, .newFile = i != 2, .allColors = true, .version = Sint16(i)}),
              0)
        << "export " << i;
    // The same counts after the update in export 2 show that it replaces the triangle and its
    // shader instead of adding a second set. The shader comes from allColors, as no material is
    // stored for red here.
    EXPECT_EQ(ReadScene(file), (SceneCounts{3, 1, 1, 1})) << "export " << i;
    EXPECT_EQ(host.app.exportsEnded, i);
    EXPECT_EQ(Global, nullptr);
    EXPECT_EQ(gExp, nullptr);
  }
  EXPECT_TRUE(host.app.fileChoices().empty());
}

TEST_F(ExportRun, MissingArgumentsStillGiveAResult) {
  VSFunctionArgs args;
  SdkFC::PluginSupport::SdkPluginLibraryArgTable table(args);
  SolvaneLib::CMyVSRoutines::DoSolvaneExport8(table);
  EXPECT_EQ(args.result.type, kVSType_LongInt);
  EXPECT_EQ(args.result.longValue, kErrNothingToExport);
  EXPECT_EQ(host.app.exportsEnded, 1);
}

// Runs that pass the count: each stops at its own check before the file step.
TEST_F(ExportRun, ChecksBeforeTheSceneStopTheRun) {
  struct Case {
    const char* name;
    void (*setUp)(host::Document&);
    Sint32 result;
  };
  const Case cases[] = {
      {"no precondition", [](host::Document& d) { d.exportPossible = false; }, kExportRefused},
      {"two materials named alike",
       [](host::Document& d) { StoreColorTable(d, 1, {{kRed, u"A"}, {kGreen, u"B"}, {kBlue, u"A"}}); },
       kErrDuplicateName},
  };
  for (const Case& c : cases) {
    TestHost fresh;
    // The triangle gets the run past its count of objects. Without it each case would end with
    // kErrNothingToExport before reaching the check it is about.
    AddTriangle(fresh.doc());
    c.setUp(fresh.doc());
    fresh.app.fileChoices().push_back({false, "/nonexistent/never-chosen.slv"});
    const auto before = HeaderData(fresh.doc());
    EXPECT_EQ(RunRoutine({}), c.result) << c.name;
    EXPECT_EQ(fresh.app.exportsEnded, 1) << c.name;
    EXPECT_EQ(HeaderData(fresh.doc()), before) << c.name << ": nothing may be written";
    EXPECT_EQ(fresh.app.fileChoices().size(), 1u) << c.name << ": the file chooser was run";
    EXPECT_EQ(Global, nullptr) << c.name;
    EXPECT_EQ(gExp, nullptr) << c.name;
  }
}

// Once the scene manager exists, the colour table goes back into the document
// whatever the file step answers. Writing it back drops the unnamed record.
TEST_F(ExportRun, TheColourTableIsWrittenBackOnceTheSceneExists) {
  // No file answer is queued and the routine's result is left unchecked, since only the write-back
  // matters. The unnamed blue record is the marker: 2 stored records turn into 1 only if the table
  // was written.
  AddTriangle(doc());
  StoreColorTable(doc(), 1, {{kRed, u"A"}, {kBlue, u""}});
  ASSERT_EQ(table_tests::StoredRecords(doc()).size(), 2u);
  RunRoutine({});
  EXPECT_EQ(table_tests::StoredRecords(doc()).size(), 1u);
  EXPECT_EQ(host.app.exportsEnded, 1);
}

// export_all_colors gives a colour without material one of its own; a class
// or texture table exports as without the flag. The library version is only
// stored. Each run changes one thing against the first.
TEST_F(ExportRun, AllColoursFlagOnlyWorksOnColourTables) {
  struct Case {
    const char* name;
    Uint16 mode;
    SceneCounts without, with;
  };
  // Without the flag the red triangle has no material in an empty colour table, so neither its
  // points nor its face are written and only the one light remains. With a class table the face
  // gets its shader either way. With a texture table the triangle, which has no texture, stays out
  // even with the flag.
  const Case cases[] = {
      {"colour table", 1, {0, 0, 0, 1}, {3, 1, 1, 1}},
      {"class table", kModeClass, {3, 1, 1, 1}, {3, 1, 1, 1}},
      {"texture table", kModeTexture, {0, 0, 0, 1}, {0, 0, 0, 1}},
  };
  struct Run {
    const char* name;
    bool allColors;
    Sint16 version;
  };
  // The first run is the reference. The second differs from it only in the flag and the third only
  // in the version, so a difference in the results has a single cause.
  const Run runs[] = {{"neither", false, 8}, {"the flag", true, 8}, {"the version", false, 12}};
  for (const Case& c : cases) {
    SceneCounts scenes[3];
    std::map<OSType, std::vector<char>> header[3];
    for (int i = 0; i < 3; ++i) {
      // A new document for every run, since a colour record added by the run with the flag would
      // otherwise still be there in the run after it.
      TestHost fresh;
      testing_support::TempDir dir;
      StoreColorTable(fresh.doc(), c.mode, {});
      host::HostObject* p = AddTriangle(fresh.doc());
      p->colors.fillFore = fresh.doc().NearestColorIndex(kRed);
      const auto file = dir.path / "scene.slv";
      fresh.app.fileChoices().push_back({false, file.string()});
      EXPECT_EQ(RunRoutine({.allColors = runs[i].allColors, .version = runs[i].version}), 0)
          << c.name << ", " << runs[i].name;
      scenes[i] = ReadScene(file);
      header[i] = HeaderData(fresh.doc());
    }
    EXPECT_EQ(scenes[0], c.without) << c.name << " without the flag";
    EXPECT_EQ(scenes[1], c.with) << c.name << " with the flag";
    EXPECT_EQ(scenes[2], scenes[0]) << c.name << ": the version changed the scene";
    EXPECT_EQ(header[2], header[0]) << c.name << ": the version changed the document";
    // Colour tables are left out here because the flag may give the document a new record for the
    // red fill, which changes the header data.
    if (c.mode >= kModeClass) EXPECT_EQ(header[1], header[0]) << c.name;
  }
}

// Nothing of one export reaches the next: the same drawing gives the same
// scene twice (the first export's default light is the second one's light).
TEST_F(ExportRun, TwoExportsInARowStartFresh) {
  testing_support::TempDir dir;
  StoreColorTable(doc(), 1, {{kRed, u"Red"}});
  AddTriangle(doc())->colors.fillFore = doc().NearestColorIndex(kRed);
  SceneCounts scenes[2];
  for (int i = 0; i < 2; ++i) {
    const auto file = dir.path / (i == 0 ? "first.slv" : "second.slv");
    host.app.fileChoices().push_back({false, file.string()});
    // Only the first export replaces the lights. The second keeps those of the document, so the
    // light count of 1 in both scenes shows that the light was neither lost nor doubled.
    EXPECT_EQ(RunRoutine({.replaceLights = i == 0, .version = Sint16(i)}), 0) << "export " << i;
    scenes[i] = ReadScene(file);
    EXPECT_EQ(host.app.exportsEnded, i + 1);
  }
  EXPECT_EQ(scenes[0], (SceneCounts{3, 1, 1, 1}));
  EXPECT_EQ(scenes[1], scenes[0]);
}

// ---- The material table at its limits and its write-back ---------------------

// n records of distinct colours (red 1..n, green 7, blue 9), named M1..Mn.
std::vector<table_tests::StoredColor> ManyColours(int n) {
  std::vector<table_tests::StoredColor> out;
  // Red starts at 1 and carries the number, so the colours stay distinct as long as n fits a
  // Uint16; the largest table used here has 2500. Digits are plain ASCII, so each char can be
  // widened on its own.
  for (int i = 1; i <= n; ++i) {
    std::u16string name = u"M";
    for (char ch : std::to_string(i)) name += char16_t(ch);
    out.push_back({RGBColor{Uint16(i), 7, 9}, name});
  }
  return out;
}

// A triangle whose fill colour is a palette entry set to rgb.
void AddTriangleOf(host::Document& doc, ColorRef entry, const RGBColor& rgb) {
  doc.palette()[entry] = rgb;
  AddTriangle(doc)->colors.fillFore = entry;
}

// The scene has one empty geometry and n shaders named Scene 0 to Scene n-1. None of these names
// can equal an M1..Mn of ManyColours, so the update finds no shader to match by name.
void WriteSceneWithShaders(const std::filesystem::path& path, int n) {
  SlvKit::TSlvComPtr<SlvKit::ISlvMgr> m;
  SlvKit::ISlvMgr::newSlvMgr(m.put(), SlvKit::eVersionSLV50, nullptr);
  m->objects()->add(-1);
  for (int i = 0; i < n; ++i) m->propertiesManager()->add(-1)->identity()->setName(("Scene " + std::to_string(i)).c_str());
  SlvKit::CSlvFileWriteStream out(path.c_str());
  m->write(out, 0);
}

// The faces of the scene's first geometry and the names of the shaders they use.
std::vector<std::string> FaceMaterials(const std::filesystem::path& path) {
  std::vector<std::string> out;
  SlvKit::TSlvComPtr<SlvKit::ISlvMgr> m;
  SlvKit::ISlvMgr::newSlvMgr(m.put(), SlvKit::eVersionSLV50, nullptr);
  SlvKit::CSlvFileReadStream in(path.c_str());
  if (!m->read(in, 0)) return out;
  SlvKit::ISlvGeometry* g = m->objects()->get(0);
  // A scene without geometry gives an empty list. Each face holds an index into the shader list,
  // and one that leads to no shader shows up as (none) instead of being dropped.
  for (int i = 0; g && i < g->faces()->count(); ++i) {
    SlvKit::ISlvShader* shader = m->propertiesManager()->get(g->faces()->get(i)->material());
    out.push_back(shader ? shader->identity()->name() : "(none)");
  }
  return out;
}

std::string ErrorText(host::Host&, int entry) {
  TXString text;
  GetSdkRString(text, kErrorStrings, short(entry));
  return text.ToUTF8();
}

// A table fuller than the store: the faces of the materials it holds are
// written, the user is told once, and the document keeps every record.
TEST_F(ExportRun, AFullColourTableKeepsTheDocumentsRecordsAndSaysSo) {
  struct Case {
    const char* name;
    int stored;      // the document's records
    int scene;       // shaders of the scene updated; -1 a new file
    bool told;
  };
  // 2500 records do not fit and 2000 do. The last two cases come to more than 2000 only when the
  // scene's own shaders are added, 1995 + 10 = 2005 and 3 + 2000 = 2003, and must pass without an
  // alert: shaders found in the scene may not push out the document's materials.
  const Case cases[] = {
      {"2500 records, new file", 2500, -1, true},
      {"2000 records, new file", 2000, -1, false},
      {"1995 records, update of a scene with 10 other shaders", 1995, 10, false},
      {"3 records, update of a scene with 2000 other shaders", 3, 2000, false},
  };
  for (const Case& c : cases) {
    TestHost fresh;
    testing_support::TempDir dir;
    const auto colours = ManyColours(c.stored);
    StoreColorTable(fresh.doc(), 1, colours);
    // One triangle uses the first record and one the last. When the table is cut short it is the
    // last record that is missing, so with 2500 records the face of M1 is written and that of
    // M2500 is not.
    AddTriangleOf(fresh.doc(), 10, colours.front().rgb);
    AddTriangleOf(fresh.doc(), 11, colours.back().rgb);
    const auto file = dir.path / "scene.slv";
    if (c.scene >= 0) WriteSceneWithShaders(file, c.scene);
    fresh.app.fileChoices().push_back({false, file.string()});
    EXPECT_EQ(RunRoutine({.newFile = c.scene < 0}), 0) << c.name;

    std::vector<std::string> faces = FaceMaterials(file);
    // Both lists are sorted because the order in which the faces are written is not part of what
    // is tested.
    std::sort(faces.begin(), faces.end());
    std::vector<std::string> expected = {table_tests::Utf8(colours.front().name)};
    if (!c.told) expected.push_back(table_tests::Utf8(colours.back().name));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(faces, expected) << c.name;

    EXPECT_EQ(table_tests::StoredRecords(fresh.doc()).size(), size_t(c.stored)) << c.name;
    // A list of exactly one text, so a second alert for the same full table would fail the
    // comparison as well.
    const std::vector<std::string> full = {ErrorText(fresh.app, kErrTableFull)};
    ASSERT_FALSE(full[0].empty()) << "the alert has a text of its own";
    EXPECT_EQ(fresh.app.alerts(), c.told ? full : std::vector<std::string>{}) << c.name;
  }
}

TEST_F(ExportRun, AColourTableThatCannotBeWrittenBackGives3AndSaysSo) {
  testing_support::TempDir dir;
  StoreColorTable(doc(), 1, {{kRed, u"Red"}});
  AddTriangleOf(doc(), 10, kRed);
  const auto file = dir.path / "scene.slv";
  host.app.fileChoices().push_back({false, file.string()});
  {
    // Refuses the creation of the data object for the colour table's tag while it is in scope. The
    // inner block ends it before the checks, which use the host again to fetch the alert's text.
    table_tests::RefusingHost refusing({sdk::kGS_NewDataObject}, kTabColorsTag);
    EXPECT_EQ(RunRoutine({}), kErrStore);
  }
  ASSERT_FALSE(ErrorText(host.app, kErrTableNotStored).empty());
  EXPECT_EQ(host.app.alerts(), std::vector<std::string>{ErrorText(host.app, kErrTableNotStored)});
  EXPECT_EQ(ReadScene(file).faces, 1) << "the scene itself was written";
}

// A routine reached from inside another (a script that runs the export while
// an export runs) hands the outer one its records back.
TEST_F(ExportRun, AnInnerRunGivesTheOuterOneItsRecordsBack) {
  AddTriangle(doc());
  TExportSettings outerSettings{};
  TExportRun outerRun{};
  // Stands in for an export already under way. The records are locals of this test, so the
  // pointers are cleared by hand at the end; otherwise they would outlive what they point to.
  Global = &outerSettings;
  gExp = &outerRun;
  // The answer carries no path and the inner run still ends with 0, so the records have to be
  // handed back on this way out too.
  host.app.fileChoices().push_back({true, ""});
  EXPECT_EQ(RunRoutine({}), 0);
  EXPECT_EQ(Global, &outerSettings);
  EXPECT_EQ(gExp, &outerRun);
  Global = nullptr;
  gExp = nullptr;
}

// A class or texture name too long for the scene stops the export before the
// file is chosen, when an object that the walk visits uses it.
TEST_F(ExportRun, LongClassAndTextureNamesOfExportedObjectsStopTheExport) {
  const std::string longName(70, 'k');
  struct Case {
    const char* name;
    Uint16 mode;
    void (*setUp)(host::Document&, InternalIndex longKey);
    Sint32 result;
    Flags flags = {};
  };
  auto classOf = [](host::Document& d, InternalIndex key) { AddTriangle(d)->classId = key; };
  const Case cases[] = {
      {"class of a polygon", kModeClass, classOf, kErrNameTooLong},
      {"class of no object", kModeClass, [](host::Document& d, InternalIndex) { AddTriangle(d); }, kExportDone},
      // The walk makes no face of these, so their names never reach the scene.
      {"class of an unfilled polygon", kModeClass,
       [](host::Document& d, InternalIndex key) {
         AddTriangle(d);
         host::HostObject* p = AddTriangle(d);
         p->classId = key;
         p->fillPattern = 0;
       },
       kExportDone},
      {"class of a polygon of two vertices", kModeClass,
       [](host::Document& d, InternalIndex key) {
         AddTriangle(d);
         d.NewPoly3D(d.activeLayer(), {{0, 0, 0}, {100, 0, 0}}, false)->classId = key;
       },
       kExportDone},
      {"class of an invisible polygon", kModeClass,
       [](host::Document& d, InternalIndex key) {
         AddTriangle(d);
         host::HostObject* p = AddTriangle(d);
         p->classId = key;
         p->visibility = kVisibilityInvisible;
       },
       0},
      {"class of a polygon inside a symbol's definition", kModeClass,
       [](host::Document& d, InternalIndex key) {
         host::HostObject* def = d.NewObject(kSymbolDefType, "Def", nullptr);
         d.NewPoly3D(def, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true)->classId = key;
         host::HostObject* layer = d.activeLayer() ? d.activeLayer() : d.NewObject(kLayerType, "L", nullptr);
         d.NewObject(kSymbolType, "Sym", layer)->edit().definition = def;
       },
       kErrNameTooLong},
      {"class of a 2D polygon inside a symbol's definition", kModeClass,
       [](host::Document& d, InternalIndex key) {
         host::HostObject* def = d.NewObject(kSymbolDefType, "Def", nullptr);
         d.NewPoly3D(def, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true);
         d.NewObject(kPolygonType, "", def)->classId = key;
         host::HostObject* layer = d.activeLayer() ? d.activeLayer() : d.NewObject(kLayerType, "L", nullptr);
         d.NewObject(kSymbolType, "Sym", layer)->edit().definition = def;
       },
       0},
      {"class of a symbol, not of what its definition holds", kModeClass,
       [](host::Document& d, InternalIndex key) {
         host::HostObject* def = d.NewObject(kSymbolDefType, "Def", nullptr);
         d.NewPoly3D(def, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true);
         host::HostObject* layer = d.activeLayer() ? d.activeLayer() : d.NewObject(kLayerType, "L", nullptr);
         host::HostObject* symbol = d.NewObject(kSymbolType, "Sym", layer);
         symbol->edit().definition = def;
         symbol->classId = key;
       },
       0},
      {"class of a polygon on a linked layer", kModeClass,
       [](host::Document& d, InternalIndex key) {
         AddTriangle(d);
         host::HostObject* other = d.NewObject(kLayerType, "Other", nullptr);
         d.NewPoly3D(other, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true)->classId = key;
         d.NewObject(kLayerLinkType, "Link", d.activeLayer())->edit().definition = other;
       },
       kErrNameTooLong},
      {"class of an extrude, which is not converted before the file is chosen", kModeClass,
       [](host::Document& d, InternalIndex key) {
         AddTriangle(d);
         d.NewObject(kExtrudeType, "", d.activeLayer())->classId = key;
       },
       kErrNameTooLong},
      {"class of a polygon in a design-layer viewport", kModeClass,
       [](host::Document& d, InternalIndex key) {
         host::HostObject* viewport = d.NewObject(kPluginObjectType, "", AddTriangle(d)->parent);
         host::AttachParametricRecord(d, viewport, "NNA_DesignLayerViewport");
         d.NewPoly3D(viewport, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true)->classId = key;
       },
       kErrNameTooLong},
      {"class of a polygon as deep as the walk goes", kModeClass,
       [](host::Document& d, InternalIndex key) {
         host::HostObject* parent = AddTriangle(d)->parent;
         for (int i = 0; i < kMaxWalkDepth; ++i) parent = d.NewObject(kGroupType, "", parent);
         d.NewPoly3D(parent, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true)->classId = key;
       },
       kErrNameTooLong},
      {"class of a polygon deeper than the walk goes", kModeClass,
       [](host::Document& d, InternalIndex key) {
         host::HostObject* parent = AddTriangle(d)->parent;
         for (int i = 0; i < kMaxWalkDepth + 1; ++i) parent = d.NewObject(kGroupType, "", parent);
         d.NewPoly3D(parent, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true)->classId = key;
       },
       0},
      // The walk does not follow a link back into the layer it is on, so the
      // unselected polygon is not exported.
      {"class of an unselected polygon behind a link to its own layer", kModeClass,
       [](host::Document& d, InternalIndex key) {
         host::HostObject* layer = AddTriangle(d, true)->parent;
         AddTriangle(d)->classId = key;
         host::HostObject* link = d.NewObject(kLayerLinkType, "Link", layer);
         link->edit().definition = layer;
         link->selected = true;
       },
       0, {.selectedOnly = true}},
      {"texture of a polygon", kModeTexture,
       [](host::Document& d, InternalIndex key) { AddTriangle(d)->edit().textures[3] = key; }, 32},
      {"texture of a roof element, whose own material is made", kModeTexture,
       [](host::Document& d, InternalIndex key) {
         host::HostObject* roof = d.NewObject(kRoofElementType, "", AddTriangle(d)->parent);
         roof->edit().textures[17] = key;
       },
       32},
      {"texture of no object", kModeTexture, [](host::Document& d, InternalIndex) { AddTriangle(d); }, 0},
  };
  for (const Case& c : cases) {
    TestHost fresh;
    testing_support::TempDir dir;
    StoreColorTable(fresh.doc(), c.mode, {});
    const InternalIndex key =
        c.mode == kModeClass ? fresh.doc().AddClass(longName) : fresh.doc().AddTexture(longName);
    c.setUp(fresh.doc(), key);
    const auto file = dir.path / "scene.slv";
    fresh.app.fileChoices().push_back({false, file.string()});
    EXPECT_EQ(RunRoutine(c.flags), c.result) << c.name;
    EXPECT_EQ(std::filesystem::exists(file), c.result == 0) << c.name;
    EXPECT_EQ(fresh.app.fileChoices().size(), c.result == 0 ? 0u : 1u) << c.name << ": the file chooser";
    if (c.result != 0) EXPECT_TRUE(fresh.app.conversions().empty()) << c.name << ": converted before the file";
  }
}

// A table that counts its write-backs; the file step's question to it throws.
class ThrowingTable : public tabShader {
 public:
  explicit ThrowingTable(bool memory) : tabShader(false), memory(memory) {}
  // Counts the call and reports success with 0, so the code returned by the run comes from the
  // exception and not from the write-back.
  short WriteTabShaders() override { return ++writes, 0; }
  bool IsOkForExport() override {
    if (memory) throw std::bad_alloc();
    throw std::runtime_error("a step failed");
  }
  bool memory;
  int writes = 0;
};

TEST_F(ExportRun, AnExceptionInAStepFailsTheRunAndStillCleansUp) {
  // Memory running out has its own code and alert; anything else is -1.
  for (bool memory : {false, true}) {
    TestHost fresh;
    AddTriangle(fresh.doc());
    fresh.app.fileChoices().push_back({false, "/nonexistent/never-chosen.slv"});
    // _DoExportSLV is called directly, without the routine around it, so the test sets up Global
    // with its own table and clears it again. gExp belongs to the run, which has to reset it even
    // when a step throws.
    TExportSettings settings{};
    ThrowingTable table(memory);
    settings.table = &table;
    Global = &settings;
    EXPECT_EQ(_DoExportSLV(), memory ? kErrOutOfMemory : kExportRefused);
    Global = nullptr;
    EXPECT_EQ(table.writes, 1) << "the table is written back once";
    EXPECT_EQ(fresh.app.exportsEnded, 1);
    EXPECT_EQ(gExp, nullptr);
    EXPECT_EQ(fresh.app.fileChoices().size(), 1u) << "the file chooser was run";
    EXPECT_EQ(fresh.app.alerts().size(), memory ? 1u : 0u);
  }
}

TEST_F(ExportRun, WithoutAPointStoreTheRunGives3) {
  // Swaps the function that makes point stores for one that returns null. The destructor puts the
  // old one back however the test ends, so later tests get a working store again.
  struct NoStore {
    NoStore() : saved(gNewPointStore) {
      gNewPointStore = []() -> BDDPoints* { return nullptr; };
    }
    ~NoStore() { gNewPointStore = saved; }
    BDDPoints* (*saved)();
  } noStore;
  AddTriangle(doc());
  // The unnamed blue record makes the write-back visible: it is dropped on writing, so 1 record
  // afterwards instead of 2 means the table was stored despite the failure.
  StoreColorTable(doc(), 1, {{kRed, u"A"}, {kBlue, u""}});
  host.app.fileChoices().push_back({false, "/nonexistent/never-chosen.slv"});
  EXPECT_EQ(RunRoutine({}), kErrStore);
  EXPECT_EQ(host.app.exportsEnded, 1);
  EXPECT_EQ(table_tests::StoredRecords(doc()).size(), 1u) << "the scene existed: the table is written back";
  EXPECT_EQ(host.app.fileChoices().size(), 1u) << "the file chooser was run";
  EXPECT_EQ(Global, nullptr);
  EXPECT_EQ(gExp, nullptr);
}

// A point store that takes `gRoom` points, then answers `gRefusal`.
int gRoom = 0;
short gRefusal = 0;
class RefusingStore : public BDDPoints {
 public:
  short Add(char* record, unsigned int pos, unsigned int* locator) override {
    if (fAdded >= gRoom) return gRefusal;
    const short r = BDDPoints::Add(record, pos, locator);
    if (r == 0) ++fAdded;
    return r;
  }

 private:
  int fAdded = 0;
};

std::string FileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// An error that stops the walk leaves the chosen file as it was and is the
// run's answer, with its alert; a cancel still writes what was walked.
TEST_F(ExportRun, AWalkStoppedByAnErrorLeavesTheChosenFileAsItWas) {
  enum Stop { kStoreFull, kStoreCannotGrow, kMemory, kCancel };
  struct Case {
    const char* name;
    Stop stop;
    bool newFile, existing;  // an existing scene at the chosen path
    Sint32 result;
  };
  const Case cases[] = {
      {"update, point store full", kStoreFull, false, true, kErrStore},
      {"update, point store cannot grow", kStoreCannotGrow, false, true, kErrStore},
      {"update, memory runs out", kMemory, false, true, kErrOutOfMemory},
      {"new file over a scene, point store full", kStoreFull, true, true, kErrStore},
      {"new file, point store full", kStoreFull, true, false, kErrStore},
      {"new file, memory runs out", kMemory, true, false, kErrOutOfMemory},
  };
  struct Seam {
    Seam() : saved(gNewPointStore) {
      gNewPointStore = []() -> BDDPoints* { return new RefusingStore(); };
    }
    ~Seam() { gNewPointStore = saved; }
    BDDPoints* (*saved)();
  } seam;
  for (const Case& c : cases) {
    TestHost fresh;
    testing_support::TempDir dir;
    StoreColorTable(fresh.doc(), 1, {{kRed, u"Red"}});
    for (int i = 0; i < 3; ++i) AddTriangleOf(fresh.doc(), 10, kRed);
    host::HostObject* layer = fresh.doc().activeLayer();
    gRoom = c.stop == kStoreFull || c.stop == kStoreCannotGrow ? 2 : 1000;
    gRefusal = c.stop == kStoreFull ? kBddFull : kBddNoMemory;
    if (c.stop == kMemory) {
      fresh.app.conversionLimit = 100;
      fresh.doc().NewObject(kSolidType, "", layer)->edit().mesh.assign(40, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true});
    }
    const size_t objects = layer->children.size();
    const auto file = dir.path / "scene.slv";
    if (c.existing) WriteSceneWithShaders(file, 2);
    const std::string before = FileBytes(file);
    fresh.app.fileChoices().push_back({false, file.string()});

    EXPECT_EQ(RunRoutine({.replaceLights = true, .newFile = c.newFile}), c.result) << c.name;
    EXPECT_EQ(std::filesystem::exists(file), c.existing) << c.name;
    if (c.existing) EXPECT_EQ(FileBytes(file), before) << c.name << ": the chosen file changed";
    EXPECT_EQ(fresh.app.alerts(), std::vector<std::string>{ErrorText(fresh.app, c.result)}) << c.name;
    EXPECT_EQ(layer->children.size(), objects) << c.name << ": a light was made for a scene not written";
    EXPECT_EQ(fresh.app.exportsEnded, 1) << c.name;
  }
}

TEST_F(ExportRun, ACancelledWalkStillWritesWhatItWalkedAndItsLights) {
  testing_support::TempDir dir;
  StoreColorTable(doc(), 1, {{kRed, u"Red"}});
  for (int i = 0; i < 3; ++i) AddTriangleOf(doc(), 10, kRed);
  host.app.cancelAfterAdvances = 1;
  const auto file = dir.path / "scene.slv";
  host.app.fileChoices().push_back({false, file.string()});
  EXPECT_EQ(RunRoutine({}), 0);
  const SceneCounts scene = ReadScene(file);
  EXPECT_GE(scene.faces, 1);
  EXPECT_LT(scene.faces, 3) << "the walk went on after the cancel";
  EXPECT_EQ(scene.lights, 1);
  EXPECT_TRUE(host.app.alerts().empty());
}

// ---- The run's own steps, with the settings and run records set up by hand ----

class RunRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    layer = doc().NewObject(kLayerType, "Layer-1", nullptr);
    Reset();
  }
  // Also called by Reset, the first time before any settings exist, hence the null check. The
  // globals are cleared before the records go, and the table is deleted here because settings
  // holds it by a plain pointer that Init filled.
  void TearDown() override {
    Global = nullptr;
    gExp = nullptr;
    if (settings) delete settings->table;
    settings.reset();
  }
  // Fresh records holding what InitAndCheckFile must set or reset.
  void Reset() {
    TearDown();
    settings = std::make_unique<TExportSettings>();
    run = std::make_unique<TExportRun>();
    // None of these values is a result the tests expect from a successful check, so a field that
    // InitAndCheckFile forgot to set is noticed, and one it should have left alone can be
    // recognised.
    run->scale = run->scaleKey = run->lightDistance = -7;
    run->pointCount = 7;
    run->lightCount = 3;
    run->walkResult = 5;
    run->layerZ = 2;
    run->insideVolume = 1;
    settings->inShaders = 1;
  }
  // Reads the block and builds the table, as the routine does.
  short Init() {
    ReadDataTabShader(&settings->block);
    settings->table = NewTabShader(&settings->block, false);
    Global = settings.get();
    gExp = run.get();
    return InitAndCheckFile();
  }
  host::Document& doc() { return host.doc(); }

  TestHost host;
  std::unique_ptr<TExportSettings> settings;
  std::unique_ptr<TExportRun> run;
  host::HostObject* layer = nullptr;
};

TEST_F(RunRecord, WithoutThePreconditionNothingIsDone) {
  StoreColorTable(doc(), 1, {{kRed, u"A"}, {kBlue, u"B"}});
  doc().exportPossible = false;
  EXPECT_EQ(Init(), -1);
  // The marker values from Reset are still there and the table holds 0 of the 2 stored materials:
  // a refused run ends before anything is computed, loaded or reset.
  EXPECT_EQ(run->scale, -7);
  EXPECT_EQ(run->pointCount, 7);
  EXPECT_EQ(settings->table->NbMatiere(), 0) << "the table was loaded";
  EXPECT_EQ(settings->inShaders, 1);
}

TEST_F(RunRecord, UnitScalesAndLightDistance) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double unitsPerInch, scaleFactor, layerScale;
    double scale, scaleKey, lightDistance;
  };
  // With p = unitsPerInch x scaleFactor, scale is p / 2.54 and scaleKey p / 25.4, neither below 1,
  // and the light distance is 4 x scale x layer scale. Millimetres at 1:100 give p = 2540, so
  // 1000, 100 and 4000. For p = 10 scale is 10 / 2.54, but scaleKey stays 1. A layer at 1:50
  // changes only the distance, 4 x 10 x 50 = 2000. A negative, NaN or infinite p falls back to 1
  // and 1.
  const Case cases[] = {
      {"inches", 1, 1, 1, 1, 1, 4},
      {"millimetres", 25.4, 1, 1, 10, 1, 40},
      {"millimetres at 1:100", 25.4, 100, 1, 1000, 100, 4000},
      {"centimetres: product exactly 2.54", 2.54, 1, 1, 1, 1, 4},
      {"product between 2.54 and 25.4", 10, 1, 1, 10 / 2.54, 1, 40 / 2.54},
      {"product below 2.54", 1, 2, 1, 1, 1, 4},
      {"layer at 1:50", 25.4, 1, 50, 10, 1, 2000},
      {"negative product", -25.4, 1, 1, 1, 1, 4},
      {"NaN units", nan, 1, 1, 1, 1, 4},
      {"infinite scale factor", 25.4, inf, 1, 1, 1, 4},
  };
  for (const Case& c : cases) {
    // Reset renews the records but not the document, so each case sets all three inputs itself
    // before Init reads them.
    Reset();
    doc().units().unitsPerInch = c.unitsPerInch;
    doc().units().scaleFactor = c.scaleFactor;
    layer->edit().layerScale = c.layerScale;
    ASSERT_EQ(Init(), 0) << c.name;
    EXPECT_DOUBLE_EQ(run->scale, c.scale) << c.name << ": " << c.unitsPerInch << " x " << c.scaleFactor;
    EXPECT_DOUBLE_EQ(run->scaleKey, c.scaleKey) << c.name << ": " << c.unitsPerInch << " x " << c.scaleFactor;
    EXPECT_DOUBLE_EQ(run->lightDistance, c.lightDistance) << c.name << ": layer scale " << c.layerScale;
  }
}

TEST_F(RunRecord, AnActiveLayerWithoutScaleCountsAsFullSize) {
  doc().units().unitsPerInch = 25.4;
  doc().DeleteObject(layer);
  // With the layer deleted its factor counts as 1: 25.4 units per inch give a scale of 10, and 4 x
  // 10 x 1 = 40.
  ASSERT_EQ(Init(), 0);
  EXPECT_DOUBLE_EQ(run->lightDistance, 40);
}

TEST_F(RunRecord, TheTableIsLoadedAndChecked) {
  struct Case {
    const char* name;
    Uint16 mode;
    std::vector<table_tests::StoredColor> colours;
    short result;
    short materials;
  };
  // Duplicate names are reported after the whole table is loaded, so the count still includes both
  // records of the pair. A class table takes no materials from the stored colours, which is why
  // two records named A pass there with a count of 0.
  const Case cases[] = {
      {"distinct names", 1, {{kRed, u"A"}, {kGreen, u"B"}, {kBlue, u"C"}}, 0, 3},
      {"two alike", 1, {{kRed, u"A"}, {kGreen, u"B"}, {kBlue, u"A"}}, kErrDuplicateName, 3},
      {"two alike, pen colours", 3, {{kRed, u"X"}, {kBlue, u"X"}}, kErrDuplicateName, 2},
      {"class table", kModeClass, {{kRed, u"A"}, {kBlue, u"A"}}, 0, 0},
  };
  for (const Case& c : cases) {
    Reset();
    StoreColorTable(doc(), c.mode, c.colours);
    EXPECT_EQ(Init(), c.result) << c.name;
    EXPECT_EQ(settings->table->NbMatiere(), c.materials) << c.name;
  }
}

TEST_F(RunRecord, ASuccessfulCheckResetsTheCounters) {
  host.app.document().programVariables()[240] = TVariableBlock(true);
  ASSERT_EQ(Init(), 0);
  EXPECT_EQ(run->pointCount, 0);
  EXPECT_EQ(run->lightCount, 0);
  EXPECT_EQ(run->walkResult, 0);
  EXPECT_EQ(run->layerZ, 0);
  EXPECT_EQ(run->insideVolume, 0);
  EXPECT_EQ(settings->inShaders, 0);
  EXPECT_EQ(settings->rendererModuleInstalled, 1);
}

TEST(ProgressStep, ScalesTheWeightToAbout250Advances) {
  struct Case {
    Sint32 total, step;
  };
  // The steps follow total / 250 in whole numbers, less 1, and at least 1: 999 gives 3 - 1 = 2,
  // 1000 gives 4 - 1 = 3, and 499 gives 1 - 1 = 0, raised to 1. The lower bound matters for small
  // drawings, where a step of 0 would be of no use as a divisor or a threshold.
  const Case cases[] = {{1, 1}, {499, 1}, {500, 1}, {999, 2}, {1000, 3}, {1250, 4}, {250000, 999}};
  for (const Case& c : cases) EXPECT_EQ(ProgressStepFor(c.total), c.step) << "total " << c.total;
}

}  // namespace
