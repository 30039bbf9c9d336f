// The selection as the plug-in asks for it: the selected objects of every
// layer not hidden, in the drawing's layer order, members of containers not
// counted; as the traversal without the all-layers bit sees them.
#include "host/CallbackDecls.h"

namespace host {
namespace cb {

namespace {
std::vector<HostObject*> Selected(CallBackPtr cbp) {
  std::vector<HostObject*> out;
  for (HostObject* layer : Doc(cbp).topLevel())
    if (layer->type == kLayerType && layer->visibility != kVisibilityInvisible)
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
