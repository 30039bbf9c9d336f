#include "support/ResourceStrings.h"

#include <cstdio>

#include "sdk_plugin/PluginGlobals.h"

SLV_MODULE_EXPORT const char* DefaultPluginSdkRIdentifier() { return "Solvane_Export_EN"; }

void GetSdkRString(TXString& text, short table, short entry, const char* resourceId) {
  if (!gSDK) return;
  if (!resourceId) resourceId = DefaultPluginSdkRIdentifier();
  char listName[128];
  int n = std::snprintf(listName, sizeof listName, "%s/Strings/%d *", resourceId, int(table));
  // A cut list name would name another table: ask for nothing instead.
  if (n < 0 || size_t(n) >= sizeof listName) return;
  char key[16];
  std::snprintf(key, sizeof key, "%d", int(entry));
  gSDK->GetResourceString(text, listName, key, 1);
}

void DoError(int code) {
  if (code <= 0 || !gSDK) return;
  TXString text;
  GetSdkRString(text, kErrorStrings, short(code));
  gSDK->AlertInform(text);
}

bool IsRunningJapanese() {
  TXString flag;
  GetSdkRString(flag, kLibraryVersionStrings, 3);
  return !flag.IsEmpty() && flag.GetAt(0) == u'1';
}
