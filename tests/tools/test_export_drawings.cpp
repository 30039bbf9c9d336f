// The export as a user runs it: drawings of our own through slvhost, the
// scene read back with the scene library.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "slvkit/SlvKit.h"
#include "tests/fixtures/RunCommand.h"
#include "tests/fixtures/TempDir.h"

namespace {

using Json = nlohmann::json;
using namespace SlvKit;

// A braced list of one object is that object; members are always a list.
Json List(Json children) { return children.is_array() ? children : Json::array({std::move(children)}); }
// A lone object is wrapped by List, so Drawing(Layer(...)) and Drawing({a, b}) both end with an
// array under "objects".
Json Drawing(Json objects) {
  return {{"format", "solvane-drawing"}, {"version", 1}, {"objects", List(std::move(objects))}};
}
// The elevation is stored as the real variable 157, in the drawing's units. The children pass
// through List too, so a single Triangle needs no braces.
Json Layer(const std::string& name, Json children, double elevation = 0) {
  return {{"type", 31},
          {"name", name},
          {"variables", {{"157", {{"type", "real"}, {"value", elevation}}}}},
          {"children", List(std::move(children))}};
}
// The right angle is at (x, y) and the legs run one unit towards +x and +y, so the face's lowest x
// and its z are the values given here. The tests tell triangles apart by them.
Json Triangle(double x, double y, double z) {
  return {{"type", 25},
          {"closed", true},
          {"vertices", {{x, y, z}, {x + 1, y, z}, {x, y + 1, z}}}};
}
// The rows are the identity, so this matrix only moves things. In a millimetre drawing Offset(100,
// 0, 0) shifts the result by 10 in the scene.
Json Offset(double x, double y, double z) {
  return {{"rows", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {"offset", {x, y, z}}};
}
Json Symbol(const std::string& definition, Json matrix = nullptr) {
  Json s = {{"type", 15}, {"definition", definition}};
  // Without a matrix the key is left out altogether rather than written as null.
  if (!matrix.is_null()) s["matrix"] = std::move(matrix);
  return s;
}
// Here the definition is the name of a layer, as given to Layer, not that of a symbol definition.
Json Link(const std::string& layer, Json matrix = nullptr) {
  Json l = {{"type", 29}, {"definition", layer}};
  if (!matrix.is_null()) l["matrix"] = std::move(matrix);
  return l;
}

std::string Base64(const std::vector<unsigned char>& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes make one 24-bit number, which gives four characters. Bytes past the end count as
    // 0 and their characters become '='. A lone byte FF gives v = FF0000, so the indices 63 and 48
    // and two pads: "/w==".
    const unsigned v = unsigned(bytes[i]) << 16 | (i + 1 < bytes.size() ? unsigned(bytes[i + 1]) << 8 : 0) |
                       (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += i + 1 < bytes.size() ? kAlphabet[v >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
  }
  return out;
}

// The material table's block 'SO4D' of a table in `mode` without records, as
// the plug-in writes it: the record header (marker -1, little-endian,
// version 1300), then the 18432-byte record.
Json MaterialBlock(int mode) {
  // Bytes not set below stay 0. Offsets written as 12 + n count from the start of the record,
  // behind its header. The total of 18444 divides by 3, so the Base64 text has no padding.
  std::vector<unsigned char> bytes(12 + 18432, 0);
  // Writes the low byte first: 1300 is 0x514, so four bytes become 14 05 00 00. Shifting -1 right
  // keeps the sign, which fills the whole field with FF.
  auto put = [&](size_t at, long long value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + size_t(i)] = (unsigned char)(value >> (8 * i));
  };
  put(0, -1, 4);
  bytes[4] = 1;
  put(8, 1300, 4);
  put(12 + 0, 1300, 4);      // version
  put(12 + 17926, mode, 2);  // mode
  put(12 + 17930, -1, 2);    // no key ignored
  bytes[12 + 17932] = 1;     // written by the plug-in
  return {{"data", {{{"tag", "SO4D"}, {"bytes", Base64(bytes)}}}}};
}

struct Export {
  int status = -1;  // slvhost's exit status
  std::string out, err;
  std::vector<SlvVec3> points;
  std::vector<std::vector<SlvVec3>> faces;  // each face's points
  std::vector<std::vector<std::uint32_t>> indices;
  int shaders = 0;
  bool written = false;  // the scene file exists
  std::vector<std::string> shaderNames;

  // The lowest x or z of each face, in order.
  std::vector<double> Lowest(double SlvVec3::*axis) const {
    std::vector<double> out;
    for (const auto& f : faces) {
      // Starting from infinity, a face without points gives infinity, which matches no expected
      // value.
      double low = INFINITY;
      for (const SlvVec3& p : f) low = std::min(low, double(p.*axis));
      out.push_back(low);
    }
    return out;
  }
  std::vector<double> FaceZ() const { return Lowest(&SlvVec3::z); }
  std::vector<double> FaceX() const { return Lowest(&SlvVec3::x); }
};

class ExportDrawings : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no path is built from an empty
    // directory name.
    ASSERT_FALSE(tmp.path.empty());
    dir = tmp.path.string();
  }

