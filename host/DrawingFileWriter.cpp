/*
 * Turns a document into the indented JSON text of a drawing file and puts that text on disk.
 * FormatDrawing builds one JSON tree with the help of small functions for the single kinds of
 * value, and ObjectList calls itself for nested objects. Most members are left out when they hold
 * their default or are empty, so a reader has to start from the same defaults. Classes, textures,
 * symbol definitions and the active layer are referred to by name, a wall break's object by its
 * position among the wall's children.
 */
#include "host/DrawingFile.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "filereplace/FileReplace.h"
#include "host/Base64.h"
#include "host/DrawingFileFormat.h"
#include "host/RecordFile.h"

namespace fs = std::filesystem;
using host::drawing_file::Json;

namespace host {
namespace {

using drawing_file::kFormatName;
using drawing_file::kFormatVersion;

// Keeps the auxiliary objects of the data type in their list order and passes over the others. The
// payload goes through Base64 because a JSON string cannot hold arbitrary bytes. An empty array
// tells the callers to leave the member out.
Json DataList(const HostObject& owner) {
  Json list = Json::array();
  for (const HostObject* aux : owner.auxList())
    if (aux->type == kDataObjectType)
      list.push_back({{"tag", TagToString(aux->tag())}, {"bytes", EncodeBase64(aux->Payload())}});
  return list;
}

Json ColorsJson(const ObjectColorType& c) {
  // The JSON library makes an object of a braced list when each item is a pair led by a string,
  // and an array otherwise; the helpers below rely on both readings.
  return {{"fillFore", c.fillFore}, {"fillBack", c.fillBack}, {"penFore", c.penFore}, {"penBack", c.penBack}};
}

bool IsDefault(const ObjectColorType& c) { return !c.fillFore && !c.fillBack && !c.penFore && !c.penBack; }

// Handles have no form outside the running host; such variables are not kept.
bool VariableJson(const TVariableBlock& v, Json& out) {
  // The type name is stored beside the value because JSON has one kind of integer: a short 5 and a
  // long 5 would look alike without it. `out` is set only when the answer is true.
  switch (v.GetType()) {
    case TVariableBlock::kBoolean: out = {{"type", "boolean"}, {"value", v.GetBoolean()}}; return true;
    case TVariableBlock::kShort: out = {{"type", "short"}, {"value", v.GetShort()}}; return true;
    case TVariableBlock::kLong: out = {{"type", "long"}, {"value", v.GetLong()}}; return true;
    case TVariableBlock::kChar: out = {{"type", "char"}, {"value", int(v.GetChar())}}; return true;
    case TVariableBlock::kReal: out = {{"type", "real"}, {"value", v.GetReal()}}; return true;
    case TVariableBlock::kString: out = {{"type", "text"}, {"value", v.GetTXString().ToUTF8()}}; return true;
    case TVariableBlock::kWorldPt:
      out = {{"type", "point"}, {"value", {v.GetWorldPt().x, v.GetWorldPt().y}}};
      return true;
    case TVariableBlock::kWorldPt3:
      out = {{"type", "point3"}, {"value", {v.GetWorldPt3().x, v.GetWorldPt3().y, v.GetWorldPt3().z}}};
      return true;
    default: return false;
  }
}

// JSON member names are text, so selector 12 becomes "12". Variables that VariableJson refuses are
// skipped, so the result can be empty although `vars` is not.
Json VariablesJson(const std::map<Sint16, TVariableBlock>& vars) {
  Json j = Json::object();
  for (const auto& [selector, value] : vars) {
    Json v;
    if (VariableJson(value, v)) j[std::to_string(selector)] = v;
  }
  return j;
}

Json MatrixJson(const TransformMatrix& m) {
  Json rows = Json::array();
  for (const auto& row : m.mat) rows.push_back({row[0], row[1], row[2]});
  return {{"rows", rows}, {"offset", {m.offset.x, m.offset.y, m.offset.z}}};
}

Json VerticesJson(const std::vector<WorldPt3>& vertices) {
  Json v = Json::array();
  for (const WorldPt3& p : vertices) v.push_back({p.x, p.y, p.z});
  return v;
}

Json WallJson(const HostObject& o) {
  const HostWall& w = o.wall();
  Json j = {{"start", {w.start.x, w.start.y}},
            {"end", {w.end.x, w.end.y}},
            {"width", w.width},
            {"heights", {w.heights[0], w.heights[1], w.heights[2], w.heights[3]}}};
  Json breaks = Json::array();
  for (const HostWallBreak& b : w.breaks) {
    Json bj = {{"type", b.type}, {"position", b.position}};
    // A break whose object is no longer among the wall's members loses it.
    auto it = std::find(o.children.begin(), o.children.end(), b.object);
    // The index counts from 0 in `o.children`, which ObjectList writes in the same order and
    // without gaps: the third child gives 2. Leaving out or reordering children there would make
    // breaks point at the wrong object.
    if (b.object && it != o.children.end()) bj["object"] = it - o.children.begin();
    if (b.height != 0) bj["height"] = b.height;
    // Both offsets are written as soon as one differs from zero, so the pair keeps its positions:
    // 0 and 4 give [0, 4].
    if (b.capOffsets[0] != 0 || b.capOffsets[1] != 0) bj["capOffsets"] = {b.capOffsets[0], b.capOffsets[1]};
    breaks.push_back(bj);
  }
  if (!breaks.empty()) j["breaks"] = breaks;
  return j;
}

// Gives exactly one entry for each object, in the order of the list. The type is written without
// condition; nearly everything else appears only when it says something.
Json ObjectList(const Document& doc, const std::vector<HostObject*>& objects) {
  Json list = Json::array();
  for (const HostObject* o : objects) {
    Json j = {{"type", o->type}};
    if (!o->name.empty()) j["name"] = o->name;
    // An absent "class" stands for the none class; an id the document does not know leaves the
    // member out as well.
    if (o->classId != doc.noneClassId())
      if (const HostClass* c = doc.FindClass(o->classId)) j["class"] = c->name;
    if (o->visibility != kVisibilityVisible) j["visibility"] = o->visibility;
    if (o->selected) j["selected"] = true;
    if (!IsDefault(o->colors)) j["colors"] = ColorsJson(o->colors);
    // The flags become a list of names: an object whose pen colour and line weight follow its
    // class gets ["penColor", "lineWeight"].
    Json byClass = Json::array();
    if (o->fillColorByClass) byClass.push_back("fillColor");
    if (o->penColorByClass) byClass.push_back("penColor");
    if (o->fillPatByClass) byClass.push_back("fillPattern");
    if (o->penPatByClass) byClass.push_back("penPattern");
    if (o->lineWeightByClass) byClass.push_back("lineWeight");
    if (!byClass.empty()) j["byClass"] = byClass;
    // A freshly made object supplies the defaults to compare with, so a changed initial value in
    // HostObject also changes what is left out here, and what an absent member means in files
    // already written.
    HostObject defaults;
    if (o->fillPattern != defaults.fillPattern) j["fillPattern"] = o->fillPattern;
    if (o->penPattern != defaults.penPattern) j["penPattern"] = o->penPattern;
    if (o->lineWeight != defaults.lineWeight) j["lineWeight"] = o->lineWeight;
    Json textures = Json::object();
    for (const auto& [part, index] : o->textures())
      if (const HostTexture* t = doc.FindTexture(index)) textures[std::to_string(part)] = t->name;
    if (!textures.empty()) j["textures"] = textures;
    Json vars = VariablesJson(o->variables());
    if (!vars.empty()) j["variables"] = vars;
    if (!o->vertices.empty()) j["vertices"] = VerticesJson(o->vertices);
    if (o->closed) j["closed"] = true;
    if (o->definition()) j["definition"] = o->definition()->name;
    if (o->symbolDefinitionType()) j["symbolDefinitionType"] = o->symbolDefinitionType();
    if (Json records = RecordsJson(*o); !records.empty()) j["records"] = records;
    // A model matrix is written even when it equals the default, since the member's presence tells
    // that the object has one. An ordinary matrix is written only when it differs from a new
    // TransformMatrix.
    if (o->hasModelMatrix()) j["modelMatrix"] = MatrixJson(o->matrix());
    else if (o->matrix() != TransformMatrix()) j["matrix"] = MatrixJson(o->matrix());
    if (!o->mesh().empty()) {
      Json mesh = Json::array();
      for (const HostPolygon& p : o->mesh()) {
        Json pj = {{"vertices", VerticesJson(p.vertices)}};
        // Polygons are taken as closed unless the file says otherwise, the reverse of the object's
        // own "closed" above, which is written only when true.
        if (!p.closed) pj["closed"] = false;
        if (p.part) pj["part"] = p.part;
        mesh.push_back(pj);
      }
      j["mesh"] = mesh;
    }
    if (o->projection() != defaults.projection()) j["projection"] = o->projection();
    if (o->layerScale() != defaults.layerScale()) j["layerScale"] = o->layerScale();
    if (o->type == kWallType) j["wall"] = WallJson(*o);
    if (o->extrudeBottom() != defaults.extrudeBottom() || o->extrudeTop() != defaults.extrudeTop())
      j["extrude"] = {o->extrudeBottom(), o->extrudeTop()};
    // Reference 0 is a valid one and is written; only negative values are left out.
    if (o->planarRef() >= 0) j["planarRef"] = o->planarRef();
    if (Json data = DataList(*o); !data.empty()) j["data"] = data;
    if (!o->children.empty()) j["children"] = ObjectList(doc, o->children);
    list.push_back(std::move(j));
  }
  return list;
}
}  // namespace

std::string FormatDrawing(const Document& document) {
  // The document is const for the caller, so code added below may only read through this
  // reference.
  Document& doc = const_cast<Document&>(document);
  Json root = {{"format", kFormatName}, {"version", kFormatVersion}};
  if (Json data = DataList(*doc.header()); !data.empty()) root["header"] = {{"data", data}};
  if (doc.palette() != Document().palette()) {
    Json palette = Json::array();
    for (const RGBColor& c : doc.palette()) palette.push_back({c.red, c.green, c.blue});
    root["palette"] = palette;
  }
  const UnitsType& u = doc.units();
  UnitsType defaultUnits;
  // One differing value writes all four, so the member is either complete or absent.
  if (u.unitsPerInch != defaultUnits.unitsPerInch || u.areaPerSquareInch != defaultUnits.areaPerSquareInch ||
      u.scaleFactor != defaultUnits.scaleFactor || u.unitKind != defaultUnits.unitKind)
    root["units"] = {{"unitsPerInch", u.unitsPerInch},
                     {"areaPerSquareInch", u.areaPerSquareInch},
                     {"scaleFactor", u.scaleFactor},
                     {"unitKind", u.unitKind}};
  // Members stand in the file in the order they are added. TreeBuilder hands "textures" and
  // "classes" to the document reader as soon as each list ends, so both are added before
  // "objects", whose entries name them.
  if (!doc.textures().empty()) {
    Json textures = Json::array();
    for (const HostTexture& t : doc.textures()) textures.push_back({{"name", t.name}});
    root["textures"] = textures;
  }
  Json classes = Json::array();
  for (const HostClass& c : doc.classes()) {
    Json j = {{"name", c.name}};
    if (c.visibility != kVisibilityVisible) j["visibility"] = c.visibility;
    if (!IsDefault(c.colors)) j["colors"] = ColorsJson(c.colors);
    if (const HostTexture* t = doc.FindTexture(c.texture)) j["texture"] = t->name;
    // The none class is listed only when it has more than its name, for instance a changed
    // visibility, which makes the size 2. Other classes are listed even when plain, so that their
    // names are kept.
    if (c.id != doc.noneClassId() || j.size() > 1) classes.push_back(j);
  }
  if (!classes.empty()) root["classes"] = classes;
  Json programVariables = VariablesJson(doc.programVariables());
  if (!programVariables.empty()) root["programVariables"] = programVariables;
  if (!doc.realSettings().empty()) {
    Json settings = Json::object();
    for (const auto& [key, value] : doc.realSettings()) settings[std::to_string(key)] = value;
    root["realSettings"] = settings;
  }
  const HostView& view = doc.view();
  HostView defaultView;
  // The bounds are compared side by side and written in the order top, left, bottom, right; any
  // difference writes the whole view.
  if (view.pageBounds.top != defaultView.pageBounds.top || view.pageBounds.left != defaultView.pageBounds.left ||
      view.pageBounds.bottom != defaultView.pageBounds.bottom ||
      view.pageBounds.right != defaultView.pageBounds.right || view.center != defaultView.center ||
      view.matrix != defaultView.matrix)
    root["view"] = {{"pageBounds", {view.pageBounds.top, view.pageBounds.left, view.pageBounds.bottom,
                                    view.pageBounds.right}},
                    {"center", {view.center.x, view.center.y}},
                    {"matrix", MatrixJson(view.matrix)}};
  if (!doc.exportPossible) root["exportPossible"] = false;
  if (!doc.planarRefs().empty()) {
    Json planes = Json::object();
    for (const auto& [id, m] : doc.planarRefs()) planes[std::to_string(id)] = MatrixJson(m);
    root["planarRefs"] = planes;
  }
  // An absent "activeLayer" stands for the first top-level object, so the name is written only
  // when another one is active.
  if (HostObject* active = doc.activeLayer(); active && !doc.topLevel().empty() && active != doc.topLevel()[0])
    root["activeLayer"] = active->name;
  if (Json formats = RecordFormatsJson(doc); !formats.empty()) root["recordFormats"] = formats;
  root["objects"] = ObjectList(doc, doc.topLevel());
  // With its default settings the library throws on a string that is not valid UTF-8, so names and
  // texts have to be UTF-8 by now.
  return root.dump(2) + "\n";
}

// The whole text is made before ReplaceFile is called, so an exception while formatting leaves the
// file as it was. A failed replacement is reported as a DrawingFileError with the path and the
// reason.
void SaveDrawing(const Document& document, const fs::path& file) {
  const filereplace::TemporaryNames saving{"", ".tmp-"};
  const filereplace::Status saved = filereplace::ReplaceFile(file.string(), FormatDrawing(document), saving);
  if (!saved.ok()) throw DrawingFileError(file.string() + ": cannot write the drawing file: " + saved.reason());
}

}  // namespace host
