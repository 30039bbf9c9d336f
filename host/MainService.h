// The host's main service interface.
#pragma once

#include <memory>

#include "sdk/ISDK.h"

namespace host {
class Host;
std::unique_ptr<ISDK> MakeMainService(Host& host);
}  // namespace host
