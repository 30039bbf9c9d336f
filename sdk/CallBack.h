// The callback block: the one road from a plug-in to the host. Every GS_
// function looks its host function up by selector and forwards to it.
#pragma once

#include <type_traits>
#include <utility>

#include "sdk/HostTypes.h"
#include "sdk/TXString.h"
#include "sdk/Types.h"
#include "sdk/VCOM.h"

struct CallBackBlock;
using CallBackPtr = CallBackBlock*;
using GSHostFunction = void (*)();

struct CallBackBlock {
  Uint32 structSize;
  Uint32 hostVersion;
  void* hostData;  // the host's own context, opaque to plug-ins
  // The host function for a selector, or null when the host has none.
  GSHostFunction (*lookup)(const CallBackBlock* cbp, Sint32 selector);
};

// Host functions take the callback block first, then the GS_ function's own
// parameters.
#define GS_HOST_PARAMS(...) (CallBackPtr cbp __VA_OPT__(, ) __VA_ARGS__)

namespace sdk {
enum GSSelector : Sint32 {
#define GS_CALLBACK(sel, name, ret, params, args) kGS_##name = sel,
#include "sdk/GSCallbacks.def"
#undef GS_CALLBACK
};

template <Sint32 Selector>
struct GSSignature;
#define GS_CALLBACK(sel, name, ret, params, args) \
  template <>                                     \
  struct GSSignature<sel> {                       \
    using type = ret(*) GS_HOST_PARAMS params;    \
  };
#include "sdk/GSCallbacks.def"
#undef GS_CALLBACK

template <Sint32 Selector>
using GSFunctionOf = typename GSSignature<Selector>::type;
}  // namespace sdk

namespace sdk {
template <class Ret, class Fn, class... Args>
inline Ret GSForward(GSHostFunction f, Args&&... args) {
  if (!f) return Ret();
  return reinterpret_cast<Fn>(f)(std::forward<Args>(args)...);
}
}  // namespace sdk

#define GS_HOST_ARGLIST(...) cbp __VA_OPT__(, ) __VA_ARGS__

// One GS_ function per row. A host without the function gives the result
// type's empty value.
#define GS_CALLBACK(sel, name, ret, params, args)                                         \
  inline ret GS_##name GS_HOST_PARAMS params {                                           \
    GSHostFunction f = (cbp && cbp->lookup) ? cbp->lookup(cbp, sel) : nullptr;           \
    return sdk::GSForward<ret, sdk::GSFunctionOf<sel>>(f, GS_HOST_ARGLIST args);         \
  }
#include "sdk/GSCallbacks.def"
#undef GS_CALLBACK
