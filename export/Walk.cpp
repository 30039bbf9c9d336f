#include "export/ExportSteps.h"

// Being built.
void CountObjects(Sint32& total) { total = 0; }
Sint16 ExportCriteria() { return 2; }
Sint32 ProcessObject(MCObjectHandle, CallBackPtr, void*) { return 0; }
