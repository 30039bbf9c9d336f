// The Internet Config services, of which only the launching of a URL is
// kept; the URL goes to the workspace (platform/Workspace.h).
#pragma once

#include "platform/FileRefs.h"

struct ICInstanceRecord;
using ICInstance = ICInstanceRecord*;

constexpr OSStatus icNoURLErr = -673;

// A session for the application of that signature (0: none); the caller ends
// it with ICStop. paramErr for a null inst.
OSStatus ICStart(ICInstance* inst, OSType signature);
OSStatus ICStop(ICInstance inst);

// Opens the URL found in data[*selStart, *selEnd) (data: len bytes, not
// NUL-terminated), blanks around it skipped. A URL without a scheme gets the
// hint (a Pascal string; may be null or empty for none) and ':' in front.
// On success the selection is set to the URL's bytes. icNoURLErr when the
// selection holds no text or the workspace refuses it; paramErr for a null
// instance, data or selection, or a selection outside [0, len].
OSStatus ICLaunchURL(ICInstance inst, const unsigned char* hint, const void* data, long len, long* selStart,
                     long* selEnd);
