#include "host/DrawingFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>
#include <type_traits>

#include "host/Base64.h"
#include "host/DrawingFileFormat.h"
#include "host/RecordFile.h"

namespace fs = std::filesystem;
using host::drawing_file::Json;

namespace host {
namespace {

using drawing_file::kFormatName;
using drawing_file::kFormatVersion;
constexpr size_t kMaxDepth = 64;

// A drawing object of the commonest members only, as the fast scanner reads
// it straight from the text.
struct PlainObject {
  Sint16 type = 0;
  bool hasName = false, hasClass = false, hasClosed = false, hasSelected = false, hasVertices = false;
  bool closed = false, selected = false;
  std::string name, className;
  std::vector<WorldPt3> vertices;
};

// Reads one JSON document into a Document, naming the place of every problem
// as a JSON pointer.
class Reader {
 public:
  Reader(const std::string& fileName, Document& doc) : fFile(fileName), fDoc(doc) {}

  void ReadRoot(const Json& root) {
    Object(root, "", {"format", "version", "header", "palette", "units", "classes", "textures", "programVariables",
                      "realSettings", "activeLayer", "view", "exportPossible", "planarRefs", "recordFormats", "objects"});
    if (!root.contains("format") || root["format"] != kFormatName)
      Fail("/format", std::string("expected \"") + kFormatName + "\"; this is not a drawing file");
    int version = Int(Member(root, "", "version"), "/version", 1, std::numeric_limits<int>::max());
    if (version > kFormatVersion)
      Fail("/version", "format version " + std::to_string(version) + " is newer than this host reads (" +
                           std::to_string(kFormatVersion) + ")");
    if (root.contains("header")) {
      const Json& header = root["header"];
      Object(header, "/header", {"data"});
      if (header.contains("data")) ReadData(header["data"], "/header/data", fDoc.header());
    }
    if (root.contains("palette")) ReadPalette(root["palette"], "/palette");
    if (root.contains("units")) ReadUnits(root["units"], "/units");
    if (root.contains("textures") && !fTexturesAhead) ReadTextures(root["textures"], "/textures");
    if (root.contains("classes") && !fClassesAhead) ReadClasses(root["classes"], "/classes");
    if (root.contains("programVariables")) {
      const Json& vars = root["programVariables"];
      if (!vars.is_object()) Fail("/programVariables", "expected an object");
      for (auto it = vars.begin(); it != vars.end(); ++it) {
        std::string at = "/programVariables/" + it.key();
        fDoc.programVariables()[Selector(it.key(), at)] = Variable(it.value(), at);
      }
    }
    if (root.contains("realSettings")) {
      const Json& settings = root["realSettings"];
      if (!settings.is_object()) Fail("/realSettings", "expected an object");
      for (auto it = settings.begin(); it != settings.end(); ++it) {
        std::string at = "/realSettings/" + it.key();
        fDoc.realSettings()[Selector(it.key(), at)] = Real(it.value(), at);
      }
    }
    if (root.contains("view")) ReadView(root["view"], "/view");
    if (root.contains("planarRefs")) {
      const Json& planes = root["planarRefs"];
      if (!planes.is_object()) Fail("/planarRefs", "expected an object of identifier to matrix");
      for (auto it = planes.begin(); it != planes.end(); ++it) {
        std::string at = "/planarRefs/" + it.key();
        fDoc.planarRefs()[PlaneId(it.key(), at)] = Matrix(it.value(), at);
      }
    }
    if (root.contains("exportPossible")) fDoc.exportPossible = Bool(root["exportPossible"], "/exportPossible");
    if (root.contains("recordFormats")) ReadRecordFormats(root["recordFormats"], "/recordFormats", fFile, fDoc);
    if (root.contains("objects")) ReadObjects(root["objects"], "/objects", nullptr, 0);
    ResolveDefinitions();
    if (root.contains("activeLayer")) {
      std::string name = String(root["activeLayer"], "/activeLayer");
      HostObject* layer = nullptr;
      for (HostObject* o : fDoc.topLevel())
        if (o->type == kLayerType && o->name == name) layer = o;
      if (!layer) Fail("/activeLayer", "no layer named \"" + name + "\"");
      fDoc.SetActiveLayer(layer);
    }
  }

 private:
  [[noreturn]] void Fail(const std::string& place, const std::string& problem) const {
    throw DrawingFileError(fFile + ": at " + (place.empty() ? "/" : place) + ": " + problem);
  }

  void Object(const Json& j, const std::string& place, std::initializer_list<const char*> allowed) const {
    if (!j.is_object()) Fail(place, "expected an object");
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool known = false;
      for (const char* name : allowed) known = known || it.key() == name;
      if (!known) Fail(place + "/" + it.key(), "unknown member");
    }
  }

  const Json& Member(const Json& j, const std::string& place, const char* name) const {
    if (!j.contains(name)) Fail(place + "/" + name, "missing");
    return j[name];
  }

  long long Int(const Json& j, const std::string& place, long long lo, long long hi) const {
    if (!j.is_number_integer()) Fail(place, "expected an integer");
    long long v = j.is_number_unsigned() && j.get<unsigned long long>() > (unsigned long long)hi
                      ? hi + 1
                      : j.get<long long>();
    if (v < lo || v > hi) Fail(place, "out of range " + std::to_string(lo) + " to " + std::to_string(hi));
    return v;
  }

  double Real(const Json& j, const std::string& place) const {
    if (!j.is_number()) Fail(place, "expected a number");
    return j.get<double>();
  }

  bool Bool(const Json& j, const std::string& place) const {
    if (!j.is_boolean()) Fail(place, "expected true or false");
    return j.get<bool>();
  }

  std::string String(const Json& j, const std::string& place) const {
    if (!j.is_string()) Fail(place, "expected a text");
    return j.get<std::string>();
  }

  Sint16 Selector(const std::string& key, const std::string& place) const {
    char* end = nullptr;
    long v = std::strtol(key.c_str(), &end, 10);
    if (key.empty() || *end || v < -32768 || v > 32767) Fail(place, "a key here is a number from -32768 to 32767");
    return Sint16(v);
  }

  std::vector<double> Numbers(const Json& j, const std::string& place, size_t count) const {
    if (!j.is_array() || j.size() != count) Fail(place, "expected a list of " + std::to_string(count) + " numbers");
    std::vector<double> v(count);
    for (size_t i = 0; i < count; ++i) {
      if (!j[i].is_number()) Real(j[i], place + "/" + std::to_string(i));
      v[i] = j[i].get<double>();
    }
    return v;
  }

