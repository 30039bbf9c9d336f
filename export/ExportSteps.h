// The steps of one export, as they call each other. Each group is defined in
// the file named above it.
#pragma once

#include "export/ExportState.h"
#include "export/ResultCodes.h"
#include "materials/TabShader.h"
#include "sdk/CallBack.h"

// ExportRun.cpp: the run from start to end; answers an ExportResult. A
// set-up that fails, or a walk stopped by an error, writes no file.
Sint32 _DoExportSLV();

// Makes the run's point store, null when there is no memory for one; the run
// owns what it gives. A test seam.
extern BDDPoints* (*gNewPointStore)();
short InitAndCheckFile();
SlvKit::TSlvComPtr<SlvKit::ISlvMgr>& CreateSceneManager(SlvKit::TSlvComPtr<SlvKit::ISlvMgr>& holder,
                                                        SlvKit::ISlvFeedback* feedback);
// Progress weight per advance of the 250-step bar for a counted weight.
Sint32 ProgressStepFor(Sint32 total);

// TargetFile.cpp: the file step (choose, set up, walk, write).
Sint32 _DoExportSLV1();
// Two buffers of 64 bytes.
void MakeInfoStrings(char* creator, char* version);

// Camera.cpp: the camera of a new scene.
short WritePOV();

// WalkDriver.cpp: the walk under the progress dialog, layers switched.
// Both answer 0 after the walk (also when the user cancelled it) and the
// error that stopped it otherwise (shown already; no lights are written);
// _DoExportSLV2 answers 3 without a progress dialog.
short _DoExportSLV2();
short _HandleExport();
Sint32 _VerifyLayer(MCObjectHandle layer, CallBackPtr cbp, void* mode);
double GetLayerZ(MCObjectHandle layer);
void VerifyLayerViews();
void InitLayers();
short WriteFacets();
unsigned char* RmveSpaceStr(unsigned char* pstr);

// Walk.cpp: the drawing walk; with a counter it only weighs.
void CountObjects(Sint32& total);
Sint16 ExportCriteria();
Sint32 ProcessObject(MCObjectHandle object, CallBackPtr cbp, void* data);

// Registration.cpp: points and faces.
short RegisterPoint(const WorldPt3& vertex, Sint32& index, const TransformMatrix& matrix, bool deduplicate);
// RegisterPoint of count vertices in turn, de-duplicated, into indices;
// stops at the first that fails and gives its result.
short RegisterPoints(Sint32 count, const WorldPt3* vertices, Sint32* indices, const TransformMatrix& matrix);
// Whether RegisterPoints of these vertices would give a face of three points
// or more: vertices that are not finite left out, an index equal to the one
// before it (the last against the first too) dropped. Stores nothing; for a
// face it rules out because of vertices that are not finite, the user is
// told as RegisterPoint tells.
bool PolygonKeepsAFace(Sint32 count, const WorldPt3* vertices, const TransformMatrix& matrix);
short BeginRegisterIndex(short material);
short RegisterIndex(Sint32 count, const Sint32* indices);
short EndRegisterIndex();

// Lights.cpp: collected lights into the scene.
short ProcessLight(MCObjectHandle light, const TransformMatrix& matrix, Sint32* counter);
short RegisterLight(MCObjectHandle light, const TransformMatrix& matrix);
short WriteLights();
short WriteLight(const TLight& light);

// SceneMaterials.cpp: the table's materials as the scene's shaders.
SlvKit::ISlvList<SlvKit::ISlvShader>* GetPropertiesManager();
short WriteMatiere(short index);
short WriteShadingInfo();
short UpdateShaders();
// uniName: a UniString of at most 255 units.
bool FindShaderInSlvLib(Uint16* uniName);
short GetAndExportIndexMatiere(MCObjectHandle h);
short GetAndExportIndexMatiereAllParts(MCObjectHandle h, IndexesList& list);
int FindMatiere(short index);
