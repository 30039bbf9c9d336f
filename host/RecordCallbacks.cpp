// Host functions of records and record formats.
#include "host/CallbackDecls.h"

namespace host {
namespace cb {

Boolean GetParametricFormatName(CallBackPtr cbp, MCObjectHandle h, TXString& name) {
  HostObject* o = Obj(cbp, h);
  name.Clear();
  if (!o || o->parametricFormat.empty()) return false;
  name = TXString(o->parametricFormat);
  return true;
}

}  // namespace cb
}  // namespace host
