#include "export/ExportSteps.h"

// Being built.
short WritePOV() { return 0; }
