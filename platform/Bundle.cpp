/*
 * Keeps the process-wide list of loaded bundles, found again by folder path or by identifier.
 * Registration normalises the path, looks for it in the list and reads Info.json only for a new
 * folder; one lock covers both search and insertion, so two threads cannot record the same folder
 * twice.
 */
#include "platform/Bundle.h"

#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

namespace platform {
namespace {

struct Registry {
  std::mutex lock;
  std::vector<std::unique_ptr<Bundle>> bundles;  // in order of registration
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // bundles outlive every static destructor
  return *registry;
}

}  // namespace

const std::string* Bundle::GetInfoString(const std::string& key) const {
  auto it = fInfo.find(key);
  return it == fInfo.end() ? nullptr : &it->second;
}

const Bundle* RegisterLoadedBundle(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::path where = std::filesystem::absolute(folder, ec).lexically_normal();
  // Without an absolute form the path is compared as given, merely normalised.
  if (ec) where = folder.lexically_normal();
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (const auto& b : r.bundles)
    if (b->fPath == where) return b.get();

  auto bundle = std::make_unique<Bundle>();
  bundle->fPath = where;
  std::ifstream in(where / "Info.json", std::ios::binary);
  // Parsing with exceptions off turns damaged text into a discarded value, which fails the object
  // test below.
  nlohmann::json j = in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
  if (j.is_object()) {
    bundle->fHasInfo = true;
    for (auto it = j.begin(); it != j.end(); ++it)
      if (it.value().is_string()) bundle->fInfo[it.key()] = it.value().get<std::string>();
    if (const std::string* id = bundle->GetInfoString(kBundleIdentifierKey)) bundle->fIdentifier = *id;
  }
  r.bundles.push_back(std::move(bundle));
  // The vector holds pointers to bundles, so its growth does not move a bundle already handed out.
  return r.bundles.back().get();
}

const Bundle* FindLoadedBundle(const std::string& identifier) {
  if (identifier.empty()) return nullptr;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  // Searching backwards makes the latest registration win.
  for (auto it = r.bundles.rbegin(); it != r.bundles.rend(); ++it)
    if ((*it)->identifier() == identifier) return it->get();
  return nullptr;
}

}  // namespace platform
