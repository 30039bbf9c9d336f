// The system log.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Writes one UTF-8 line to the system log (standard error, or the sink).
void SystemLog(const std::string& utf8);

// Replaces where log lines go; an empty function restores standard error.
void SetSystemLogSink(std::function<void(const std::string&)> sink);

}  // namespace platform
