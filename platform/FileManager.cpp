#include "platform/FileManager.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>

namespace fs = std::filesystem;

namespace platform {
namespace {

bool Fail(FileError& error, const std::string& what, const std::string& path, const std::error_code& ec) {
  error.description = what + " \"" + path + "\": " + ec.message();
  error.userInfo = {{"path", path}, {"reason", ec.message()}, {"code", std::to_string(ec.value())}};
  return false;
}

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The process id in a name of that form, or 0 when the name is not one.
pid_t WriterOf(const std::string& name, const std::string& head, bool serial) {
  if (name.size() <= head.size() || name.compare(0, head.size(), head) != 0) return 0;
  std::string id = name.substr(head.size());
  if (serial) {
    const std::string::size_type dash = id.find('-');
    if (dash == std::string::npos || !AllDigits(id.substr(dash + 1))) return 0;
    id.resize(dash);
  }
  // A leading zero would give a second name for one writer.
  if (!AllDigits(id) || id[0] == '0' || id.size() > 9) return 0;
  return pid_t(std::stol(id));
}

bool HasEnded(pid_t pid) { return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

std::string TemporaryName(const std::string& target, const TemporaryNames& names, int serial) {
  fs::path t(target);
  std::string name = names.lead + t.filename().string() + names.mark + std::to_string(::getpid());
  if (names.serial) {
    name += '-';
    name += std::to_string(serial < 0 ? 0 : serial);
  }
  return (t.parent_path() / name).string();
}

int RemoveStaleTemporaries(const std::string& target, const TemporaryNames& names) {
  const fs::path t(target);
  if (!t.has_filename()) return 0;
  const std::string head = names.lead + t.filename().string() + names.mark;
  const fs::path folder = t.parent_path().empty() ? fs::path(".") : t.parent_path();
  std::error_code ec;
  int removed = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const pid_t writer = WriterOf(name, head, names.serial);
    if (writer <= 0 || !HasEnded(writer)) continue;
    std::error_code status;
    const fs::file_status kind = fs::symlink_status(it->path(), status);
    if (status) continue;
    std::error_code gone;
    if (fs::is_directory(kind) ? names.folders && fs::remove_all(it->path(), gone) > 0 : fs::remove(it->path(), gone))
      ++removed;
  }
  return removed;
}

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
  return fs::exists(fs::symlink_status(path, ec));
}

bool RemoveItemAtPath(const std::string& path, FileError& error) {
  std::error_code ec;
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
  if (fs::exists(fs::symlink_status(to, ec)))
    return Fail(error, "Could not move to", to, std::make_error_code(std::errc::file_exists));
  fs::rename(from, to, ec);
  if (ec == std::errc::cross_device_link) {
    if (!CopyItemAtPath(from, to, error)) return false;
    return RemoveItemAtPath(from, error);
  }
  if (ec) return Fail(error, "Could not move", from, ec);
  return true;
}

}  // namespace platform
