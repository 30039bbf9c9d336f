// Plan polygons, walls, extrudes, plan bounds and the screen-to-plan turn.
#include <algorithm>
#include <cmath>
#include <limits>

#include "host/CallbackDecls.h"
#include "sdk/Geometry.h"

namespace host {
namespace {

constexpr double kHuge = std::numeric_limits<double>::max();
// Bounds of nested objects are gathered this deep at most.
constexpr int kMaxBoundsDepth = 64;

void Include(WorldRect& r, double x, double y) {
  if (std::isnan(x) || std::isnan(y)) return;
  r.left = std::min(r.left, x);
  r.right = std::max(r.right, x);
  r.bottom = std::min(r.bottom, y);
  r.top = std::max(r.top, y);
}

void Bounds(const Document& d, const HostObject& o, const TransformMatrix& m, WorldRect& r, int depth) {
  if (depth > kMaxBoundsDepth) return;
  auto add = [&](const WorldPt3& p) {
    WorldPt3 q = PointTransformN(p, m);
    Include(r, q.x, q.y);
  };
  for (const WorldPt3& v : o.vertices) add(v);
  for (const HostPolygon& p : o.mesh)
    for (const WorldPt3& v : p.vertices) add(v);
  if (o.type == kWallType) {
    const HostWall& w = o.wall;
    double dx = w.end.x - w.start.x, dy = w.end.y - w.start.y;
    double len = std::hypot(dx, dy);
    double nx = len > 0 ? -dy / len * w.width / 2 : 0, ny = len > 0 ? dx / len * w.width / 2 : 0;
    for (const WorldPt& p : {w.start, w.end}) {
      add(WorldPt3(p.x + nx, p.y + ny, 0));
      add(WorldPt3(p.x - nx, p.y - ny, 0));
    }
  }
  if (o.type == kSymbolType && o.definition && d.Resolve(const_cast<HostObject*>(o.definition)->handle())) {
    TransformMatrix inner;
    MatrixMultiply(o.matrix, m, inner);
    for (const HostObject* child : o.definition->children) Bounds(d, *child, inner, r, depth + 1);
  }
  for (const HostObject* child : o.children) Bounds(d, *child, m, r, depth + 1);
}

HostObject* Wall(CallBackPtr cbp, MCObjectHandle h) {
  HostObject* o = cb::Obj(cbp, h);
  return o && o->type == kWallType ? o : nullptr;
}

}  // namespace

namespace cb {

void GetVertex(CallBackPtr cbp, MCObjectHandle h, Sint16 index, WorldPt& vertex) {
  HostObject* o = Obj(cbp, h);
  if (o && index >= 1 && size_t(index) <= o->vertices.size()) vertex = o->vertices[size_t(index) - 1].Flatten();
}

MCObjectHandle CreatePolyshape(CallBackPtr cbp) {
  Count(cbp);
  Document& d = Doc(cbp);
  HostObject* layer = d.activeLayer();
  if (!layer) layer = d.NewObject(kLayerType, "Layer-1", nullptr);
  HostObject* poly = d.NewObject(kPolylineType, "", layer);
  poly->planarRef = 0;
  d.MarkChanged();
  return poly->handle();
}

void AddVertex(CallBackPtr cbp, MCObjectHandle h, const WorldPt& vertex, Sint16, WorldCoord, Boolean) {
  HostObject* o = Obj(cbp, h);
  if (o && o->type != kDataObjectType && o != Doc(cbp).header() && o->vertices.size() < 32767)
    o->vertices.push_back(WorldPt3(vertex));
}

// The view matrix maps the plan to the screen; its offset does not move a direction.
void ScreenVecToModelVec(CallBackPtr cbp, WorldPt& vector) {
  Count(cbp);
  TransformMatrix m = Doc(cbp).view().matrix;
  m.offset = WorldPt3();
  vector = InversePointTransformN(WorldPt3(vector), m).Flatten();
}

void GetEndPoints(CallBackPtr cbp, MCObjectHandle h, WorldPt& start, WorldPt& end) {
  if (HostObject* o = Wall(cbp, h)) {
    start = o->wall.start;
    end = o->wall.end;
  }
}

void GetWallHeights(CallBackPtr cbp, MCObjectHandle h, WorldCoord& startTop, WorldCoord& startBottom,
                    WorldCoord& endTop, WorldCoord& endBottom) {
  if (HostObject* o = Wall(cbp, h)) {
    startTop = o->wall.heights[0];
    startBottom = o->wall.heights[1];
    endTop = o->wall.heights[2];
    endBottom = o->wall.heights[3];
  }
}

void ForEachBreak(CallBackPtr cbp, MCObjectHandle h, GS_ForEachBreakProcPtr proc, void* env) {
  HostObject* o = Wall(cbp, h);
  if (!o || !proc) return;
  // The callback may change the wall; walk a copy.
  std::vector<HostWallBreak> breaks = o->wall.breaks;
  for (size_t i = 0; i < breaks.size(); ++i) {
    const HostWallBreak& b = breaks[i];
    SymbolBreakType symbol;
    PeakType peak;
    CapBreakType cap;
    void* data = nullptr;
    if (b.type == kSymbolBreak) {
      symbol.theSymbol = b.object && Doc(cbp).Resolve(b.object->handle()) ? b.object->handle() : nullptr;
      data = &symbol;
    } else if (b.type == kPeakBreak) {
      peak.height = b.height;
      data = &peak;
    } else if (b.type == kCapBreak) {
      cap.rightOffset = b.capOffsets[0];
      cap.leftOffset = b.capOffsets[1];
      data = &cap;
    }
    if (proc(h, Sint32(i), b.position, b.type, data, cbp, env) != 0) return;
    if (!Doc(cbp).Resolve(h)) return;
  }
}

Boolean GetExtrudeValues(CallBackPtr cbp, MCObjectHandle h, WorldCoord& bottom, WorldCoord& top) {
  HostObject* o = Obj(cbp, h);
  if (!o || o->type != kExtrudeType) return false;
  bottom = o->extrudeBottom;
  top = o->extrudeTop;
  return true;
}

void GetObjectBounds(CallBackPtr cbp, MCObjectHandle h, WorldRect& bounds) {
  HostObject* o = Obj(cbp, h);
  WorldRect r{-kHuge, kHuge, kHuge, -kHuge};
  if (o && o->type != kDataObjectType && o != Doc(cbp).header()) Bounds(Doc(cbp), *o, TransformMatrix(), r, 0);
  bounds = r;
}

}  // namespace cb
}  // namespace host
