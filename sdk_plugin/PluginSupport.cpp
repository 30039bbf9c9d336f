/*
 * Describes a plug-in's functions to the host from a table and runs them on request. The host asks
 * the extension for its event sink, which is made on the first request and then filled by
 * InitRoutines; Execute wraps the call's values in an argument table and hands it to the added
 * routines. Argument objects point into the host's VSFunctionArgs, so what a routine sets lands
 * there directly.
 */
#include "sdk_plugin/PluginSupport.h"

#include "sdk_plugin/PluginGlobals.h"

namespace SdkFC {
namespace PluginSupport {

bool SdkPluginLibraryArgument::GetArgBoolean() const {
  switch (fValue->type) {
    case kVSType_Boolean: return fValue->boolValue;
    case kVSType_Integer: return fValue->intValue != 0;
    case kVSType_LongInt: return fValue->longValue != 0;
    case kVSType_Real: return fValue->realValue != 0;
    default: return false;
  }
}

// A real loses its fraction toward zero: 2.9 gives 2 and -2.9 gives -2. Types without a number
// give 0.
Sint32 SdkPluginLibraryArgument::GetArgLong() const {
  switch (fValue->type) {
    case kVSType_Boolean: return fValue->boolValue ? 1 : 0;
    case kVSType_Integer: return fValue->intValue;
    case kVSType_LongInt: return fValue->longValue;
    case kVSType_Real: return Sint32(fValue->realValue);
    default: return 0;
  }
}

Sint16 SdkPluginLibraryArgument::GetArgInteger() const { return Sint16(GetArgLong()); }

// Other types go through GetArgLong, so a true Boolean reads as 1.0 and an unsupported type as
// 0.0.
double SdkPluginLibraryArgument::GetArgReal() const {
  return fValue->type == kVSType_Real ? fValue->realValue : double(GetArgLong());
}

// Like the other setters, replaces the whole value first, so nothing of the former type stays
// beside the new one.
void SdkPluginLibraryArgument::SetArgBoolean(bool value) {
  *fValue = VSArgValue();
  fValue->type = kVSType_Boolean;
  fValue->boolValue = value;
}

void SdkPluginLibraryArgument::SetArgInteger(Sint16 value) {
  *fValue = VSArgValue();
  fValue->type = kVSType_Integer;
  fValue->intValue = value;
}

void SdkPluginLibraryArgument::SetArgLong(Sint32 value) {
  *fValue = VSArgValue();
  fValue->type = kVSType_LongInt;
  fValue->longValue = value;
}

void SdkPluginLibraryArgument::SetArgReal(double value) {
  *fValue = VSArgValue();
  fValue->type = kVSType_Real;
  fValue->realValue = value;
}

SdkPluginLibraryArgTable::SdkPluginLibraryArgTable(VSFunctionArgs& args) : fResult(&args.result) {
  for (Sint32 i = 0; i < args.paramCount && args.params; ++i) fArgs.emplace_back(&args.params[i]);
}

SdkPluginLibraryArgument& SdkPluginLibraryArgTable::GetArgument(size_t index) {
  if (index < fArgs.size()) return fArgs[index];
  // Reset on each miss, so that a value written for one missing argument is not met at the next.
  fMissing = VSArgValue();
  return fMissingArg;
}

SdkVSFunctions_EventSink::~SdkVSFunctions_EventSink() {
  for (Entry& e : fRoutines)
    if (e.owned) delete e.routine;
}

// The flag is stored inverted: by default or not, passing false makes the sink delete the routine,
// so such a routine must be added only once.
void SdkVSFunctions_EventSink::AddRoutine(SdkPluginLibraryRoutine* routine, bool callerKeepsOwnership) {
  if (routine) fRoutines.push_back({routine, !callerKeepsOwnership});
}

VCOMError SdkVSFunctions_EventSink::Execute(Sint32 routineIndex, VSFunctionArgs& args) {
  try {
    SdkPluginLibraryArgTable table(args);
    // Each routine sees each index and has to pick out its own. An exception stops the loop, so
    // later routines are not called, and becomes an error code instead of reaching the host.
    for (Entry& e : fRoutines) e.routine->DispatchRoutine(routineIndex, table);
    return kVCOMError_NoError;
  } catch (...) {
    return kVCOMError_Failed;
  }
}

SdkExtensionVSFunctions::SdkExtensionVSFunctions(CallBackPtr cbp, const SFunctionDef* functionDefs)
    : fCBP(cbp), fFunctionDefs(functionDefs) {}

SdkExtensionVSFunctions::~SdkExtensionVSFunctions() {
  if (fVSFunctionsSink) fVSFunctionsSink->Release();
}

IVSFunctionsEventSink* SdkExtensionVSFunctions::CreateVSFunctionsEventSink(ISdkUnknown* hostInterface) {
  return new SdkVSFunctions_EventSink(hostInterface);
}

IEventSink* SdkExtensionVSFunctions::QueryEventSink(const SdkIID& sinkIID) {
  if (sinkIID != IID_VSFunctionsEventSink) return nullptr;
  if (!fVSFunctionsSink) {
    // Stored before InitRoutines runs, so that routines can be added to it. Later requests reuse
    // this sink and don't add them again.
    fVSFunctionsSink = CreateVSFunctionsEventSink(gSDK);
    if (!fVSFunctionsSink) return nullptr;
    fVSFunctionsSink->AddRef();  // the extension's own reference
    InitRoutines();
  }
  // A second reference, for the caller to release; the destructor gives back only the extension's
  // own.
  fVSFunctionsSink->AddRef();
  return fVSFunctionsSink;
}

Sint32 SdkExtensionVSFunctions::GetFunctionsCount() {
  // The table ends at the first row without a name, so that closing row is required; a null table
  // counts as empty.
  Sint32 n = 0;
  while (fFunctionDefs && fFunctionDefs[n].name) ++n;
  return n;
}

const SFunctionDef* SdkExtensionVSFunctions::Row(Sint32 index) {
  if (index < 0 || index >= GetFunctionsCount()) return nullptr;
  return &fFunctionDefs[index];
}

const SFunctionParamDef* SdkExtensionVSFunctions::Param(Sint32 index, Sint32 param) {
  // Also covers an unknown function: its parameter count is 0, so each param is refused and Row
  // below can't be null.
  if (param < 0 || param >= GetFunctionParamsCount(index)) return nullptr;
  return &Row(index)->params[param];
}

const char* SdkExtensionVSFunctions::GetFunctionName(Sint32 index) {
  const SFunctionDef* r = Row(index);
  return r ? r->name : nullptr;
}

const char* SdkExtensionVSFunctions::GetFunctionCategory(Sint32 index) {
  const SFunctionDef* r = Row(index);
  return r ? r->category : nullptr;
}

const char* SdkExtensionVSFunctions::GetFunctionDescription(Sint32 index) {
  const SFunctionDef* r = Row(index);
  return r ? r->description : nullptr;
}

Sint32 SdkExtensionVSFunctions::GetFunctionVersion(Sint32 index) {
  const SFunctionDef* r = Row(index);
  return r ? r->version : 0;
}

Uint8 SdkExtensionVSFunctions::GetFunctionScope(Sint32 index) {
  const SFunctionDef* r = Row(index);
  return r ? r->scope : 0;
}

Boolean SdkExtensionVSFunctions::GetFunctionHasReturnValue(Sint32 index) {
  const SFunctionDef* r = Row(index);
  return r && r->hasResult != 0;
}

Sint32 SdkExtensionVSFunctions::GetFunctionParamsCount(Sint32 index) {
  const SFunctionDef* r = Row(index);
  if (!r) return 0;
  // The limit is tested before the name, so a row with all kMaxFunctionParams in use needs no
  // closing entry.
  Sint32 n = 0;
  while (n < kMaxFunctionParams && r->params[n].name) ++n;
  return n;
}

const char* SdkExtensionVSFunctions::GetFunctionParamName(Sint32 index, Sint32 param) {
  const SFunctionParamDef* p = Param(index, param);
  return p ? p->name : nullptr;
}

Sint16 SdkExtensionVSFunctions::GetFunctionParamType(Sint32 index, Sint32 param) {
  const SFunctionParamDef* p = Param(index, param);
  return p ? p->type : kVSType_None;
}

}  // namespace PluginSupport
}  // namespace SdkFC
