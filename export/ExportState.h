// The run record of one export (`gExp`, for the length of the export run),
// beside the settings record (`Global`, materials/ExportSettings.h). It lives
// in its owner's stack frame; the pointer is null outside the run.
#pragma once

#include "materials/ExportSettings.h"
#include "sdk/Progress.h"
#include "sdk/Types.h"
#include "slvkit/SlvKit.h"

class BDDPoints;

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
