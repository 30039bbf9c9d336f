// The colours the drawing's objects carry, collected for the colour list
// and its controllers.
#pragma once

#include "sdk/HostTypes.h"
#include "sdk/Types.h"

class BDDColor;

// Adds every colour the drawing's objects carry in the table's mode
// (Global->table) to the store, each RGB value once, entering groups,
// symbols and their definitions, plug-in objects and the symbols in walls.
// Each object is entered once, so symbols that lead back to their own
// definition end, and a definition placed many times costs one visit.
// Nothing for a null store or without a table.
void BuildTabColor(BDDColor* store);
// The same from one object (null: nothing) and what it leads to.
void _BuildTabColor(MCObjectHandle object, BDDColor* store);
// GS_ForEachBreak callback: a symbol break's object goes to _BuildTabColor
// (env is the store). 0 (go on).
Sint32 _TabColorBreak(MCObjectHandle wall, Sint32 index, WorldCoord position, Sint32 breakType, void* breakData,
                      CallBackBlock* cbp, void* env);
