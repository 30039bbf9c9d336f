/*
 * Finds the user's standard folders from environment variables, and can create them.
 * UserFolderPath only works out a path and does not touch the disk. FindUserFolder maps a folder
 * type to that path, makes sure that a directory is there and turns it into an FSRef.
 */
#include "platform/UserFolders.h"

#include <cstdlib>
#include <filesystem>

namespace platform {
namespace {

std::string AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return {};
  std::string path(value);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string UnderHome(const char* variable, const char* relative) {
  // The specific variable comes first, so a folder can be known even when HOME is not set.
  std::string set = AbsoluteVariable(variable);
  if (!set.empty()) return set;
  std::string home = AbsoluteVariable("HOME");
  if (home.empty()) return {};
  // A HOME of "/" is taken as empty, to give "/Documents" and not "//Documents".
  return (home == "/" ? std::string() : home) + "/" + relative;
}

}  // namespace

std::string UserFolderPath(UserFolder folder) {
  switch (folder) {
    case UserFolder::kDocuments:
      return UnderHome("XDG_DOCUMENTS_DIR", "Documents");
    case UserFolder::kDesktop:
      return UnderHome("XDG_DESKTOP_DIR", "Desktop");
    case UserFolder::kApplicationSupport:
      return UnderHome("XDG_DATA_HOME", ".local/share");
    case UserFolder::kPreferences:
      return UnderHome("XDG_CONFIG_HOME", ".config");
    case UserFolder::kTemporaryItems: {
      std::string tmp = AbsoluteVariable("TMPDIR");
      return tmp.empty() ? std::string("/tmp") : tmp;
    }
  }
  // Reached only by a value outside the enumeration.
  return {};
}

}  // namespace platform

OSErr FindUserFolder(OSType folderType, Boolean createFolder, FSRef* foundRef) {
  using platform::UserFolder;
  if (!foundRef) return paramErr;
  UserFolder folder;
  switch (folderType) {
    case kPreferencesFolderType: folder = UserFolder::kPreferences; break;
    case kDesktopFolderType: folder = UserFolder::kDesktop; break;
    case kTemporaryFolderType: folder = UserFolder::kTemporaryItems; break;
    case kDocumentsFolderType: folder = UserFolder::kDocuments; break;
    case kApplicationSupportFolderType: folder = UserFolder::kApplicationSupport; break;
    default: return fnfErr;
  }
  std::string path = platform::UserFolderPath(folder);
  if (path.empty()) return fnfErr;
  std::error_code ec;
  // Also false for a plain file at this path, which counts as missing without createFolder and as
  // ioErr with it, since no directory can be created over it.
  if (!std::filesystem::is_directory(path, ec)) {
    if (!createFolder) return fnfErr;
    std::filesystem::create_directories(path, ec);
    if (ec || !std::filesystem::is_directory(path, ec)) return ioErr;
  }
  Boolean isDirectory = false;
  // Filled locally, so that the caller's reference stays untouched if a later step fails.
  FSRef ref;
  OSErr err = FSPathMakeRef(path.c_str(), &ref, &isDirectory);
  if (err != noErr) return err;
  // The path is looked at anew when the reference is made, and it may have changed since the check
  // above.
  if (!isDirectory) return fnfErr;
  *foundRef = ref;
  return noErr;
}
