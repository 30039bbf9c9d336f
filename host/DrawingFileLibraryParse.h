// The JSON library's parse of a drawing file's text.
#pragma once

#include <string>
#include <string_view>

#include "host/DrawingFileTree.h"

namespace host::drawing_file {

// Gives the builder the library's events for the whole text. Text that is
// not JSON, or a number beyond a double, throws DrawingFileError naming the
// line and column and the problem.
void LibraryParse(std::string_view text, const std::string& fileName, TreeBuilder& builder);

}  // namespace host::drawing_file
