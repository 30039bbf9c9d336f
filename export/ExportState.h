// The two records of one export: the settings (`Global`, for the length of
// the routine call) and the run (`gExp`, for the length of the export run).
// Both live in the stack frames of their owners; the pointers are null
// outside those calls.
#pragma once

#include "materials/DocumentBlocks.h"
#include "sdk/Progress.h"
#include "sdk/Types.h"
#include "slvkit/SlvKit.h"

class tabShader;
class BDDPoints;

struct TExportSettings {
  tabShader* table;  // owned, built from `block`
  DataTabShader block;
  Uint8 ReplaceLights;
  Uint8 SelectedObjOnly;
  Uint8 NewFileMode;
  Uint8 export_all_colors;
  Uint8 rendererModuleInstalled;
  Sint16 vers_cslv;  // stored, not used by the export
  Uint8 inShaders;   // the export has started on the scene's material list
};

extern TExportSettings* Global;

constexpr int kMaxLights = 150;

struct TLight {
  MCObjectHandle handle;
  TransformMatrix matrix;  // the walk's matrix where the light was met
};

struct TExportRun {
  double scale;
  double scaleKey;
  double lightDistance;
  Sint32 progressAcc;
  Sint32 progressStep;
  TLight lights[kMaxLights];
  Sint16 lightCount;
  Sint32 pointCount;
  IProgressDialog* progress;
  Sint32 walkResult;
  BDDPoints* points;  // owned
  SlvKit::TSlvComPtr<SlvKit::ISlvMgr> manager;
  SlvKit::ISlvLayer* layer;
  SlvKit::ISlvFace* currentFace;
  SlvKit::ISlvList<std::uint32_t>* currentIndices;
  SlvKit::ISlvCamera* camera;
  SlvKit::ISlvGeometry* geometry;
  Sint16 faceState;
  double layerZ;
  Uint8 insideVolume;
  Uint8 nonFiniteTold;    // the user was told of vertices left out
  Uint8 lightsLeftOutTold;  // the user was told of lights past kMaxLights
  Uint8 faceLostVertex;   // the open contour left out a vertex (not finite, or a repeat)
};

extern TExportRun* gExp;
