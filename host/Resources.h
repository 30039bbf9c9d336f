// Resource files of loaded modules: folders of string tables. A list name
// "<resource id>/Strings/<table> *" names the table file of that resource
// whose name matches the pattern, e.g. "11000 Error messages.json".
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host {

class ResourceSet {
 public:
  // Adds a folder that holds resource files (one sub-folder per resource id).
  // Folders added later are searched first, so a test can lay its own
  // tables over the module's.
  void AddSearchRoot(const std::filesystem::path& root);

  // Entry `key` of the list, or nothing when the list or the entry is missing
  // or the table file is not a JSON object of strings (reported once on
  // standard error).
  std::optional<std::string> Lookup(const std::string& listName, const std::string& key);

 private:
  using Table = std::map<std::string, std::string>;
  const Table* LoadTable(const std::filesystem::path& file);
  std::optional<std::filesystem::path> FindTableFile(const std::string& listName) const;

  std::vector<std::filesystem::path> fRoots;
  std::map<std::filesystem::path, std::optional<Table>> fCache;
};

// '*' matches any run of characters; everything else matches itself.
bool MatchWildcard(const std::string& pattern, const std::string& text);

}  // namespace host
