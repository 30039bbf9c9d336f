// The SDK's resource string: one entry of a strings file of the plug-in's
// resource file, looked up through the host once, when it is made.
#pragma once

#include <string>

#include "sdk_plugin/PluginGlobals.h"
#include "sdk/TXString.h"

// Defined by the module: the name of its resource file.
SLV_MODULE_EXPORT const char* DefaultPluginSdkRIdentifier();

class TXResStr {
 public:
  // The entry `key` of the strings file named `stringsFile` (its name without
  // the extension, e.g. "11001 Texts"); empty when the host has no such file
  // or entry, or no main service is known. emptyHandling goes to the host's
  // lookup as its flag. A null stringsFile gives the empty text.
  TXResStr(const char* stringsFile, const TXString& key, Sint16 emptyHandling) {
    if (!gSDK || !stringsFile) return;
    std::string listName = std::string(DefaultPluginSdkRIdentifier()) + "/Strings/" + stringsFile + ".*";
    gSDK->GetResourceString(fText, listName.c_str(), key.ToUTF8().c_str(), emptyHandling);
  }
  const TXString& Get() const { return fText; }
  operator const TXString&() const { return fText; }

 private:
  TXString fText;
};
