// The selection as the plug-in asks for it: the active layer's selected
// objects, members of containers not counted.
#include "host/CallbackDecls.h"

namespace host {
namespace cb {

namespace {
std::vector<HostObject*> Selected(CallBackPtr cbp) {
  std::vector<HostObject*> out;
  if (HostObject* layer = Doc(cbp).activeLayer())
    for (HostObject* o : layer->children)
      if (o->selected) out.push_back(o);
  return out;
}
}  // namespace

Sint32 NumSelectedObjects(CallBackPtr cbp) {
  return Sint32(Selected(cbp).size());
}

MCObjectHandle FirstSelectedObject(CallBackPtr cbp) {
  std::vector<HostObject*> selected = Selected(cbp);
  return selected.empty() ? nullptr : selected.front()->handle();
}

}  // namespace cb
}  // namespace host
