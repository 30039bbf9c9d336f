/*
 * Clears the borrowed main service before the module's version goes to the host, and queries that
 * service without keeping a reference to it.
 */
#include "sdk_plugin/PluginGlobals.h"

CallBackPtr gCBP = nullptr;
ISDK* gSDK = nullptr;

SLV_MODULE_EXPORT void plugin_module_deinit() { gSDK = nullptr; }

bool GS_InitializeVCOM(CallBackPtr cbp) {
  plugin_module_deinit();
  return GS_GetInterfaceRegistry(cbp, plugin_module_ver());
}

ISDK* GS_QueryMainService(CallBackPtr cbp) {
  ISdkUnknown* unknown = nullptr;
  if (GS_SdkQueryInterface(cbp, &IID_ISDK, &unknown) != kVCOMError_NoError || !unknown) return nullptr;
  unknown->Release();
  return static_cast<ISDK*>(unknown);
}
