// The one place that knows every kind of material table: it makes the one a
// block's mode asks for.
#pragma once

#include "materials/TabShader.h"

// A new, empty table for the block's mode (5 class, 6 texture, any other
// colour) with the block set; a null block gives a colour table without one.
// The caller owns both the table (deleted through its virtual destructor) and
// the block, which must outlive the table. LoadTabShaders or InitTS makes the
// store.
tabShader* NewTabShader(DataTabShader* block, bool japanese);
