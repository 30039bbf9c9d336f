// Replacing a user's file so that a failure or a kill never leaves it half
// written: the new contents go to a temporary item beside the target, reach
// the disk, and are renamed over it. Only the C++ standard library and POSIX:
// every layer may use it, the scene library included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace filereplace {

// How a writer names its temporary items beside a target: lead + the
// target's name + mark + the writing process's id, then the suffix.
enum class Suffix {
  kNone,
  kSerial,  // '-' and a decimal serial number
  kRandom,  // '-' and 16 lowercase hex digits
};
struct TemporaryNames {
  std::string lead;
  std::string mark;
  Suffix suffix = Suffix::kNone;
  bool folders = false;  // the writer may make a folder under such a name
};

// The name of this process's temporary item for target; serial is the
// suffix's number (for kRandom, its 64 bits).
std::string TemporaryName(const std::string& target, const TemporaryNames& names, std::uint64_t serial = 0);

// Removes the items beside target whose names are exactly of that form and
// whose process has ended: what a writer that was killed left behind. An
// item of this process or of a live one is left, and so is anything else:
// another target's items, other names, a folder unless names.folders (a
// link is removed as a link). The number of items removed.
int RemoveStaleTemporaries(const std::string& target, const TemporaryNames& names);

// The step that failed and the OS's errno for it (0: none failed).
struct Status {
  enum Step { kNone, kOpen, kWrite, kClose, kReplace };
  Step step = kNone;
  int error = 0;
  bool ok() const { return error == 0; }
  std::string reason() const;  // the OS's sentence for error
};

// A file being written in place of another.
struct Replacement {
  std::string target;  // the file replaced: a link's file, not the link
  std::string temp;    // empty when the target is written directly
  int fd = -1;
};

// Opens what to write for path. A link is followed, so the file it names is
// replaced; a target that is not a regular file (a device, a pipe) is
// written directly; a file replaced keeps its permissions; a folder is
// refused (EISDIR).
Status Begin(const std::string& path, const TemporaryNames& names, Replacement& out);
Status Write(int fd, const void* data, std::size_t size);  // all of it, or the error
// Syncs the new file, renames it over the target, syncs the folder and, on
// success, removes the stale temporaries of the names. Always closes; on
// failure the temporary is removed and the target is as it was.
Status Commit(Replacement& r, const TemporaryNames& names);
// Closes and removes the temporary; the target is as it was.
void Abandon(Replacement& r) noexcept;

// Begin, Write and Commit of the whole contents at once.
Status ReplaceFile(const std::string& path, std::string_view contents, const TemporaryNames& names);

// Renames the item at staging (made beside target under names) over target:
// a regular file is synced first, the folder after; on success the stale
// temporaries of the names go.
Status PutInPlace(const std::string& staging, const std::string& target, const TemporaryNames& names);

}  // namespace filereplace
