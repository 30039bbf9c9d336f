#include <cmath>
#include <new>

#include "export/ExportSteps.h"
#include "export/Walk.h"
#include "export/Registration.h"
#include "export/SceneLog.h"
#include "sdk_plugin/PluginGlobals.h"
#include "support/HostUtils.h"
#include "support/ResourceStrings.h"

TExportRun* gExp = nullptr;

namespace {

constexpr int kProgressSteps = 250;

// max(1, v); a unit record that gives no finite product scales nothing.
double AtLeastOne(double v) { return std::isfinite(v) && v > 1 ? v : 1; }

BDDPoints* NewPointStore() { return new (std::nothrow) BDDPoints(); }

}  // namespace

BDDPoints* (*gNewPointStore)() = NewPointStore;

Sint32 ProgressStepFor(Sint32 total) { return total < 500 ? 1 : total / kProgressSteps - 1; }

SlvKit::TSlvComPtr<SlvKit::ISlvMgr>& CreateSceneManager(SlvKit::TSlvComPtr<SlvKit::ISlvMgr>& holder,
                                                        SlvKit::ISlvFeedback* feedback) {
  SlvKit::ISlvMgr::newSlvMgr(holder.put(), SlvKit::eVersionSLV50, feedback);
  return holder;
}

short InitAndCheckFile() {
  if (!gSDK || !gSDK->IsExportPossible()) return kExportRefused;

  UnitsType units;
  GS_GetUnits(gCBP, units);
  const double perInchTimesScale = units.unitsPerInch * units.scaleFactor;
  gExp->scale = AtLeastOne(perInchTimesScale / 2.54);
  gExp->scaleKey = AtLeastOne(perInchTimesScale / 25.4);

  // A layer that gives no scale counts as full size.
  double layerScale = 1;
  gSDK->GetLayerScale(gSDK->GetActiveLayer(), layerScale);
  gExp->lightDistance = 4 * layerScale * gExp->scale;

  gExp->pointCount = 0;
  if (short r = Global->table->LoadTabShaders(true)) return r;
  if (short r = Global->table->CheckTabShader()) return r;

  gExp->lightCount = 0;
  gExp->walkResult = 0;
  gExp->layerZ = 0;
  gExp->insideVolume = 0;
  Global->rendererModuleInstalled = RendererModuleInstalled();
  Global->inShaders = false;
  return 0;
}

namespace {

// From the count to the file step; what it makes is left in `run`.
Sint32 RunSteps(TExportRun& run, CSimpleFeedback& feedback) {
  if (!Global || !Global->table) return kExportRefused;
  InitRandom();
  run.progressAcc = 0;
  run.points = nullptr;
  run.geometry = nullptr;
  run.walkResult = 0;

  Sint32 total = 0;
  CountObjects(total);
  if (total == 0) return kErrNothingToExport;
  run.progressStep = ProgressStepFor(total);

  if (short r = InitAndCheckFile()) return r;

  SlvKit::TSlvComPtr<SlvKit::ISlvMgr> holder;
  CreateSceneManager(holder, &feedback);
  if (!holder) return kErrNoSceneManager;
  run.manager = std::move(holder);

  run.points = gNewPointStore();
  if (!run.points || run.points->BddInit(kPointStoreRecordSize, kPointStoreTag, kPointStorePerBlock, kPointStoreBlocks))
    return kErrStore;
  return _DoExportSLV1();
}

}  // namespace

Sint32 _DoExportSLV() {
  // Destroyed last, after the manager that reports to it.
  CSimpleFeedback feedback;
  TExportRun run{};
  // A run reached from inside another gives the outer one its record back.
  TExportRun* const outer = gExp;
  gExp = &run;

  Sint32 r = kExportRefused;
  // An exception of a step ends the run as a failure; the clean-up below
  // still runs and nothing reaches the host.
  try {
    r = RunSteps(run, feedback);
  } catch (const std::bad_alloc&) {
    r = kErrOutOfMemory;
    DoError(kErrOutOfMemory);
  } catch (...) {
    r = kExportRefused;
  }
  if (run.manager) {
    tabShader* table = Global->table;
    short written = kErrStore;
    try {
      written = table->WriteTabShaders();
    } catch (...) {
      written = kErrStore;
    }
    // Said once the scene was set up, when faces may have gone missing.
    if (table->MaterialsLeftOut() && run.geometry) DoError(kErrTableFull);
    if (written != 0) {
      DoError(kErrTableNotStored);
      if (r == kExportDone) r = kErrStore;
    }
  }

  if (gSDK) gSDK->ExportEnded();
  delete run.points;
  run.points = nullptr;
  gExp = outer;
  run.manager.reset();
  return r;
}
