// Vertex removal and the closed state of polygons.
#include "host/CallbackDecls.h"

namespace host {
namespace cb {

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

}  // namespace cb
}  // namespace host
