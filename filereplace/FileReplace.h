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
// target's name + mark + the writing process's id, then the suffix. A name
// too long for the folder's limit on names is cut for its temporaries (at a
// character's start) and marked with a hash of the whole name, so that the
// temporary's name fits and two long names that begin alike keep apart.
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

// The writers' usual temporaries: a hidden file beside the target, "." +
// name + ".tmp-" + the writer's process id + "-" + 16 hex digits.
inline const TemporaryNames& HiddenTemporaries() {
  static const TemporaryNames names{".", ".tmp-", Suffix::kRandom};
  return names;
}

// The name of this process's temporary item for target; serial is the
// suffix's number (for kRandom, its 64 bits).
std::string TemporaryName(const std::string& target, const TemporaryNames& names, std::uint64_t serial = 0);

// Removes the items beside target whose names are exactly of that form and
// whose process has ended: what a writer that was killed left behind. An
// item of this process or of a live one is left, and so is anything else:
// another target's items, other names, a folder unless names.folders (a
// link is removed as a link). The number of items removed.
int RemoveStaleTemporaries(const std::string& target, const TemporaryNames& names);

// The error of a target that is there but is no regular file (a FIFO, a
// socket, a device): never opened, so that nothing waits on it.
constexpr int kNotAFile = -1;

// The step that failed and the OS's errno for it (0: none failed), or
// kNotAFile.
struct Status {
  enum Step { kNone, kOpen, kWrite, kClose, kReplace };
  Step step = kNone;
  int error = 0;
  bool ok() const { return error == 0; }
  std::string reason() const;  // the OS's sentence for error
};

// Whether path names a folder rather than a file in it: it ends in '/', "."
// or "..", so an extension added to it would name a hidden file there.
bool NamesNoFile(const std::string& path);

// What a symbolic link at the target's name is.
enum class Links {
  kFollow,  // the file it names is replaced, or made when missing; the link stays
  kRefuse,  // the target is refused (ELOOP), the link left alone
};

// A file being written in place of another.
struct Replacement {
  std::string target;  // the file replaced: a link's file, not the link
  std::string temp;    // the new file beside it, until renamed
  int fd = -1;
};

// Whether Begin would take path, without writing anything: the file it
// lands on after the links (into target) must be a regular file that this
// user may open for writing, or missing in a folder that exists and that the
// user may write in. Refused: a path that names no file (ending in '/', "."
// or "..": EISDIR), a folder (EISDIR), a FIFO, socket or device (kNotAFile),
// a file the user may not write (EACCES, EROFS, ...), a link loop (ELOOP), a
// missing folder (ENOENT, ENOTDIR).
Status Check(const std::string& path, std::string& target, Links links = Links::kFollow);

// Opens what to write for path, after Check: a temporary beside the target.
// A file replaced keeps its permissions.
Status Begin(const std::string& path, const TemporaryNames& names, Replacement& out, Links links = Links::kFollow);
Status Write(int fd, const void* data, std::size_t size);  // all of it, or the error
// Syncs the new file, renames it over the target, syncs the folder and, on
// success, removes the stale temporaries of the names. Always closes; on
// failure the temporary is removed and the target is as it was.
Status Commit(Replacement& r, const TemporaryNames& names);
// Closes and removes the temporary; the target is as it was.
void Abandon(Replacement& r) noexcept;

// Begin, Write and Commit of the whole contents at once.
Status ReplaceFile(const std::string& path, std::string_view contents, const TemporaryNames& names,
                   Links links = Links::kFollow);

// Renames the item at staging (made beside target under names) over target:
// a regular file is synced first, the folder after; on success the stale
// temporaries of the names go.
Status PutInPlace(const std::string& staging, const std::string& target, const TemporaryNames& names);

}  // namespace filereplace
