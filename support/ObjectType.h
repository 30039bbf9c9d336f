// The host's type of an object and, for a plug-in object, the record format
// that defines it.
#pragma once

#include "sdk/ObjectTypes.h"
#include "sdk/TXString.h"
#include "sdk/Types.h"

// Returns the host's type of `h` as the host gives it (0 for a null handle or
// one the host does not know). `formatName` is emptied first; for a plug-in
// object it then receives the name of its parametric record format, and stays
// empty when it has none. Every other type leaves it empty, even when the
// object carries records. No failure of its own.
Sint16 DV_GetObjectType(MCObjectHandle h, TXString& formatName);
