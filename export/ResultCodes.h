// The export's result codes: what the routine answers, what its steps hand
// up and what the walk stops with. A positive code is also the entry of the
// error-message table (kErrorStrings) that its alert shows.
#pragma once

#include "sdk/Types.h"

enum ExportResult : Sint16 {
  // Written, or cancelled in the file dialog or the progress dialog.
  kExportDone = 0,
  // The host cannot export now, no file was chosen, or a step threw
  // something other than running out of memory.
  kExportRefused = -1,
  // The walk's own answer when the user cancels; the run turns it into 0.
  kWalkCancelled = -1,
  // A store, the progress dialog or the scene's set-up cannot be had, the
  // point store is full or cannot grow (the walk stops, no file is written),
  // or the colour table could not be written back.
  kErrStore = 3,
  kErrTooManyLights = 12,     // an alert only: lights past the 150th are left out
  kErrUpdateNotWritten = 13,  // the scene to update could not be written
  kErrNewNotWritten = 14,     // the new scene could not be written
  kErrNothingToExport = 30,  // no object on a shown layer (or none selected)
  kErrNameTooLong = 31,         // a material's name is too long for the scene
  kErrTextureNameTooLong = 32,  // the same, in texture mode
  kErrNoSceneManager = 34,
  kErrDuplicateName = 36,  // two materials with one name
  kErrOutOfMemory = 37,    // the export stopped; no file is written
  kErrSceneUnreadable = 39,
  kErrSceneFormat = 40,  // the scene to update has a format the library cannot read
  // Alerts only, never answered by the routine: vertices left out as not
  // finite; materials the full table could not hold; the colour table not
  // written back (the run then answers kErrStore; the material dialogs answer
  // it); the export preferences not stored (the dialog answers it).
  kErrNonFiniteVertex = 44,
  kErrTableFull = 45,
  kErrTableNotStored = 46,
  kErrPrefsNotStored = 47,
};