  // Exports the drawing into a new scene: ReplaceLights, SelectedObjOnly as
  // given, NewFileMode, no export_all_colors, library version 8.
  Export Run(const Json& drawing, bool selectedOnly = false) { return Call(drawing, selectedOnly, false); }
  // The same as an update of the scene the run before wrote.
  Export Update(const Json& drawing) { return Call(drawing, false, true); }

  Export Call(const Json& drawing, bool selectedOnly, bool update) {
    const std::string file = dir + "/drawing.json";
    std::ofstream(file) << drawing.dump();
    const std::string arguments =
        std::string("true ") + (selectedOnly ? "true" : "false") + (update ? " false" : " true") + " false 8";
    return RunFile(file, arguments, "", update);
  }
  // The same for a drawing file, with the routine's five arguments and any
  // further options of slvhost; an update opens the scene the run before wrote.
  Export RunFile(const std::string& file, const std::string& arguments, const std::string& options = "",
                 bool update = false) {
    Export e;
    const std::string scene = dir + "/scene.slv";
    if (!update) std::remove(scene.c_str());
    const testing_support::CommandOutcome o = testing_support::RunCommand(
        std::string("'") + SLVHOST + "' call '" + file + "' SLV_Export_8 " + arguments +
            (update ? " --open '" : " --save-as '") + scene + "' " + options,
        dir);
    e.status = o.status;
    e.out = o.out;
    e.err = o.err;
    e.written = std::ifstream(scene).good();
    TSlvComPtr<ISlvMgr> manager;
    if (!ISlvMgr::newSlvMgr(manager.put(), eVersionSLV50, nullptr)) return e;
    try {
      CSlvFileReadStream stream(scene.c_str());
      if (!manager->read(stream)) return e;
    } catch (...) {
      return e;
    }
    e.shaders = manager->propertiesManager()->count();
    for (int i = 0; i < e.shaders; ++i) e.shaderNames.push_back(manager->propertiesManager()->get(i)->identity()->name());
    for (int o = 0; o < manager->objects()->count(); ++o) {
      ISlvGeometry* g = manager->objects()->get(o);
      for (int i = 0; i < g->points()->count(); ++i) e.points.push_back(*g->points()->get(i));
      for (int f = 0; f < g->faces()->count(); ++f) {
        std::vector<SlvVec3> face;
        ISlvList<std::uint32_t>* indices = g->faces()->get(f)->indices();
        e.indices.emplace_back();
        for (int i = 0; i < indices->count(); ++i) {
          face.push_back(*g->points()->get(int(*indices->get(i))));
          e.indices.back().push_back(*indices->get(i));
        }
        e.faces.push_back(face);
      }
    }
    return e;
  }

  testing_support::TempDir tmp;
  std::string dir;
};

// ---- Hostile drawings: each ends at once with a clear result ---------------------

TEST_F(ExportDrawings, ThePolygonOfTheLargestVertexCountIsExported) {
  Json vertices = Json::array();
  // y alternates between 0 and 1, so no two vertices coincide and neighbouring edges are never in
  // line. Each vertex must therefore come back as a point of its own.
  for (int i = 0; i < 32767; ++i) vertices.push_back({i, i % 2, 0});
  Export e = Run(Drawing({Layer("L", {{{"type", 25}, {"closed", true}, {"vertices", vertices}}})}));
  // The standard output carries the export's result code, which is separate from the exit status
  // of the host.
  EXPECT_EQ(e.out, "0\n") << e.err;
  ASSERT_EQ(e.faces.size(), 1u);
  EXPECT_EQ(e.faces[0].size(), 32767u);
  EXPECT_EQ(e.points.size(), 32767u);
}

