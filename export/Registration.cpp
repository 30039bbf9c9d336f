#include "export/ExportSteps.h"

// Being built.
short RegisterPoint(const WorldPt3&, Sint32& index, const TransformMatrix&, bool) {
  index = 0;
  return 3;
}
short BeginRegisterIndex(short) { return 0; }
short RegisterIndex(Sint32, const Sint32*) { return -1; }
short EndRegisterIndex() { return 0; }
