// Exports through slvhost as a user runs it: drawings made here, saved as
// drawing files, exported by the command-line host, the scene and the saved
// drawing read back.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/DrawingFile.h"
#include "materials/DocumentBlocks.h"
#include "slvkit/SlvKit.h"
#include "tests/fixtures/RunCommand.h"
#include "tests/materials/table_test_support.h"

namespace {

namespace fs = std::filesystem;

using Outcome = testing_support::CommandOutcome;

class SlvhostExport : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.path.empty()); }

  // slvhost call DRAWING SLV_Export_8 with the flags ReplaceLights,
  // SelectedObjOnly, NewFileMode, export_all_colors and version 8.
  Outcome Export(const fs::path& drawing, const std::string& flags, const std::string& options) {
    return testing_support::RunCommand(
        std::string("'") + SLVHOST + "' call '" + drawing.string() + "' SLV_Export_8 " + flags + " 8 " + options,
        dir.path);
  }
  fs::path Save(host::Document& doc, const std::string& name) {
    const fs::path p = dir.path / name;
    host::SaveDrawing(doc, p);
    return p;
  }
  static host::HostObject* Triangle(host::Document& doc, host::HostObject* layer, double x) {
    return doc.NewPoly3D(layer, {{x, 0, 0}, {x + 1000, 0, 0}, {x, 1000, 0}}, true);
  }
  static std::vector<std::string> Alerts(const std::string& err) {
    std::vector<std::string> out;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("slvhost: alert: ", 0) == 0) out.push_back(line.substr(16));
    return out;
  }
  static int Faces(const fs::path& scene) {
    SlvKit::TSlvComPtr<SlvKit::ISlvMgr> m;
    SlvKit::ISlvMgr::newSlvMgr(m.put(), SlvKit::eVersionSLV50, nullptr);
    SlvKit::CSlvFileReadStream in(scene.c_str());
    if (!m->read(in, 0)) return -1;
    SlvKit::ISlvGeometry* g = m->objects()->get(0);
    return g ? g->faces()->count() : 0;
  }

  testing_support::TempDir dir;
};

// A class name of 70 characters stops a class-mode export before a file is
// chosen, when an exported object has that class; on a class that no object
// uses it changes nothing.
TEST_F(SlvhostExport, ALongClassNameOfAnExportedObjectGives31AndNoFile) {
  for (bool used : {true, false}) {
    testing_support::TestHost app;
    host::Document& doc = app.doc();
    const InternalIndex longClass = doc.AddClass(std::string(70, 'K'));
    const InternalIndex shortClass = doc.AddClass("Short");
    host::HostObject* layer = doc.NewObject(kLayerType, "Layer-1", nullptr);
    Triangle(doc, layer, 0)->classId = used ? longClass : shortClass;
    const fs::path drawing = Save(doc, used ? "used.drawing.json" : "unused.drawing.json");
    const fs::path scene = dir.path / (used ? "used.slv" : "unused.slv");

    const Outcome o = Export(drawing, "true false true false", "--save-as '" + scene.string() + "'");
    ASSERT_EQ(o.status, used ? 1 : 0) << o.err;
    EXPECT_EQ(o.out, used ? "31\n" : "0\n") << o.err;
    EXPECT_EQ(fs::exists(scene), !used);
  }
}

// A colour table of 2500 records in the document, more than the table holds:
// the faces of the materials it holds are written, the user is told, and the
// saved drawing keeps all 2500 records.
TEST_F(SlvhostExport, AFullColourTableWritesFacesTellsTheUserAndKeepsTheDocumentsTable) {
  testing_support::TestHost app;
  host::Document& doc = app.doc();
  std::vector<table_tests::StoredColor> colours;
  for (int i = 1; i <= 2500; ++i)
    colours.push_back({RGBColor{Uint16(i), 7, 9}, u"M" + sdk::DecodeUTF8(std::to_string(i))});
  table_tests::StoreColorTable(doc, kModeFillFore, colours);
  doc.palette() = {colours.front().rgb, colours.back().rgb, RGBColor{0, 0, 0}};
  host::HostObject* layer = doc.NewObject(kLayerType, "Layer-1", nullptr);
  Triangle(doc, layer, 0)->colors.fillFore = 0;     // a material the table holds
  Triangle(doc, layer, 2000)->colors.fillFore = 1;  // one past the table's room
  const fs::path drawing = Save(doc, "full.drawing.json");
  const fs::path scene = dir.path / "full.slv", after = dir.path / "after.drawing.json";

  const Outcome o = Export(drawing, "true false true false",
                           "--save-as '" + scene.string() + "' --save-drawing '" + after.string() + "'");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "0\n") << o.err;
  EXPECT_EQ(Faces(scene), 1);
  const std::vector<std::string> alerts = Alerts(o.err);
  ASSERT_EQ(alerts.size(), 1u) << o.err;
  EXPECT_NE(alerts[0].find("full"), std::string::npos) << alerts[0];

  std::unique_ptr<host::Document> saved = host::LoadDrawing(after);
  EXPECT_EQ(table_tests::StoredRecords(*saved).size(), 2500u);
}

}  // namespace
