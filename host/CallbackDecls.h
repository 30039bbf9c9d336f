// The host function behind every selector of the callback block. Each is
// defined in the host file of its topic; a missing one is a link error.
#pragma once

#include "host/Host.h"
#include "sdk/CallBack.h"

namespace host {
namespace cb {
#define GS_CALLBACK(sel, name, ret, params, args) ret name GS_HOST_PARAMS params;
#include "sdk/GSCallbacks.def"
#undef GS_CALLBACK

// For the definitions: the host and document of a call, counted as one call.
Host& Count(CallBackPtr cbp);
Document& Doc(CallBackPtr cbp);
// The object behind a handle (null for an unknown one), counted as one call.
HostObject* Obj(CallBackPtr cbp, MCObjectHandle h);
}  // namespace cb
}  // namespace host
