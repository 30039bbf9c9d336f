// Debug trace. Release code calls only DvkNoDebug, which writes nothing;
// DvkDebugAlways takes the same arguments and writes to the system log.
#pragma once

#include "sdk/Types.h"

// Formats with printf rules into 1024 bytes (longer messages are cut) and
// logs the text when it is not empty.
void DvkDebugAlways(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Traces a Pascal string as "str:%s". Needs one byte of room after the text
// in the caller's buffer, where it writes a NUL.
void DvkDebugAlways(unsigned char* pascalText);
void DvkDebugAlways(WorldPt p);
void DvkDebugAlways(WorldPt3 p);
void DvkDebugAlways(const TransformMatrix& m);

inline void DvkNoDebug(const char*, ...) {}
inline void DvkNoDebug(unsigned char*) {}
inline void DvkNoDebug(WorldPt) {}
inline void DvkNoDebug(WorldPt3) {}
inline void DvkNoDebug(const TransformMatrix&) {}
inline void print_trace() {}

// Writes a UTF-8 text to the system log as it stands ('%' included).
void __SendToConsole(const char* text);
