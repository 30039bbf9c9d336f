#include "export/ExportSteps.h"

// Being built.
short ProcessLight(MCObjectHandle, const TransformMatrix&, Sint32*) { return 0; }
short RegisterLight(MCObjectHandle, const TransformMatrix&) { return 0; }
short WriteLights() { return 0; }
short WriteLight(const TLight&) { return 0; }
