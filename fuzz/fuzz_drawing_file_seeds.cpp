// Writes the starting corpus of fuzz_drawing_file into a folder: the
// project's example drawings and drawing fixtures, and a drawing made here
// that holds every member.
#include <cstdio>
#include <filesystem>
#include <string>

#include "host/DrawingFile.h"
#include "host/Records.h"

namespace {

// Objects are made before whatever refers to them: the texture and class before their users, the
// symbol definition before its two symbols, the second layer before the link to it. Keep that
// order when adding members, since the references are plain pointers and indexes taken from
// earlier calls.
std::string EveryMember() {
  host::Document doc;
  doc.AttachData(doc.header(), MakeOSType('S', 'O', '4', 'D'), {1, 2, 3});
  doc.palette()[5] = {1, 2, 3};
  doc.units().unitsPerInch = 25.4;
  InternalIndex brick = doc.AddTexture("Brick");
  InternalIndex walls = doc.AddClass("Walls", kVisibilityGrayed);
  doc.FindClass(walls)->colors = {1, 2, 3, 4};
  doc.FindClass(walls)->texture = brick;
  doc.programVariables()[240] = TVariableBlock(true);
  doc.realSettings()[93] = 45.0;
  // Key 7 is the one the polygon below names in its planarRef; change both together.
  doc.planarRefs()[7].offset = WorldPt3(0, 0, 12);
  doc.view().center = WorldPt(3, 4);
  doc.exportPossible = false;
  host::HostObject* layer = doc.NewObject(kLayerType, "L", nullptr);
  layer->edit().projection = 6;
  layer->edit().layerScale = 50;
  layer->edit().variables[157] = TVariableBlock(3000.0);
  host::HostObject* def = doc.NewObject(kSymbolDefType, "Chair", nullptr);
  def->edit().symbolDefinitionType = 1;
  doc.NewPoly3D(def, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true);
  host::HostObject* sym = doc.NewObject(kSymbolType, "", layer);
  sym->edit().definition = def;
  sym->edit().matrix.offset = WorldPt3(5, 5, 0);
  host::HostObject* poly = doc.NewPoly3D(layer, {{0, 0, 0}, {1, 0, 0}, {1, 1, 2.5}}, true);
  poly->classId = walls;
  poly->selected = true;
  poly->colors = {7, 8, 9, 10};
  poly->penColorByClass = true;
  poly->lineWeight = 3;
  poly->edit().textures[3] = brick;
  poly->edit().variables[7] = TVariableBlock(TXString("t"));
  poly->edit().planarRef = 7;
  host::HostObject* viewport = doc.NewObject(kPluginObjectType, "", layer);
  host::AttachParametricRecord(doc, viewport, "NNA_DesignLayerViewport");
  viewport->edit().hasModelMatrix = true;
  host::HostObject* solid = doc.NewObject(kExtrudeType, "", layer);
  solid->edit().mesh = {{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false}};
  solid->edit().extrudeTop = 2;
  host::HostObject* wall = doc.NewObject(kWallType, "", layer);
  wall->edit().wall.end = WorldPt(10, 0);
  wall->edit().wall.width = 0.25;
  host::HostObject* door = doc.NewObject(kSymbolType, "", wall);
  door->edit().definition = def;
  // The first break points at the door made just above as a child of this wall, and the other two
  // have no object. The last also fills the trailing pair, which the first two leave at its
  // default.
  wall->edit().wall.breaks = {{1, 6, door, 0}, {3, 5, nullptr, 4.5}, {4, 10, nullptr, 0, {0.5, -0.25}}};
  host::HostObject* other = doc.NewObject(kLayerType, "Other", nullptr);
  host::HostObject* link = doc.NewObject(kLayerLinkType, "", layer);
  link->edit().definition = other;
  host::HostObject* format = host::NewRecordFormat(doc, "Info");
  host::AddField(format, "Count", 1, TVariableBlock(Sint32(2)));
  host::AddField(format, "Note", 4, TVariableBlock(TXString("n")));
  host::HostObject* record = host::AttachRecord(doc, poly, format);
  // The value 5 differs from both values given to the format's fields, so the record holds
  // something that the format alone could not supply.
  host::SetRecordValue(record, 1, TVariableBlock(Sint32(5)));
  // The active layer is the second one made, so the choice differs from simply taking the first.
  doc.SetActiveLayer(other);
  return host::FormatDrawing(doc);
}

bool Save(const std::filesystem::path& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // The text is written by its byte count in binary mode, so line ends go out unchanged.
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) == "--help") {
    std::fprintf(stderr, "usage: fuzz_drawing_file_seeds FOLDER\n");
    return argc == 2 ? 0 : 2;
  }
  namespace fs = std::filesystem;
  const fs::path dir = argv[1];
  // A failure is only remembered in ok: the remaining files are still copied, and the exit code
  // reports it at the end.
  bool ok = Save(dir / "every-member.json", EveryMember());
  const fs::path source = SLV_SOURCE_DIR;
  for (const char* folder : {"examples", "tests/fixtures"}) {
    std::error_code ec;
    // With ec given, a folder that cannot be opened yields an empty range instead of an exception;
    // the test after the loop then turns that into a failure.
    for (const fs::directory_entry& e : fs::directory_iterator(source / folder, ec)) {
      const std::string name = e.path().filename().string();
      // The length test must come first, because size() - 5 would wrap for a shorter name. For
      // "house.drawing.json", 18 characters, the comparison starts at 13.
      if (name.size() < 5 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
      // Overwriting lets the program run again on the same folder. Where both source folders hold
      // the same name, the copy from tests/fixtures wins, being the later one.
      fs::copy_file(e.path(), dir / name, fs::copy_options::overwrite_existing, ec);
      // The next copy resets ec, so each result has to be folded into ok right away.
      ok = ok && !ec;
    }
    ok = ok && !ec;
  }
  return ok ? 0 : 1;
}
