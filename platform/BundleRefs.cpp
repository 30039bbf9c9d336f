/*
 * Turns a file reference into a path held by a URL object, and a folder's URL into a bundle of the
 * loaded list.
 */
#include "platform/BundleRefs.h"

#include <filesystem>
#include <string>

struct __CFURL {
  std::string path;
};

CFURLRef CFURLCreateFromFSRef(const FSRef* ref) {
  if (!ref) return nullptr;
  char path[kFSRefPathRoom];
  if (FSRefMakePath(ref, path, sizeof path) != noErr) return nullptr;
  return new __CFURL{path};
}

void CFRelease(CFURLRef url) { delete url; }

CFBundleRef CFBundleCreate(CFURLRef url) {
  if (!url) return nullptr;
  std::error_code ec;
  // With the error code, a path that cannot be examined counts as no folder instead of throwing.
  if (!std::filesystem::is_directory(url->path, ec)) return nullptr;
  return platform::RegisterLoadedBundle(url->path);
}

void CFRelease(CFBundleRef) {}
