// Framework classes for the host's script function library: the extension, its
// routine event sink, routines and their argument tables.
#pragma once

#include <vector>

#include "sdk/CallBack.h"
#include "sdk/Extensions.h"

namespace SdkFC {
namespace PluginSupport {

struct SFunctionParamDef {
  const char* name;  // null ends the list
  Sint16 type;
};

constexpr int kMaxFunctionParams = 11;

// One row of a routine table; a row whose name is null ends the table.
struct SFunctionDef {
  const char* name;
  const char* category;
  const char* description;
  Sint32 version;
  Uint8 scope;
  Uint8 hasResult;
  SFunctionParamDef params[kMaxFunctionParams];
};

// One value of a routine call. Reads convert between the numeric types; a
// value of another kind reads as false or 0.
class SdkPluginLibraryArgument {
 public:
  explicit SdkPluginLibraryArgument(VSArgValue* value) : fValue(value) {}
  bool GetArgBoolean() const;
  Sint16 GetArgInteger() const;
  Sint32 GetArgLong() const;
  double GetArgReal() const;
  void SetArgBoolean(bool value);
  void SetArgInteger(Sint16 value);
  void SetArgLong(Sint32 value);
  void SetArgReal(double value);

 private:
  VSArgValue* fValue;
};

class SdkPluginLibraryArgTable {
 public:
  explicit SdkPluginLibraryArgTable(VSFunctionArgs& args);
  size_t GetCount() const { return fArgs.size(); }
  // Argument `index` in table order; one past the host's list reads as empty.
  SdkPluginLibraryArgument& GetArgument(size_t index);
  SdkPluginLibraryArgument& GetResult() { return fResult; }

 private:
  std::vector<SdkPluginLibraryArgument> fArgs;
  VSArgValue fMissing;
  SdkPluginLibraryArgument fMissingArg{&fMissing};
  SdkPluginLibraryArgument fResult;
};

class SdkPluginLibraryRoutine {
 public:
  virtual ~SdkPluginLibraryRoutine() = default;
  virtual void SetUserData(Sint32 data) { fUserData = data; }
  virtual Sint32 GetUserData() const { return fUserData; }
  virtual void DispatchRoutine(Sint32 routineIndex, SdkPluginLibraryArgTable& args) = 0;
  virtual void RegisterInterfaces() {}
  virtual ISdkUnknown* CreateInterfaceInstance(const SdkIID& iid) { return nullptr; }
  virtual void DeleteInterfaceInstance(ISdkUnknown* instance) {}
  virtual Sint32 InitPluginLibrary() { return 0; }

 private:
  Sint32 fUserData = 0;
};

class SdkVSFunctions_EventSink : public VCOMImpl<IVSFunctionsEventSink> {
 public:
  explicit SdkVSFunctions_EventSink(ISdkUnknown* /*hostInterface*/) {}
  ~SdkVSFunctions_EventSink() override;
  // With callerKeepsOwnership false the sink deletes the routine.
  void AddRoutine(SdkPluginLibraryRoutine* routine, bool callerKeepsOwnership);
  // Hands the call to every routine; an exception from one ends the call
  // with kVCOMError_Failed instead of crossing into the host.
  VCOMError Execute(Sint32 routineIndex, VSFunctionArgs& args) override;
  size_t RoutineCount() const { return fRoutines.size(); }

 private:
  struct Entry {
    SdkPluginLibraryRoutine* routine;
    bool owned;
  };
  std::vector<Entry> fRoutines;
};

class SdkExtensionVSFunctions : public VCOMImpl<IExtensionVSFunctions> {
 public:
  SdkExtensionVSFunctions(CallBackPtr cbp, const SFunctionDef* functionDefs);
  ~SdkExtensionVSFunctions() override;

  IEventSink* QueryEventSink(const SdkIID& sinkIID) override;
  void Initialize() override {}
  Sint32 GetFunctionsCount() override;
  const char* GetFunctionName(Sint32 index) override;
  const char* GetFunctionCategory(Sint32 index) override;
  const char* GetFunctionDescription(Sint32 index) override;
  Sint32 GetFunctionVersion(Sint32 index) override;
  Uint8 GetFunctionScope(Sint32 index) override;
  Boolean GetFunctionHasReturnValue(Sint32 index) override;
  Sint32 GetFunctionParamsCount(Sint32 index) override;
  const char* GetFunctionParamName(Sint32 index, Sint32 param) override;
  Sint16 GetFunctionParamType(Sint32 index, Sint32 param) override;

  virtual void InitRoutines() {}
  virtual IVSFunctionsEventSink* CreateVSFunctionsEventSink(ISdkUnknown* hostInterface);

 protected:
  // Null for an index outside the table.
  const SFunctionDef* Row(Sint32 index);
  const SFunctionParamDef* Param(Sint32 index, Sint32 param);

  CallBackPtr fCBP;
  const SFunctionDef* fFunctionDefs;
  IVSFunctionsEventSink* fVSFunctionsSink = nullptr;
};

}  // namespace PluginSupport
}  // namespace SdkFC
