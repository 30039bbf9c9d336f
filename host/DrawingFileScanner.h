// The loader's own JSON scanner: fast on well-formed drawings, and giving
// up on anything it does not take, so that the library reads the text again.
#pragma once

#include <string_view>

#include "host/DrawingFileTree.h"

namespace host::drawing_file {

enum class ScanResult {
  kDone,     // the whole text read
  kStopped,  // the builder refused an event
  kGaveUp,   // the text is not one the scanner takes
};

// Gives the builder the library's events with the library's values. With
// `release`, the pages of the text behind the scan are given back to the
// system as it goes (the text is then lost); the text must then be a mapping
// of its own.
ScanResult Scan(std::string_view text, TreeBuilder& builder, bool release);

}  // namespace host::drawing_file
