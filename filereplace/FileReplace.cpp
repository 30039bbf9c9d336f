/*
 * Writes a file through a temporary item in the target's own folder, then renames it into place.
 * Begin resolves the path and opens the temporary, Write fills it, and Commit syncs, closes and
 * renames, calling Abandon if a step fails; ReplaceFile runs that whole sequence, while PutInPlace
 * does the last part for an item already made. The Replacement carries the state between the
 * calls: an empty temp means there is nothing to rename or unlink, and an fd of -1 nothing to
 * close. Temporary names hold the writer's process id, by which later successful writes find and
 * remove what ended processes left.
 */
#include "filereplace/FileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

namespace filereplace {
namespace {

// The folder part of a path with its slash ("" for none) and the name.
std::string FolderOf(const std::string& path) {
  // The slash is kept so that folder + name joins directly: "d/a.txt" gives "d/" here and "a.txt"
  // from NameOf.
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
std::string NameOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool AllOf(const std::string& s, const char* set) {
  return !s.empty() && s.find_first_not_of(set) == std::string::npos;
}

// The process id in a name of that form, or 0 when the name is not one.
pid_t WriterOf(const std::string& name, const std::string& head, Suffix suffix) {
  // The reverse of TemporaryName, so the two must change together. With head ".a.txt.tmp" and
  // serial suffixes, ".a.txt.tmp812-3" gives 812, while ".a.txt.tmp812" and ".a.txt.tmp812-x" give
  // 0.
  if (name.size() <= head.size() || name.compare(0, head.size(), head) != 0) return 0;
  std::string id = name.substr(head.size());
  if (suffix != Suffix::kNone) {
    const std::string::size_type dash = id.find('-');
    if (dash == std::string::npos) return 0;
    const std::string tail = id.substr(dash + 1);
    if (suffix == Suffix::kSerial ? !AllOf(tail, "0123456789") : tail.size() != 16 || !AllOf(tail, "0123456789abcdef"))
      return 0;
    id.resize(dash);
  }
  // A leading zero would give a second name for one writer.
  if (!AllOf(id, "0123456789") || id[0] == '0' || id.size() > 9) return 0;
  // At most nine digits get here, so the value fits a 32-bit id and stol cannot throw.
  return pid_t(std::stol(id));
}

// Signal 0 only tests whether the process exists. A failure with EPERM means it is alive under
// another user, so only ESRCH counts as ended.
bool HasEnded(pid_t pid) { return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

std::string Hex64(std::uint64_t v) {
  static const char* hex = "0123456789abcdef";
  std::string s(16, '0');
  // Fills from the last digit backwards, which leaves leading zeros: the length is fixed at the 16
  // that WriterOf demands.
  for (int i = 15; i >= 0; --i, v >>= 4) s[std::size_t(i)] = hex[v & 15];
  return s;
}

std::uint64_t Random64() {
  std::random_device device;
  return (std::uint64_t(device()) << 32) ^ device();
}

// The rename reaches the disk with the folder's entry; a folder that cannot
// be synced is no reason to fail a write that is in place.
void SyncFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// An error of 0 would make the Status read as ok(), so it becomes EIO.
Status Failed(Status::Step step, int error) { return {step, error ? error : EIO}; }

}  // namespace

std::string Status::reason() const { return std::strerror(error); }

std::string TemporaryName(const std::string& target, const TemporaryNames& names, std::uint64_t serial) {
  std::string name = FolderOf(target) + names.lead + NameOf(target) + names.mark + std::to_string(::getpid());
  if (names.suffix == Suffix::kNone) return name;
  name += '-';
  name += names.suffix == Suffix::kSerial ? std::to_string(serial) : Hex64(serial);
  return name;
}

int RemoveStaleTemporaries(const std::string& target, const TemporaryNames& names) {
  const std::string base = NameOf(target);
  // A path ending in a slash has no name to match against.
  if (base.empty()) return 0;
  const std::string folder = FolderOf(target);
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return 0;
  const std::string head = names.lead + base + names.mark;
  int removed = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    const pid_t writer = WriterOf(name, head, names.suffix);
    // The test for 0 also keeps kill from being called with id 0, which addresses the caller's
    // whole process group.
    if (writer <= 0 || !HasEnded(writer)) continue;
    const std::string path = folder + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (!names.folders) continue;
      std::error_code gone;
      // On an error remove_all returns the largest value of its type, which also passes the > 0
      // test, so the error code must be checked as well.
      if (std::filesystem::remove_all(path, gone) > 0 && !gone) ++removed;
    } else if (::unlink(path.c_str()) == 0) {
      ++removed;
    }
  }
  ::closedir(d);
  return removed;
}

Status Begin(const std::string& path, const TemporaryNames& names, Replacement& out) {
  // Reset before anything can fail, so that Abandon on a failed Replacement does nothing.
  out = Replacement{path, {}, -1};
  if (path.empty()) return Failed(Status::kOpen, ENOENT);
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Renaming over the link's own path would replace the link, so the target becomes the resolved
    // path, and the temporary is made in that file's folder.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      out.target = real;
      std::free(real);
    }
  }
  const bool exists = ::stat(out.target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return Failed(Status::kOpen, EISDIR);
  if (exists && !S_ISREG(st.st_mode)) {
    // temp stays empty, which tells Commit to skip the sync and the rename.
    out.fd = ::open(out.target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    return out.fd < 0 ? Failed(Status::kOpen, errno) : Status{};
  }
  // A taken name leads to another attempt: serials run 0, 1, 2 and so on, random suffixes are
  // drawn anew, and attempt 100 is the last. Without a suffix there is one retry, after the
  // unlink.
  for (int attempt = 0; out.fd < 0; ++attempt) {
    const std::uint64_t serial = names.suffix == Suffix::kRandom ? Random64() : std::uint64_t(attempt);
    out.temp = TemporaryName(out.target, names, serial);
    // O_EXCL makes the open fail on an existing item, even a link, instead of writing into it.
    out.fd = ::open(out.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out.fd >= 0) break;
    // Saved now because the unlink below can change errno.
    const int error = errno;
    // Without a suffix the name is this process's alone: what holds it was
    // left by a writer of the same id that has ended.
    const bool again = error == EEXIST && attempt < 100 &&
                       (names.suffix != Suffix::kNone || (attempt == 0 && ::unlink(out.temp.c_str()) == 0));
    if (!again) {
      // The name may belong to another writer's item, which a later Abandon must not unlink.
      out.temp.clear();
      return Failed(Status::kOpen, error);
    }
  }
  // The mode given to open is cut by the umask, so the old file's bits are set explicitly. A
  // failure here does not stop the write.
  if (exists) (void)::fchmod(out.fd, st.st_mode & 07777);
  return {};
}

Status Write(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t k = ::write(fd, p, size);
    // Interrupted before any byte was written, so the same range is tried again.
    if (k < 0 && errno == EINTR) continue;
    // A result of 0 would otherwise repeat forever, so it is reported as EIO.
    if (k <= 0) return Failed(Status::kWrite, k < 0 ? errno : EIO);
    p += k;
    size -= std::size_t(k);
  }
  return {};
}

