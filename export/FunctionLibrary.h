// The plug-in's one extension: the host's script function library
// "SLV_Library8" and the dispatcher of its routines.
#pragma once

#include "sdk_plugin/PluginSupport.h"

namespace SolvaneLib {

// {DDECAF42-437B-4CE7-9B27-D358D3549B50}
constexpr SdkIID IID_SolvaneFunctionLibrary = {
    0xDDECAF42, 0x437B, 0x4CE7, {0x9B, 0x27, 0xD3, 0x58, 0xD3, 0x54, 0x9B, 0x50}};

extern const SdkFC::PluginSupport::SFunctionDef gArrFunctionDefs[];

class CExtVSFuncs : public SdkFC::PluginSupport::SdkExtensionVSFunctions {
 public:
  explicit CExtVSFuncs(CallBackPtr cbp);
  ~CExtVSFuncs() override;

  const TXString& GetUniversalName() override;
  Sint32 GetVersion() override { return 1; }
  void InitRoutines() override;
  IVSFunctionsEventSink* CreateVSFunctionsEventSink(ISdkUnknown* hostInterface) override;

  static const SdkIID& _GetIID() { return IID_SolvaneFunctionLibrary; }

 private:
  TXString fUniversalName;
};

class CMyVSRoutines : public SdkFC::PluginSupport::SdkPluginLibraryRoutine {
 public:
  CMyVSRoutines() { SetUserData(0); }
  // Index outside the table, or a name neither routine has: nothing happens.
  void DispatchRoutine(Sint32 routineIndex, SdkFC::PluginSupport::SdkPluginLibraryArgTable& args) override;
  Sint32 InitPluginLibrary() override { return 0; }

  static void Check_SLV_Export8(SdkFC::PluginSupport::SdkPluginLibraryArgTable& args);
  // The export routine: sets the result to the export's result code.
  static void DoSolvaneExport8(SdkFC::PluginSupport::SdkPluginLibraryArgTable& args);
};

}  // namespace SolvaneLib