  TVariableBlock Variable(const Json& j, const std::string& place) const {
    Object(j, place, {"type", "value"});
    std::string type = String(Member(j, place, "type"), place + "/type");
    const Json& v = Member(j, place, "value");
    std::string at = place + "/value";
    if (type == "boolean") return TVariableBlock(Bool(v, at));
    if (type == "short") return TVariableBlock(Sint16(Int(v, at, -32768, 32767)));
    if (type == "long") return TVariableBlock(Sint32(Int(v, at, INT32_MIN, INT32_MAX)));
    if (type == "char") return TVariableBlock(char(Int(v, at, -128, 127)));
    if (type == "real") return TVariableBlock(Real(v, at));
    if (type == "text") return TVariableBlock(TXString(String(v, at)));
    if (type == "point") {
      auto n = Numbers(v, at, 2);
      return TVariableBlock(WorldPt(n[0], n[1]));
    }
    if (type == "point3") {
      auto n = Numbers(v, at, 3);
      return TVariableBlock(WorldPt3(n[0], n[1], n[2]));
    }
    Fail(place + "/type", "unknown variable type \"" + type + "\" (boolean, short, long, char, real, text, point, point3)");
  }

  ObjectColorType Colors(const Json& j, const std::string& place) const {
    Object(j, place, {"fillFore", "fillBack", "penFore", "penBack"});
    ObjectColorType c;
    auto get = [&](const char* name, ColorRef& out) {
      if (j.contains(name)) out = ColorRef(Int(j[name], place + "/" + name, 0, 65535));
    };
    get("fillFore", c.fillFore);
    get("fillBack", c.fillBack);
    get("penFore", c.penFore);
    get("penBack", c.penBack);
    return c;
  }

  void ReadPalette(const Json& list, const std::string& place) {
    if (!list.is_array() || list.empty() || list.size() > 65536) Fail(place, "expected a list of 1 to 65536 colours");
    std::vector<RGBColor> palette;
    for (size_t i = 0; i < list.size(); ++i) {
      std::string at = place + "/" + std::to_string(i);
      if (!list[i].is_array() || list[i].size() != 3) Fail(at, "a colour is [red, green, blue], 0 to 65535 each");
      palette.push_back({Uint16(Int(list[i][0], at + "/0", 0, 65535)), Uint16(Int(list[i][1], at + "/1", 0, 65535)),
                         Uint16(Int(list[i][2], at + "/2", 0, 65535))});
    }
    fDoc.palette() = palette;
  }

  void ReadUnits(const Json& j, const std::string& place) {
    Object(j, place, {"unitsPerInch", "areaPerSquareInch", "scaleFactor", "unitKind"});
    UnitsType& u = fDoc.units();
    if (j.contains("unitsPerInch")) u.unitsPerInch = Real(j["unitsPerInch"], place + "/unitsPerInch");
    if (j.contains("areaPerSquareInch"))
      u.areaPerSquareInch = Real(j["areaPerSquareInch"], place + "/areaPerSquareInch");
    if (j.contains("scaleFactor")) u.scaleFactor = Real(j["scaleFactor"], place + "/scaleFactor");
    if (j.contains("unitKind")) u.unitKind = Sint16(Int(j["unitKind"], place + "/unitKind", -32768, 32767));
  }

  void ReadTextures(const Json& list, const std::string& place) {
    if (!list.is_array()) Fail(place, "expected a list");
    for (size_t i = 0; i < list.size(); ++i) {
      std::string at = place + "/" + std::to_string(i);
      Object(list[i], at, {"name"});
      std::string name = String(Member(list[i], at, "name"), at + "/name");
      if (name.empty() || fDoc.FindTextureByName(name)) Fail(at + "/name", "a texture needs a name of its own");
      fDoc.AddTexture(name);
    }
  }

  InternalIndex TextureNamed(const Json& j, const std::string& place) const {
    std::string name = String(j, place);
    const HostTexture* t = fDoc.FindTextureByName(name);
    if (!t) Fail(place, "no texture named \"" + name + "\"");
    return t->index;
  }

  InternalIndex ClassNamed(const Json& j, const std::string& place) {
    std::string name = String(j, place);
    for (const HostClass& c : fDoc.classes())
      if (c.name == name) return c.id;
    Fail(place, "no class named \"" + name + "\"");
  }

  void ReadClasses(const Json& list, const std::string& place) {
    if (!list.is_array()) Fail(place, "expected a list");
    for (size_t i = 0; i < list.size(); ++i) {
      std::string at = place + "/" + std::to_string(i);
      const Json& item = list[i];
      Object(item, at, {"name", "visibility", "colors", "texture"});
      std::string name = String(Member(item, at, "name"), at + "/name");
      if (name.empty()) Fail(at + "/name", "a class needs a name");
      bool known = false;
      for (const HostClass& c : fDoc.classes()) known = known || c.name == name;
      // The None class is always there; the file may still give its settings.
      if (known && name != fDoc.FindClass(fDoc.noneClassId())->name) Fail(at + "/name", "a second class of this name");
      HostClass* c = fDoc.FindClass(fDoc.AddClass(name));
      if (item.contains("visibility")) c->visibility = Sint16(Int(item["visibility"], at + "/visibility", -1, 2));
      if (item.contains("colors")) c->colors = Colors(item["colors"], at + "/colors");
      if (item.contains("texture")) c->texture = TextureNamed(item["texture"], at + "/texture");
    }
  }

  void ReadData(const Json& list, const std::string& place, HostObject* owner) {
    if (!list.is_array()) Fail(place, "expected a list");
    for (size_t i = 0; i < list.size(); ++i) {
      std::string at = place + "/" + std::to_string(i);
      const Json& item = list[i];
      Object(item, at, {"tag", "bytes"});
      OSType tag;
      if (!TagFromString(String(Member(item, at, "tag"), at + "/tag"), tag))
        Fail(at + "/tag", "a tag is exactly four characters");
      if (fDoc.FindDataObject(owner, tag)) Fail(at + "/tag", "a second data object with this tag");
      auto bytes = DecodeBase64(String(Member(item, at, "bytes"), at + "/bytes"));
      if (!bytes) Fail(at + "/bytes", "not base64");
      if (!fDoc.AttachData(owner, tag, *bytes)) Fail(at + "/bytes", "data object too large");
    }
  }

  void ReadByClass(const Json& list, const std::string& place, HostObject* o) {
    if (!list.is_array()) Fail(place, "expected a list");
    for (size_t i = 0; i < list.size(); ++i) {
      std::string at = place + "/" + std::to_string(i);
      std::string what = String(list[i], at);
      bool* flag = what == "fillColor"    ? &o->fillColorByClass
                   : what == "penColor"   ? &o->penColorByClass
                   : what == "fillPattern" ? &o->fillPatByClass
                   : what == "penPattern" ? &o->penPatByClass
                   : what == "lineWeight" ? &o->lineWeightByClass
                                          : nullptr;
      if (!flag) Fail(at, "unknown attribute \"" + what + "\" (fillColor, penColor, fillPattern, penPattern, lineWeight)");
      *flag = true;
    }
  }

