#include "export/ExportSteps.h"

// Being built.
SlvKit::ISlvList<SlvKit::ISlvShader>* GetPropertiesManager() { return nullptr; }
short WriteMatiere(short) { return 0; }
short WriteShadingInfo() { return 0; }
short UpdateShaders() { return 0; }
bool FindShaderInSlvLib(Uint16*) { return false; }
short GetAndExportIndexMatiere(MCObjectHandle) { return -1; }
short GetAndExportIndexMatiereAllParts(MCObjectHandle, IndexesList& list) {
  list.count = 0;
  return -1;
}
int FindMatiere(short) { return -1; }
