// Layers, views, matrices, 3D forms and lights.
#include <algorithm>
#include <cmath>

#include "host/CallbackDecls.h"
#include "sdk/Geometry.h"

namespace host {
namespace cb {

void ForEachLayer(CallBackPtr cbp, GS_ForEachObjectProcPtr proc, void* data) {
  Document& d = Doc(cbp);
  Count(cbp);
  if (!proc) return;
  std::vector<HostObject*> top = d.topLevel();
  for (HostObject* o : top)
    if (d.Resolve(o->handle()) && o->type == kLayerType && proc(o->handle(), cbp, data) != 0) return;
}

Boolean IsVisible(CallBackPtr cbp, MCObjectHandle h) {
  HostObject* o = Obj(cbp, h);
  if (!o) return false;
  Document& d = Doc(cbp);
  for (HostObject* p = o; p; p = p->parent) {
    if (p->visibility == kVisibilityInvisible) return false;
    if (p->type != kLayerType)
      if (HostClass* c = d.FindClass(p->classId); c && c->visibility == kVisibilityInvisible) return false;
  }
  return true;
}

Sint16 GetProjection(CallBackPtr cbp, MCObjectHandle layer) {
  HostObject* o = Obj(cbp, layer);
  return o && o->type == kLayerType ? o->projection : 0;
}

Boolean SetProjection(CallBackPtr cbp, MCObjectHandle layer, Sint16 projection, Boolean, Boolean) {
  HostObject* o = Obj(cbp, layer);
  if (!o || o->type != kLayerType) return false;
  o->projection = projection;
  return true;
}

void SetCallBackInval(CallBackPtr cbp, Boolean on) { Count(cbp).screenInvalidation = on; }

// Drawing coordinates are millimetres; a length in the document's units is
// scaled by them. Units of no usable size convert nothing.
double UnitsLengthToFPCoordLength(CallBackPtr cbp, double length) {
  Count(cbp);
  const double perInch = Doc(cbp).units().unitsPerInch;
  if (!std::isfinite(perInch) || perInch <= 0) return length;
  return length * (25.4 / perInch);
}

MCObjectHandle GetCurrentLayer(CallBackPtr cbp) {
  Count(cbp);
  HostObject* layer = Doc(cbp).activeLayer();
  return layer ? layer->handle() : nullptr;
}

void GetPageBounds(CallBackPtr cbp, MCObjectHandle, WorldRect& bounds) {
  Count(cbp);
  bounds = Doc(cbp).view().pageBounds;
}

void GetViewCenter(CallBackPtr cbp, WorldPt& center) {
  Count(cbp);
  center = Doc(cbp).view().center;
}

void GetViewMatrix(CallBackPtr cbp, MCObjectHandle, TransformMatrix& matrix) {
  Count(cbp);
  matrix = Doc(cbp).view().matrix;
}

void GetEntityMatrix(CallBackPtr cbp, MCObjectHandle h, TransformMatrix& matrix) {
  HostObject* o = Obj(cbp, h);
  matrix = o ? o->matrix : TransformMatrix();
}

Sint32 GetFillPat(CallBackPtr cbp, MCObjectHandle h) {
  HostObject* o = Obj(cbp, h);
  return o ? o->fillPattern : 0;
}

namespace {
HostObject* AddPolygon(Document& d, HostObject* group, const HostObject& source, const HostPolygon& polygon,
                       const TransformMatrix& m) {
  std::vector<WorldPt3> vertices;
  for (const WorldPt3& v : polygon.vertices) vertices.push_back(PointTransformN(v, m));
  HostObject* poly = d.NewPoly3D(group, vertices, polygon.closed);
  // The polygons carry the attributes of what they stand for.
  poly->classId = source.classId;
  poly->colors = source.colors;
  poly->fillColorByClass = source.fillColorByClass;
  poly->penColorByClass = source.penColorByClass;
  poly->fillPattern = source.fillPattern;
  poly->textures = source.textures;
  return poly;
}

// The 3D form of an object: its own mesh, or for a symbol the 3D polygons
// and meshes of its definition's members, placed by the symbol's matrix.
void Collect(Document& d, HostObject* group, const HostObject& o, const TransformMatrix& m, int depth) {
  if (depth > 32) return;
  for (const HostPolygon& p : o.mesh) AddPolygon(d, group, o, p, m);
  if (o.type == kPoly3DType && depth > 0) AddPolygon(d, group, o, {o.vertices, o.closed}, m);
  const HostObject* members =
      o.type == kSymbolType ? o.definition : (depth > 0 || o.type == kPluginObjectType ? &o : nullptr);
  if (!members || (o.type == kSymbolType && members->type != kSymbolDefType)) return;
  TransformMatrix inner = m;
  if (o.type == kSymbolType) MatrixMultiply(o.matrix, m, inner);
  for (const HostObject* child : members->children) Collect(d, group, *child, inner, depth + 1);
}
}  // namespace

MCObjectHandle ConvertTo3DPolygons(CallBackPtr cbp, MCObjectHandle h, Boolean) {
  HostObject* o = Obj(cbp, h);
  if (!o || o->type == kDataObjectType || o == Doc(cbp).header()) return nullptr;
  Document& d = Doc(cbp);
  HostObject* group = d.NewObject(kGroupType, "", o->parent);
  Collect(d, group, *o, TransformMatrix(), 0);
  if (group->children.empty()) {
    d.DeleteObject(group);
    return nullptr;
  }
  return group->handle();
}

void DeleteObject(CallBackPtr cbp, MCObjectHandle h, Boolean) {
  HostObject* o = Obj(cbp, h);
  if (o) Doc(cbp).DeleteObject(o);
}

MCObjectHandle FirstAuxObject(CallBackPtr cbp, MCObjectHandle h) {
  HostObject* o = Obj(cbp, h);
  return o && !o->auxList.empty() ? o->auxList.front()->handle() : nullptr;
}

MCObjectHandle CreateLightN(CallBackPtr cbp, const WorldPt3& position, Sint16 kind, Boolean isOn, double brightness,
                            const WorldPt3& color, Boolean castShadows) {
  Count(cbp);
  Document& d = Doc(cbp);
  HostObject* layer = d.activeLayer();
  if (!layer) layer = d.NewObject(kLayerType, "Layer-1", nullptr);
  HostObject* light = d.NewObject(kLightType, "", layer);
  light->variables[52] = TVariableBlock(color);
  light->variables[53] = TVariableBlock(bool(castShadows));
  light->variables[54] = TVariableBlock(position);
  light->variables[55] = TVariableBlock(kind);
  light->variables[56] = TVariableBlock(WorldPt3(0, 0, -1));
  light->variables[57] = TVariableBlock(bool(isOn));
  light->variables[58] = TVariableBlock(brightness);
  d.MarkChanged();
  return light->handle();
}

}  // namespace cb
}  // namespace host
