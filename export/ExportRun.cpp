#include "export/ExportSteps.h"

TExportSettings* Global = nullptr;
TExportRun* gExp = nullptr;

// Being built: answers a generic failure until then.
Sint32 _DoExportSLV() { return -1; }
short InitAndCheckFile() { return -1; }
SlvKit::TSlvComPtr<SlvKit::ISlvMgr>& CreateSceneManager(SlvKit::TSlvComPtr<SlvKit::ISlvMgr>& holder,
                                                        SlvKit::ISlvFeedback*) {
  return holder;
}
