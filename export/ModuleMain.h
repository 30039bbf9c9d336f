// The module's entry functions, as the host calls them.
#pragma once

#include "sdk_plugin/PluginGlobals.h"

SLV_MODULE_EXPORT Sint32 plugin_module_main(Sint32 action, void* moduleInfo, const SdkIID* iid,
                                            ISdkUnknown** ioInterface, CallBackPtr cbp);
SLV_MODULE_EXPORT Sint32 plugin_module_ver();

// Handles one action; `result` starts at 0.
void plugin_module_dispatch(const SdkIID& category, Sint32 action, void* moduleInfo, const SdkIID* iid,
                            ISdkUnknown** ioInterface, CallBackPtr cbp, Sint32& result);
