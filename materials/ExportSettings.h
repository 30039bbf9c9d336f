// The settings of one export (`Global`, for the length of the routine call):
// the routine's arguments and the material table with its block. The export
// fills it; the material dialogs and the exchange file work on its table.
// It lives in its owner's stack frame; the pointer is null outside the call.
#pragma once

#include "materials/DocumentBlocks.h"
#include "sdk/Types.h"

class tabShader;

struct TExportSettings {
  tabShader* table;  // owned, built from `block`
  DataTabShader block;
  Uint8 ReplaceLights;
  Uint8 SelectedObjOnly;
  Uint8 NewFileMode;
  Uint8 export_all_colors;
  Uint8 rendererModuleInstalled;
  Sint16 vers_cslv;  // stored, not used by the export
  Uint8 inShaders;   // the export has started on the scene's material list
};

extern TExportSettings* Global;
