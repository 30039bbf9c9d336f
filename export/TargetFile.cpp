#include "export/ExportSteps.h"

// Being built.
Sint32 _DoExportSLV1() { return -1; }
void MakeInfoStrings(char* creator, char* version) { creator[0] = version[0] = 0; }
