// What the running process knows of itself and of the system: the system's
// version and the application's name.
//
// The system here is not the one the plug-in was written for, so its
// version is a configured one: the text set with SetSystemVersion, else the
// environment's SLV_SYSTEM_VERSION, else the leading dotted numbers of the
// kernel release (uname), e.g. "6.1.0" for "6.1.0-18-amd64".
#pragma once

#include <optional>
#include <string>

namespace platform {

// The product version, such as "10.15.7"; empty when none can be found.
std::string SystemProductVersion();
// The human-readable version text, such as "Version 10.15.7 (Build 19H2)":
// the set text, else "Version <product>" followed by " (Build <kernel
// release>)" when the product version comes from the kernel.
std::string OperatingSystemVersionString();
// Sets both texts; nullopt for either gives back its default.
void SetSystemVersion(std::optional<std::string> productVersion, std::optional<std::string> versionString);

// The running application's name: the "name" string of the main bundle's
// information file (platform/MainBundle.h, platform/Bundle.h), else the name
// of the running executable.
std::string ApplicationName();

}  // namespace platform
