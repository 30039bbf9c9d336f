/*
 * Publishes two script routines to the host from one table and runs them on request. The host's
 * sink is given a routine object, which later receives a row index, looks up that row's name and
 * calls the code for it. The table therefore drives both what scripts can see and what dispatch
 * accepts.
 */
#include "export/FunctionLibrary.h"

#include <cstring>

using namespace SdkFC::PluginSupport;

namespace SolvaneLib {

// The order of the parameters matters: the export reads its arguments by position, 0 to 4. The row
// with a null name ends the table and must stay last, as dispatch counts up to it.
const SFunctionDef gArrFunctionDefs[] = {
    {"SLV_Export_8",
     "Miscellaneous",
     "Solvane export for SLV 8.",
     1,
     0,
     1,
     {{"ReplaceLights", kVSType_Boolean},
      {"SelectedObjOnly", kVSType_Boolean},
      {"NewFileMode", kVSType_Boolean},
      {"export_all_colors", kVSType_Boolean},
      {"vers_cslv", kVSType_Integer},
      {"RESULT", kVSType_LongInt},
      {nullptr, 0}}},
    {"Check_SLV_Export_8", "Miscellaneous", "Solvane export for SLV 8.", 1, 0, 1,
     {{"RESULT", kVSType_Boolean}, {nullptr, 0}}},
    {nullptr, nullptr, nullptr, 0, 0, 0, {{nullptr, 0}}},
};

CExtVSFuncs::CExtVSFuncs(CallBackPtr cbp) : SdkExtensionVSFunctions(cbp, gArrFunctionDefs) {}
CExtVSFuncs::~CExtVSFuncs() = default;

const TXString& CExtVSFuncs::GetUniversalName() {
  fUniversalName = "SLV_Library8";
  return fUniversalName;
}

void CExtVSFuncs::InitRoutines() {
  if (auto* sink = dynamic_cast<SdkVSFunctions_EventSink*>(fVSFunctionsSink)) {
    auto* routines = new CMyVSRoutines();
    sink->AddRoutine(routines, false);
  }
}

IVSFunctionsEventSink* CExtVSFuncs::CreateVSFunctionsEventSink(ISdkUnknown* hostInterface) {
  return new SdkVSFunctions_EventSink(hostInterface);
}

void CMyVSRoutines::DispatchRoutine(Sint32 routineIndex, SdkPluginLibraryArgTable& args) {
  if (routineIndex < 0) return;
  // Two named rows give a count of 2, so indices 0 and 1 go on and index 2, the end row, is turned
  // away before its null name could reach strcmp.
  Sint32 rows = 0;
  while (gArrFunctionDefs[rows].name) ++rows;
  if (routineIndex >= rows) return;
  const char* name = gArrFunctionDefs[routineIndex].name;
  if (std::strcmp(name, "SLV_Export_8") == 0)
    DoSolvaneExport8(args);
  else if (std::strcmp(name, "Check_SLV_Export_8") == 0)
    args.GetResult().SetArgBoolean(true);
}

void CMyVSRoutines::Check_SLV_Export8(SdkPluginLibraryArgTable& args) { args.GetResult().SetArgBoolean(true); }

}  // namespace SolvaneLib
