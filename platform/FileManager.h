// The system's file manager for whole files and folders, over std::filesystem.
#pragma once

#include <map>
#include <string>

namespace platform {

// What went wrong: a sentence for the log and its details.
struct FileError {
  std::string description;
  std::map<std::string, std::string> userInfo;
  // The details as one line: {key = value; key = value}.
  std::string UserInfoText() const;
};

// True when something (a file, a folder, a link) exists at path.
bool FileExistsAtPath(const std::string& path);

// Each returns true on success; on failure false, with error filled.
// Removes a file or a whole folder; nothing at path is an error.
bool RemoveItemAtPath(const std::string& path, FileError& error);
// Copies a file or folder to `to`, which must not exist; a failed copy leaves
// nothing at `to`.
bool CopyItemAtPath(const std::string& from, const std::string& to, FileError& error);
// Moves a file or folder to `to`, which must not exist.
bool MoveItemAtPath(const std::string& from, const std::string& to, FileError& error);

}  // namespace platform
