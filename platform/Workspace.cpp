/*
 * Each opener works out a yes or no and hands it to Record, which logs refusals as well as
 * acceptances and returns the answer unchanged. One mutex guards both the application list and the
 * log.
 */
#include "platform/Workspace.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "platform/URL.h"

namespace platform {
namespace {

std::mutex gLock;
std::vector<std::string> gApplications;
std::vector<ServiceRequest> gRequests;

bool Record(WorkspaceAction action, const std::string& target, bool accepted) {
  std::lock_guard<std::mutex> guard(gLock);
  gRequests.push_back({action, target, accepted});
  return accepted;
}

}  // namespace

bool WorkspaceOpenFile(const std::string& path) {
  std::error_code ec;
  // symlink_status does not follow a final link, so a dangling link still counts as existing; a
  // failed query gives false instead of throwing.
  bool exists = !path.empty() && std::filesystem::exists(std::filesystem::symlink_status(path, ec));
  return Record(WorkspaceAction::kOpenFile, path, exists);
}

bool WorkspaceOpenURL(const std::string& url) {
  bool valid = IsWellFormedURLString(url) && !URLScheme(url).empty();
  return Record(WorkspaceAction::kOpenURL, url, valid);
}

bool WorkspaceLaunchApplication(const std::string& name) {
  bool known;
  {
    // This lock must end with the block, because Record takes the same non-recursive mutex.
    std::lock_guard<std::mutex> guard(gLock);
    known = !name.empty() && std::find(gApplications.begin(), gApplications.end(), name) != gApplications.end();
  }
  return Record(WorkspaceAction::kLaunchApplication, name, known);
}

void SetInstalledApplications(std::vector<std::string> names) {
  std::lock_guard<std::mutex> guard(gLock);
  gApplications = std::move(names);
}

std::vector<ServiceRequest> RecordedServiceRequests() {
  std::lock_guard<std::mutex> guard(gLock);
  // The copy is made under the lock, so later requests or a clear leave the caller's list alone.
  return gRequests;
}

void ClearRecordedServiceRequests() {
  std::lock_guard<std::mutex> guard(gLock);
  gRequests.clear();
}

}  // namespace platform
