// What the SDK keeps for a plug-in module: the host's callback block and main
// service interface, and the start-up that fills them.
#pragma once

#include "sdk/CallBack.h"
#include "sdk/ISDK.h"

#define SLV_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

extern CallBackPtr gCBP;  // set by the module entry
extern ISDK* gSDK;        // borrowed for the module's life; never released

// Defined by the module; read by the start-up.
extern "C" Sint32 plugin_module_ver();
// Releases the SDK's global interfaces; the start-up calls it first.
SLV_MODULE_EXPORT void plugin_module_deinit();

// SDK start-up: resets the globals and announces the module's version to the
// host's interface registry. False when the host refuses the module.
bool GS_InitializeVCOM(CallBackPtr cbp);

// Queries the host's main service interface; the reference the query adds is
// given back at once.
ISDK* GS_QueryMainService(CallBackPtr cbp);
