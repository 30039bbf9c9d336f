// The workspace: opening files and URLs with their default handlers and
// starting applications by name. There is no desktop: nothing is started.
// Each request is recorded and answered as the system would answer it.
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class WorkspaceAction { kOpenFile, kOpenURL, kLaunchApplication };

struct ServiceRequest {
  WorkspaceAction action;
  std::string target;  // the path, URL text or application name, as given
  bool accepted;
};

// Yes when something exists at the path (UTF-8).
bool WorkspaceOpenFile(const std::string& path);
// Yes when the text is a well-formed URL (platform/URL.h) with a scheme.
bool WorkspaceOpenURL(const std::string& url);
// Yes when an application of that name is installed (see below).
bool WorkspaceLaunchApplication(const std::string& name);

// The applications that count as installed; none until set.
void SetInstalledApplications(std::vector<std::string> names);

// The requests so far, oldest first, and their reset.
std::vector<ServiceRequest> RecordedServiceRequests();
void ClearRecordedServiceRequests();

}  // namespace platform
