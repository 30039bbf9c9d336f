// The export's result codes: what the routine answers, what its steps hand
// up and what the walk stops with. A positive code is also the entry of the
// error-message table (kErrorStrings) that its alert shows.
#pragma once

#include "sdk/Types.h"

enum ExportResult : Sint16 {
  // Written, cancelled in the file dialog or the progress dialog, or stopped
  // by an error the walk has shown.
  kExportDone = 0,
  // The host cannot export now, or no file was chosen.
  kExportRefused = -1,
  // The walk's own answer when the user cancels; the run turns it into 0.
  kWalkCancelled = -1,
  // A store, the progress dialog or the scene's set-up cannot be had, the
  // point store is full, or the colour table could not be written back.
  kErrStore = 3,
  kErrTooManyLights = 12,     // a 151st light
  kErrUpdateNotWritten = 13,  // the scene to update could not be written
  kErrNewNotWritten = 14,     // the new scene could not be written
  kErrNothingToExport = 30,
  kErrNameTooLong = 31,         // a material's name is too long for the scene
  kErrTextureNameTooLong = 32,  // the same, in texture mode
  kErrNoSceneManager = 34,
  kErrDuplicateName = 36,  // two materials with one name
  kErrOutOfMemory = 37,    // the scene holds what the walk had reached
  kErrSceneUnreadable = 39,
  kErrSceneFormat = 40,  // the scene to update has a format the library cannot read
  // Alerts only, never answered: vertices left out as not finite; materials
  // the full table could not hold; the colour table not written back (the
  // run then answers kErrStore).
  kErrNonFiniteVertex = 44,
  kErrTableFull = 45,
  kErrTableNotStored = 46,
};
