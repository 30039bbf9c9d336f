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

// How a writer names the temporary items it makes beside a target:
// lead + the target's name + mark + the writing process's id, then, with
// serial, '-' and a decimal serial number.
struct TemporaryNames {
  std::string lead;
  std::string mark;
  bool serial = false;
  bool folders = false;  // the writer may make a folder under such a name
};

// The name of this process's temporary item for target (serial 0 or more
// when the names carry one).
std::string TemporaryName(const std::string& target, const TemporaryNames& names, int serial = -1);

// Removes the items beside target whose names are exactly of that form and
// whose process has ended: what a writer that was killed left behind. An
// item of this process or of a live one is left, and so is anything else:
// another target's items, other names, a folder unless names.folders (a
// link is removed as a link). The number of items removed.
int RemoveStaleTemporaries(const std::string& target, const TemporaryNames& names);

}  // namespace platform
