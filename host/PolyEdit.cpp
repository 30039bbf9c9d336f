// Vertex removal, the closed state and outline points of plan shapes.
#include "host/CallbackDecls.h"

namespace host {
namespace cb {

// Indices count from 1: with four vertices, index 4 erases element 3, while 0 or 5 changes nothing
// and leaves the document unmarked.
void DeleteVertex(CallBackPtr cbp, MCObjectHandle h, Sint16 index) {
  HostObject* o = Obj(cbp, h);
  if (!o || index < 1 || size_t(index) > o->vertices.size()) return;
  o->vertices.erase(o->vertices.begin() + (index - 1));
  Doc(cbp).MarkChanged();
}

Boolean GetPolyShapeClose(CallBackPtr cbp, MCObjectHandle h) {
  HostObject* o = Obj(cbp, h);
  return o && o->closed;
}

// When the handle, type or index does not fit, pt keeps the caller's value, so preset it to notice
// that.
void Get2DPt(CallBackPtr cbp, MCObjectHandle h, Sint16 index, WorldPt& pt) {
  HostObject* o = Obj(cbp, h);
  if (!o || (o->type != kRectType && o->type != kPolygonType && o->type != kPolylineType)) return;
  if (index >= 1 && size_t(index) <= o->vertices.size()) pt = o->vertices[size_t(index) - 1].Flatten();
}

}  // namespace cb
}  // namespace host
