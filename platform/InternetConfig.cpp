/*
 * Hands a URL picked out of a text buffer to the workspace, within a session that ICStart
 * allocates and ICStop frees. ICLaunchURL checks the selection, trims it, completes the scheme and
 * writes the selection back only once the workspace has accepted the URL.
 */
#include "platform/InternetConfig.h"

#include <string>

#include "platform/URL.h"
#include "platform/Workspace.h"

struct ICInstanceRecord {
  OSType signature;
};

OSStatus ICStart(ICInstance* inst, OSType signature) {
  if (!inst) return paramErr;
  *inst = new ICInstanceRecord{signature};
  return noErr;
}

OSStatus ICStop(ICInstance inst) {
  if (!inst) return paramErr;
  delete inst;
  return noErr;
}

OSStatus ICLaunchURL(ICInstance inst, const unsigned char* hint, const void* data, long len, long* selStart,
                     long* selEnd) {
  if (!inst || !data || !selStart || !selEnd) return paramErr;
  long start = *selStart, end = *selEnd;
  if (len < 0 || start < 0 || end < start || end > len) return paramErr;
  const char* bytes = static_cast<const char*>(data);
  while (start < end && (bytes[start] == ' ' || bytes[start] == '\t')) ++start;
  while (end > start && (bytes[end - 1] == ' ' || bytes[end - 1] == '\t')) --end;
  if (start == end) return icNoURLErr;
  std::string url(bytes + start, bytes + end);
  // hint[0] is the length and the text follows it: hint "\4http" with "host/page" gives
  // "http:host/page".
  if (hint && hint[0] && platform::URLScheme(url).empty())
    url = std::string(reinterpret_cast<const char*>(hint + 1), hint[0]) + ":" + url;
  if (!platform::WorkspaceOpenURL(url)) return icNoURLErr;
  *selStart = start;
  *selEnd = end;
  return noErr;
}