// The definition S refers to itself, so an unguarded walk would never end. The inner symbols add
// nothing and raise no alert; only the one triangle remains.
TEST_F(ExportDrawings, ASymbolHoldingItselfTwiceGivesItsGeometryOnce) {
  Json def = {{"type", 16}, {"name", "S"}, {"children", {Triangle(0, 0, 0), Symbol("S"), Symbol("S")}}};
  Export e = Run(Drawing({def, Layer("L", {Symbol("S")})}));
  EXPECT_EQ(e.out, "0\n") << e.err;
  EXPECT_EQ(e.faces.size(), 1u);
  EXPECT_EQ(e.err.find("alert:"), std::string::npos) << e.err;
}

TEST_F(ExportDrawings, NestedDefinitionsBeyondTheHostsMemoryAreReportedAsSuch) {
  // 30 levels of two symbols each: 2^29 triangles.
  Json objects = {{{"type", 16}, {"name", "D0"}, {"children", List(Triangle(0, 0, 0))}}};
  for (int i = 1; i < 30; ++i)
    objects.push_back({{"type", 16},
                       {"name", "D" + std::to_string(i)},
                       {"children", {Symbol("D" + std::to_string(i - 1)),
                                     Symbol("D" + std::to_string(i - 1), Offset(0, std::ldexp(1.0, i), 0))}}});
  objects.push_back(Layer("L", {Triangle(-5, 0, 0), Symbol("D29")}));
  Export e = Run(Drawing(objects));
  EXPECT_EQ(e.status, 1) << e.err;
  EXPECT_EQ(e.out, "37\n") << e.err;
  EXPECT_NE(e.err.find("alert: Not enough memory for the export"), std::string::npos) << e.err;
  EXPECT_FALSE(e.written) << "a scene of what the walk reached before the memory ran out was written";
}

TEST_F(ExportDrawings, AFanOfLayerLinksEnds) {
  // L29 links L28 twice, and so down to L0 with one triangle: 2^29 visits of
  // L0 when each link is walked.
  Json objects = Json::array();
  // The layers are listed from L29 down, so each link names a layer that comes later in the
  // drawing.
  for (int i = 29; i >= 1; --i)
    objects.push_back(Layer("L" + std::to_string(i),
                            {Link("L" + std::to_string(i - 1)), Link("L" + std::to_string(i - 1), Offset(5, 0, 0))}));
  objects.push_back(Layer("L0", {Triangle(0, 0, 0)}));
  Export e = Run(Drawing(objects));
  EXPECT_EQ(e.out, "0\n") << e.err;
  EXPECT_EQ(e.faces.size(), 2u) << "L0 once under the first link that reaches it, once on its own";
}

// ---- Layers: every visible one, each at its own elevation --------------------------

Json Selected(Json object) {
  // The object is taken by value, so the caller's copy stays unselected.
  object["selected"] = true;
  return object;
}
Json Shown(Json layer, int visibility) {
  layer["visibility"] = visibility;
  return layer;
}
// Layer elevations are lengths in the drawing's units: in millimetres they
// are the coordinates' own unit, and the scene is in centimetres.
Json InMillimetres(Json drawing) {
  // 645.16 is 25.4 squared, which keeps the area unit in step with the length unit.
  drawing["units"] = {{"unitsPerInch", 25.4}, {"areaPerSquareInch", 645.16}, {"scaleFactor", 1}, {"unitKind", 0}};
  return drawing;
}

TEST_F(ExportDrawings, EveryVisibleLayerIsExportedAtItsOwnElevation) {
  // All triangles lie at z = 0 in their layers, so each z read back is the elevation alone: 2500
  // gives 250. A 500 would mean that the hidden Notes was exported.
  Json drawing = InMillimetres(Drawing({Layer("Ground", Triangle(0, 0, 0), 0), Layer("First", Triangle(0, 0, 0), 1000),
                                        Shown(Layer("Roof", Triangle(0, 0, 0), 2500), 2),  // grayed: shown, so exported
                                        Shown(Layer("Notes", Triangle(0, 0, 0), 5000), -1)}));
  // The active layer must make no difference, not even when it is the hidden one.
  for (const char* active : {"Ground", "First", "Notes"}) {
    drawing["activeLayer"] = active;
    Export e = Run(drawing);
    EXPECT_EQ(e.out, "0\n") << active << ": " << e.err;
    EXPECT_EQ(e.FaceZ(), (std::vector<double>{0, 100, 250})) << "active " << active;
  }
}

