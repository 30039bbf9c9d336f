// Interfaces between the host and a function-library extension, and the
// argument block of one routine call.
#pragma once

#include "sdk/TXString.h"
#include "sdk/VCOM.h"

// {698FD687-E472-4ECE-9581-7ABB73E85A4A}: category of the host's script function libraries.
constexpr SdkIID IID_VSFunctionsExtensionCategory = {
    0x698FD687, 0xE472, 0x4ECE, {0x95, 0x81, 0x7A, 0xBB, 0x73, 0xE8, 0x5A, 0x4A}};
// {5B1E0F2A-7C33-4D8E-A1F0-3C6D2E9B4A71}: the routine event sink of a function library.
constexpr SdkIID IID_VSFunctionsEventSink = {
    0x5B1E0F2A, 0x7C33, 0x4D8E, {0xA1, 0xF0, 0x3C, 0x6D, 0x2E, 0x9B, 0x4A, 0x71}};

// Module entry actions.
constexpr Sint32 kModuleAction_GetVersion = -1;
constexpr Sint32 kModuleAction_Register = -3;
constexpr Sint32 kModuleAction_CreateInterface = -4;
constexpr Sint32 kModuleAction_ReleaseInterface = -5;

// Routine parameter type codes.
constexpr Sint16 kVSType_Integer = 1;
constexpr Sint16 kVSType_Real = 2;
constexpr Sint16 kVSType_LongInt = 3;
constexpr Sint16 kVSType_Boolean = 16;
constexpr Sint16 kVSType_DynArrayChar = 18;  // text
constexpr Sint16 kVSType_None = 0;

// One value of a routine call, of one of the type codes above.
struct VSArgValue {
  Sint16 type = kVSType_None;
  Boolean boolValue = false;
  Sint16 intValue = 0;
  Sint32 longValue = 0;
  double realValue = 0;
  TXString textValue;
};

// A routine call as the host hands it over: the parameters in table order
// (without "RESULT") and the result slot, which the routine may set.
struct VSFunctionArgs {
  VSArgValue* params = nullptr;
  Sint32 paramCount = 0;
  VSArgValue result;
};

class IEventSink : public ISdkUnknown {};

class IVSFunctionsEventSink : public IEventSink {
 public:
  // Runs routine `routineIndex` (a row of the library's table).
  virtual VCOMError Execute(Sint32 routineIndex, VSFunctionArgs& args) = 0;
};

class IExtension : public ISdkUnknown {
 public:
  virtual const TXString& GetUniversalName() = 0;
  virtual Sint32 GetVersion() = 0;
  // The sink for an event interface, with a reference for the caller; null
  // when the extension has none of that kind.
  virtual IEventSink* QueryEventSink(const SdkIID& sinkIID) = 0;
};

class IExtensionVSFunctions : public IExtension {
 public:
  virtual void Initialize() = 0;
  virtual Sint32 GetFunctionsCount() = 0;
  virtual const char* GetFunctionName(Sint32 index) = 0;
  virtual const char* GetFunctionCategory(Sint32 index) = 0;
  virtual const char* GetFunctionDescription(Sint32 index) = 0;
  virtual Sint32 GetFunctionVersion(Sint32 index) = 0;
  virtual Uint8 GetFunctionScope(Sint32 index) = 0;
  virtual Boolean GetFunctionHasReturnValue(Sint32 index) = 0;
  // Parameters include the "RESULT" entry when the routine has one.
  virtual Sint32 GetFunctionParamsCount(Sint32 index) = 0;
  virtual const char* GetFunctionParamName(Sint32 index, Sint32 param) = 0;
  virtual Sint16 GetFunctionParamType(Sint32 index, Sint32 param) = 0;
};

// The module's entry points, as the host finds them by name.
extern "C" {
using PluginModuleMainFn = Sint32 (*)(Sint32 action, void* moduleInfo, const SdkIID* iid, ISdkUnknown** ioInterface,
                                      struct CallBackBlock* cbp);
using PluginModuleVerFn = Sint32 (*)();
using PluginModuleDeinitFn = void (*)();
using DefaultPluginSdkRIdentifierFn = const char* (*)();
}
