/*
 * Answers alerts without a screen: each one is appended to a list under a lock, printed as one
 * line on standard error and answered with the default button.
 */
#include "platform/Alerts.h"

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace platform {
namespace {
std::mutex gAlertLock;
std::vector<AlertRecord> gAlerts;
}  // namespace

int RunInformationalAlertPanel(const std::string& title, const std::string& message,
                               const std::string& defaultButton, const std::string& alternateButton,
                               const std::string& otherButton) {
  std::lock_guard<std::mutex> guard(gAlertLock);
  // Recording and printing happen under one lock, so both keep the same order across threads.
  gAlerts.push_back({title, message, defaultButton, alternateButton, otherButton});
  std::string line = std::string(program_invocation_short_name) + ": alert: " + title + ": " + message + " [" +
                     defaultButton + "]";
  // Buttons OK and Cancel end the line with [OK] [Cancel]; an empty title adds nothing.
  if (!alternateButton.empty()) line += " [" + alternateButton + "]";
  if (!otherButton.empty()) line += " [" + otherButton + "]";
  std::fprintf(stderr, "%s\n", line.c_str());
  return kAlertDefaultReturn;
}

std::vector<AlertRecord> RecordedAlerts() {
  std::lock_guard<std::mutex> guard(gAlertLock);
  // The copy is made before the guard lets go.
  return gAlerts;
}

void ClearRecordedAlerts() {
  std::lock_guard<std::mutex> guard(gAlertLock);
  gAlerts.clear();
}

}  // namespace platform