Status Commit(Replacement& r, const TemporaryNames& names) {
  Status status;
  // The data must be on disk before the rename; otherwise a crash could leave the target's name on
  // incomplete contents.
  if (!r.temp.empty() && ::fsync(r.fd) != 0) status = Failed(Status::kWrite, errno);
  const int fd = r.fd;
  // Cleared before the close, so that Abandon cannot close a number that may already be in use for
  // another file.
  r.fd = -1;
  // An earlier sync error is kept in preference to the close error.
  if (::close(fd) != 0 && status.ok()) status = Failed(Status::kClose, errno);
  if (status.ok() && !r.temp.empty()) {
    if (std::rename(r.temp.c_str(), r.target.c_str()) != 0) {
      status = Failed(Status::kReplace, errno);
    } else {
      // The temporary name is gone after the rename, so nothing is left to unlink.
      r.temp.clear();
      SyncFolderOf(r.target);
      RemoveStaleTemporaries(r.target, names);
    }
  }
  if (!status.ok()) Abandon(r);
  return status;
}

// May be called again without effect, since both fields are cleared once handled.
void Abandon(Replacement& r) noexcept {
  if (r.fd >= 0) ::close(r.fd);
  r.fd = -1;
  if (!r.temp.empty()) ::unlink(r.temp.c_str());
  r.temp.clear();
}

Status ReplaceFile(const std::string& path, std::string_view contents, const TemporaryNames& names) {
  Replacement r;
  Status status = Begin(path, names, r);
  // A failed Begin leaves no descriptor open and no temporary, so Abandon is not needed.
  if (!status.ok()) return status;
  status = Write(r.fd, contents.data(), contents.size());
  if (!status.ok()) {
    Abandon(r);
    return status;
  }
  return Commit(r, names);
}

Status PutInPlace(const std::string& staging, const std::string& target, const TemporaryNames& names) {
  struct stat st;
  if (::lstat(staging.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    const int fd = ::open(staging.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Failed(Status::kOpen, errno);
    // errno is taken before close can overwrite it.
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (synced) return Failed(Status::kWrite, synced);
  }
  // On failure the staging item stays where it is, for the caller to deal with.
  if (std::rename(staging.c_str(), target.c_str()) != 0) return Failed(Status::kReplace, errno);
  SyncFolderOf(target);
  RemoveStaleTemporaries(target, names);
  return {};
}

}  // namespace filereplace
