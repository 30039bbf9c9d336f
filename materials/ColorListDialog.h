// The colour list dialog: what the drawing uses and which material each entry
// stands for, and the collection of the drawing's colours behind it.
#pragma once

#include "sdk/HostTypes.h"
#include "sdk/Types.h"

class BDDColor;

// Adds every colour the drawing's objects carry in the table's mode
// (Global->table) to the store, each RGB value once, entering groups,
// symbols and their definitions, plug-in objects and the symbols in walls.
// Nothing for a null store or without a table.
void BuildTabColor(BDDColor* store);
// One object (null: nothing) and, by its type, its members.
void _BuildTabColor(MCObjectHandle object, BDDColor* store);
// GS_ForEachBreak callback: a symbol break's object goes to _BuildTabColor
// (env is the store). 0 (go on).
Sint32 _TabColorBreak(MCObjectHandle wall, Sint32 index, WorldCoord position, Sint32 breakType, void* breakData,
                      CallBackBlock* cbp, void* env);
