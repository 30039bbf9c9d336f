#include "export/FunctionLibrary.h"

namespace SolvaneLib {

// The export run is not built yet: the routine answers a generic failure.
void CMyVSRoutines::DoSolvaneExport8(VWFC::PluginSupport::VWPluginLibraryArgTable& args) {
  args.GetResult().SetArgLong(-1);
}

}  // namespace SolvaneLib
