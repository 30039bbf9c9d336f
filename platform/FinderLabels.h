// Finder label numbers of files and folders, kept in an extended attribute
// ("user.slv.label", one byte) since the file system has no labels of its
// own. A file system without extended attributes keeps no labels.
#pragma once

#include <optional>
#include <string>

namespace platform {

constexpr int kMaxFinderLabel = 7;

// Sets the label (0 none, 1 to 7) of the item at the path (UTF-8; a
// symbolic link is followed). False when the label is out of range, nothing
// is there or the file system refuses.
bool SetFinderLabelNumber(const std::string& path, int label);
// The item's label; 0 when it has none, nullopt when nothing is there. A
// damaged attribute (not one byte from 0 to 7) reads as no label.
std::optional<int> FinderLabelNumber(const std::string& path);

}  // namespace platform
