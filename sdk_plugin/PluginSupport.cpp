/*
 * Presents a table of function definitions and a set of routine objects to the host as a function
 * library. The host reads names, types and counts by index from the extension and obtains the
 * event sink through QueryEventSink. A call then enters Execute, which wraps the host's arguments
 * in a table and offers it to the routines in the order they were added. The wrappers point into
 * the host's own values, so a setter writes straight into the call's arguments or result, and they
 * must not be kept after the call.
 */
#include "sdk_plugin/PluginSupport.h"

#include "sdk_plugin/PluginGlobals.h"

namespace VWFC {
namespace PluginSupport {

bool VWPluginLibraryArgument::GetArgBoolean() const {
  switch (fValue->type) {
    case kVSType_Boolean: return fValue->boolValue;
    case kVSType_Integer: return fValue->intValue != 0;
    case kVSType_LongInt: return fValue->longValue != 0;
    case kVSType_Real: return fValue->realValue != 0;
    default: return false;
  }
}

Sint32 VWPluginLibraryArgument::GetArgLong() const {
  switch (fValue->type) {
    case kVSType_Boolean: return fValue->boolValue ? 1 : 0;
    case kVSType_Integer: return fValue->intValue;
    case kVSType_LongInt: return fValue->longValue;
    // Drops the fraction, so 2.9 gives 2 and -2.9 gives -2; the value must fit a Sint32.
    case kVSType_Real: return Sint32(fValue->realValue);
    default: return 0;
  }
}

// Keeps the low 16 bits: 70000 reads as 4464.
Sint16 VWPluginLibraryArgument::GetArgInteger() const { return Sint16(GetArgLong()); }

double VWPluginLibraryArgument::GetArgReal() const {
  return fValue->type == kVSType_Real ? fValue->realValue : double(GetArgLong());
}

// Like the other setters, replaces the whole value first, so nothing of an earlier type stays
// beside the new one.
void VWPluginLibraryArgument::SetArgBoolean(bool value) {
  *fValue = VSArgValue();
  fValue->type = kVSType_Boolean;
  fValue->boolValue = value;
}

void VWPluginLibraryArgument::SetArgInteger(Sint16 value) {
  *fValue = VSArgValue();
  fValue->type = kVSType_Integer;
  fValue->intValue = value;
}

void VWPluginLibraryArgument::SetArgLong(Sint32 value) {
  *fValue = VSArgValue();
  fValue->type = kVSType_LongInt;
  fValue->longValue = value;
}

void VWPluginLibraryArgument::SetArgReal(double value) {
  *fValue = VSArgValue();
  fValue->type = kVSType_Real;
  fValue->realValue = value;
}

VWPluginLibraryArgTable::VWPluginLibraryArgTable(VSFunctionArgs& args) : fResult(&args.result) {
  // A null list gives an empty table, whatever the count says.
  for (Sint32 i = 0; i < args.paramCount && args.params; ++i) fArgs.emplace_back(&args.params[i]);
}

VWPluginLibraryArgument& VWPluginLibraryArgTable::GetArgument(size_t index) {
  if (index < fArgs.size()) return fArgs[index];
  // Missing arguments share one spare slot. Clearing it on each request keeps a value written
  // there earlier from showing up in a later read.
  fMissing = VSArgValue();
  return fMissingArg;
}

VWVSFunctions_EventSink::~VWVSFunctions_EventSink() {
  for (Entry& e : fRoutines)
    if (e.owned) delete e.routine;
}

void VWVSFunctions_EventSink::AddRoutine(VWPluginLibraryRoutine* routine, bool callerKeepsOwnership) {
  if (routine) fRoutines.push_back({routine, !callerKeepsOwnership});
}

VCOMError VWVSFunctions_EventSink::Execute(Sint32 routineIndex, VSFunctionArgs& args) {
  try {
    VWPluginLibraryArgTable table(args);
    // Routines are not filtered by index, so each must recognise its own. They share one result,
    // and the last to write it wins.
    for (Entry& e : fRoutines) e.routine->DispatchRoutine(routineIndex, table);
    return kVCOMError_NoError;
  } catch (...) {
    // Routines after the one that threw are not called, and values already written to the
    // arguments remain.
    return kVCOMError_Failed;
  }
}

// Only the pointer to the table is kept, and names are handed out from it directly, so the table
// must outlive the extension.
VWExtensionVSFunctions::VWExtensionVSFunctions(CallBackPtr cbp, const SFunctionDef* functionDefs)
    : fCBP(cbp), fFunctionDefs(functionDefs) {}

VWExtensionVSFunctions::~VWExtensionVSFunctions() {
  // Gives back the extension's own reference only; a sink the host still holds lives on.
  if (fVSFunctionsSink) fVSFunctionsSink->Release();
}

IVSFunctionsEventSink* VWExtensionVSFunctions::CreateVSFunctionsEventSink(IVWUnknown* hostInterface) {
  return new VWVSFunctions_EventSink(hostInterface);
}

IEventSink* VWExtensionVSFunctions::QueryEventSink(const VWIID& sinkIID) {
  if (sinkIID != IID_VSFunctionsEventSink) return nullptr;
  if (!fVSFunctionsSink) {
    fVSFunctionsSink = CreateVSFunctionsEventSink(gSDK);
    // An override may create no sink; the next query then tries again.
    if (!fVSFunctionsSink) return nullptr;
    fVSFunctionsSink->AddRef();  // the extension's own reference
    // Runs once per sink, after fVSFunctionsSink is set, so that an override can add its routines
    // to it.
    InitRoutines();
  }
  // This reference belongs to the caller. A new framework sink starts at 0, so the first query
  // leaves it at 2.
  fVSFunctionsSink->AddRef();
  return fVSFunctionsSink;
}

// Counts rows up to the one without a name; no table counts as 0. Row repeats this scan on each
// lookup.
Sint32 VWExtensionVSFunctions::GetFunctionsCount() {
  Sint32 n = 0;
  while (fFunctionDefs && fFunctionDefs[n].name) ++n;
  return n;
}

const SFunctionDef* VWExtensionVSFunctions::Row(Sint32 index) {
  if (index < 0 || index >= GetFunctionsCount()) return nullptr;
  return &fFunctionDefs[index];
}

const SFunctionParamDef* VWExtensionVSFunctions::Param(Sint32 index, Sint32 param) {
  // The count is 0 for an index outside the table, so Row cannot be null below.
  if (param < 0 || param >= GetFunctionParamsCount(index)) return nullptr;
  return &Row(index)->params[param];
}

const char* VWExtensionVSFunctions::GetFunctionName(Sint32 index) {
  const SFunctionDef* r = Row(index);
  return r ? r->name : nullptr;
}

const char* VWExtensionVSFunctions::GetFunctionCategory(Sint32 index) {
  const SFunctionDef* r = Row(index);
  return r ? r->category : nullptr;
}

const char* VWExtensionVSFunctions::GetFunctionDescription(Sint32 index) {
  const SFunctionDef* r = Row(index);
  return r ? r->description : nullptr;
}

Sint32 VWExtensionVSFunctions::GetFunctionVersion(Sint32 index) {
  const SFunctionDef* r = Row(index);
  return r ? r->version : 0;
}

Uint8 VWExtensionVSFunctions::GetFunctionScope(Sint32 index) {
  const SFunctionDef* r = Row(index);
  return r ? r->scope : 0;
}

Boolean VWExtensionVSFunctions::GetFunctionHasReturnValue(Sint32 index) {
  const SFunctionDef* r = Row(index);
  return r && r->hasResult != 0;
}

Sint32 VWExtensionVSFunctions::GetFunctionParamsCount(Sint32 index) {
  const SFunctionDef* r = Row(index);
  if (!r) return 0;
  // The limit is tested before the name, so a row using all 11 parameters needs no closing null
  // entry.
  Sint32 n = 0;
  while (n < kMaxFunctionParams && r->params[n].name) ++n;
  return n;
}

const char* VWExtensionVSFunctions::GetFunctionParamName(Sint32 index, Sint32 param) {
  const SFunctionParamDef* p = Param(index, param);
  return p ? p->name : nullptr;
}

Sint16 VWExtensionVSFunctions::GetFunctionParamType(Sint32 index, Sint32 param) {
  const SFunctionParamDef* p = Param(index, param);
  return p ? p->type : kVSType_None;
}

}  // namespace PluginSupport
}  // namespace VWFC
