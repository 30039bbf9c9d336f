/*
 * Runs the export pass between a setup and its undoing, held by two guard objects. _DoExportSLV2
 * switches visible layers from projection 6 to 2, readies the progress dialog and calls
 * _HandleExport, which walks the drawing and then writes the lights. The guards' destructors put
 * dialog, screen updates and layers back on return. The state shared with the walk is gExp:
 * progress is set for the session's length, and walkResult brings the outcome back.
 * VerifyLayerViews and InitLayers do the switch and its reverse as separate calls.
 */
#include <vector>

#include "export/ExportSteps.h"
#include "export/Walk.h"
#include "sdk_plugin/PluginGlobals.h"
#include "support/HostUtils.h"
#include "support/ResourceStrings.h"

namespace {

constexpr Sint16 kProjectionWalk = 2;
constexpr Sint16 kProjectionSwitched = 6;
constexpr Uint32 kProgressSteps = 250;
constexpr short kLayerElevation = 157;

bool SwitchForWalk(MCObjectHandle layer) {
  if (!GS_IsVisible(gCBP, layer) || GS_GetProjection(gCBP, layer) != kProjectionSwitched) return false;
  GS_SetProjection(gCBP, layer, kProjectionWalk, false, false);
  return true;
}

// The layers switched for the walk; they go back when this ends, whichever
// way the driver leaves.
class SwitchedLayers {
 public:
  SwitchedLayers() { GS_ForEachLayer(gCBP, &Visit, this); }
  ~SwitchedLayers() {
    for (MCObjectHandle layer : fLayers) GS_SetProjection(gCBP, layer, kProjectionSwitched, false, false);
  }
  SwitchedLayers(const SwitchedLayers&) = delete;
  SwitchedLayers& operator=(const SwitchedLayers&) = delete;

 private:
  static Sint32 Visit(MCObjectHandle layer, CallBackPtr, void* data) {
    // Listed only when SwitchForWalk changed it, so a layer already at projection 2 is not touched
    // afterwards.
    if (SwitchForWalk(layer)) static_cast<SwitchedLayers*>(data)->fLayers.push_back(layer);
    return 0;
  }
  std::vector<MCObjectHandle> fLayers;
};

// Holds the progress dialog for the walk: it is closed and released, and the
// screen updates are back on, on every way out.
class ProgressSession {
 public:
  explicit ProgressSession(IProgressDialog* dialog) : fDialog(dialog) { gExp->progress = dialog; }
  // gExp->progress is cleared before Release, so it does not point at a dialog this session has
  // given up. Finish may have closed the dialog already, but the reference is still held until
  // here.
  ~ProgressSession() {
    if (fInvalOff) GS_SetCallBackInval(gCBP, true);
    if (!fClosed) fDialog->Close();
    gExp->progress = nullptr;
    fDialog->Release();
  }
  ProgressSession(const ProgressSession&) = delete;
  ProgressSession& operator=(const ProgressSession&) = delete;

  void InvalidationOff() {
    GS_SetCallBackInval(gCBP, false);
    fInvalOff = true;
  }
  void InvalidationOn() {
    GS_SetCallBackInval(gCBP, true);
    fInvalOff = false;
  }
  void Finish() {
    fDialog->Advance(kProgressSteps);
    fDialog->Close();
    fClosed = true;
  }

 private:
  IProgressDialog* fDialog;
  bool fInvalOff = false;
  bool fClosed = false;
};

}  // namespace

short _DoExportSLV2() {
  // Declared before the session and so destroyed after it; the layers also go back when no dialog
  // could be had.
  SwitchedLayers layers;

  ISdkUnknown* unknown = nullptr;
  if (GS_SdkQueryInterface(gCBP, &IID_ProgressDialog, &unknown) != kVCOMError_NoError || !unknown) return kErrStore;
  ProgressSession session(static_cast<IProgressDialog*>(unknown));
  IProgressDialog& dialog = *gExp->progress;

  TXString text;
  GetSdkRString(text, kMiscStrings, 22);
  dialog.SetTitle(text);
  dialog.SetStyle(0);
  dialog.SetSteps(kProgressSteps);
  text = TXString();
  GetSdkRString(text, kMiscStrings, 23);
  dialog.SetMessage(text);
  dialog.SetTopAndBottomText(TXString(), TXString());

  session.InvalidationOff();
  const short r = _HandleExport();
  session.InvalidationOn();
  session.Finish();
  return r;
}

short _HandleExport() {
  // WalkDrawing returns nothing, so its outcome is read from here; an earlier walk's result would
  // be taken for this one's.
  gExp->walkResult = 0;
  WalkDrawing(nullptr);
  // A walk stopped by an error gives no scene to write, so no light is made
  // for it either; a cancel keeps what was walked.
  if (gExp->walkResult > 0) return short(gExp->walkResult);
  if (Global->NewFileMode || Global->ReplaceLights) WriteLights();
  return 0;
}

Sint32 _VerifyLayer(MCObjectHandle layer, CallBackPtr, void* mode) {
  if (!mode) return 0;
  switch (*static_cast<Sint32*>(mode)) {
    case 1:
      SwitchForWalk(layer);
      break;
    case 2:
      if (GS_GetProjection(gCBP, layer) == kProjectionWalk)
        GS_SetProjection(gCBP, layer, kProjectionSwitched, false, false);
      break;
    default:
      break;
  }
  return 0;
}

double GetLayerZ(MCObjectHandle layer) {
  if (!layer) return 0;
  double elevation = 0;
  GetVariable(layer, kLayerElevation, elevation);
  return GS_UnitsLengthToFPCoordLength(gCBP, elevation);
}

void VerifyLayerViews() {
  Sint32 mode = 1;
  GS_ForEachLayer(gCBP, &_VerifyLayer, &mode);
}

void InitLayers() {
  Sint32 mode = 2;
  GS_ForEachLayer(gCBP, &_VerifyLayer, &mode);
}

short WriteFacets() { return 0; }

unsigned char* RmveSpaceStr(unsigned char* pstr) {
  if (!pstr) return pstr;
  unsigned char kept = 0;
  // Packs in place: kept never passes i, so no byte is overwritten before it is read. Length 5
  // with "a b c" becomes length 3 with "abc". An unsigned i can pass 255, so the loop ends for a
  // string of full length too.
  for (unsigned i = 1; i <= pstr[0]; ++i)
    if (pstr[i] != ' ') pstr[++kept] = pstr[i];
  pstr[0] = kept;
  return pstr;
}
