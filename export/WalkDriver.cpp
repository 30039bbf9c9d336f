#include "export/ExportSteps.h"

// Being built.
short _DoExportSLV2() { return 3; }
short _HandleExport() { return 0; }
Sint32 _VerifyLayer(MCObjectHandle, CallBackPtr, void*) { return 0; }
double GetLayerZ(MCObjectHandle) { return 0; }
void VerifyLayerViews() {}
void InitLayers() {}
short WriteFacets() { return 0; }
unsigned char* RmveSpaceStr(unsigned char* pstr) { return pstr; }
