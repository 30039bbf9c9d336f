// The drawing walk's own steps, below the entry points of ExportSteps.h.
//
// Every step takes a counter: non-null in the counting pass, where objects are
// only weighed into *counter, null in the export pass and in the key pass
// (NoteKeysOfTheWalk), which walks as the export pass does and only notes
// keys, so that what is entered, in what order and how deep is written once.
// Results are 0, a positive error code (kErrStore when the point store is
// full or cannot grow, kErrOutOfMemory) or kWalkCancelled. A light past the
// kMaxLights-th is left out and the walk goes on (said once,
// kErrTooManyLights). `gExp` and `Global` must be set for the length of a
// walk; `gExp->progress` may be null (the bar is then not moved).
//
// Damaged documents: a container met again inside itself (a layer link to its
// own layer, a group inside its own members) is passed over, and nesting
// deeper than kMaxWalkDepth is not entered, so the walk always ends.
// A layer is walked through layer links once per pass, under the first link
// that leads into it, so links that share layers keep the walk linear.
#pragma once

#include "export/ExportSteps.h"

class TSClassOrTxture;

constexpr int kMaxWalkDepth = 256;

// One pass over the drawing: the counting pass with a counter, else the
// export pass.
void WalkDrawing(Sint32* counter);
// The key pass: notes in a class or texture table the keys of what the export
// pass would export, so that the table's name test sees the scene's names
// before a file is chosen (the table fills only during the export pass).
// Nothing is weighed, converted or written; moves no progress bar and takes
// no light. 0, or kErrOutOfMemory, already shown.
Sint16 NoteKeysOfTheWalk(TSClassOrTxture& table);

// The object at the top of the walk, placed on its layer's elevation (export
// pass), then handled by _ProcessObject.
Sint16 HandleObjectLayer(MCObjectHandle object, Sint32* counter);
// One object under the current matrix: weighed, skipped when invisible, else
// dispatched by type. An error is shown once, by the object where it arose.
Sint16 _ProcessObject(MCObjectHandle object, const TransformMatrix& matrix, Sint32* counter);
// Weighs an object of this type; moves the progress bar in the export pass.
// -1 when the user cancelled.
Sint16 AvanceObjectType(Sint16 type, Sint32* counter);
Sint32 GetTimeCoefObject(Sint16 type);

// The members of a container in order; the first nonzero result ends it.
Sint16 ProcessGroup(MCObjectHandle object, const TransformMatrix& matrix, Sint32* counter);
Sint16 ProcessSymDef(MCObjectHandle object, const TransformMatrix& matrix, Sint32* counter);
// The linked layer under the link's placement and the linked layer's elevation.
Sint16 ProcessLayerLink(MCObjectHandle link, const TransformMatrix& matrix, Sint32* counter);
// One face for a 3D polygon with a material, a fill and three vertices or
// more; anything else gives 0 and no face. 3 when the point store is full.
Sint16 ProcessPolyObj(MCObjectHandle polygon, const TransformMatrix& matrix, Sint32* counter);
// The object's temporary 3D polygons, each a face; deleted afterwards.
Sint16 ProcessVolume(MCObjectHandle object, const TransformMatrix& matrix, Sint32* counter);
// As ProcessVolume, always 0.
Sint16 ProcessMesh(MCObjectHandle object, const TransformMatrix& matrix, Sint32* counter);
// The object's material written first, then as ProcessVolume.
Sint16 ProcessSlab(MCObjectHandle object, const TransformMatrix& matrix, Sint32* counter);

// A temporary group of 3D polygons made from the object, owned by the caller,
// who deletes it; null when the object has no 3D form.
MCObjectHandle MyConvertToPoly3D(MCObjectHandle object);
// True for a design-layer viewport (a plug-in object of that format).
bool IsViewport(MCObjectHandle object);
// True when one of the object's auxiliary objects is of type 21.
bool HasHole(MCObjectHandle object);
// Gives every 3D polygon in the object (through nested groups) the key.
void RecurSetShader(MCObjectHandle object, int key);