  void ReadObjects(const Json& list, const std::string& place, HostObject* parent, size_t depth) {
    if (!list.is_array()) Fail(place, "expected a list");
    if (depth > kMaxDepth) Fail(place, "objects nested deeper than " + std::to_string(kMaxDepth));
    if (parent) {
      size_t count = 0;
      for (const Json& item : list) count += item.is_binary() ? size_t(item.get_binary().subtype()) : 1;
      parent->children.reserve(parent->children.size() + count);
    }
    size_t index = 0;  // in the file's list, where a mark stands for its run
    for (const Json& item : list) {
      if (item.is_binary() && parent) {
        for (auto n = item.get_binary().subtype(); n > 0; --n, ++index) AttachRead(parent);
        continue;
      }
      ReadObject(item, place + "/" + std::to_string(index++), parent, depth, true);
    }
  }

 public:
  // An object of a member list read ahead, while the file is still being
  // parsed: it waits outside the tree, unnamed (names give unique IDs, which
  // follow the file's order), until its place in the list comes.
  void ReadAhead(const Json& item, const std::string& at, size_t depth) {
    ReadObject(item, at, &fWaiting, depth, false);
  }
  // Reads ahead an object the scanner read itself, as ReadObject would;
  // false, with nothing changed, for one whose class is not known.
  bool ReadAhead(PlainObject& p) {
    InternalIndex classId = fDoc.noneClassId();
    if (p.hasClass) {
      auto c = std::find_if(fDoc.classes().begin(), fDoc.classes().end(),
                            [&](const HostClass& k) { return k.name == p.className; });
      if (c == fDoc.classes().end()) return false;
      classId = c->id;
    }
    HostObject* o = fDoc.NewObject(p.type, std::string(), &fWaiting);
    o->name = std::move(p.name);
    o->classId = classId;
    if (p.hasSelected) o->selected = p.selected;
    if (p.hasVertices) o->vertices = std::move(p.vertices);
    if (p.hasClosed) o->closed = p.closed;
    return true;
  }
  // Whether every object read ahead found its place.
  bool AllPlaced() const { return fPlaced == fWaiting.children.size(); }
  // The drawing's textures and classes, read as soon as their lists end so
  // that objects read ahead find them; false for a list met twice.
  bool ResourcesAhead(const std::string& key, const Json& list) {
    bool& done = key == "textures" ? fTexturesAhead : fClassesAhead;
    if (done) return false;
    done = true;
    if (key == "textures") ReadTextures(list, "/textures");
    else ReadClasses(list, "/classes");
    return true;
  }

 private:
  // The objects read ahead come in the file's order, as their marks do.
  void AttachRead(HostObject* parent) {
    if (fPlaced >= fWaiting.children.size() || fWaiting.children[fPlaced]->parent != &fWaiting)
      Fail("/", "damaged read-ahead");
    HostObject* o = fWaiting.children[fPlaced];
    o->parent = parent;
    o->siblingIndex = parent->children.size();
    parent->children.push_back(o);
    if (!o->name.empty()) fDoc.NameObject(o, o->name);
    ++fPlaced;
  }

  static constexpr std::string_view kObjectMembers[] = {
      "type", "name", "class", "visibility", "selected", "colors", "byClass", "fillPattern", "penPattern",
      "lineWeight", "textures", "variables", "vertices", "closed", "definition", "symbolDefinitionType",
      "parametricFormat", "records", "matrix", "modelMatrix", "mesh", "projection", "layerScale", "wall",
      "extrude", "planarRef", "data", "children"};
  static consteval size_t Slot(std::string_view name) {
    size_t k = 0;
    while (kObjectMembers[k] != name) ++k;  // past the end: not a constant, so no build
    return k;
  }

  HostObject* ReadObject(const Json& item, const std::string& at, HostObject* parent, size_t depth, bool named) {
    {
      // One pass over the members finds them all and refuses unknown ones.
      const Json* m[std::size(kObjectMembers)] = {};
      if (!item.is_object()) Fail(at, "expected an object");
      for (auto it = item.begin(); it != item.end(); ++it) {
        size_t k = 0;
        while (k < std::size(kObjectMembers) && kObjectMembers[k] != it.key()) ++k;
        if (k == std::size(kObjectMembers)) Fail(at + "/" + it.key(), "unknown member");
        m[k] = &it.value();
      }
      if (!m[Slot("type")]) Fail(at + "/type", "missing");
      int type = int(Int(*m[Slot("type")], at + "/type", 2, std::numeric_limits<Sint16>::max()));
      TypeSpecificMembers(item, at, Sint16(type));
      std::string name = m[Slot("name")] ? String(*m[Slot("name")], at + "/name") : "";
      HostObject* o = fDoc.NewObject(Sint16(type), named ? name : std::string(), parent);
      if (!named) o->name = std::move(name);  // named, so given its unique ID, when placed
      if (m[Slot("class")]) o->classId = ClassNamed(*m[Slot("class")], at + "/class");
      if (m[Slot("visibility")]) o->visibility = Sint16(Int(*m[Slot("visibility")], at + "/visibility", -1, 2));
      if (m[Slot("selected")]) o->selected = Bool(*m[Slot("selected")], at + "/selected");
      if (m[Slot("colors")]) o->colors = Colors(*m[Slot("colors")], at + "/colors");
      if (m[Slot("byClass")]) ReadByClass(*m[Slot("byClass")], at + "/byClass", o);
      if (m[Slot("fillPattern")])
        o->fillPattern = Sint32(Int(*m[Slot("fillPattern")], at + "/fillPattern", INT32_MIN, INT32_MAX));
      if (m[Slot("penPattern")])
        o->penPattern = Sint32(Int(*m[Slot("penPattern")], at + "/penPattern", INT32_MIN, INT32_MAX));
      if (m[Slot("lineWeight")]) o->lineWeight = Sint16(Int(*m[Slot("lineWeight")], at + "/lineWeight", 0, 32767));
      if (m[Slot("textures")]) {
        const Json& parts = *m[Slot("textures")];
        if (!parts.is_object()) Fail(at + "/textures", "expected an object of texture part to texture name");
        for (auto it = parts.begin(); it != parts.end(); ++it) {
          std::string partAt = at + "/textures/" + it.key();
          o->edit().textures[Selector(it.key(), partAt)] = TextureNamed(it.value(), partAt);
        }
      }
      if (m[Slot("variables")]) {
        const Json& vars = *m[Slot("variables")];
        if (!vars.is_object()) Fail(at + "/variables", "expected an object of selector to variable");
        for (auto it = vars.begin(); it != vars.end(); ++it) {
          std::string varAt = at + "/variables/" + it.key();
          o->edit().variables[Selector(it.key(), varAt)] = Variable(it.value(), varAt);
        }
      }
      if (m[Slot("vertices")]) o->vertices = Vertices(*m[Slot("vertices")], at + "/vertices");
      if (m[Slot("closed")]) o->closed = Bool(*m[Slot("closed")], at + "/closed");
      if (m[Slot("definition")])
        fPendingDefinitions.push_back({o, String(*m[Slot("definition")], at + "/definition"), at + "/definition"});
      if (m[Slot("symbolDefinitionType")])
        o->edit().symbolDefinitionType = Sint16(Int(*m[Slot("symbolDefinitionType")], at + "/symbolDefinitionType", 0, 3));
      if (m[Slot("matrix")]) o->edit().matrix = Matrix(*m[Slot("matrix")], at + "/matrix");
      if (m[Slot("modelMatrix")]) {
        o->edit().matrix = Matrix(*m[Slot("modelMatrix")], at + "/modelMatrix");
        o->edit().hasModelMatrix = true;
      }
      if (m[Slot("mesh")]) ReadMesh(*m[Slot("mesh")], at + "/mesh", o);
      if (m[Slot("projection")]) o->edit().projection = Sint16(Int(*m[Slot("projection")], at + "/projection", 0, 32767));
      if (m[Slot("layerScale")]) o->edit().layerScale = Real(*m[Slot("layerScale")], at + "/layerScale");
      if (m[Slot("records")]) ReadRecords(*m[Slot("records")], at + "/records", fFile, fDoc, o);
      if (m[Slot("parametricFormat")])
        ReadParametricFormat(*m[Slot("parametricFormat")], at + "/parametricFormat", fFile, fDoc, o);
      if (m[Slot("extrude")]) {
        auto e = Numbers(*m[Slot("extrude")], at + "/extrude", 2);
        o->edit().extrudeBottom = e[0];
        o->edit().extrudeTop = e[1];
      }
      if (m[Slot("planarRef")])
        o->edit().planarRef = Int(*m[Slot("planarRef")], at + "/planarRef", 0, std::numeric_limits<Uint32>::max());
      if (m[Slot("data")]) ReadData(*m[Slot("data")], at + "/data", o);
      if (m[Slot("children")]) ReadObjects(*m[Slot("children")], at + "/children", o, depth + 1);
      // Symbol breaks name the wall's members, so they come after them.
      if (m[Slot("wall")]) ReadWall(*m[Slot("wall")], at + "/wall", o);
      return o;
    }
  }

