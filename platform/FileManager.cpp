/*
 * Removes, copies and moves files or whole folder trees through the error_code forms of
 * std::filesystem, so file system failures come back as false with a filled error, not as
 * exceptions. Each operation first checks that its source exists; copy and move also refuse an
 * existing target.
 */
#include "platform/FileManager.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace platform {
namespace {

bool Fail(FileError& error, const std::string& what, const std::string& path, const std::error_code& ec) {
  error.description = what + " \"" + path + "\": " + ec.message();
  error.userInfo = {{"path", path}, {"reason", ec.message()}, {"code", std::to_string(ec.value())}};
  return false;
}

}  // namespace

std::string FileError::UserInfoText() const {
  std::string text = "{";
  for (const auto& [key, value] : userInfo) {
    if (text.size() > 1) text += "; ";
    text += key + " = " + value;
  }
  return text + "}";
}

bool FileExistsAtPath(const std::string& path) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as
  // existing.
  return fs::exists(fs::symlink_status(path, ec));
}

bool RemoveItemAtPath(const std::string& path, FileError& error) {
  std::error_code ec;
  // remove_all treats a missing path as success, so absence is tested beforehand.
  if (!fs::exists(fs::symlink_status(path, ec)))
    return Fail(error, "Could not remove", path, std::make_error_code(std::errc::no_such_file_or_directory));
  fs::remove_all(path, ec);
  if (ec) return Fail(error, "Could not remove", path, ec);
  return true;
}

bool CopyItemAtPath(const std::string& from, const std::string& to, FileError& error) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(from, ec)))
    return Fail(error, "Could not copy", from, std::make_error_code(std::errc::no_such_file_or_directory));
  // Without this test a folder copy would merge into an existing folder, and the clean-up below
  // would delete what was there before.
  if (fs::exists(fs::symlink_status(to, ec)))
    return Fail(error, "Could not copy to", to, std::make_error_code(std::errc::file_exists));
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove_all(to, ignored);  // no half copy is left behind
    return Fail(error, "Could not copy", from, ec);
  }
  return true;
}

bool MoveItemAtPath(const std::string& from, const std::string& to, FileError& error) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(from, ec)))
    return Fail(error, "Could not move", from, std::make_error_code(std::errc::no_such_file_or_directory));
  // rename would silently replace an existing file.
  if (fs::exists(fs::symlink_status(to, ec)))
    return Fail(error, "Could not move to", to, std::make_error_code(std::errc::file_exists));
  fs::rename(from, to, ec);
  // A rename cannot cross file systems. The source is removed only after a complete copy; if that
  // removal fails, the copy stays and the result is false.
  if (ec == std::errc::cross_device_link) {
    if (!CopyItemAtPath(from, to, error)) return false;
    return RemoveItemAtPath(from, error);
  }
  if (ec) return Fail(error, "Could not move", from, ec);
  return true;
}

}  // namespace platform
