/*
 * The type comes through gSDK and the format name through gCBP; a failed name lookup empties
 * formatName again.
 */
#include "support/ObjectType.h"

#include "sdk_plugin/PluginGlobals.h"

Sint16 DV_GetObjectType(MCObjectHandle h, TXString& formatName) {
  formatName.Clear();
  Sint16 type = gSDK ? gSDK->GetObjectTypeN(h) : 0;
  if (type == kPluginObjectType && !GS_GetParametricFormatName(gCBP, h, formatName)) formatName.Clear();
  return type;
}
