// Groups made by plug-ins and objects moved into containers.
#include "host/CallbackDecls.h"

namespace host {
namespace cb {

MCObjectHandle CreateGroup(CallBackPtr cbp) {
  Count(cbp);
  Document& d = Doc(cbp);
  return d.NewObject(kGroupType, "", d.activeLayer())->handle();
}

void AddObjectToContainer(CallBackPtr cbp, MCObjectHandle h, MCObjectHandle container) {
  HostObject* o = Obj(cbp, h);
  HostObject* c = Obj(cbp, container);
  if (!o || !c || o->type == kDataObjectType || c->type == kDataObjectType) return;
  Document& d = Doc(cbp);
  if (o == d.header() || c == d.header()) return;
  // An object never goes into itself or into one of its own members.
  for (HostObject* p = c; p; p = p->parent)
    if (p == o) return;
  // The sibling list is the parent's members or the document's top level.
  auto& from = const_cast<std::vector<HostObject*>&>(d.Siblings(o));
  std::erase(from, o);
  o->parent = c;
  c->children.push_back(o);
  d.MarkChanged();
}

void SetLineWeight(CallBackPtr cbp, MCObjectHandle h, Sint16 mils) {
  if (HostObject* o = Obj(cbp, h)) {
    o->lineWeight = mils;
    o->lineWeightByClass = false;
  }
}

}  // namespace cb
}  // namespace host
