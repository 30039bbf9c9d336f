// Plan polygons, walls, extrudes, plan bounds and the screen-to-plan turn.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "host/CallbackDecls.h"
#include "sdk/Geometry.h"

namespace host {
namespace {

constexpr double kHuge = std::numeric_limits<double>::max();
// Bounds of nested objects are gathered this deep at most.
constexpr int kMaxBoundsDepth = 64;

// A box in x, y and z; empty until a point is added.
struct Box {
  // The limits start inverted, so the first point added sets both ends.
  double lo[3] = {kHuge, kHuge, kHuge};
  double hi[3] = {-kHuge, -kHuge, -kHuge};
  // Add sets x and y together, so testing x is enough.
  bool Empty() const { return lo[0] > hi[0]; }
  void Add(const WorldPt3& p) {
    const double v[3] = {p.x, p.y, p.z};
    if (std::isnan(v[0]) || std::isnan(v[1])) return;  // a NaN z is passed over by min and max
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], v[k]);
      hi[k] = std::max(hi[k], v[k]);
    }
  }
};

// The bounds of one object. A symbol definition's box (in its own
// coordinates) is gathered once and its corners placed by each symbol, so
// nested definitions cost their number, not their instances'; a symbol
// inside its own definition adds nothing.
class Bounds {
 public:
  explicit Bounds(const Document& d) : fDoc(d) {}

  // Adds the object's points to `box`, placed by `m`. Children are gathered with the same `m`; a
  // symbol brings in its definition's box through its own matrix. `depth` grows through children
  // and definitions alike, so kMaxBoundsDepth bounds the recursion over both.
  void Gather(const HostObject& o, const TransformMatrix& m, Box& box, int depth) {
    if (depth > kMaxBoundsDepth) return;
    auto add = [&](const WorldPt3& p) { box.Add(PointTransformN(p, m)); };
    for (const WorldPt3& v : o.vertices) add(v);
    for (const HostPolygon& p : o.mesh())
      for (const WorldPt3& v : p.vertices) add(v);
    if (o.type == kWallType) {
      const HostWall& w = o.wall();
      double dx = w.end.x - w.start.x, dy = w.end.y - w.start.y;
      double len = std::hypot(dx, dy);
      // (nx, ny) is half the width, at right angles to the wall. From (0,0) to (10,0) with width 2
      // it is (0,1), which gives corners at y = 1 and y = -1. A wall of no length has no direction
      // and adds just its own point. The heights play no part: the corners lie at z = 0.
      double nx = len > 0 ? -dy / len * w.width / 2 : 0, ny = len > 0 ? dx / len * w.width / 2 : 0;
      for (const WorldPt& p : {w.start, w.end}) {
        add(WorldPt3(p.x + nx, p.y + ny, 0));
        add(WorldPt3(p.x - nx, p.y - ny, 0));
      }
    }
    if (o.type == kSymbolType && o.definition() && fDoc.Resolve(const_cast<HostObject*>(o.definition())->handle()))
      if (const Box* def = Definition(*o.definition(), depth + 1); def && !def->Empty()) {
        TransformMatrix inner;
        MatrixMultiply(o.matrix(), m, inner);
        // Bits 1, 2 and 4 of `corner` pick the high side in x, y and z; corner 5 is high x, low y,
        // high z. All eight are placed because after a rotation a different corner may be the
        // outermost. For a turned symbol the result encloses the definition's box, so it can be
        // larger than the tight bounds.
        for (int corner = 0; corner < 8; ++corner)
          box.Add(PointTransformN(WorldPt3(def->lo[0] + (corner & 1 ? def->hi[0] - def->lo[0] : 0),
                                           def->lo[1] + (corner & 2 ? def->hi[1] - def->lo[1] : 0),
                                           def->lo[2] + (corner & 4 ? def->hi[2] - def->lo[2] : 0)),
                                  inner));
      }
    for (const HostObject* child : o.children) Gather(*child, m, box, depth + 1);
  }

 private:
  // fEntered is marked before the walk and fDone filled after it. A definition that is entered but
  // not done is still being gathered further up the stack, so it is a symbol inside itself and
  // yields null. The returned pointer stays valid while more definitions are added, as
  // unordered_map does not move its elements.
  const Box* Definition(const HostObject& def, int depth) {
    if (auto it = fDone.find(&def); it != fDone.end()) return &it->second;
    if (!fEntered.insert(&def).second) return nullptr;
    Box box;
    for (const HostObject* child : def.children) Gather(*child, TransformMatrix(), box, depth);
    return &(fDone[&def] = box);
  }

