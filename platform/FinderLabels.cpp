/*
 * Stores a label as a single raw byte in an extended attribute and reads it back, treating
 * unusable contents as no label.
 */
#include "platform/FinderLabels.h"

#include <sys/stat.h>
#include <sys/xattr.h>

namespace platform {
namespace {
constexpr const char* kLabelAttribute = "user.slv.label";
}  // namespace

bool SetFinderLabelNumber(const std::string& path, int label) {
  if (label < 0 || label > kMaxFinderLabel) return false;
  unsigned char byte = static_cast<unsigned char>(label);
  return setxattr(path.c_str(), kLabelAttribute, &byte, 1, 0) == 0;
}

std::optional<int> FinderLabelNumber(const std::string& path) {
  struct stat st;
  // Tells a missing item (nullopt) from one that merely lacks the attribute (0).
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  // Room for two bytes, so that an overlong attribute cannot pass for a one-byte label.
  unsigned char bytes[2];
  if (getxattr(path.c_str(), kLabelAttribute, bytes, sizeof bytes) != 1) return 0;
  return bytes[0] <= kMaxFinderLabel ? bytes[0] : 0;
}

}  // namespace platform
