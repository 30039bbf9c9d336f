// Alert panels. There is no screen: an alert is recorded, written to standard
// error and answered with its default button.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Return codes of the informational alert.
constexpr int kAlertDefaultReturn = 1;
constexpr int kAlertAlternateReturn = 0;
constexpr int kAlertOtherReturn = -1;

struct AlertRecord {
  std::string title, message, defaultButton, alternateButton, otherButton;  // UTF-8
};

// Shows an informational alert; an empty button title means no such button.
int RunInformationalAlertPanel(const std::string& title, const std::string& message,
                               const std::string& defaultButton, const std::string& alternateButton,
                               const std::string& otherButton);

// The alerts shown so far, oldest first, and their reset.
std::vector<AlertRecord> RecordedAlerts();
void ClearRecordedAlerts();

}  // namespace platform