  const Document& fDoc;
  std::unordered_map<const HostObject*, Box> fDone;
  std::unordered_set<const HostObject*> fEntered;
};

// Null for a handle without an object or of another type; the wall getters below then leave the
// caller's values as they were.
HostObject* Wall(CallBackPtr cbp, MCObjectHandle h) {
  HostObject* o = cb::Obj(cbp, h);
  return o && o->type == kWallType ? o : nullptr;
}

}  // namespace

namespace cb {

// `index` counts from 1; outside the vertices, `vertex` keeps the caller's value.
void GetVertex(CallBackPtr cbp, MCObjectHandle h, Sint16 index, WorldPt& vertex) {
  HostObject* o = Obj(cbp, h);
  if (o && index >= 1 && size_t(index) <= o->vertices.size()) vertex = o->vertices[size_t(index) - 1].Flatten();
}

MCObjectHandle CreatePolyshape(CallBackPtr cbp) {
  Count(cbp);
  Document& d = Doc(cbp);
  HostObject* layer = d.activeLayer();
  // Without an active layer one is made, so that the polyline has a parent.
  if (!layer) layer = d.NewObject(kLayerType, "Layer-1", nullptr);
  HostObject* poly = d.NewObject(kPolylineType, "", layer);
  poly->edit().planarRef = 0;
  d.MarkChanged();
  return poly->handle();
}

void AddVertex(CallBackPtr cbp, MCObjectHandle h, const WorldPt& vertex, Sint16, WorldCoord, Boolean) {
  HostObject* o = Obj(cbp, h);
  // The limit of 32767 is the highest index GetVertex can be asked for with its Sint16. Data
  // objects and the drawing header take no vertices.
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
    start = o->wall().start;
    end = o->wall().end;
  }
}

void GetWallHeights(CallBackPtr cbp, MCObjectHandle h, WorldCoord& startTop, WorldCoord& startBottom,
                    WorldCoord& endTop, WorldCoord& endBottom) {
  if (HostObject* o = Wall(cbp, h)) {
    startTop = o->wall().heights[0];
    startBottom = o->wall().heights[1];
    endTop = o->wall().heights[2];
    endBottom = o->wall().heights[3];
  }
}

void ForEachBreak(CallBackPtr cbp, MCObjectHandle h, GS_ForEachBreakProcPtr proc, void* env) {
  HostObject* o = Wall(cbp, h);
  if (!o || !proc) return;
  // The callback may change the wall; walk a copy.
  std::vector<HostWallBreak> breaks = o->wall().breaks;
  // The index handed to the callback is the position in this copy. `data` points to a local that
  // lasts for one call, so changes made through it do not reach the wall; a break of another type
  // gets null.
  for (size_t i = 0; i < breaks.size(); ++i) {
    const HostWallBreak& b = breaks[i];
    SymbolBreakType symbol;
    PeakType peak;
    CapBreakType cap;
    void* data = nullptr;
    if (b.type == kSymbolBreak) {
      // An earlier callback may have removed the inserted object; the break is then still
      // reported, with a null symbol.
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
    // The callback may have deleted the wall itself, and a dead handle must not go to the next
    // call.
    if (!Doc(cbp).Resolve(h)) return;
  }
}

Boolean GetExtrudeValues(CallBackPtr cbp, MCObjectHandle h, WorldCoord& bottom, WorldCoord& top) {
  HostObject* o = Obj(cbp, h);
  if (!o || o->type != kExtrudeType) return false;
  bottom = o->extrudeBottom();
  top = o->extrudeTop();
  return true;
}

void GetObjectBounds(CallBackPtr cbp, MCObjectHandle h, WorldRect& bounds) {
  HostObject* o = Obj(cbp, h);
  Box box;
  if (o && o->type != kDataObjectType && o != Doc(cbp).header())
    Bounds(Doc(cbp)).Gather(*o, TransformMatrix(), box, 0);
  // The order is high y, low x, low y, high x: a box from (1,2) to (5,7) gives {7, 1, 2, 5}. An
  // object without points gives an inverted rectangle, which cannot be mistaken for a real one at
  // the origin.
  bounds = box.Empty() ? WorldRect{-kHuge, kHuge, kHuge, -kHuge}
                       : WorldRect{box.hi[1], box.lo[0], box.lo[1], box.hi[0]};
}

}  // namespace cb
}  // namespace host
