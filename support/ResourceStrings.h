// Texts of the plug-in's resource file, the error alert and the language flag.
#pragma once

#include "sdk/TXString.h"
#include "sdk_plugin/PluginGlobals.h"

// String tables of the resource file.
constexpr short kErrorStrings = 11000;
constexpr short kMiscStrings = 11001;
constexpr short kMaterialModeStrings = 11002;
constexpr short kLibraryVersionStrings = 11005;
constexpr short kColorListStrings = 11014;

// The plug-in's resource file, exported from the module for the SDK.
SLV_MODULE_EXPORT const char* DefaultPluginSdkRIdentifier();

// Sets `text` to entry `entry` of table `table`; a null resourceId means the
// plug-in's own. Leaves `text` as it was when the host has no such entry. A
// resource id too long for the 128-byte list name is refused the same way.
void GetSdkRString(TXString& text, short table, short entry, const char* resourceId = nullptr);

// Alert with entry `code` of the error table; nothing for code <= 0.
void DoError(int code);

// True when entry 3 of the library-version table begins with the digit 1.
bool IsRunningJapanese();
