/*
 * Finds texts in JSON string tables on disk. A lookup splits the list name into a folder and a
 * file pattern, takes the first search root with a matching file, loads that file through a cache
 * and returns the entry for the key. The cache keeps failed loads too, so a bad file is parsed and
 * reported once until a root is added.
 */
#include "host/Resources.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace host {

// Greedy match that falls back to the latest '*', letting it swallow one more character. With "*b"
// on "abb" the star takes "a", then "ab", and the last 'b' matches.
bool MatchWildcard(const std::string& pattern, const std::string& text) {
  size_t p = 0, t = 0, star = std::string::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void ResourceSet::AddSearchRoot(const fs::path& root) {
  fRoots.insert(fRoots.begin(), root);
  // This also invalidates the Table pointers LoadTable has handed out.
  fCache.clear();
}

std::optional<fs::path> ResourceSet::FindTableFile(const std::string& listName) const {
  size_t slash = listName.rfind('/');
  if (slash == std::string::npos || slash == 0) return std::nullopt;
  std::string folder = listName.substr(0, slash);
  std::string pattern = listName.substr(slash + 1);
  // A list name is a relative path inside a resource file: nothing may climb out.
  for (const auto& part : fs::path(folder))
    if (part == ".." || part == "." || part.empty()) return std::nullopt;
  if (fs::path(folder).is_absolute() || pattern.find('/') != std::string::npos) return std::nullopt;
  for (const fs::path& root : fRoots) {
    std::error_code ec;
    fs::path dir = root / folder;
    if (!fs::is_directory(dir, ec)) continue;
    std::vector<fs::path> matches;
    for (const auto& entry : fs::directory_iterator(dir, ec))
      if (entry.is_regular_file(ec) && MatchWildcard(pattern, entry.path().filename().string()))
        matches.push_back(entry.path());
    // Directory order is unspecified; the smallest path makes the choice repeatable.
    if (!matches.empty()) return *std::min_element(matches.begin(), matches.end());
  }
  return std::nullopt;
}

const ResourceSet::Table* ResourceSet::LoadTable(const fs::path& file) {
  auto it = fCache.find(file);
  if (it != fCache.end()) return it->second ? &*it->second : nullptr;
  std::optional<Table> table;
  std::ifstream in(file, std::ios::binary);
  // With exceptions off, bad JSON yields a discarded value, which is no object and so ends as a
  // failed load.
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_object()) {
    table.emplace();
    for (auto& [key, value] : j.items()) {
      if (!value.is_string()) {
        table.reset();
        break;
      }
      (*table)[key] = value.get<std::string>();
    }
  }
  if (!table)
    std::fprintf(stderr, "%s: %s: not a table of strings (a JSON object of texts); ignored\n",
                 program_invocation_short_name, file.string().c_str());
  auto& slot = fCache[file] = std::move(table);
  return slot ? &*slot : nullptr;
}

// The first root with a matching file decides: a key missing there is not sought in later roots.
std::optional<std::string> ResourceSet::Lookup(const std::string& listName, const std::string& key) {
  std::optional<fs::path> file = FindTableFile(listName);
  if (!file) return std::nullopt;
  const Table* table = LoadTable(*file);
  if (!table) return std::nullopt;
  auto it = table->find(key);
  if (it == table->end()) return std::nullopt;
  return it->second;
}

}  // namespace host
