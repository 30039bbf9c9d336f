/*
 * Takes the host's calls into the module, refreshes the global callback and service pointers, and
 * then carries out the requested action. Registration, creation and release of the function
 * library go through the dispatcher, whose result is handed back to the host.
 */
#include "export/ModuleMain.h"

#include "export/FunctionLibrary.h"
#include "sdk/Extensions.h"

using SolvaneLib::CExtVSFuncs;

SLV_MODULE_EXPORT Sint32 plugin_module_ver() { return 2700; }

void plugin_module_dispatch(const SdkIID& category, Sint32 action, void* moduleInfo, const SdkIID* iid,
                            ISdkUnknown** ioInterface, CallBackPtr cbp, Sint32& result) {
  switch (action) {
    case kModuleAction_Register:
      GS_SdkRegisterInterface(cbp, &CExtVSFuncs::_GetIID(), &category, moduleInfo, true);
      break;
    case kModuleAction_CreateInterface:
      // For another interface id nothing is written to the caller's pointer and the result stays
      // 0.
      if (iid && ioInterface && *iid == CExtVSFuncs::_GetIID()) {
        auto* library = new CExtVSFuncs(cbp);
        library->AddRef();
        *ioInterface = library;
      }
      break;
    case kModuleAction_ReleaseInterface:
      if (iid && *iid == CExtVSFuncs::_GetIID()) {
        if (ioInterface && *ioInterface) {
          if (auto* library = dynamic_cast<CExtVSFuncs*>(*ioInterface)) {
            delete library;
            *ioInterface = nullptr;
          }
        }
        // Set for a matching id even when there was no object to delete.
        result = 12;
      }
      break;
    default:
      break;
  }
}

SLV_MODULE_EXPORT Sint32 plugin_module_main(Sint32 action, void* moduleInfo, const SdkIID* iid,
                                            ISdkUnknown** ioInterface, CallBackPtr cbp) {
  // Nothing may be thrown across into the host.
  try {
    GS_InitializeVCOM(cbp);
    // Set before dispatch, because the export steps reach the host through these globals.
    gCBP = cbp;
    gSDK = GS_QueryMainService(cbp);
    Sint32 result = 0;
    plugin_module_dispatch(IID_VSFunctionsExtensionCategory, action, moduleInfo, iid, ioInterface, cbp, result);
    // The version query does nothing in the dispatcher and is answered here with 32.
    return action == kModuleAction_GetVersion ? 32 : result;
  } catch (...) {
    return -1;
  }
}
