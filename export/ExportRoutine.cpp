#include <memory>

#include "export/ExportSteps.h"
#include "export/FunctionLibrary.h"
#include "materials/DocumentBlocks.h"
#include "materials/TSColor.h"
#include "materials/TableForMode.h"
#include "support/ResourceStrings.h"

using namespace SdkFC::PluginSupport;

namespace SolvaneLib {

namespace {

// Global points at the caller's record until the scope ends, however it ends;
// then the record of an enclosing call, if any, is back.
class SettingsScope {
 public:
  explicit SettingsScope(TExportSettings& settings) : fPrevious(Global) { Global = &settings; }
  ~SettingsScope() { Global = fPrevious; }
  SettingsScope(const SettingsScope&) = delete;
  SettingsScope& operator=(const SettingsScope&) = delete;

 private:
  TExportSettings* fPrevious;
};

Sint32 RunExport(SdkPluginLibraryArgTable& args) {
  // Value-initialised so that nothing of an earlier call can show through.
  auto settings = std::make_unique<TExportSettings>();
  SettingsScope scope(*settings);

  settings->ReplaceLights = args.GetArgument(0).GetArgBoolean();
  settings->SelectedObjOnly = args.GetArgument(1).GetArgBoolean();
  settings->NewFileMode = args.GetArgument(2).GetArgBoolean();
  settings->export_all_colors = args.GetArgument(3).GetArgBoolean();
  settings->vers_cslv = args.GetArgument(4).GetArgInteger();

  // A missing or damaged block leaves the defaults in it.
  ReadDataTabShader(&settings->block);
  std::unique_ptr<tabShader> table(NewTabShader(&settings->block, IsRunningJapanese()));
  settings->table = table.get();
  if (settings->export_all_colors)
    if (auto* colours = dynamic_cast<TSColor*>(table.get())) colours->AddAllColors();

  Sint32 r = _DoExportSLV();
  settings->table = nullptr;
  return r;
}

}  // namespace

void CMyVSRoutines::DoSolvaneExport8(SdkPluginLibraryArgTable& args) {
  Sint32 r = kExportRefused;
  // Nothing may cross into the host: what the run lets through is a failure.
  try {
    r = RunExport(args);
  } catch (...) {
    r = kExportRefused;
  }
  args.GetResult().SetArgLong(r);
}

}  // namespace SolvaneLib