TEST_F(ExportDrawings, SelectedOnlyTakesTheSelectionOfEveryVisibleLayer) {
  // The x values show what was taken: 10 and 20 are selected and give 1 and 2. A 0 or 3 would be
  // an unselected triangle, a 4 the selected one on the hidden layer.
  Json drawing = InMillimetres(Drawing({Layer("Ground", {Triangle(0, 0, 0), Selected(Triangle(10, 0, 0))}, 0),
                                        Layer("First", {Selected(Triangle(20, 0, 0)), Triangle(30, 0, 0)}, 1000),
                                        Shown(Layer("Notes", Selected(Triangle(40, 0, 0)), 5000), -1)}));
  Export e = Run(drawing, true);
  EXPECT_EQ(e.out, "0\n") << e.err;
  EXPECT_EQ(e.FaceX(), (std::vector<double>{1, 2}));
  EXPECT_EQ(e.FaceZ(), (std::vector<double>{0, 100}));
}

TEST_F(ExportDrawings, AVisibleLayerThatIsAlsoLinkedIsExportedBothWays) {
  // Through the link, Annex lands at x = 100 / 10 = 10 and z = (200 + 1000) / 10 = 120; on its own
  // it stays at x = 0, z = 100. Notes would show up as x = 5.
  Json drawing = InMillimetres(Drawing({Layer("Site", {Link("Annex", Offset(100, 0, 0)), Link("Notes")}, 200),
                                        Layer("Annex", Triangle(0, 0, 0), 1000),
                                        Shown(Layer("Notes", Triangle(50, 0, 0), 0), -1)}));
  Export e = Run(drawing);
  EXPECT_EQ(e.out, "0\n") << e.err;
  // Through the link: moved by it, raised by both layers; then on its own
  // layer. A hidden layer gives nothing, linked or not.
  EXPECT_EQ(e.FaceX(), (std::vector<double>{10, 0}));
  EXPECT_EQ(e.FaceZ(), (std::vector<double>{120, 100}));
}

Json Viewport(Json children, Json model) {
  return {{"type", 86},
          {"parametricFormat", "NNA_DesignLayerViewport"},
          {"modelMatrix", std::move(model)},
          {"children", List(std::move(children))}};
}

TEST_F(ExportDrawings, AViewportShownThroughALinkMovesWithThePolygonBesideIt) {
  // L2 (3000) holds a polygon and a viewport placing its own 500 up; L0
  // (1000) shows L2 through a link. Through it both are raised by L0's
  // elevation; on L2 itself both lie where they always did.
  Json drawing = InMillimetres(Drawing({Layer("L0", Link("L2"), 1000),
                                        Layer("L2", {Triangle(0, 0, 0), Viewport(Triangle(0, 0, 0), Offset(0, 0, 500))},
                                              3000)}));
  Export e = Run(drawing);
  EXPECT_EQ(e.out, "0\n") << e.err;
  EXPECT_EQ(e.FaceZ(), (std::vector<double>{400, 150, 300, 50}));
}

// ---- Faces --------------------------------------------------------------------------

Json InClass(Json object, const std::string& name) {
  object["class"] = name;
  return object;
}
Json Polygon(Json vertices, const std::string& className) {
  return InClass({{"type", 25}, {"closed", true}, {"vertices", std::move(vertices)}}, className);
}
Json Classes(const std::vector<std::string>& names) {
  Json out = Json::array();
  for (const std::string& n : names) out.push_back({{"name", n}});
  return out;
}
// No face names a point twice in a row, the last against the first too, or
// has fewer than three.
void ExpectSoundFaces(const Export& e) {
  for (const auto& f : e.indices) {
    EXPECT_GE(f.size(), 3u);
    for (size_t i = 0; i < f.size(); ++i) EXPECT_NE(f[i], f[(i + 1) % f.size()]) << "at " << i;
  }
}

