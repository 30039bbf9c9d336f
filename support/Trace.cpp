/*
 * Formats debug messages and sends them to the system log; the typed overloads all go through the
 * printf form, which hands its text to __SendToConsole.
 */
#include "support/Trace.h"

#include <cstdarg>
#include <cstdio>

#include "platform/SystemLog.h"

void __SendToConsole(const char* text) { platform::SystemLog(text ? text : ""); }

void DvkDebugAlways(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  // vsnprintf cuts at the buffer and terminates; n is the uncut length.
  if (n > 0) __SendToConsole(message);
}

void DvkDebugAlways(unsigned char* pascalText) {
  // A text of length 3 gets its NUL at index 4, and one of 255 at index 256, so a full Pascal
  // string needs a writable buffer of 257 bytes.
  pascalText[pascalText[0] + 1] = 0;
  DvkDebugAlways("str:%s", reinterpret_cast<char*>(pascalText + 1));
}

void DvkDebugAlways(WorldPt p) { DvkDebugAlways("Pt %.3f,%.3f", p.x, p.y); }

void DvkDebugAlways(WorldPt3 p) { DvkDebugAlways("Pt3 %.3f,%.3f,%.3f", p.x, p.y, p.z); }

void DvkDebugAlways(const TransformMatrix& m) {
  DvkDebugAlways("i %.2f,%.2f,%.2f", m.mat[0][0], m.mat[0][1], m.mat[0][2]);
  DvkDebugAlways("j %.2f,%.2f,%.2f", m.mat[1][0], m.mat[1][1], m.mat[1][2]);
  DvkDebugAlways("k %.2f,%.2f,%.2f", m.mat[2][0], m.mat[2][1], m.mat[2][2]);
  DvkDebugAlways("Off %.2f,%.2f,%.2f", m.offset.x, m.offset.y, m.offset.z);
}