  // Members that only some types use. Anywhere else they would be kept
  // without effect, or lost on saving, so they are refused.
  void TypeSpecificMembers(const Json& item, const std::string& place, Sint16 type) const {
    struct Rule {
      const char* member;
      std::initializer_list<Sint16> types;
      const char* users;
    };
    static const Rule rules[] = {
        {"definition", {kSymbolType, kLayerLinkType}, "symbols (15) and layer links (29)"},
        {"symbolDefinitionType", {kSymbolDefType}, "symbol definitions (16)"},
        {"matrix", {kSymbolType, kExtrudeType, kLayerLinkType}, "symbols (15), extrudes (24) and layer links (29)"},
        {"modelMatrix", {kPluginObjectType}, "plug-in objects (86)"},
        {"parametricFormat", {kPluginObjectType}, "plug-in objects (86)"},
        {"projection", {kLayerType}, "layers (31)"},
        {"layerScale", {kLayerType}, "layers (31)"},
        {"wall", {kWallType}, "walls (68)"},
        {"extrude", {kExtrudeType}, "extrudes (24)"},
    };
    for (const Rule& r : rules)
      if (item.contains(r.member) && std::find(r.types.begin(), r.types.end(), type) == r.types.end())
        Fail(place + "/" + r.member,
             "means nothing for an object of type " + std::to_string(type) + "; only " + r.users + " have it");
  }

  // {"rows": [[3 numbers] x 3], "offset": [x, y, z]}; both optional.
  TransformMatrix Matrix(const Json& j, const std::string& place) const {
    Object(j, place, {"rows", "offset"});
    TransformMatrix m;
    if (j.contains("rows")) {
      const Json& rows = j["rows"];
      if (!rows.is_array() || rows.size() != 3) Fail(place + "/rows", "expected three rows of three numbers");
      for (size_t r = 0; r < 3; ++r) {
        auto v = Numbers(rows[r], place + "/rows/" + std::to_string(r), 3);
        for (size_t c = 0; c < 3; ++c) m.mat[r][c] = v[c];
      }
    }
    if (j.contains("offset")) {
      auto v = Numbers(j["offset"], place + "/offset", 3);
      m.offset = WorldPt3(v[0], v[1], v[2]);
    }
    return m;
  }

  std::vector<WorldPt3> Vertices(const Json& list, const std::string& place) const {
    if (!list.is_array() || list.size() > 32767) Fail(place, "expected a list of [x, y, z]");
    std::vector<WorldPt3> out;
    out.reserve(list.size());
    for (size_t k = 0; k < list.size(); ++k) {
      const Json& p = list[k];
      if (!p.is_array() || p.size() != 3 || !p[0].is_number() || !p[1].is_number() || !p[2].is_number()) {
        Numbers(p, place + "/" + std::to_string(k), 3);  // names the fault
      }
      out.emplace_back(p[0].get<double>(), p[1].get<double>(), p[2].get<double>());
    }
    return out;
  }

  void ReadMesh(const Json& list, const std::string& place, HostObject* o) const {
    if (!list.is_array()) Fail(place, "expected a list of polygons");
    for (size_t i = 0; i < list.size(); ++i) {
      std::string at = place + "/" + std::to_string(i);
      Object(list[i], at, {"vertices", "closed", "part"});
      HostPolygon p;
      p.vertices = Vertices(Member(list[i], at, "vertices"), at + "/vertices");
      if (list[i].contains("closed")) p.closed = Bool(list[i]["closed"], at + "/closed");
      if (list[i].contains("part")) p.part = Sint16(Int(list[i]["part"], at + "/part", 1, 32767));
      o->edit().mesh.push_back(std::move(p));
    }
  }

  TPlanarRefID PlaneId(const std::string& key, const std::string& place) const {
    char* end = nullptr;
    unsigned long long v = std::strtoull(key.c_str(), &end, 10);
    if (key.empty() || *end || key[0] == '-' || v == 0 || v > std::numeric_limits<Uint32>::max())
      Fail(place, "a key here is a number from 1 to 4294967295");
    return TPlanarRefID(v);
  }

