/*
 * Checks that a drawing survives being written as JSON text and read back, and that what cannot be
 * read or written is refused with a message naming the file and the problem. FormatDrawing and
 * ParseDrawing go between a Document and text, SaveDrawing and LoadDrawing do the same through a
 * file, and ParseDrawingTree is the reference the faster reader is held to. FirstDifference
 * compares two documents for several tests and is tested here itself. Further tests cover the
 * Base64 text that carries data bytes, the steps from sibling to sibling and the resolving of
 * handles.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "host/Base64.h"
#include "host/DrawingFile.h"
#include "host/Records.h"
#include "tests/fixtures/ChildProcess.h"
#include "tests/fixtures/TestHost.h"

namespace {

using host::Document;
using host::DrawingFileError;

// The 256 bytes include zero, control characters and values above 127, so a payload treated as a C
// string or as plain text somewhere on the way would come back short or altered.
std::vector<char> AllByteValues() {
  std::vector<char> bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(char(i));
  return bytes;
}

TEST(DrawingFile, RoundTripKeepsObjectsAndDataBytes) {
  Document doc;
  doc.AttachData(doc.header(), MakeOSType('S', 'O', '4', 'D'), AllByteValues());
  // An empty payload is a data object in its own right: it must come back as an object without
  // payload bytes, not vanish.
  doc.AttachData(doc.header(), MakeOSType('E', 'M', 'T', 'Y'), {});
  host::HostObject* layer = doc.NewObject(kLayerType, "Layer 1", nullptr);
  host::HostObject* group = doc.NewObject(kGroupType, "", layer);
  doc.NewObject(kPoly3DType, "poly", group);
  doc.AttachData(group, MakeOSType('L', 'I', 'G', 'H'), {1, 2, 3});

  std::string text = host::FormatDrawing(doc);
  std::unique_ptr<Document> back = host::ParseDrawing(text, "memory");
  // Equal texts prove that reading loses nothing the writer put down. They cannot show something
  // the writer left out, since it would be missing from both, so the checks below look at the
  // values themselves.
  EXPECT_EQ(host::FormatDrawing(*back), text);
  // Filling a document from a file does not count as a change to it.
  EXPECT_FALSE(back->changed());

  host::HostObject* so4d = back->FindDataObject(back->header(), MakeOSType('S', 'O', '4', 'D'));
  ASSERT_NE(so4d, nullptr);
  // The stored bytes hold 84 bytes ahead of the payload, so 256 bytes of data make 340 in all, and
  // the empty object below still has its 84.
  EXPECT_EQ(so4d->bytes().size(), 84u + 256u);
  EXPECT_EQ(so4d->Payload(), AllByteValues());
  host::HostObject* empty = back->FindDataObject(back->header(), MakeOSType('E', 'M', 'T', 'Y'));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->bytes().size(), 84u);
  ASSERT_EQ(back->topLevel().size(), 1u);
  const host::HostObject* g = back->topLevel()[0]->children.at(0);
  EXPECT_EQ(g->type, 11);
  EXPECT_EQ(g->children.at(0)->name, "poly");
  EXPECT_EQ(g->auxList().at(0)->Payload(), (std::vector<char>{1, 2, 3}));
}

// Sets at least one value of each kind away from its default, so that a member dropped on the way
// shows. The layer's children are found again by the order they are made in: symbol 0, polygon 1,
// viewport 2, solid 3, layer link 4.
TEST(DrawingFile, RoundTripKeepsResourcesAttributesAndGeometry) {
  Document doc;
  doc.palette()[5] = {1, 2, 3};
  doc.units().unitsPerInch = 25.4;
  InternalIndex brick = doc.AddTexture("Brick");
  InternalIndex walls = doc.AddClass("Walls", kVisibilityGrayed);
  doc.FindClass(walls)->colors = {1, 2, 3, 4};
  doc.FindClass(walls)->texture = brick;
  doc.programVariables()[240] = TVariableBlock(true);
  doc.realSettings()[93] = 45.0;
  host::HostObject* layer = doc.NewObject(kLayerType, "L", nullptr);
  host::HostObject* def = doc.NewObject(kSymbolDefType, "Chair", nullptr);
  def->edit().symbolDefinitionType = 1;
  host::HostObject* sym = doc.NewObject(kSymbolType, "", layer);
  // The link is a pointer here and a name in the file, so reading has to find the object of that
  // name in the new document.
  sym->edit().definition = def;
  host::HostObject* poly = doc.NewPoly3D(layer, {{0, 0, 0}, {1, 0, 0}, {1, 1, 2.5}}, true);
  poly->classId = walls;
  poly->selected = true;
  poly->visibility = kVisibilityInvisible;
  poly->colors = {7, 8, 9, 10};
  poly->penColorByClass = true;
  poly->lineWeight = 3;
  poly->edit().textures[3] = brick;
  // Three variables of different types, because the file stores a type beside each value and the
  // reader must rebuild the same one.
  poly->edit().variables[5] = TVariableBlock(WorldPt3(1, 2, 3));
  poly->edit().variables[6] = TVariableBlock(Sint16(-4));
  poly->edit().variables[7] = TVariableBlock(TXString("t"));
  host::HostObject* viewport = doc.NewObject(kPluginObjectType, "", layer);
  host::AttachParametricRecord(doc, viewport, "NNA_DesignLayerViewport");
  doc.SetActiveLayer(layer);
  layer->edit().projection = 6;
  layer->edit().layerScale = 50;
  host::HostObject* solid = doc.NewObject(kExtrudeType, "", layer);
  // An open polygon with a part number of its own, so neither flag nor part can be filled in by a
  // default unnoticed.
  solid->edit().mesh = {{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false, 5}};
  solid->edit().matrix.offset = WorldPt3(1, 2, 3);
  viewport->edit().hasModelMatrix = true;
  viewport->edit().matrix.mat[0][0] = 2;
  host::HostObject* link = doc.NewObject(kLayerLinkType, "", layer);
  // Made after the link's layer and the symbol definition, so it is top-level object 2; the link's
  // definition is checked against that place below.
  host::HostObject* other = doc.NewObject(kLayerType, "Other", nullptr);
  link->edit().definition = other;
  doc.view().center = WorldPt(3, 4);
  doc.view().matrix.offset = WorldPt3(0, 0, 9);
  doc.exportPossible = false;

  std::string text = host::FormatDrawing(doc);
  auto back = host::ParseDrawing(text, "memory");
  EXPECT_EQ(host::FormatDrawing(*back), text);
  EXPECT_EQ(back->palette()[5], (RGBColor{1, 2, 3}));
  EXPECT_EQ(back->units().unitsPerInch, 25.4);
  EXPECT_EQ(back->activeLayer()->name, "L");
  const host::HostObject* p = back->topLevel()[0]->children.at(1);
  EXPECT_EQ(p->vertices.size(), 3u);
  EXPECT_EQ(p->vertices[2], WorldPt3(1, 1, 2.5));
  EXPECT_EQ(back->FindClass(p->classId)->name, "Walls");
  EXPECT_EQ(back->FindTexture(p->textures().at(3))->name, "Brick");
  EXPECT_EQ(p->variables().at(5).GetWorldPt3(), WorldPt3(1, 2, 3));
  // Compares pointers: the symbol must lead to the definition inside the document just read, not
  // merely to one of the same name.
  EXPECT_EQ(back->topLevel()[0]->children.at(0)->definition(), back->topLevel()[1]);
  EXPECT_EQ(back->topLevel()[0]->projection(), 6);
  EXPECT_TRUE(back->topLevel()[0]->children.at(2)->hasModelMatrix());
  EXPECT_EQ(back->topLevel()[0]->children.at(3)->mesh().at(0).vertices.size(), 3u);
  EXPECT_FALSE(back->topLevel()[0]->children.at(3)->mesh().at(0).closed);
  EXPECT_EQ(back->topLevel()[0]->children.at(3)->mesh().at(0).part, 5);
  EXPECT_EQ(back->topLevel()[0]->children.at(4)->definition(), back->topLevel()[2]);
  EXPECT_EQ(back->view().center, WorldPt(3, 4));
  EXPECT_FALSE(back->exportPossible);
  const host::HostObject* record = host::ParametricRecord(back->topLevel()[0]->children.at(2));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->definition()->name, "NNA_DesignLayerViewport");
}

// Covers the values that refer to something else by number: a wall break to a child of its wall,
// and an extrude to a working plane in planarRefs.
TEST(DrawingFile, RoundTripKeepsWallsExtrudesAndWorkingPlanes) {
  Document doc;
  doc.planarRefs()[7].offset = WorldPt3(0, 0, 12);
  host::HostObject* layer = doc.NewObject(kLayerType, "L", nullptr);
  host::HostObject* wall = doc.NewObject(kWallType, "", layer);
  wall->edit().wall.start = WorldPt(1, 2);
  wall->edit().wall.end = WorldPt(11, 2);
  wall->edit().wall.width = 0.25;
  wall->edit().wall.heights[0] = 3;
  wall->edit().wall.heights[3] = -1;
  // The window is there to be child 0. The break below names the door, child 1, so an index that
  // was lost and read as 0 would lead to the wrong object.
  host::HostObject* window = doc.NewObject(kSymbolType, "", wall);
  host::HostObject* door = doc.NewObject(kSymbolType, "", wall);
  // The values of a break stand in the order type, position, object, height, cap offsets. Each of
  // the four breaks differs in a field the others leave empty or share, and the checks below pick
  // out those fields one by one.
  wall->edit().wall.breaks = {{3, 5, nullptr, 4.5}, {1, 6, door, 0}, {2, 8, nullptr, 0}, {4, 10, nullptr, 0, {0.5, -0.25}}};
  host::HostObject* extrude = doc.NewObject(kExtrudeType, "", layer);
  extrude->edit().extrudeBottom = -1;
  extrude->edit().extrudeTop = 2;
  extrude->edit().planarRef = 7;
  (void)window;

  std::string text = host::FormatDrawing(doc);
  auto back = host::ParseDrawing(text, "memory");
  EXPECT_EQ(host::FormatDrawing(*back), text);
  EXPECT_EQ(back->planarRefs().at(7).offset, WorldPt3(0, 0, 12));
  const host::HostObject* w = back->topLevel()[0]->children.at(0);
  EXPECT_EQ(w->wall().start, WorldPt(1, 2));
  EXPECT_EQ(w->wall().end, WorldPt(11, 2));
  EXPECT_EQ(w->wall().width, 0.25);
  EXPECT_EQ(w->wall().heights[3], -1);
  ASSERT_EQ(w->wall().breaks.size(), 4u);
  EXPECT_EQ(w->wall().breaks[0].height, 4.5);
  EXPECT_EQ(w->wall().breaks[1].object, w->children.at(1));
  EXPECT_EQ(w->wall().breaks[2].type, 2);
  EXPECT_EQ(w->wall().breaks[3].capOffsets[0], 0.5);
  EXPECT_EQ(w->wall().breaks[3].capOffsets[1], -0.25);
  const host::HostObject* e = back->topLevel()[0]->children.at(1);
  EXPECT_EQ(e->extrudeTop(), 2);
  EXPECT_EQ(e->planarRef(), 7);
  // An object that was given no working plane reads back as -1, so -1 means none.
  EXPECT_EQ(w->planarRef(), -1);

  // The wall has no children, so a break that names object 0 points at nothing and the file is
  // refused. The next case shows that 0 is no valid key for a working plane either.
  EXPECT_THROW(host::ParseDrawing(R"({"format": "solvane-drawing", "version": 1, "objects": [{"type": 31, "children": [
      {"type": 68, "wall": {"breaks": [{"type": 1, "position": 0, "object": 0}]}}]}]})", "bad.json"), DrawingFileError);
  EXPECT_THROW(host::ParseDrawing(R"({"format": "solvane-drawing", "version": 1, "planarRefs": {"0": {}}})",
                                  "bad.json"), DrawingFileError);
}

// Every entry of the matrix differs, so a transposed or shuffled read or
// write shows: rows are rows, in every place a matrix is kept.
TEST(DrawingFile, MatricesKeepEachEntryInItsPlace) {
  // The entry at row r, column c is 3 * r + c + 1: row 1, column 2 holds 6, while its mirror at
  // row 2, column 1 holds 8.
  const std::string matrix = R"({"rows": [[1, 2, 3], [4, 5, 6], [7, 8, 9]], "offset": [10, 11, 12]})";
  const std::string text = R"({"format": "solvane-drawing", "version": 1,
    "view": {"matrix": )" + matrix + R"(},
    "planarRefs": {"3": )" + matrix + R"(},
    "objects": [{"type": 31, "name": "L", "children": [
      {"type": 15, "matrix": )" + matrix + R"(},
      {"type": 86, "modelMatrix": )" + matrix + R"(}]}]})";
  // Gathers pointers into the document, one for each place that keeps a matrix, so the loop below
  // can treat them alike. They are good only while the document lives and its lists stay as they
  // are.
  const auto places = [](Document& d) {
    const std::vector<std::pair<const char*, const TransformMatrix*>> out = {
        {"view", &d.view().matrix},
        {"planar reference", &d.planarRefs().at(3)},
        {"symbol", &d.topLevel().at(0)->children.at(0)->matrix()},
        {"model matrix", &d.topLevel().at(0)->children.at(1)->matrix()}};
    return out;
  };
  std::unique_ptr<Document> loaded = host::ParseDrawing(text, "memory");
  std::unique_ptr<Document> again = host::ParseDrawing(host::FormatDrawing(*loaded), "memory");
  // The first document shows the reader alone, the second the writer and the reader together. A
  // reader and writer that both transposed would cancel out in a round trip, but the first pass
  // would still catch the reader.
  for (Document* d : {loaded.get(), again.get()}) {
    const char* pass = d == loaded.get() ? "loaded" : "saved and loaded again";
    for (const auto& [name, m] : places(*d)) {
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
          EXPECT_EQ(m->mat[r][c], 3 * r + c + 1) << pass << ", " << name << ": row " << r << ", column " << c;
      EXPECT_EQ(m->offset, WorldPt3(10, 11, 12)) << pass << ", " << name;
    }
  }
  EXPECT_EQ(host::FormatDrawing(*again), host::FormatDrawing(*loaded));
}

TEST(DrawingFile, SaveAndLoadThroughAFile) {
  testing_support::TempDir dir;
  Document doc;
  doc.AttachData(doc.header(), MakeOSType('S', 'H', 'A', 'C'), AllByteValues());
  host::SaveDrawing(doc, dir.path / "d.json");
  auto back = host::LoadDrawing(dir.path / "d.json");
  EXPECT_EQ(host::FormatDrawing(*back), host::FormatDrawing(doc));
  // Saving does not create a missing folder; it fails with the same error type as loading an
  // absent file.
  EXPECT_THROW(host::SaveDrawing(doc, dir.path / "missing" / "d.json"), DrawingFileError);
  EXPECT_THROW(host::LoadDrawing(dir.path / "absent.json"), DrawingFileError);
}

// A large file's text is given back while the fast path reads it; whatever
// that path does not take must still be read from the whole file, as the
// tree reads it.
TEST(DrawingFile, LargeFilesTheFastPathGivesUpOnLoadAsTheTreeDoes) {
  // Sixty polygons with names of 40000 characters and more bring the text to about 2.4 million
  // bytes, past the 2 MiB (2097152 bytes) asserted below. Long names reach that size with few
  // objects.
  testing_support::TempDir dir;
  std::string polygons;
  for (int i = 0; i < 60; ++i)
    polygons += "{\"type\":25,\"class\":\"C\",\"name\":\"" + std::string(40000, 'n') + std::to_string(i) +
                "\",\"vertices\":[[" + std::to_string(i) + ",0,0],[1,0,0],[1,1,0]]},\n";
  // The last polygon has no comma after it, which closes the list correctly, and no class, so it
  // differs from the sixty before it.
  polygons += "{\"type\":25,\"name\":\"last\"}";
  const std::string head = "{\"format\":\"solvane-drawing\",\"version\":1,";
  const std::string layer = "\"objects\":[{\"type\":31,\"children\":[" + polygons + "]}]";
  const std::string classes = "\"classes\":[{\"name\":\"C\"}]";
  const std::string texts[] = {
      head + classes + "," + layer + "}",            // loads by the fast path
      head + classes + "," + layer + ",\"x\":1}",    // a fault found at the very end
      head + layer + "," + classes + "}",            // the class comes after the objects that use it
      head + classes + "," + layer,                  // not valid JSON at the end
  };
  const auto file = dir.path / "large.json";
  for (const std::string& text : texts) {
    // The tail is enough to tell the four texts apart, and the whole would put over 2 MiB into a
    // failure message.
    SCOPED_TRACE(text.substr(text.size() - 40));
    ASSERT_GT(text.size(), size_t(2) << 20);
    std::ofstream(file, std::ios::binary) << text;
    std::string loadError, treeError;
    std::unique_ptr<Document> loaded, tree;
    try {
      loaded = host::LoadDrawing(file);
    } catch (const DrawingFileError& e) {
      loadError = e.what();
    }
    try {
      // The tree is given the text and the same file name, so that even the messages of the two
      // readers can be compared letter by letter.
      tree = host::ParseDrawingTree(text, file.string());
    } catch (const DrawingFileError& e) {
      treeError = e.what();
    }
    // Both texts stay empty when both readers load the file, so this one line covers agreement in
    // success and in failure.
    EXPECT_EQ(loadError, treeError);
    ASSERT_EQ(bool(loaded), bool(tree));
    if (loaded) EXPECT_EQ(host::FirstDifference(*loaded, *tree), "");
  }
}

// A save killed halfway leaves its temporary file; the next save of that
// drawing removes those of processes that have ended, and nothing else.
TEST(DrawingFile, ASaveRemovesTheTemporaryFilesOfKilledSaves) {
  namespace fs = std::filesystem;
  testing_support::TempDir dir;
  const std::string dead = std::to_string(testing_support::EndedProcessId());
  // The parent process is still running while the test does, so a temporary file with its number
  // may belong to a save under way.
  const std::string live = std::to_string(getppid());
  const std::string stale = "d.json.tmp-" + dead;
  // Each name misses the pattern in one respect: the process is alive, the drawing is another,
  // something follows the number, something precedes the name, or the ending is not a plain
  // number.
  const std::string kept[] = {"d.json.tmp-" + live, "e.json.tmp-" + dead, "d.json.tmp-" + dead + "-0",
                              ".d.json.tmp-" + dead, "d.json.tmp-x" + dead};
  std::ofstream(dir.path / stale) << "{\"format\": \"solvane-drawing\", \"vers";
  for (const std::string& k : kept) std::ofstream(dir.path / k) << "keep";
  Document doc;
  // The clean-up is part of an ordinary save; no separate call is needed.
  host::SaveDrawing(doc, dir.path / "d.json");
  EXPECT_FALSE(fs::exists(dir.path / stale));
  for (const std::string& k : kept) EXPECT_TRUE(fs::exists(dir.path / k)) << k;
  EXPECT_TRUE(fs::exists(dir.path / "d.json"));
}

// Saving replaces the file a link names, not the link; the file keeps its
// mode; a name of this process's own temporary that is already taken (a
// save of a recycled process id, or a planted link) is not written through.
TEST(DrawingFile, SaveReplacesTheFileItselfAndOnlyItsOwnTemporary) {
  namespace fs = std::filesystem;
  testing_support::TempDir dir;
  // The drawing is saved through d.json, a link to real.json. The victim is what a link planted
  // under the temporary file's name leads to.
  const fs::path real = dir.path / "real.json", link = dir.path / "d.json", victim = dir.path / "victim";
  std::ofstream(real) << "old";
  std::ofstream(victim) << "keep";
  fs::create_symlink(real, link);
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  // The temporary name is built from real.json, the file behind the link, and the number of this
  // process. It has to match the name the save chooses, or the test would pass without meeting the
  // planted link.
  fs::create_symlink(victim, dir.path / ("real.json.tmp-" + std::to_string(getpid())));

  Document doc;
  host::SaveDrawing(doc, link);
  EXPECT_TRUE(fs::is_symlink(link));
  // Read from the real path, which shows that the new contents arrived in the file behind the
  // link.
  EXPECT_EQ(host::FormatDrawing(*host::LoadDrawing(real)), host::FormatDrawing(doc));
  // A file put in place by a rename brings its own mode along, so the old mode of read and write
  // for the owner has to be carried over.
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  std::ifstream in(victim);
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "keep");
  // symlink_status looks at the link itself; plain exists follows it and would call a dangling
  // link absent. Nothing may be left under the temporary name, neither the planted link nor the
  // save's own file.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path / ("real.json.tmp-" + std::to_string(getpid())))));
}

// Compares the whole message, in the order path, what was attempted, reason. The reason is the
// system's own text for the error.
TEST(DrawingFile, AFailedSaveNamesTheFileAndTheReason) {
  testing_support::TempDir dir;
  const std::string file = (dir.path / "missing" / "d.json").string();
  try {
    host::SaveDrawing(Document(), file);
    FAIL() << "saved into a missing folder";
  } catch (const DrawingFileError& e) {
    EXPECT_EQ(std::string(e.what()), file + ": cannot write the drawing file: No such file or directory");
  }
}

// Each way a drawing cannot be opened gives its own reason. Permissions do
// not bind root: as root the unreadable file is left out here, and the case
// runs again as nobody.
TEST(DrawingFile, AFailedLoadNamesTheFileAndTheReason) {
  namespace fs = std::filesystem;
  testing_support::TempDir dir;
  // A plain file used as a folder in the second case gives a reason of its own, different from
  // that of a name that does not exist.
  std::ofstream(dir.path / "plain") << "not a folder";
  std::ofstream(dir.path / "locked.json") << "{}";
  fs::permissions(dir.path / "locked.json", fs::perms::none);
  struct Case {
    fs::path file;
    const char* reason;
  } cases[] = {
      {dir.path / "absent.json", "No such file or directory"},
      {dir.path / "plain" / "d.json", "Not a directory"},
      {dir.path / "locked.json", "Permission denied"},
  };
  for (const Case& c : cases) {
    if (geteuid() == 0 && c.file.filename() == "locked.json") continue;
    try {
      host::LoadDrawing(c.file);
      ADD_FAILURE() << "loaded " << c.file;
    } catch (const DrawingFileError& e) {
      // The path in the message is the one the caller passed, unchanged, so a user can recognise
      // it.
      EXPECT_EQ(std::string(e.what()), c.file.string() + ": cannot open the drawing file: " + c.reason);
    }
  }
}

// A drawing this user may not write is not replaced by the rename the folder
// would allow. Permissions do not bind root: as root this case runs again as
// nobody.
TEST(DrawingFile, AWriteProtectedDrawingIsNotSavedOver) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  namespace fs = std::filesystem;
  testing_support::TempDir dir;
  const fs::path file = dir.path / "d.json";
  std::ofstream(file) << "the user's drawing";
  // Takes away write permission on the file while the folder stays writable, which is the case
  // where a rename would succeed.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  try {
    host::SaveDrawing(Document(), file);
    ADD_FAILURE() << "saved over a write-protected drawing";
  } catch (const DrawingFileError& e) {
    EXPECT_EQ(std::string(e.what()), file.string() + ": cannot write the drawing file: Permission denied");
  }
  std::ifstream in(file);
  // The refusal must leave the old contents whole.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's drawing");
  // One entry in the folder means the drawing alone: the refused save left no temporary file
  // beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), {}), 1);
}

TEST(DrawingFile, MalformedFilesNameFilePlaceAndProblem) {
  // Texts that are not JSON are placed by line and column, the rest by a path from the root in
  // which list positions count from 0. A number too large for a double is a case of the first
  // kind, because it is met while the text is still being scanned.
  struct Case {
    const char* name;
    const char* text;
    const char* expected;  // part of the message after "bad.json: at "
  };
  const Case cases[] = {
      {"not JSON", "{\n  \"format\": }", "line 2, column 13: not valid JSON"},
      {"empty", "", "line 1, column 1: not valid JSON"},
      {"not an object", "[]", "/: expected an object"},
      {"other format", R"({"format": "x", "version": 1})", "/format: expected \"solvane-drawing\""},
      {"newer version", R"({"format": "solvane-drawing", "version": 2})", "/version: format version 2 is newer"},
      {"missing version", R"({"format": "solvane-drawing"})", "/version: missing"},
      {"unknown member", R"({"format": "solvane-drawing", "version": 1, "extra": 0})", "/extra: unknown member"},
      {"object type text", R"({"format": "solvane-drawing", "version": 1, "objects": [{"type": "x"}]})",
       "/objects/0/type: expected an integer"},
      {"reserved object type", R"({"format": "solvane-drawing", "version": 1, "objects": [{"type": 0}]})",
       "/objects/0/type: out of range"},
      {"short tag",
       R"({"format": "solvane-drawing", "version": 1, "header": {"data": [{"tag": "ABC", "bytes": ""}]}})",
       "/header/data/0/tag: a tag is exactly four characters"},
      {"bad base64",
       R"({"format": "solvane-drawing", "version": 1, "header": {"data": [{"tag": "ABCD", "bytes": "@@@@"}]}})",
       "/header/data/0/bytes: not base64"},
      {"duplicate tag",
       R"({"format": "solvane-drawing", "version": 1, "objects": [{"type": 31, "data": [{"tag": "ABCD", "bytes": ""}, {"tag": "ABCD", "bytes": ""}]}]})",
       "/objects/0/data/1/tag: a second data object"},
      {"unknown class", R"({"format": "solvane-drawing", "version": 1, "objects": [{"type": 31, "class": "X"}]})",
       "/objects/0/class: no class named \"X\""},
      {"unknown texture part name",
       R"({"format": "solvane-drawing", "version": 1, "objects": [{"type": 31, "children": [{"type": 25, "textures": {"3": "Y"}}]}]})",
       "/objects/0/children/0/textures/3: no texture named \"Y\""},
      {"bad variable type",
       R"({"format": "solvane-drawing", "version": 1, "programVariables": {"240": {"type": "blob", "value": 1}}})",
       "/programVariables/240/type: unknown variable type"},
      {"selector not a number",
       R"({"format": "solvane-drawing", "version": 1, "realSettings": {"x": 1}})",
       "/realSettings/x: a key here is a number"},
      {"missing definition",
       R"({"format": "solvane-drawing", "version": 1, "objects": [{"type": 31, "children": [{"type": 15, "definition": "Gone"}]}]})",
       "/objects/0/children/0/definition: no symbol definition named \"Gone\""},
      {"parametric format not a text",
       R"({"format": "solvane-drawing", "version": 1, "objects": [{"type": 31, "children": [{"type": 86, "parametricFormat": 5}]}]})",
       "/objects/0/children/0/parametricFormat: expected a text"},
      {"short vertex",
       R"({"format": "solvane-drawing", "version": 1, "objects": [{"type": 31, "children": [{"type": 25, "vertices": [[1, 2]]}]}]})",
       "/objects/0/children/0/vertices/0: expected a list of 3 numbers"},
      {"texture part of a polygon out of range",
       R"({"format": "solvane-drawing", "version": 1, "objects": [{"type": 31, "children": [{"type": 24, "mesh": [{"vertices": [], "part": 0}]}]}]})",
       "/objects/0/children/0/mesh/0/part: out of range"},
      {"colour channel too large",
       R"({"format": "solvane-drawing", "version": 1, "palette": [[0, 0, 70000]]})",
       "/palette/0/2: out of range"},
      {"unknown active layer", R"({"format": "solvane-drawing", "version": 1, "activeLayer": "Z"})",
       "/activeLayer: no layer named \"Z\""},
      {"number beyond a double",
       "{\"format\": \"solvane-drawing\", \"version\": 1,\n \"realSettings\": {\"93\": 1e309}}",
       "line 2, column 25: number out of range: 1e309"},
      {"negative number beyond a double",
       R"({"format": "solvane-drawing", "version": 1, "view": {"center": [-2e400, 0]}})",
       "line 1, column 65: number out of range: -2e400"},
      // the library holds an unsigned value there, which must not wrap to -1
      {"integer above the signed 64-bit range",
       R"({"format": "solvane-drawing", "version": 1, "objects": [{"type": 31, "children": [{"type": 25, "visibility": 18446744073709551615}]}]})",
       "/objects/0/children/0/visibility: out of range -1 to 2"},
      {"member given twice in a drawing object",
       R"({"format": "solvane-drawing", "version": 1, "objects": [
           {"type": 31, "children": [{"type": 25, "name": "lost"}], "children": [{"type": 25, "name": "kept"}]}]})",
       "/objects/0/children: a second member of this name"},
      {"member given twice in a polygon read ahead",
       R"({"format": "solvane-drawing", "version": 1, "objects": [{"type": 31, "children": [
           {"type": 25}, {"type": 25, "closed": true, "closed": false}]}]})",
       "/objects/0/children/1/closed: a second member of this name"},
      {"list given twice in the root",
       R"({"format": "solvane-drawing", "version": 1, "classes": [{"name": "A"}], "classes": [{"name": "B"}]})",
       "/classes: a second member of this name"},
      {"member given twice in a value", R"({"format": "solvane-drawing", "version": 1, "view": {"center": [0, 0], "center": [1, 1]}})",
       "/view/center: a second member of this name"},
      {"two layers of a name",
       R"({"format": "solvane-drawing", "version": 1, "objects": [{"type": 31, "name": "L"}, {"type": 16, "name": "L"},
           {"type": 31, "name": "L"}], "activeLayer": "L"})",
       "/objects/2/name: a second layer named \"L\""},
      {"two layers without a name",
       R"({"format": "solvane-drawing", "version": 1, "objects": [{"type": 31}, {"type": 31, "children": []}]})",
       "/objects/1: a second layer without a name"},
      {"layer inside a layer",
       R"({"format": "solvane-drawing", "version": 1, "objects": [{"type": 31, "children": [{"type": 25}, {"type": 31}]}]})",
       "/objects/0/children/1: a layer inside another object"},
      {"layer inside a group",
       R"({"format": "solvane-drawing", "version": 1, "objects": [{"type": 31, "children": [
           {"type": 11, "children": [{"type": 31, "name": "Inner", "children": []}]}]}]})",
       "/objects/0/children/0/children/0: a layer inside another object"},
      {"drawing object outside every layer",
       R"({"format": "solvane-drawing", "version": 1, "objects": [{"type": 31}, {"type": 25, "vertices": []}]})",
       "/objects/1: an object of type 25 outside every layer"},
      {"ill-formed UTF-8", "{\"format\": \"Wa\xff\"}",
       "line 1, column 15: not valid JSON: syntax error while parsing value - invalid string: ill-formed UTF-8 byte; "
       "last read: '\"Wa\\xff'"},
      {"lone surrogate", R"({"format": "\ud800x"})",
       "not valid JSON: syntax error while parsing value - invalid string: surrogate U+D800..U+DBFF must be followed "
       "by U+DC00..U+DFFF; last read: '\"\\ud800x'"},
      {"invalid literal", "{\"format\": N}",
       "line 1, column 12: not valid JSON: syntax error while parsing value - invalid literal; last read: '\"format\": N'"},
      {"control character in a name",
       "{\"format\": \"solvane-drawing\", \"version\": 1, \"activeLayer\": \"\\u001b[2J\"}",
       "/activeLayer: no layer named \"\\x1b[2J\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      host::ParseDrawing(c.text, "bad.json");
      // Reached only if the parse did not throw. It records a failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "loaded";
    } catch (const DrawingFileError& e) {
      std::string message = e.what();
      // A search backwards from position 0 can match only at the start, so this asks whether the
      // message begins with the file and the word "at".
      EXPECT_EQ(message.rfind("bad.json: at ", 0), 0u) << message;
      // A part suffices here, which leaves the rest of the message free to say more.
      EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }
  }
}

// A polygon is refused as soon as its list passes the vertex limit: what
// follows the first vertex too many is never read (here it is not JSON).
TEST(DrawingFile, APolygonPastTheVertexLimitIsRefusedAtOnce) {
  // Fills a list with exactly 32767 vertices, the most a polygon may have; the z values differ so
  // that no two vertices are equal.
  std::string full;
  for (int i = 0; i < 32767; ++i) full += "[0, 0, " + std::to_string(i) + "],";
  // Takes off the last comma. The list can then be closed as valid JSON or continued with a comma
  // of its own.
  full.pop_back();
  const std::string head = R"({"format": "solvane-drawing", "version": 1, "objects": [{"type": 31, "children": [)";
  // Closes, in order, the vertex list, the polygon, the children, the layer, the object list and
  // the root.
  const std::string tail = "]}]}]}";
  // Opens vertex 32768 and then breaks off into words. An error about JSON syntax would show that
  // reading went on past the limit; the message instead says "or more", since the true length is
  // not known at that point.
  const std::string tooMany = full + ", [ this is not JSON";
  const std::string limit = ": a polygon has at most 32767 vertices; this one has 32768 or more";
  struct Case {
    std::string text;
    std::string place;  // empty: loads
  };
  // One polygon exactly at the limit, then three past it: as the first child, as a second child
  // with another member ahead of its vertices, and as the second polygon of a mesh. The place in
  // the message must follow.
  const Case cases[] = {
      {head + R"({"type": 25, "vertices": [)" + full + tail, ""},
      {head + R"({"type": 25, "vertices": [)" + tooMany, "/objects/0/children/0/vertices"},
      {head + R"({"type": 25}, {"type": 25, "visibility": 0, "vertices": [)" + tooMany, "/objects/0/children/1/vertices"},
      {head + R"({"type": 24, "mesh": [{"vertices": []}, {"vertices": [)" + tooMany, "/objects/0/children/0/mesh/1/vertices"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 130));
    // Both readers have the same signature, so one loop holds them to the same limit and message.
    for (auto parse : {host::ParseDrawing, host::ParseDrawingTree}) {
      try {
        auto doc = parse(c.text, "big.json");
        // Only the case without a place may get here. If that one throws instead, the comparison
        // in the handler fails, as its message cannot match.
        EXPECT_EQ(c.place, "");
        EXPECT_EQ(doc->topLevel()[0]->children[0]->vertices.size(), 32767u);
      } catch (const DrawingFileError& e) {
        EXPECT_EQ(std::string(e.what()), "big.json: at " + c.place + limit);
      }
    }
  }
}

TEST(DrawingFile, MembersOfOtherTypesAreRefused) {
  // A type number, a member that this type does not have, and a value that is well formed in
  // itself, so the refusal comes from the pairing and not from the value.
  struct Case {
    int type;
    const char* member;
    const char* value;
  };
  const Case cases[] = {
      {11, "matrix", R"({"offset": [1, 2, 3]})"},
      {25, "matrix", R"({})"},
      {86, "matrix", R"({})"},
      {15, "modelMatrix", R"({})"},
      {11, "definition", R"("Chair")"},
      {15, "symbolDefinitionType", "1"},
      {11, "projection", "6"},
      {29, "layerScale", "50"},
      {25, "wall", R"({"width": 1})"},
      {68, "extrude", "[0, 1]"},
      {11, "parametricFormat", R"("NNA_DesignLayerViewport")"},
  };
  // Chair is child 0 and the object under test child 1, which is why the expected place ends in
  // children/1.
  for (const Case& c : cases) {
    std::string text = std::string(R"({"format": "solvane-drawing", "version": 1, "objects": [{"type": 31, "children": [)") +
                       R"({"type": 16, "name": "Chair"}, {"type": )" + std::to_string(c.type) + R"(, ")" + c.member +
                       R"(": )" + c.value + "}]}]}";
    SCOPED_TRACE(text);
    try {
      host::ParseDrawing(text, "bad.json");
      ADD_FAILURE() << "loaded";
    } catch (const DrawingFileError& e) {
      std::string expected = std::string("bad.json: at /objects/0/children/1/") + c.member +
                             ": means nothing for an object of type " + std::to_string(c.type);
      // Tests the beginning of the message only; more may follow the type number.
      EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
    }
  }
}

// Applies one change at a time to a fresh copy and asks for the place of the first difference, an
// empty text meaning none. The tests that compare documents rely on this answer, so each kind of
// change listed here has to be noticed.
TEST(DocumentDifference, NamesTheFirstPlaceTwoDocumentsDiffer) {
  // The None class with a single setting of its own: a save must keep it.
  const char* text = R"({"format": "solvane-drawing", "version": 1, "textures": [{"name": "Brick"}],
      "classes": [{"name": "None", "visibility": 2}],
      "objects": [
        {"type": 16, "name": "Chair"}, {"type": 16, "name": "Table"},
        {"type": 31, "name": "L", "layerScale": 50, "children": [
          {"type": 15, "definition": "Chair", "matrix": {"offset": [1, 2, 3]}},
          {"type": 25, "vertices": [[0, 0, 0], [1, 0, 0], [1, 1, 0]], "textures": {"3": "Brick"},
           "data": [{"tag": "LIGH", "bytes": "AQID"}]},
          {"type": 68, "wall": {"breaks": [{"type": 1, "position": 2, "object": 0}]},
           "children": [{"type": 15, "definition": "Chair"}, {"type": 15, "definition": "Chair"}]}]}]})";
  struct Case {
    const char* name;
    void (*change)(Document&);
    const char* place;
  };
  // A place names a group of values, not always the field: a changed layer scale is reported under
  // projection. A deleted child is reported as the children list without an index, since the lists
  // then differ in length. The data byte case alters the last of the three bytes 1, 2, 3 behind
  // the text AQID.
  const Case cases[] = {
      {"none", [](Document&) {}, ""},
      {"layer scale", [](Document& d) { d.topLevel()[2]->edit().layerScale = 1; }, "objects/2/projection"},
      {"definition", [](Document& d) { d.topLevel()[2]->children[0]->edit().definition = d.topLevel()[1]; },
       "objects/2/children/0/definition"},
      {"matrix", [](Document& d) { d.topLevel()[2]->children[0]->edit().matrix.offset.z = 4; },
       "objects/2/children/0/matrix"},
      {"vertex", [](Document& d) { d.topLevel()[2]->children[1]->vertices[2].y = -1; },
       "objects/2/children/1/vertices"},
      {"data byte", [](Document& d) { d.topLevel()[2]->children[1]->edit().auxList[0]->edit().bytes.back() = 9; },
       "objects/2/children/1/aux/0/bytes"},
      {"break object",
       [](Document& d) {
         // Both children of the wall place the same definition, so the break can be told apart
         // only by which child it refers to: child 0 before the change, child 1 after it.
         host::HostObject* wall = d.topLevel()[2]->children[2];
         wall->edit().wall.breaks[0].object = wall->children[1];
       },
       "objects/2/children/2/wall/breaks/0"},
      {"texture part", [](Document& d) { d.topLevel()[2]->children[1]->edit().textures.clear(); },
       "objects/2/children/1/textures"},
      {"missing member", [](Document& d) { d.DeleteObject(d.topLevel()[2]->children[1]); }, "objects/2/children"},
      {"program variable", [](Document& d) { d.programVariables()[5] = TVariableBlock(Sint16(1)); },
       "programVariables"},
      {"export possible", [](Document& d) { d.exportPossible = false; }, "exportPossible"},
      {"None class", [](Document& d) { d.FindClass(d.noneClassId())->visibility = kVisibilityVisible; },
       "classes/0"},
  };
  auto original = host::ParseDrawing(text, "a.json");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Parsed anew for each case, so changes do not add up and the pointers a change follows belong
    // to this copy.
    auto changed = host::ParseDrawing(text, "b.json");
    c.change(*changed);
    EXPECT_EQ(host::FirstDifference(*original, *changed), c.place);
    // Asked in both directions, because something present in just one document, such as the extra
    // program variable, could be missed when looking from the other side.
    EXPECT_EQ(host::FirstDifference(*changed, *original), c.place);
  }
  auto saved = host::ParseDrawing(host::FormatDrawing(*original), "saved.json");
  EXPECT_EQ(host::FirstDifference(*original, *saved), "");
}

// Objects are read into the document while the file is parsed; files out of
// the order the host writes must still load as a whole.
TEST(DrawingFile, ReadingAheadLoadsWhatTheWholeTreeLoads) {
  // The texts differ in what is still unknown when an object is read: its class, texture or record
  // format, the definition it places, or nothing at all when the resources come first. Where a
  // name is not known yet, it has to be settled once the rest has been read.
  const char* texts[] = {
      // resources after the objects that use them
      R"({"objects": [{"type": 31, "name": "L", "children": [
           {"type": 25, "name": "a", "class": "Walls", "textures": {"3": "Brick"}},
           {"type": 86, "records": [{"format": "Info", "values": {"n": 2}}]}]}],
         "classes": [{"name": "Walls"}], "textures": [{"name": "Brick"}],
         "recordFormats": [{"name": "Info", "fields": [{"name": "n", "style": "integer"}]}],
         "version": 1, "format": "solvane-drawing"})",
      // names in nested members, and a format made by a member that comes later
      R"({"format": "solvane-drawing", "version": 1, "objects": [
           {"type": 31, "name": "L", "children": [
             {"type": 11, "name": "g", "children": [{"type": 25, "name": "p1"}, {"type": 25, "name": "p2"}]},
             {"type": 86, "name": "w", "parametricFormat": "Later"},
             {"type": 86, "name": "v", "records": [{"format": "Later"}]},
             {"type": 15, "name": "s", "definition": "D"}]},
           {"type": 16, "name": "D", "children": [{"type": 25, "name": "in D"}]}]})",
      // resources in the host's order, read before the objects that use them
      R"({"format": "solvane-drawing", "version": 1, "textures": [{"name": "Brick"}],
         "classes": [{"name": "Walls", "texture": "Brick"}], "objects": [{"type": 31, "children": [
           {"type": 25, "name": "a", "class": "Walls", "textures": {"3": "Brick"}}, {"type": 25, "class": "None"}]}]})",
      // a class naming a texture that comes later
      R"({"format": "solvane-drawing", "version": 1, "classes": [{"name": "W", "texture": "T"}],
         "textures": [{"name": "T"}], "objects": [{"type": 31, "children": [{"type": 25, "class": "W"}]}]})",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    // Reads the complete text before it builds the document, so the order of members cannot matter
    // to it; that makes its result the one to match.
    auto tree = host::ParseDrawingTree(text, "t.json");
    auto doc = host::ParseDrawing(text, "t.json");
    EXPECT_EQ(host::FirstDifference(*doc, *tree), "");
    // The written text is compared as well, which brings in whatever the writer depends on, such
    // as the order of resources.
    EXPECT_EQ(host::FormatDrawing(*doc), host::FormatDrawing(*tree));
  }
  // Faults that only the file's order reveals are named as it has them.
  const char* faulty = R"({"format": "solvane-drawing", "version": 1, "objects": [{"type": 31, "children": [
      {"type": 25, "class": "Walls"}, {"type": 25, "class": "Other"}]}], "classes": [{"name": "Walls"}], "x": 1})";
  // Walls is defined after its use and is no fault, while Other is defined nowhere. The message
  // still names the unknown member x of the root, as that is found before the class names of the
  // objects are settled.
  try {
    host::ParseDrawing(faulty, "bad.json");
    ADD_FAILURE() << "loaded";
  } catch (const DrawingFileError& e) {
    EXPECT_STREQ(e.what(), "bad.json: at /x: unknown member");
  }
}

// The loader's own scanner must read every text as the JSON library does:
// the same values, and for what it does not take, the library's message.
TEST(DrawingFile, ScannerReadsAsTheLibraryDoes) {
  // Numbers at the edges come first: 18446744073709551615 is the largest unsigned 64-bit value and
  // the next one no longer fits, 9007199254740993 is 2^53 + 1, which a double cannot hold, and
  // 1e-400 is too small for one. Malformed numbers, escapes, ill-formed UTF-8, literals and lists
  // follow. The table does not say which are valid; what counts is that both readers agree.
  const char* values[] = {
      "0", "-0", "-0.0", "1E+2", "0.1e1", "2.5e-3", "1e-400", "1e308", "1e309", "-1e309",
      "18446744073709551615", "18446744073709551616", "-9223372036854775808", "-9223372036854775809",
      "999999999999999999", "-999999999999999999", "1234567890123456789", "9007199254740993", "-9007199254740993",
      "0.30000000000000004", "123456789012345678901234567890", "01", "1.", ".5", "+1", "-", "1e", "1e+",
      "\"plain\"", "\"tab\\t quote\\\" slash\\/ \\u0041\\u00e9\\u20ac\"", "\"\\ud83d\\ude00\"",
      "\"\\ud83d\"", "\"\\ude00\"", "\"\\x\"", "\"Pl\xc3\xa4n \xe6\x9c\xa8 \xf0\x9f\x98\x80\"",
      "\"\xc0\xaf\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xe2\x82\"", "\"a\x01b\"",
      "\"\\u0000\"", "true", "fals", "null", "[1, 2, 3]", "[1, 2,]", "[]", "{}", "{\"a\": 1,}", "[1 2]",
  };
  for (const char* value : values) {
    // The value stands where a real variable is expected, so numbers are read and the other kinds
    // must be refused in the same words.
    std::string text = std::string("{\"format\": \"solvane-drawing\", \"version\": 1, \"objects\": [\n"
                                   "  {\"type\": 31, \"children\": [{\"type\": 25, \"variables\": {\"5\": "
                                   "{\"type\": \"real\", \"value\": ") + value + "}}}]}]}";
    // The same value as a name, where the texts load and the numbers are refused.
    std::string named = std::string("{\"format\": \"solvane-drawing\", \"version\": 1, \"objects\": [\n"
                                    "  {\"type\": 31, \"children\": [{\"type\": 25, \"name\": ") + value + "}]}]}";
    // the commonest members, which the scanner reads straight into the object
    std::string plain = std::string("{\"format\": \"solvane-drawing\", \"version\": 1, \"objects\": [\n"
                                    "  {\"type\": 31, \"children\": [{\"type\": 25, \"closed\": true, \"vertices\": [[0, ") +
                        value + ", 1],[2,3,4]]}, {\"class\": \"None\", \"type\": 25, \"selected\": true}]}]}";
    // Beyond the three positions, the first text is tried with blanks around it, which are
    // allowed, and with a stray letter after it, which is not. In the last form the value sits in
    // a bare list, so the root is no object.
    for (const std::string& t :
         {text, named, plain, "\t " + text + " \r\n", text + " x", std::string("[") + value + "]"}) {
      SCOPED_TRACE(t);
      std::string fast, tree;
      std::unique_ptr<Document> a, b;
      try {
        a = host::ParseDrawing(t, "f.json");
      } catch (const DrawingFileError& e) {
        fast = e.what();
      }
      try {
        b = host::ParseDrawingTree(t, "f.json");
      } catch (const DrawingFileError& e) {
        tree = e.what();
      }
      // Equal messages, both empty on success. If just one reader loads the text, the difference
      // shows here, so the comparison below may require both documents.
      EXPECT_EQ(fast, tree);
      if (a && b) {
        EXPECT_EQ(host::FirstDifference(*a, *b), "");
        const host::HostObject* pa = a->topLevel()[0]->children[0];
        const host::HostObject* pb = b->topLevel()[0]->children[0];
        // Negative zero equals zero under ==, so a lost minus sign could pass a comparison by
        // value. The sign bit tells -0.0 from 0.0, here for the variable and below for the y of
        // the first vertex.
        if (pa->variables().count(5))
          EXPECT_EQ(std::signbit(pa->variables().at(5).GetReal()), std::signbit(pb->variables().at(5).GetReal()));
        if (!pa->vertices.empty())
          EXPECT_EQ(std::signbit(pa->vertices[0].y), std::signbit(pb->vertices[0].y));
      }
    }
  }
}

// Builds 100 objects, each inside the children list of the one before, which makes over 200 levels
// of lists and objects. Reading by recursion without a limit would let the file decide how much
// stack is used.
TEST(DrawingFile, DeepNestingIsRefused) {
  std::string text = R"({"format": "solvane-drawing", "version": 1, "objects": )";
  for (int i = 0; i < 100; ++i) text += R"([{"type": 11, "children": )";
  text += "[]";
  // Closes each level again, so the brackets balance and the text is valid JSON.
  for (int i = 0; i < 100; ++i) text += "}]";
  text += "}";
  EXPECT_THROW(host::ParseDrawing(text, "deep.json"), DrawingFileError);
}

TEST(Base64, EncodesAndRejectsMalformedText) {
  const std::vector<char> all = AllByteValues();
  // Lengths 0 to 6 meet each remainder by 3 at least twice, and with it an ending without padding,
  // with one equals sign and with two. Length 0 must give back an empty list, not a failure.
  for (size_t n = 0; n < 7; ++n) {
    // Takes the n bytes that end at value 249, so the bytes are above 127 and a signed char that
    // spread its sign into neighbouring bits would show.
    std::vector<char> bytes(all.begin() + 250 - long(n), all.begin() + 250);
    auto back = host::DecodeBase64(host::EncodeBase64(bytes));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, bytes);
  }
  // Two bytes fill three characters and one padding sign. A fixed text is needed because an
  // encoder and decoder with the same mistake would still undo each other.
  EXPECT_EQ(host::EncodeBase64({'M', 'a'}), "TWE=");
  // Lengths that are no multiple of four, padding in the middle or with nothing before it, text
  // after padding, and a blank: each is answered with no value instead of a partial result.
  for (const char* bad : {"A", "TWE", "T=E=", "TW=E", "====", "TWE=TWE=", "TW E"})
    EXPECT_FALSE(host::DecodeBase64(bad)) << bad;
}

}  // namespace

namespace {

// Follows NextSibling from the given object to the end and collects the names. A null start gives
// an empty list.
std::vector<std::string> Walk(const Document& doc, host::HostObject* first) {
  std::vector<std::string> names;
  for (host::HostObject* o = first; o; o = doc.NextSibling(o)) names.push_back(o->name);
  return names;
}

// Sibling steps keep a hint of the position; the list may change under it.
TEST(DocumentSiblings, StepsFollowTheListAsItChanges) {
  Document doc;
  host::HostObject* layer = doc.NewObject(kLayerType, "L", nullptr);
  for (const char* name : {"a", "b", "c", "d", "e"}) doc.NewObject(kPoly3DType, name, layer);
  // A reference to the layer's own list, so the edits below change the document directly, without
  // its methods taking part.
  auto& list = layer->children;
  EXPECT_EQ(Walk(doc, list[0]), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  // Follows a full walk, so whatever positions the steps remembered are out of date for the
  // members after b.
  doc.DeleteObject(list[1]);
  EXPECT_EQ(Walk(doc, list[0]), (std::vector<std::string>{"a", "c", "d", "e"}));
  EXPECT_EQ(doc.NextSibling(list[2])->name, "e");
  // Code that moves members by hand, as container insertion does.
  host::HostObject* moved = list[0];
  list.erase(list.begin());
  // The list a, c, d, e has become c, d, e; inserting before index 2 gives c, d, a, e. The members
  // now stand both before and after their remembered places.
  list.insert(list.begin() + 2, moved);
  EXPECT_EQ(Walk(doc, list[0]), (std::vector<std::string>{"c", "d", "a", "e"}));
  host::HostObject* other = doc.NewObject(kLayerType, "M", nullptr);
  // Moves the object to another layer in three steps: out of the old list, the parent pointer
  // changed, into the new list. The parent and the list that holds the object have to agree before
  // the document is asked about it again.
  list.erase(list.begin() + 2);
  moved->parent = other;
  other->children.push_back(moved);
  // It is the sole child of its new layer. A step that still used the old layer's list would
  // answer e here.
  EXPECT_EQ(doc.NextSibling(moved), nullptr);
  EXPECT_EQ(Walk(doc, list[0]), (std::vector<std::string>{"c", "d", "e"}));
  // Deletion must find the object through its new parent as well.
  EXPECT_TRUE(doc.DeleteObject(moved));
  EXPECT_TRUE(other->children.empty());

  // A walk over many members stays linear (quadratic took minutes here).
  host::HostObject* big = doc.NewObject(kGroupType, "", layer);
  // Searching the list from its start at each step would take about 200000 * 200000 / 2, or 20
  // billion, comparisons.
  for (int i = 0; i < 200000; ++i) doc.NewObject(kPoly3DType, "", big);
  size_t steps = 0;
  for (host::HostObject* o = big->children[0]; o; o = doc.NextSibling(o)) ++steps;
  EXPECT_EQ(steps, 200000u);
}

// Handles resolve while their objects live, through heavy churn of the
// table that holds them.
TEST(DocumentHandles, ResolveOnlyLiveObjectsOfTheDocument) {
  Document doc;
  host::HostObject* layer = doc.NewObject(kLayerType, "L", nullptr);
  // Holds the objects still alive, across the rounds; gone keeps just the handles of those
  // deleted, as their pointers must not be used again.
  std::vector<host::HostObject*> live;
  std::vector<MCObjectHandle> gone;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 3000; ++i) live.push_back(doc.NewObject(kPoly3DType, "", layer));
    // A data object has a handle too and takes part in the churn. It hangs on the last polygon
    // just made.
    host::HostObject* data = doc.AttachData(live.back(), MakeOSType('A', 'B', 'C', 'D'), {1});
    live.push_back(data);
    std::vector<host::HostObject*> kept;
    for (size_t i = 0; i < live.size(); ++i) {
      // Deletes one entry in three but spares the data objects, type 1, and the polygons that
      // carry them. In the first round 3001 entries lose those at 1, 4 and so on to 2998, which is
      // 1000, and 2001 remain. The gaps lie between live objects, so the next round can fill them.
      if (i % 3 == 1 && live[i]->type != 1 && live[i]->auxList().empty()) {
        // The handle is read while the object still exists; after the deletion the pointer is no
        // longer valid.
        gone.push_back(live[i]->handle());
        EXPECT_TRUE(doc.DeleteObject(live[i]));
      } else {
        kept.push_back(live[i]);
      }
    }
    live = kept;
  }
  // Each survivor must be found under its own handle, whatever was freed and made around it. The
  // assertion stops at the first failure instead of repeating it thousands of times.
  for (host::HostObject* o : live) ASSERT_EQ(doc.Resolve(o->handle()), o);
  EXPECT_EQ(doc.Resolve(layer->handle()), layer);
  // A second document, whose header is an existing object with a handle of its own. The first
  // document must still not resolve it.
  Document other;
  for (MCObjectHandle h : gone) {
    // A freed handle may be given out again; then it names the new object.
    host::HostObject* o = doc.Resolve(h);
    // The search through the live objects runs only when the handle resolved to something, since
    // the test for null comes first.
    EXPECT_TRUE(!o || std::find(live.begin(), live.end(), o) != live.end());
  }
  EXPECT_EQ(doc.Resolve(other.header()->handle()), nullptr);
  // Null is a permitted question and is answered with null.
  EXPECT_EQ(doc.Resolve(nullptr), nullptr);
}

}  // namespace
