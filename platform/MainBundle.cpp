/*
 * Holds the main bundle's folder and strings table for the process, both behind one mutex. Getters
 * return copies, so a later setter cannot change what a caller holds.
 */
#include "platform/MainBundle.h"

#include <filesystem>
#include <mutex>

namespace platform {
namespace {

std::mutex gBundleLock;
std::string gPath;  // empty: the executable's folder
std::map<std::string, std::string> gStrings;

std::string ExecutableFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without a readable link the current folder stands in; the error code overloads keep both
  // lookups from throwing.
  if (ec || exe.empty()) return std::filesystem::current_path(ec).string();
  return exe.parent_path().string();
}

}  // namespace

std::string MainBundlePath() {
  {
    std::lock_guard<std::mutex> guard(gBundleLock);
    if (!gPath.empty()) return gPath;
  }
  return ExecutableFolder();
}

void SetMainBundlePath(const std::string& path) {
  std::lock_guard<std::mutex> guard(gBundleLock);
  gPath = path;
}

void SetMainBundleStrings(std::map<std::string, std::string> table) {
  std::lock_guard<std::mutex> guard(gBundleLock);
  gStrings = std::move(table);
}

std::string LocalizedStringForKey(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> guard(gBundleLock);
  auto it = gStrings.find(key);
  // An entry that is found wins even when its text is empty; `value` matters only for absent keys.
  if (it != gStrings.end()) return it->second;
  return value.empty() ? key : value;
}

}  // namespace platform
