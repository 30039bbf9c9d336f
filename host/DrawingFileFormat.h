// What the drawing file's reader and its writer share; not for other files.
#pragma once

#include <nlohmann/json.hpp>

#include "host/DrawingFile.h"

namespace host::drawing_file {

using Json = nlohmann::ordered_json;

inline constexpr const char* kFormatName = "solvane-drawing";
inline constexpr int kFormatVersion = 1;

}  // namespace host::drawing_file
