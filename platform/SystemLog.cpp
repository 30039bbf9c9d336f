/*
 * Hands each log line to the sink, or to standard error without one, under the lock that also
 * guards replacing the sink.
 */
#include "platform/SystemLog.h"

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace platform {
namespace {
std::mutex gLogMutex;
std::function<void(const std::string&)> gSink;
}  // namespace

void SystemLog(const std::string& utf8) {
  std::lock_guard<std::mutex> lock(gLogMutex);
  if (gSink) {
    // The lock is still held here, so a sink must not log or set a sink itself.
    gSink(utf8);
    return;
  }
  std::fprintf(stderr, "%s: log: %s\n", program_invocation_short_name, utf8.c_str());
}

void SetSystemLogSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(gLogMutex);
  gSink = std::move(sink);
}

}  // namespace platform