TEST_F(ExportDrawings, FacesThatRepeatAPointLoseTheRepeatAndFacesLeftOutAddNoShader) {
  // A class table (the drawing has no block): a class is a material, and its
  // shader is written with the first face of it.
  Json unfilled = Polygon({{0, 50, 0}, {10, 50, 0}, {0, 60, 0}}, "Unfilled");
  unfilled["fillPattern"] = 0;
  Json drawing = Drawing(Layer(
      "L", {Polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}, "Square"),
            Polygon({{20, 0, 0}, {30, 0, 0}, {20, 0, 0}}, "Spike"),
            Polygon({{100, 0, 0}, {100 + 1e-12, 0, 0}, {100, 10, 0}}, "Merged"), unfilled,
            Polygon({{0, 70, 0}, {10, 70, 0}}, "Two"), Polygon({{40, 0, 0}, {50, 0, 0}, {60, 0, 0}}, "Line")}));
  drawing["classes"] = Classes({"Square", "Spike", "Merged", "Unfilled", "Two", "Line", "Kept"});
  Export e = Run(drawing);
  EXPECT_EQ(e.out, "0\n") << e.err;
  ExpectSoundFaces(e);
  EXPECT_EQ(e.indices, (std::vector<std::vector<std::uint32_t>>{{0, 1, 2, 3}, {4, 5, 6}}))
      << "the square closed on its first point, and the line as drawn";
  EXPECT_EQ(e.shaderNames, (std::vector<std::string>{"Square", "Line"}));

  // An update keeps the scene's shaders as they are and adds only those of
  // faces it writes.
  drawing["objects"] =
      Json::array({Layer("L", {Polygon({{20, 0, 0}, {30, 0, 0}, {20, 0, 0}}, "Spike"),
                               Polygon({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 0}}, "Kept")})});
  Export u = Update(drawing);
  EXPECT_EQ(u.out, "0\n") << u.err;
  ExpectSoundFaces(u);
  EXPECT_EQ(u.indices, (std::vector<std::vector<std::uint32_t>>{{0, 1, 2}}));
  EXPECT_EQ(u.shaderNames, (std::vector<std::string>{"Square", "Line", "Kept"}));
}

// ---- Colour mode ------------------------------------------------------------------

// The example of the drawing format's colour table: red has the material
// "Brick"; green and blue have none.
TEST_F(ExportDrawings, AllColoursGiveEveryColourWithoutAMaterialANewOneAndTheDocumentKeepsThem) {
  const std::string example = std::string(SLV_SOURCE_DIR) + "/examples/colors.drawing.json";
  Export own = RunFile(example, "true false true false 8");
  EXPECT_EQ(own.out, "0\n") << own.err;
  EXPECT_EQ(own.faces.size(), 1u) << "only the colour with a material";
  EXPECT_EQ(own.shaderNames, (std::vector<std::string>{"Brick"}));

  const std::string after = dir + "/after.drawing.json";
  Export all = RunFile(example, "true false true true 8", "--save-drawing '" + after + "'");
  EXPECT_EQ(all.out, "0\n") << all.err;
  EXPECT_EQ(all.faces.size(), 3u);
  EXPECT_EQ(all.shaderNames, (std::vector<std::string>{"Brick", "Color 31", "Color 6"}));

  // The table written back holds the new materials (in its own order).
  Export again = RunFile(after, "true false true false 8");
  EXPECT_EQ(again.out, "0\n") << again.err;
  EXPECT_EQ(again.faces.size(), 3u);
  std::sort(again.shaderNames.begin(), again.shaderNames.end());
  EXPECT_EQ(again.shaderNames, (std::vector<std::string>{"Brick", "Color 31", "Color 6"}));
}

// ---- Texture mode -----------------------------------------------------------------

TEST_F(ExportDrawings, WallsAndExtrudesTexturedOnTheirOwnPartsReachTheSceneInTextureMode) {
  Json textures = Json::array(), wallParts = Json::object(), mesh = Json::array();
  // Each part gets its own texture name and a triangle at z = part, so the z values read back name
  // the parts that arrived.
  for (int part = 7; part <= 13; ++part) {
    const std::string name = "Wall " + std::to_string(part);
    textures.push_back({{"name", name}});
    wallParts[std::to_string(part)] = name;
    mesh.push_back({{"vertices", {{0, 0, part}, {1, 0, part}, {0, 1, part}}}, {"part", part}});
  }
  textures.push_back({{"name", "Extrude side"}});
  Json wall = {{"type", 68}, {"textures", wallParts}, {"mesh", mesh}};
  // The extrude's mesh entry names no part. It lies at z = 0 and follows the wall in the layer,
  // hence the 0 at the end of the expected list.
  Json extrude = {{"type", 24},
                  {"textures", {{"4", "Extrude side"}}},
                  {"mesh", {{{"vertices", {{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}}}}}};
  Json drawing = Drawing(Layer("L", {wall, extrude}));
  drawing["textures"] = textures;
  // The header's material block puts the drawing in mode 6, the texture mode under test.
  drawing["header"] = MaterialBlock(6);
  Export e = Run(drawing);
  EXPECT_EQ(e.out, "0\n") << e.err;
  EXPECT_EQ(e.err.find("alert:"), std::string::npos) << e.err;
  ASSERT_EQ(e.faces.size(), 8u) << "seven wall parts and the extrude";
  EXPECT_EQ(e.FaceZ(), (std::vector<double>{7, 8, 9, 10, 11, 12, 13, 0}));
  EXPECT_EQ(e.shaders, 8) << "a material per textured part";
}

}  // namespace
