// The application's current event, of which only the modifier keys are kept.
// There is no input device: the embedding program or a test sets the event.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// Modifier flags of an event.
constexpr uint64_t kEventModifierFlagShift = 1ull << 17;
constexpr uint64_t kEventModifierFlagControl = 1ull << 18;
constexpr uint64_t kEventModifierFlagOption = 1ull << 19;
constexpr uint64_t kEventModifierFlagCommand = 1ull << 20;

// The current event's modifier flags; nullopt when there is no current event.
std::optional<uint64_t> CurrentEventModifierFlags();
// Sets a current event with these flags; nullopt removes it.
void SetCurrentEvent(std::optional<uint64_t> modifierFlags);

}  // namespace platform
