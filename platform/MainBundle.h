// The running application's main bundle: its folder and its localized
// strings. For a plug-in this is the host application's bundle.
#pragma once

#include <map>
#include <string>

namespace platform {

// The main bundle's folder: the one set below, else the folder of the
// running executable.
std::string MainBundlePath();
// Sets the folder (an empty text restores the default).
void SetMainBundlePath(const std::string& path);

// Replaces the main bundle's default strings table (UTF-8 keys and texts);
// the table is empty until set.
void SetMainBundleStrings(std::map<std::string, std::string> table);

// The text of `key`; for a key without text, `value` when it is not empty,
// else the key itself.
std::string LocalizedStringForKey(const std::string& key, const std::string& value);

}  // namespace platform
