#include "host/Module.h"

#include <dlfcn.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/Bundle.h"

#if defined(__SANITIZE_ADDRESS__)
#define SLV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature. The test is nested because a preprocessor
// without that operator could not parse it in the outer condition.
#define SLV_ASAN 1
#endif
#endif
#ifndef SLV_ASAN
#define SLV_ASAN 0
#endif

namespace fs = std::filesystem;

namespace host {
namespace {

// Gives null for a name the library does not export. Nothing checks that Fn matches the real
// function, so the type must agree with the module's declaration.
template <class Fn>
Fn Symbol(void* lib, const char* name) {
  return reinterpret_cast<Fn>(dlsym(lib, name));
}

bool ReadBundleInfo(const fs::path& bundle, std::string& executable, std::string& version, std::string& error) {
  fs::path info = bundle / "Info.json";
  std::ifstream in(info, std::ios::binary);
  if (!in) {
    error = info.string() + ": cannot open the bundle's information file";
    return false;
  }
  // With exceptions turned off, malformed JSON gives a discarded value. That is not an object, so
  // the next test catches bad syntax and a wrong layout alike.
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (!j.is_object() || !j.contains("executable") || !j["executable"].is_string()) {
    error = info.string() + ": not a bundle information file (needs \"executable\")";
    return false;
  }
  executable = j["executable"].get<std::string>();
  // The name is appended to the bundle path, so a slash or ".." could lead elsewhere: "tool.so"
  // passes, "../tool.so" does not.
  if (executable.empty() || executable.find('/') != std::string::npos || executable == "..") {
    error = info.string() + ": \"executable\" must name a file inside the bundle";
    return false;
  }
  // The version is optional; when absent or not a string it becomes empty and loading continues.
  version = j.contains("version") && j["version"].is_string() ? j["version"].get<std::string>() : "";
  return true;
}

}  // namespace

std::unique_ptr<PluginModule> PluginModule::Load(Host& host, const fs::path& bundle, std::string& error) {
  std::unique_ptr<PluginModule> module(new PluginModule(host));
  // On failure the half-started module is destroyed here, and its destructor undoes whatever had
  // been done.
  if (!module->Start(bundle, error)) return nullptr;
  return module;
}

bool PluginModule::Start(const fs::path& bundle, std::string& error) {
  fBundle = bundle;
  std::string executable;
  if (!ReadBundleInfo(bundle, executable, fBundleVersion, error)) return false;
  platform::RegisterLoadedBundle(bundle);
  fs::path file = bundle / executable;
  fLib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!fLib) {
    const char* why = dlerror();
    error = file.string() + ": cannot load the module: " + (why ? why : "unknown reason");
    return false;
  }
  fMain = Symbol<PluginModuleMainFn>(fLib, "plugin_module_main");
  fVer = Symbol<PluginModuleVerFn>(fLib, "plugin_module_ver");
  fDeinit = Symbol<PluginModuleDeinitFn>(fLib, "plugin_module_deinit");
  fResId = Symbol<DefaultPluginSdkRIdentifierFn>(fLib, "DefaultPluginSdkRIdentifier");
  const char* missing = !fMain ? "plugin_module_main" : !fVer ? "plugin_module_ver"
                        : !fDeinit ? "plugin_module_deinit" : !fResId ? "DefaultPluginSdkRIdentifier" : nullptr;
  if (missing) {
    error = file.string() + ": not a plug-in module: no entry function " + missing;
    return false;
  }
  const char* resId = fResId();
  fResourceId = resId ? resId : "";
  fHost.resources().AddSearchRoot(bundle / "Resources");

  size_t before = fHost.registrations().size();
  Sint32 r = Main(kModuleAction_Register, nullptr, nullptr);
  if (r != 0) {
    error = file.string() + ": the module refused to register (result " + std::to_string(r) + ")";
    return false;
  }
  const InterfaceRegistration* library = nullptr;
  for (size_t i = before; i < fHost.registrations().size(); ++i)
    if (fHost.registrations()[i].category == IID_VSFunctionsExtensionCategory &&
        fHost.registrations()[i].moduleInfo == this)
      library = &fHost.registrations()[i];
  if (!library) {
    error = file.string() + ": the module registered no function library";
    return false;
  }
  fLibraryIID = library->iid;
  Main(kModuleAction_CreateInterface, &fLibraryIID, &fExtension);
  if (!fExtension) {
    error = file.string() + ": the module did not create its function library";
    return false;
  }
  auto* functions = static_cast<IExtensionVSFunctions*>(fExtension);
  functions->Initialize();
  IEventSink* sink = functions->QueryEventSink(IID_VSFunctionsEventSink);
  fSink = static_cast<IVSFunctionsEventSink*>(sink);
  if (!fSink) {
    error = file.string() + ": the function library has no routine sink";
    return false;
  }
  for (Sint32 i = 0, n = functions->GetFunctionsCount(); i < n; ++i) {
    RoutineInfo info{i, functions->GetFunctionName(i) ? functions->GetFunctionName(i) : "", "", "", {},
                     bool(functions->GetFunctionHasReturnValue(i)), kVSType_None};
    if (const char* c = functions->GetFunctionCategory(i)) info.category = c;
    if (const char* d = functions->GetFunctionDescription(i)) info.description = d;
    for (Sint32 p = 0, m = functions->GetFunctionParamsCount(i); p < m; ++p) {
      const char* pname = functions->GetFunctionParamName(i, p);
      std::string name = pname ? pname : "";
      Sint16 type = functions->GetFunctionParamType(i, p);
      if (name == "RESULT")
        info.resultType = type;
      else
        info.params.push_back({name, type});
    }
    fRoutines.push_back(std::move(info));
  }
  // Other plug-ins find these through the host, as a script would.
  for (const RoutineInfo& r : fRoutines) {
    const size_t params = r.params.size();
    fHost.AddModuleRoutine(r.name, this, [this, index = r.index, params](VSFunctionArgs& args) {
      return args.paramCount == Sint32(params) && CallIndex(index, args) == kVCOMError_NoError;
    });
  }
  return true;
}