  // {"start": [x, y], "end": [x, y], "width", "heights": [4 numbers], "breaks": [...]}
  void ReadWall(const Json& j, const std::string& place, HostObject* o) const {
    Object(j, place, {"start", "end", "width", "heights", "breaks"});
    HostWall& w = o->edit().wall;
    if (j.contains("start")) {
      auto p = Numbers(j["start"], place + "/start", 2);
      w.start = WorldPt(p[0], p[1]);
    }
    if (j.contains("end")) {
      auto p = Numbers(j["end"], place + "/end", 2);
      w.end = WorldPt(p[0], p[1]);
    }
    if (j.contains("width")) w.width = Real(j["width"], place + "/width");
    if (j.contains("heights")) {
      auto h = Numbers(j["heights"], place + "/heights", 4);
      for (size_t i = 0; i < 4; ++i) w.heights[i] = h[i];
    }
    if (!j.contains("breaks")) return;
    const Json& list = j["breaks"];
    if (!list.is_array()) Fail(place + "/breaks", "expected a list");
    for (size_t i = 0; i < list.size(); ++i) {
      std::string at = place + "/breaks/" + std::to_string(i);
      Object(list[i], at, {"type", "position", "object", "height", "capOffsets"});
      HostWallBreak b;
      b.type = Sint32(Int(Member(list[i], at, "type"), at + "/type", INT32_MIN, INT32_MAX));
      b.position = Real(Member(list[i], at, "position"), at + "/position");
      if (list[i].contains("object")) {
        long long k = Int(list[i]["object"], at + "/object", 0, std::numeric_limits<int>::max());
        if (size_t(k) >= o->children.size()) Fail(at + "/object", "the wall has no member " + std::to_string(k));
        b.object = o->children[size_t(k)];
      }
      if (list[i].contains("height")) b.height = Real(list[i]["height"], at + "/height");
      if (list[i].contains("capOffsets")) {
        auto c = Numbers(list[i]["capOffsets"], at + "/capOffsets", 2);
        b.capOffsets[0] = c[0];
        b.capOffsets[1] = c[1];
      }
      w.breaks.push_back(b);
    }
  }

  void ReadView(const Json& j, const std::string& place) {
    Object(j, place, {"pageBounds", "center", "matrix"});
    HostView& v = fDoc.view();
    if (j.contains("pageBounds")) {
      auto b = Numbers(j["pageBounds"], place + "/pageBounds", 4);
      v.pageBounds = {b[0], b[1], b[2], b[3]};
    }
    if (j.contains("center")) {
      auto c = Numbers(j["center"], place + "/center", 2);
      v.center = WorldPt(c[0], c[1]);
    }
    if (j.contains("matrix")) v.matrix = Matrix(j["matrix"], place + "/matrix");
  }

  // Symbols name their definitions, which may come later in the file.
  void ResolveDefinitions() {
    for (const Pending& p : fPendingDefinitions) {
      HostObject* def = nullptr;
      // A layer link names a layer; a symbol its definition.
      Sint16 wanted = p.object->type == kLayerLinkType ? kLayerType : kSymbolDefType;
      for (HostObject* o : fDoc.topLevel())
        if (o->type == wanted && o->name == p.name) def = o;
      if (!def)
        Fail(p.place, std::string("no ") + (wanted == kLayerType ? "layer" : "symbol definition") + " named \"" +
                          p.name + "\"");
      p.object->edit().definition = def;
    }
  }

