// Layers, views, matrices, 3D forms and lights.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <unordered_map>
#include <unordered_set>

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
  return o && o->type == kLayerType ? o->projection() : 0;
}

Boolean SetProjection(CallBackPtr cbp, MCObjectHandle layer, Sint16 projection, Boolean, Boolean) {
  HostObject* o = Obj(cbp, layer);
  if (!o || o->type != kLayerType) return false;
  o->edit().projection = projection;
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
  matrix = o ? o->matrix() : TransformMatrix();
}

Sint32 GetFillPat(CallBackPtr cbp, MCObjectHandle h) {
  HostObject* o = Obj(cbp, h);
  return o ? o->fillPattern : 0;
}

namespace {

// The texture part that a converted polygon is asked for.
constexpr Sint16 kPolygonPart = 3;

// The first of an object type's texture parts: the part a polygon of its 3D
// form stands for unless it names its own.
Sint16 FirstTexturePart(Sint16 type) {
  switch (type) {
    case kExtrudeType: case kExtrude34Type: case kExtrude38Type: return 4;
    case kWallType: return 7;
    case kRoofType: return 14;
    case kRoofElementType: return 17;
    default: return kPolygonPart;
  }
}

Uint64 Add(Uint64 a, Uint64 b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// One conversion into 3D polygons. A symbol's definition is analysed once:
// its cost (polygons and vertices it makes) is kept and reused, and a symbol
// inside its own definition (directly or further down) is cut, so the work
// before anything is made is linear in the drawing. What is made is within
// the host's limit, else nothing is made and the conversion fails for want
// of memory.
class Conversion {
 public:
  Conversion(Host& host, Document& doc) : fHost(host), fDoc(doc) {}

  Uint64 Cost(const HostObject& o, bool top) {
    ++fHost.conversionSteps;
    Uint64 cost = 0;
    for (const HostPolygon& p : o.mesh()) cost = Add(cost, 1 + p.vertices.size());
    if (o.type == kPoly3DType && !top) cost = Add(cost, 1 + o.vertices.size());
    if (o.type == kSymbolType) {
      const HostObject* def = Definition(o);
      if (!def) return cost;
      Analysis& a = fDefinitions[def];
      if (a.entered && !a.done) {
        fCut.insert(&o);
        return cost;
      }
      if (!a.done) {
        a.entered = true;
        Uint64 inner = 0;
        for (const HostObject* child : def->children) inner = Add(inner, Cost(*child, false));
        a.cost = inner;
        a.done = true;
      }
      return Add(cost, a.cost);
    }
    if (!top || o.type == kPluginObjectType)
      for (const HostObject* child : o.children) cost = Add(cost, Cost(*child, false));
    return cost;
  }

  void Make(HostObject* group, const HostObject& o, const TransformMatrix& m, bool top) {
    ++fHost.conversionSteps;
    for (const HostPolygon& p : o.mesh()) AddPolygon(group, o, p, p.part ? p.part : FirstTexturePart(o.type), m);
    if (o.type == kPoly3DType && !top) AddPolygon(group, o, {o.vertices, o.closed, 0}, kPolygonPart, m);
    if (o.type == kSymbolType) {
      const HostObject* def = Definition(o);
      if (!def || fCut.count(&o) || fDefinitions[def].cost == 0) return;
      TransformMatrix inner;
      MatrixMultiply(o.matrix(), m, inner);
      for (const HostObject* child : def->children) Make(group, *child, inner, false);
      return;
    }
    if (!top || o.type == kPluginObjectType)
      for (const HostObject* child : o.children) Make(group, *child, m, false);
  }

 private:
  struct Analysis {
    bool entered = false;
    bool done = false;
    Uint64 cost = 0;
  };

  static const HostObject* Definition(const HostObject& symbol) {
    const HostObject* def = symbol.definition();
    return def && def->type == kSymbolDefType ? def : nullptr;
  }

  // The polygon carries the attributes of what it stands for, and the
  // texture of the part it stands for as its own.
  void AddPolygon(HostObject* group, const HostObject& source, const HostPolygon& polygon, Sint16 part,
                  const TransformMatrix& m) {
    std::vector<WorldPt3> vertices;
    vertices.reserve(polygon.vertices.size());
    for (const WorldPt3& v : polygon.vertices) vertices.push_back(PointTransformN(v, m));
    HostObject* poly = fDoc.NewPoly3D(group, vertices, polygon.closed);
    poly->classId = source.classId;
    poly->colors = source.colors;
    poly->fillColorByClass = source.fillColorByClass;
    poly->penColorByClass = source.penColorByClass;
    poly->fillPattern = source.fillPattern;
    auto texture = source.textures().find(part);
    if (texture != source.textures().end() && texture->second != 0) poly->edit().textures[kPolygonPart] = texture->second;
  }

  Host& fHost;
  Document& fDoc;
  std::unordered_map<const HostObject*, Analysis> fDefinitions;
  std::unordered_set<const HostObject*> fCut;
};

}  // namespace

MCObjectHandle ConvertTo3DPolygons(CallBackPtr cbp, MCObjectHandle h, Boolean) {
  HostObject* o = Obj(cbp, h);
  if (!o || o->type == kDataObjectType || o == Doc(cbp).header()) return nullptr;
  Host& host = Count(cbp);
  Document& d = Doc(cbp);
  Conversion conversion(host, d);
  const Uint64 cost = conversion.Cost(*o, true);
  if (cost == 0) return nullptr;
  if (cost > host.conversionLimit) throw std::bad_alloc();
  HostObject* group = d.NewObject(kGroupType, "", o->parent);
  try {
    conversion.Make(group, *o, TransformMatrix(), true);
  } catch (...) {
    d.DeleteObject(group);
    throw;
  }
  return group->handle();
}

void DeleteObject(CallBackPtr cbp, MCObjectHandle h, Boolean) {
  HostObject* o = Obj(cbp, h);
  if (o) Doc(cbp).DeleteObject(o);
}

MCObjectHandle FirstAuxObject(CallBackPtr cbp, MCObjectHandle h) {
  HostObject* o = Obj(cbp, h);
  return o && !o->auxList().empty() ? o->auxList().front()->handle() : nullptr;
}

MCObjectHandle CreateLightN(CallBackPtr cbp, const WorldPt3& position, Sint16 kind, Boolean isOn, double brightness,
                            const WorldPt3& color, Boolean castShadows) {
  Count(cbp);
  Document& d = Doc(cbp);
  HostObject* layer = d.activeLayer();
  if (!layer) layer = d.NewObject(kLayerType, "Layer-1", nullptr);
  HostObject* light = d.NewObject(kLightType, "", layer);
  light->edit().variables[52] = TVariableBlock(color);
  light->edit().variables[53] = TVariableBlock(bool(castShadows));
  light->edit().variables[54] = TVariableBlock(position);
  light->edit().variables[55] = TVariableBlock(kind);
  light->edit().variables[56] = TVariableBlock(WorldPt3(0, 0, -1));
  light->edit().variables[57] = TVariableBlock(bool(isOn));
  light->edit().variables[58] = TVariableBlock(brightness);
  d.MarkChanged();
  return light->handle();
}

}  // namespace cb
}  // namespace host
