/*
 * Counts beeps in one atomic, so threads may beep without a lock.
 */
#include "platform/Sound.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<unsigned> gBeeps{0};
}  // namespace

void Beep() { ++gBeeps; }

unsigned BeepCount() { return gBeeps.load(); }

}  // namespace platform
