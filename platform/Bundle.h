// Loaded bundles, standing in for the system's bundle services: each bundle
// folder holds an Info.json whose string values form its information
// dictionary.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace platform {

// Keys of a bundle's information file.
inline constexpr const char* kBundleIdentifierKey = "identifier";
inline constexpr const char* kBundleShortVersionKey = "shortVersion";

class Bundle {
 public:
  // Empty when the information file names none.
  const std::string& identifier() const { return fIdentifier; }
  const std::filesystem::path& path() const { return fPath; }
  // False when the folder has no readable information file (missing, not
  // JSON, or not a JSON object).
  bool hasInfoDictionary() const { return fHasInfo; }
  // The string value of `key` in the information dictionary; null when the
  // key is missing or its value is not a string.
  const std::string* GetInfoString(const std::string& key) const;

 private:
  friend const Bundle* RegisterLoadedBundle(const std::filesystem::path& folder);
  std::string fIdentifier;
  std::filesystem::path fPath;
  bool fHasInfo = false;
  std::map<std::string, std::string> fInfo;
};

// Records a bundle folder as loaded, as the system's loader does, reading its
// Info.json once. Registering the same folder again gives the bundle already
// recorded. The registry owns the bundle, which lives as long as the process;
// never null. A damaged information file gives a bundle without dictionary or
// identifier; it is never a failure.
const Bundle* RegisterLoadedBundle(const std::filesystem::path& folder);

// The loaded bundle with this identifier (the one registered last when
// several share it); null for none or an empty identifier.
const Bundle* FindLoadedBundle(const std::string& identifier);

}  // namespace platform

using CFBundleRef = const platform::Bundle*;
