// The system's pointer allocator. A block remembers its size.
#pragma once

using Ptr = char*;
using Size = long;

// A new block of size bytes (NewPtrClear: zeroed); null when size is
// negative or memory is short. The caller frees it with DisposePtr.
Ptr NewPtr(Size size);
Ptr NewPtrClear(Size size);
// Frees a block of NewPtr; null is allowed.
void DisposePtr(Ptr p);
// The size asked for when p was made; 0 for null.
Size GetPtrSize(Ptr p);