PluginModule::~PluginModule() {
  // Must come first, since the published functions use this module. The sink and extension follow
  // while the library is still mapped, because their code lives in it; the null tests cover a
  // start that ended early.
  fHost.RemoveModuleRoutines(this);
  if (fSink) fSink->Release();
  if (fExtension) Main(kModuleAction_ReleaseInterface, &fLibraryIID, &fExtension);
  if (fMain) Main(kModuleAction_GetVersion, nullptr, nullptr);
  if (fDeinit) fDeinit();
  // Under AddressSanitizer an unloaded module's frames cannot be symbolized
  // in leak reports, so keep it mapped there.
#if !SLV_ASAN
  if (fLib) dlclose(fLib);
#endif
}

Sint32 PluginModule::Main(Sint32 action, const SdkIID* iid, ISdkUnknown** ioInterface) {
  return fMain(action, this, iid, ioInterface, fHost.callbackBlock());
}

// Names are compared exactly, including case, and the first of two equal names wins. The pointer
// refers into fRoutines.
const RoutineInfo* PluginModule::FindRoutine(const std::string& name) const {
  for (const RoutineInfo& r : fRoutines)
    if (r.name == name) return &r;
  return nullptr;
}

// Needs the sink, which a successful Start guarantees.
VCOMError PluginModule::CallIndex(Sint32 index, VSFunctionArgs& args) { return fSink->Execute(index, args); }

bool PluginModule::Call(const std::string& name, const std::vector<VSArgValue>& args, VSArgValue& result,
                        std::string& error) {
  const RoutineInfo* routine = FindRoutine(name);
  if (!routine) {
    error = "no routine named \"" + name + "\" in the library";
    return false;
  }
  if (args.size() != routine->params.size()) {
    error = "routine \"" + name + "\" takes " + std::to_string(routine->params.size()) + " argument(s), " +
            std::to_string(args.size()) + " given";
    return false;
  }
  // The call structure takes a pointer to modifiable values, so a copy keeps the plug-in from
  // changing the caller's arguments.
  std::vector<VSArgValue> params = args;
  VSFunctionArgs call;
  call.params = params.data();
  call.paramCount = Sint32(params.size());
  if (CallIndex(routine->index, call) != kVCOMError_NoError) {
    error = "routine \"" + name + "\" failed inside the plug-in";
    return false;
  }
  // Written on success alone; after a failure the caller's result is unchanged.
  result = call.result;
  return true;
}

bool ParseArgument(const std::string& text, Sint16 type, VSArgValue& out, std::string& error) {
  out = VSArgValue();
  out.type = type;
  if (type == kVSType_Boolean) {
    if (text == "true" || text == "1" || text == "TRUE" || text == "True") out.boolValue = true;
    else if (text == "false" || text == "0" || text == "FALSE" || text == "False") out.boolValue = false;
    else {
      error = "\"" + text + "\" is not a Boolean (true, True, TRUE or 1; false, False, FALSE or 0)";
      return false;
    }
    return true;
  }
  if (type == kVSType_Real) {
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end || errno || !std::isfinite(v)) {
      error = "\"" + text + "\" is not a number";
      return false;
    }
    out.realValue = v;
    return true;
  }
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 10);
  bool isShort = type == kVSType_Integer;
  long long lo = isShort ? std::numeric_limits<Sint16>::min() : std::numeric_limits<Sint32>::min();
  long long hi = isShort ? std::numeric_limits<Sint16>::max() : std::numeric_limits<Sint32>::max();
  if (text.empty() || *end || errno || v < lo || v > hi) {
    error = "\"" + text + "\" is not an integer from " + std::to_string(lo) + " to " + std::to_string(hi);
    return false;
  }
  if (isShort) out.intValue = Sint16(v);
  else out.longValue = Sint32(v);
  if (type != kVSType_Integer && type != kVSType_LongInt) {
    error = "parameter type " + std::to_string(type) + " is not supported";
    return false;
  }
  return true;
}

std::string FormatValue(const VSArgValue& value) {
  switch (value.type) {
    case kVSType_Boolean: return value.boolValue ? "true" : "false";
    case kVSType_Integer: return std::to_string(value.intValue);
    case kVSType_LongInt: return std::to_string(value.longValue);
    case kVSType_Real: {
      char buf[64];
      // Seventeen significant digits are enough to read back the same double, at the price of 0.1
      // appearing as 0.10000000000000001. The longest such text fits easily in the buffer.
      std::snprintf(buf, sizeof buf, "%.17g", value.realValue);
      return buf;
    }
    default: return "(no result)";
  }
}

}  // namespace host