  struct Pending {
    HostObject* object;
    std::string name, place;
  };
  std::string fFile;
  Document& fDoc;
  std::vector<Pending> fPendingDefinitions;
  HostObject fWaiting;  // the parent of objects read ahead, outside the document
  size_t fPlaced = 0;
  bool fTexturesAhead = false, fClassesAhead = false;
};

std::string LineAndColumn(std::string_view text, size_t byte) {
  size_t line = 1, col = 1;
  for (size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}


// Builds the JSON tree as the library's own builder does, with two
// differences: a number too large for a double is refused at its line and
// column (the library reports it without a place), and, given a reader, a
// drawing object without members of its own is read into the document as
// soon as it ends and stands in its list as a mark, so that the tree never
// holds the whole drawing at once.
class TreeBuilder {
 public:
  TreeBuilder(Json& root, std::string_view text, const std::string& fileName, Reader* ahead)
      : fRoot(root), fText(text), fFile(fileName), fAhead(ahead) {}

  bool null() { return Value(nullptr); }
  bool boolean(bool v) { return Value(v); }
  bool number_integer(Json::number_integer_t v) { return Value(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return Value(v); }
  bool number_float(Json::number_float_t v, const std::string&) { return Value(v); }
  bool string(std::string& v) { return Value(std::move(v)); }
  bool binary(Json::binary_t& v) { return Value(std::move(v)); }
  bool start_object(std::size_t) { return Open(Json::value_t::object); }
  bool start_array(std::size_t) { return Open(Json::value_t::array); }
  bool key(std::string& k) {
    Level& top = fStack.back();
    fSlot = &(*top.value)[k];
    top.key = k;
    return true;
  }
  bool end_array() {
    fStack.pop_back();
    if (!fAhead || fStack.size() != 1 || (fStack[0].key != "textures" && fStack[0].key != "classes")) return true;
    try {
      if (fAhead->ResourcesAhead(fStack[0].key, (*fStack[0].value)[fStack[0].key])) return true;
    } catch (const DrawingFileError&) {
    }
    fAheadFailed = true;
    return false;
  }
  bool end_object() {
    Level done = fStack.back();
    fStack.pop_back();
    if (!fAhead || done.kind != kDrawingObject || done.depth < 1 || done.depth > kMaxDepth ||
        done.value->contains("children") || done.value->contains("parametricFormat"))
      return true;
    try {
      fAhead->ReadAhead(*done.value, Place(), done.depth);
      ++fReadAhead;
    } catch (const DrawingFileError&) {
      fAheadFailed = true;
      return false;
    }
    // A run of objects read ahead stands in the list as one mark that
    // counts them, so that a large layer's list stays small.
    Level& list = fStack.back();
    auto& items = list.value->get_ref<Json::array_t&>();
    if (items.size() >= 2 && items[items.size() - 2].is_binary()) {
      auto& mark = items[items.size() - 2].get_binary();
      mark.set_subtype(mark.subtype() + 1);
      items.pop_back();
      ++list.collapsed;
    } else {
      items.back() = Json::binary({}, 1);
    }
    return true;
  }

  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
    if constexpr (std::is_same_v<Exception, nlohmann::json::out_of_range>) {
      size_t start = position >= token.size() ? position - token.size() : 0;
      throw DrawingFileError(fFile + ": at " + LineAndColumn(fText, start) + ": number out of range: " + token);
    }
    throw e;
  }

  // Whether an object starting now may be read straight from the text.
  bool PlainWanted() const {
    if (!fAhead || fStack.empty()) return false;
    const Level& list = fStack.back();
    return list.kind == kObjectList && list.depth >= 1 && list.depth <= kMaxDepth;
  }
  bool Plain(PlainObject& p) {
    if (!fAhead->ReadAhead(p)) return false;
    ++fReadAhead;
    Level& list = fStack.back();
    auto& items = list.value->get_ref<Json::array_t&>();
    if (!items.empty() && items.back().is_binary()) {
      auto& mark = items.back().get_binary();
      mark.set_subtype(mark.subtype() + 1);
      ++list.collapsed;
    } else {
      items.push_back(Json::binary({}, 1));
    }
    return true;
  }

  bool aheadFailed() const { return fAheadFailed; }
  size_t readAhead() const { return fReadAhead; }

 private:
  enum Kind { kOther, kObjectList, kDrawingObject };
  struct Level {
    Json* value;
    Kind kind;
    size_t depth;     // of the list, as the reader counts it
    std::string key;  // objects: the member being read
    size_t collapsed = 0;  // object lists: items the marks stand for beyond one each
  };

  template <class T>
  bool Value(T&& v) {
    Put(Json(std::forward<T>(v)));
    return true;
  }

  Json* Put(Json&& v) {
    if (fStack.empty()) {
      fRoot = std::move(v);
      return &fRoot;
    }
    Json& top = *fStack.back().value;
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    *fSlot = std::move(v);
    return fSlot;
  }

  bool Open(Json::value_t type) {
    Kind kind = kOther;
    size_t depth = 0;
    if (!fStack.empty()) {
      const Level& parent = fStack.back();
      if (type == Json::value_t::array && parent.value->is_object()) {
        if (fStack.size() == 1 && parent.key == "objects") {
          kind = kObjectList;
        } else if (parent.kind == kDrawingObject && parent.key == "children") {
          kind = kObjectList;
          depth = parent.depth + 1;
        }
      } else if (type == Json::value_t::object && parent.kind == kObjectList) {
        kind = kDrawingObject;
        depth = parent.depth;
      }
    }
    Json* value = Put(Json(type));
    // Most lists and objects of a drawing are short (a point's three
    // numbers, a polygon's few corners): room for them at once saves the
    // reallocations of growing one by one.
    if (type == Json::value_t::array) value->get_ref<Json::array_t&>().reserve(4);
    else value->get_ref<Json::object_t&>().reserve(4);
    fStack.push_back({value, kind, depth, {}});
    return true;
  }

  // The JSON pointer of the value that just ended (the stack holds its
  // containers).
  std::string Place() const {
    std::string place;
    for (const Level& level : fStack) {
      place += '/';
      place += level.value->is_object() ? level.key : std::to_string(level.value->size() - 1 + level.collapsed);
    }
    return place;
  }

  Json& fRoot;
  std::string_view fText;
  const std::string& fFile;
  Reader* fAhead;
  std::vector<Level> fStack;
  Json* fSlot = nullptr;
  bool fAheadFailed = false;
  size_t fReadAhead = 0;
};

// A strict JSON scanner for well-formed text, much faster than the
// library's character by character lexer on large drawings. It gives the
// library's events with the library's values; at anything it does not take
// (a fault of the text, a number the library would refuse or round
// differently, very deep nesting) it gives up, and the library parses the
// text again, so that every message stays the library's.
template <class Handler>
class FastScanner {
 public:
  enum Result { kDone, kStopped, kGaveUp };

  // With `release`, the pages of the text behind the scan are given back to
  // the system as it goes (the text is then lost: the caller reads it again
  // if need be); the text must be a mapping of its own.
  FastScanner(std::string_view text, Handler& handler, bool release = false)
      : fP(text.data()), fEnd(text.data() + text.size()), fHandler(handler), fReleased(release ? fP : nullptr) {}

  Result Run() {
    Space();
    Result r = Value(0);
    if (r != kDone) return r;
    Space();
    return fP == fEnd ? kDone : kGaveUp;
  }

 private:
  static constexpr int kMaxNesting = 2000;

  void Space() {
    while (fP < fEnd && (*fP == ' ' || *fP == '\n' || *fP == '\r' || *fP == '\t')) ++fP;
  }

  Result Value(int depth) {
    if (fP == fEnd || depth > kMaxNesting) return kGaveUp;
    switch (*fP) {
      case '{':
        if (fHandler.PlainWanted()) {
          const char* start = fP;
          if (PlainObjectRead()) return kDone;
          fP = start;
        }
        return Object(depth);
      case '[': return Array(depth);
      case '"': {
        if (!String()) return kGaveUp;
        return fHandler.string(fText) ? kDone : kStopped;
      }
      case 't': return Word("true", 4) ? (fHandler.boolean(true) ? kDone : kStopped) : kGaveUp;
      case 'f': return Word("false", 5) ? (fHandler.boolean(false) ? kDone : kStopped) : kGaveUp;
      case 'n': return Word("null", 4) ? (fHandler.null() ? kDone : kStopped) : kGaveUp;
      default: return Number();
    }
  }

  bool Word(const char* word, size_t n) {
    if (size_t(fEnd - fP) < n || std::memcmp(fP, word, n) != 0) return false;
    fP += n;
    return true;
  }

  Result Object(int depth) {
    ++fP;
    if (!fHandler.start_object(std::size_t(-1))) return kStopped;
    Space();
    if (fP < fEnd && *fP == '}') {
      ++fP;
      return fHandler.end_object() ? kDone : kStopped;
    }
    for (;;) {
      if (fP == fEnd || *fP != '"' || !String()) return kGaveUp;
      if (!fHandler.key(fText)) return kStopped;
      Space();
      if (fP == fEnd || *fP != ':') return kGaveUp;
      ++fP;
      Space();
      if (Result r = Value(depth + 1); r != kDone) return r;
      Space();
      if (fP == fEnd) return kGaveUp;
      if (*fP == '}') {
        ++fP;
        return fHandler.end_object() ? kDone : kStopped;
      }
      if (*fP != ',') return kGaveUp;
      ++fP;
      Space();
    }
  }

  Result Array(int depth) {
    ++fP;
    if (!fHandler.start_array(std::size_t(-1))) return kStopped;
    Space();
    if (fP < fEnd && *fP == ']') {
      ++fP;
      return fHandler.end_array() ? kDone : kStopped;
    }
    for (;;) {
      if (Result r = Value(depth + 1); r != kDone) return r;
      ReleaseBehind();
      Space();
      if (fP == fEnd) return kGaveUp;
      if (*fP == ']') {
        ++fP;
        return fHandler.end_array() ? kDone : kStopped;
      }
      if (*fP != ',') return kGaveUp;
      ++fP;
      Space();
    }
  }

  // Whether the last string read is the word: a compare of known length,
  // which the compiler makes a load or two.
  template <size_t N>
  bool Is(const char (&word)[N]) const {
    return fText.size() == N - 1 && std::memcmp(fText.data(), word, N - 1) == 0;
  }

  // An object of only the commonest members, each once, read and handed to
  // the handler whole; false for anything else (the caller reads it the
  // general way from the same place).
  bool PlainObjectRead() {
    PlainObject p;
    bool hasType = false;
    ++fP;
    Space();
    for (;;) {
      if (fP == fEnd || *fP != '"' || !String()) return false;
      Space();
      if (fP == fEnd || *fP != ':') return false;
      ++fP;
      Space();
      if (Is("type") && !hasType) {
        double v = 0;
        bool integer = false;
        if (!NumberValue(v, integer) || !integer || v < 2 || v > 32767) return false;
        p.type = Sint16(v);
        hasType = true;
      } else if ((Is("name") && !p.hasName) || (Is("class") && !p.hasClass)) {
        bool isName = Is("name");
        if (fP == fEnd || *fP != '"' || !String()) return false;
        (isName ? p.name : p.className) = fText;
        (isName ? p.hasName : p.hasClass) = true;
      } else if ((Is("closed") && !p.hasClosed) || (Is("selected") && !p.hasSelected)) {
        bool value = Word("true", 4);
        if (!value && !Word("false", 5)) return false;
        if (Is("closed")) p.closed = value, p.hasClosed = true;
        else p.selected = value, p.hasSelected = true;
      } else if (Is("vertices") && !p.hasVertices) {
        if (!PlainVertices(p.vertices)) return false;
        p.hasVertices = true;
      } else {
        return false;
      }
      Space();
      if (fP == fEnd) return false;
      if (*fP == '}') break;
      if (*fP != ',') return false;
      ++fP;
      Space();
    }
    if (!hasType) return false;
    ++fP;
    return fHandler.Plain(p);
  }

  // [[x, y, z], ...], at most 32767 points.
  bool PlainVertices(std::vector<WorldPt3>& out) {
    if (fP == fEnd || *fP != '[') return false;
    ++fP;
    Space();
    if (fP < fEnd && *fP == ']') return ++fP, true;
    out.reserve(4);  // most polygons are quads: one allocation
    for (;;) {
      if (fP == fEnd || *fP != '[' || out.size() == 32767) return false;
      ++fP;
      double v[3];
      for (int k = 0; k < 3; ++k) {
        Space();
        bool integer = false;
        if (!NumberValue(v[k], integer)) return false;
        Space();
        if (fP == fEnd || *fP != (k < 2 ? ',' : ']')) return false;
        ++fP;
      }
      out.emplace_back(v[0], v[1], v[2]);
      Space();
      if (fP == fEnd) return false;
      if (*fP == ']') return ++fP, true;
      if (*fP != ',') return false;
      ++fP;
      Space();
    }
  }

  // A number's text at fP under JSON's grammar; its value already when it is
  // an integer of up to 18 digits, which needs no second reading.
  struct NumberText {
    const char* end = nullptr;
    bool negative = false;
    bool integer = true;
    bool small = false;
    std::uint64_t digits = 0;
  };
  bool ScanNumber(NumberText& n) const {
    const char* p = fP;
    n.negative = p < fEnd && *p == '-';
    if (n.negative) ++p;
    if (p == fEnd || !Digit(*p)) return false;
    const char* first = p;
    if (*p == '0') {
      ++p;
    } else {
      while (p < fEnd && Digit(*p)) n.digits = n.digits * 10 + std::uint64_t(*p++ - '0');
    }
    const bool fewDigits = p - first <= 18;
    if (p < fEnd && *p == '.') {
      n.integer = false;
      ++p;
      if (p == fEnd || !Digit(*p)) return false;
      while (p < fEnd && Digit(*p)) ++p;
    }
    if (p < fEnd && (*p == 'e' || *p == 'E')) {
      n.integer = false;
      ++p;
      if (p < fEnd && (*p == '+' || *p == '-')) ++p;
      if (p == fEnd || !Digit(*p)) return false;
      while (p < fEnd && Digit(*p)) ++p;
    }
    n.small = n.integer && fewDigits;
    n.end = p;
    return true;
  }

  // A number as the library gives it and a double takes it: integers
  // through their 64-bit value.
  bool NumberValue(double& out, bool& integer) {
    NumberText n;
    if (!ScanNumber(n)) return false;
    const char* start = fP;
    const char* p = n.end;
    integer = n.integer;
    if (n.small) {
      out = n.negative ? double(-std::int64_t(n.digits)) : double(n.digits);
    } else if (integer) {
      bool ok;
      if (n.negative) {
        Json::number_integer_t v = 0;
        auto [end, ec] = std::from_chars(start, p, v);
        ok = ec == std::errc() && end == p;
        out = double(v);
      } else {
        Json::number_unsigned_t v = 0;
        auto [end, ec] = std::from_chars(start, p, v);
        ok = ec == std::errc() && end == p;
        out = double(v);
      }
      if (!ok) return false;  // beyond 64 bits: the general way decides
    } else {
      auto [end, ec] = std::from_chars(start, p, out);
      if (ec != std::errc() || end != p || !std::isfinite(out)) return false;
    }
    fP = p;
    return true;
  }

  static bool Digit(char c) { return c >= '0' && c <= '9'; }

  // The library's number rules: integers as signed (with '-') or unsigned
  // 64-bit values where they fit, everything else as a double.
  Result Number() {
    NumberText n;
    if (!ScanNumber(n)) return kGaveUp;
    const char* start = fP;
    const char* p = n.end;
    fP = p;
    if (n.small) {
      return (n.negative ? fHandler.number_integer(-Json::number_integer_t(n.digits))
                         : fHandler.number_unsigned(n.digits))
                 ? kDone
                 : kStopped;
    }
    if (n.integer) {
      if (n.negative) {
        Json::number_integer_t v = 0;
        auto [end, ec] = std::from_chars(start, p, v);
        if (ec == std::errc() && end == p) return fHandler.number_integer(v) ? kDone : kStopped;
      } else {
        Json::number_unsigned_t v = 0;
        auto [end, ec] = std::from_chars(start, p, v);
        if (ec == std::errc() && end == p) return fHandler.number_unsigned(v) ? kDone : kStopped;
      }
    }
    double v = 0;
    auto [end, ec] = std::from_chars(start, p, v);
    // Out of range either way (too large, or too small to be kept): the
    // library's own reading decides.
    if (ec != std::errc() || end != p || !std::isfinite(v)) return kGaveUp;
    fToken.clear();
    return fHandler.number_float(v, fToken) ? kDone : kStopped;
  }

  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool Hex4(unsigned& out) {
    if (fEnd - fP < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      int h = Hex(fP[i]);
      if (h < 0) return false;
      out = out * 16 + unsigned(h);
    }
    fP += 4;
    return true;
  }

  void Utf8(unsigned c) {
    if (c < 0x80) {
      fText += char(c);
    } else if (c < 0x800) {
      fText += char(0xC0 | (c >> 6));
      fText += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      fText += char(0xE0 | (c >> 12));
      fText += char(0x80 | ((c >> 6) & 0x3F));
      fText += char(0x80 | (c & 0x3F));
    } else {
      fText += char(0xF0 | (c >> 18));
      fText += char(0x80 | ((c >> 12) & 0x3F));
      fText += char(0x80 | ((c >> 6) & 0x3F));
      fText += char(0x80 | (c & 0x3F));
    }
  }

  // One well-formed UTF-8 character of two to four bytes (no overlong
  // forms, no surrogates, nothing above U+10FFFF), copied.
  bool Multibyte() {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(fP);
    size_t left = size_t(fEnd - fP);
    unsigned char b0 = u[0];
    size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) n = 2;
    else if (b0 == 0xE0) n = 3, lo = 0xA0;
    else if (b0 == 0xED) n = 3, hi = 0x9F;
    else if (b0 >= 0xE1 && b0 <= 0xEF) n = 3;
    else if (b0 == 0xF0) n = 4, lo = 0x90;
    else if (b0 >= 0xF1 && b0 <= 0xF3) n = 4;
    else if (b0 == 0xF4) n = 4, hi = 0x8F;
    else return false;
    if (left < n || u[1] < lo || u[1] > hi) return false;
    for (size_t i = 2; i < n; ++i)
      if (u[i] < 0x80 || u[i] > 0xBF) return false;
    fText.append(fP, n);
    fP += n;
    return true;
  }

  bool String() {
    ++fP;
    fText.clear();
    for (;;) {
      const char* run = fP;
      while (fP < fEnd && *fP != '"' && *fP != '\\' && static_cast<unsigned char>(*fP) >= 0x20 &&
             static_cast<unsigned char>(*fP) < 0x80)
        ++fP;
      fText.append(run, size_t(fP - run));
      if (fP == fEnd) return false;
      char c = *fP;
      if (c == '"') {
        ++fP;
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        if (!Multibyte()) return false;
        continue;
      }
      if (++fP == fEnd) return false;
      switch (*fP++) {
        case '"': fText += '"'; break;
        case '\\': fText += '\\'; break;
        case '/': fText += '/'; break;
        case 'b': fText += '\b'; break;
        case 'f': fText += '\f'; break;
        case 'n': fText += '\n'; break;
        case 'r': fText += '\r'; break;
        case 't': fText += '\t'; break;
        case 'u': {
          unsigned code = 0;
          if (!Hex4(code)) return false;
          if (code >= 0xDC00 && code <= 0xDFFF) return false;
          if (code >= 0xD800 && code <= 0xDBFF) {
            unsigned low = 0;
            if (fEnd - fP < 2 || fP[0] != '\\' || fP[1] != 'u') return false;
            fP += 2;
            if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          Utf8(code);
          break;
        }
        default: return false;
      }
    }
  }

  // Called between the items of a list: cheap unless a step's worth of
  // text has been read since the last release.
  void ReleaseBehind() {
    constexpr size_t kStep = size_t(1) << 20;
    if (!fReleased || size_t(fP - fReleased) < kStep) return;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const char* upTo = fP - (reinterpret_cast<std::uintptr_t>(fP) % page);
    if (upTo > fReleased) ::madvise(const_cast<char*>(fReleased), size_t(upTo - fReleased), MADV_DONTNEED);
    fReleased = upTo;
  }

  const char* fP;
  const char* fEnd;
  Handler& fHandler;
  const char* fReleased;
  std::string fText;
  std::string fToken;
};

// Null when the document must be read again another way: objects were read
// ahead and the drawing turned out to be faulty or out of the order the host
// writes (reading the whole tree then names the fault as the file's order
// has it), or the fast scanner gave up on the text.
std::unique_ptr<Document> Parse(std::string_view text, const std::string& fileName, bool fast, bool release = false) {
  Json root;
  auto doc = std::make_unique<Document>();
  Reader reader(fileName, *doc);
  TreeBuilder builder(root, text, fileName, fast ? &reader : nullptr);
  if (fast) {
    FastScanner<TreeBuilder> scanner(text, builder, release);
    if (scanner.Run() != FastScanner<TreeBuilder>::kDone) return nullptr;
  } else {
    try {
      Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const nlohmann::json::parse_error& e) {
      std::string what = e.what();
      size_t colon = what.rfind(": ");
      std::string problem = colon == std::string::npos ? what : what.substr(colon + 2);
      throw DrawingFileError(fileName + ": at " + LineAndColumn(text, e.byte ? e.byte - 1 : 0) +
                             ": not valid JSON: " + problem);
    }
  }
  try {
    reader.ReadRoot(root);
  } catch (const DrawingFileError&) {
    if (fast) return nullptr;
    throw;
  }
  if (!reader.AllPlaced()) return nullptr;
  doc->ClearChanged();
  return doc;
}

}  // namespace

std::unique_ptr<Document> ParseDrawing(const std::string& text, const std::string& fileName) {
  if (auto doc = Parse(text, fileName, true)) return doc;
  return Parse(text, fileName, false);
}

std::unique_ptr<Document> ParseDrawingTree(const std::string& text, const std::string& fileName) {
  return Parse(text, fileName, false);
}

namespace {

// Memory of its own for a file's text: its pages can be given back while
// the text is read.
class PageBuffer {
 public:
  explicit PageBuffer(size_t size) : fSize(size) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    fData = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
  }
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;
  ~PageBuffer() {
    if (fData) ::munmap(fData, fSize);
  }
  char* data() const { return fData; }

 private:
  char* fData;
  size_t fSize;
};

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw DrawingFileError(file.string() + ": cannot open the drawing file: " + std::strerror(errno));
  // One buffer of the file's size: no copies of a large drawing's text.
  std::string text;
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (!ec) text.reserve(size_t(size));
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) text.append(chunk, size_t(in.gcount()));
  if (in.bad()) throw DrawingFileError(file.string() + ": cannot read the drawing file");
  return text;
}

}  // namespace

std::unique_ptr<Document> LoadDrawing(const fs::path& file) {
  // A large drawing is first read by the fast path from pages given back as
  // it goes, so that its text and its document are never held at once;
  // anything that path does not take reads the file again the old way.
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (!ec && size > 0 && fs::is_regular_file(file, ec)) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw DrawingFileError(file.string() + ": cannot open the drawing file: " + std::strerror(errno));
    PageBuffer buffer{size_t(size)};
    if (buffer.data() && in.read(buffer.data(), std::streamsize(size)) && in.peek() == std::ifstream::traits_type::eof())
      if (auto doc = Parse(std::string_view(buffer.data(), size_t(size)), file.string(), true, true)) return doc;
  }
  return ParseDrawing(ReadText(file), file.string());
}

}  // namespace host
