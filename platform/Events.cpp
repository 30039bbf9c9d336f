/*
 * Keeps one optional flag word behind a mutex, so a reader on another thread gets a whole old or
 * new value.
 */
#include "platform/Events.h"

#include <mutex>

namespace platform {
namespace {
std::mutex gEventLock;
std::optional<uint64_t> gModifiers;
}  // namespace

std::optional<uint64_t> CurrentEventModifierFlags() {
  std::lock_guard<std::mutex> guard(gEventLock);
  return gModifiers;
}

void SetCurrentEvent(std::optional<uint64_t> modifierFlags) {
  std::lock_guard<std::mutex> guard(gEventLock);
  gModifiers = modifierFlags;
}

}  // namespace platform
