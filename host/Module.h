// Loading a plug-in bundle and running its module protocol: register (-3),
// create the function library (-4), and at unload release it (-5) and close
// (-1). Routines are called by name with arguments of the routine table's
// types.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/Host.h"
#include "sdk/Extensions.h"

namespace host {

struct RoutineParam {
  std::string name;
  Sint16 type;
};

struct RoutineInfo {
  Sint32 index;
  std::string name;
  std::string category;
  std::string description;
  std::vector<RoutineParam> params;  // without "RESULT"
  bool hasResult;
  Sint16 resultType;  // kVSType_None when the table names no "RESULT"
};

class PluginModule {
 public:
  // Loads the bundle folder (its Info.json names the module file). Null with
  // `error` set when the module cannot be used: a missing file or entry
  // function, a refused protocol step, no function library.
  static std::unique_ptr<PluginModule> Load(Host& host, const std::filesystem::path& bundle, std::string& error);
  ~PluginModule();

  const std::vector<RoutineInfo>& routines() const { return fRoutines; }
  const RoutineInfo* FindRoutine(const std::string& name) const;
  const std::string& resourceId() const { return fResourceId; }
  const std::string& bundleVersion() const { return fBundleVersion; }
  const std::filesystem::path& bundle() const { return fBundle; }

  // Calls routine `name`; false with `error` for an unknown routine, a wrong
  // argument count or a failure inside the routine. `result` has type
  // kVSType_None when the routine set no result.
  bool Call(const std::string& name, const std::vector<VSArgValue>& args, VSArgValue& result, std::string& error);
  // Hands a call to the library by raw index, as a script would.
  VCOMError CallIndex(Sint32 index, VSFunctionArgs& args);

  // One call of the module's main entry, for protocol checks.
  Sint32 Main(Sint32 action, const SdkIID* iid, ISdkUnknown** ioInterface);
  Sint32 ModuleVersion() const { return fVer ? fVer() : 0; }

 private:
  PluginModule(Host& host) : fHost(host) {}
  bool Start(const std::filesystem::path& bundle, std::string& error);

  Host& fHost;
  void* fLib = nullptr;
  PluginModuleMainFn fMain = nullptr;
  PluginModuleVerFn fVer = nullptr;
  PluginModuleDeinitFn fDeinit = nullptr;
  DefaultPluginSdkRIdentifierFn fResId = nullptr;
  std::filesystem::path fBundle;
  std::string fResourceId;
  std::string fBundleVersion;
  SdkIID fLibraryIID{};
  ISdkUnknown* fExtension = nullptr;
  IVSFunctionsEventSink* fSink = nullptr;
  std::vector<RoutineInfo> fRoutines;
};

// Parses one argument text for a parameter type: true/false/1/0 for
// Booleans, decimal numbers in range for the others. False with `error`.
bool ParseArgument(const std::string& text, Sint16 type, VSArgValue& out, std::string& error);
// The value as text: true/false, or the number.
std::string FormatValue(const VSArgValue& value);

}  // namespace host
