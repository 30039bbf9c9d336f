/*
 * Writes new contents to a temporary beside the target and renames it over, so the target's name
 * leads to the old file or the complete new one. Begin has Check follow the links and test the
 * target, then creates the temporary; Write fills it; Commit syncs, closes and renames, or calls
 * Abandon on failure. A Replacement carries the state between them: an fd of -1 or an empty temp
 * means nothing is left to close or remove. TemporaryName and RemoveStaleTemporaries build names
 * from the same pieces, so a later process recognises what an ended one left.
 */
#include "filereplace/FileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

namespace filereplace {
namespace {

// The folder part of a path with its slash ("" for none) and the name.
std::string FolderOf(const std::string& path) {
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
  // With head ".a.txt.tmp-" and a random suffix, ".a.txt.tmp-1234-00000000000000ff" gives 1234;
  // without the dash and the 16 digits it gives 0.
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
  // Nine digits at most stay below 2147483647, so neither stol nor a 32-bit pid_t can overflow.
  return pid_t(std::stol(id));
}

// Signal 0 sends nothing and just tests for the process. EPERM means it lives under another user,
// so ESRCH alone counts as ended.
bool HasEnded(pid_t pid) { return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

std::string Hex64(std::uint64_t v) {
  static const char* hex = "0123456789abcdef";
  std::string s(16, '0');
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

// ok() compares error with 0, so a failure whose errno is 0 must carry another value or it would
// read as success.
Status Failed(Status::Step step, int error) { return {step, error ? error : EIO}; }

// Room a temporary's name keeps for the writer's id and the suffix, whatever
// they are: the cut of a long name must not depend on the writer.
constexpr std::size_t kIdRoom = 10;
std::size_t SuffixRoom(Suffix suffix) {
  switch (suffix) {
    case Suffix::kNone: return 0;
    case Suffix::kSerial: return 1 + 20;
    case Suffix::kRandom: return 1 + 16;
  }
  return 0;
}

std::size_t NameLimit(const std::string& folder) {
  const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? std::size_t(limit) : std::size_t(NAME_MAX);
}

std::uint32_t Fnv1a(const std::string& s) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// The target's name as its temporaries copy it.
std::string CopiedName(const std::string& folder, const std::string& name, const TemporaryNames& names) {
  // Counts the room reserved for id and suffix, not their actual lengths, so that a later process
  // cuts the name alike. With a limit of 255 and HiddenTemporaries this is 1 + 5 + 10 + 17 = 33,
  // leaving 222 bytes for the name.
  const std::size_t fixed = names.lead.size() + names.mark.size() + kIdRoom + SuffixRoom(names.suffix);
  const std::size_t limit = NameLimit(folder);
  const std::size_t room = limit > fixed ? limit - fixed : 0;
  if (name.size() <= room) return name;
  std::string hash(1, '~');
  hash += Hex64(Fnv1a(name)).substr(8);
  // In that example a longer name keeps 213 bytes, then '~' and 8 hash digits. The cut moves back
  // while it would fall on a UTF-8 continuation byte, so that no character is split.
  std::size_t keep = room > hash.size() ? room - hash.size() : 0;
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, keep) + hash;
}

// Where a write of path lands: the end of the chain of links at its name,
// which may not exist yet. Links in the folders on the way are the system's.
int Resolve(const std::string& path, Links links, std::string& out) {
  std::string at = path;
  // Up to 40 links are followed before the chain counts as a loop.
  for (int hops = 0; hops <= 40; ++hops) {
    if (NamesNoFile(at)) return EISDIR;
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      out = at;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      out = at;
      return 0;
    }
    if (links == Links::kRefuse) return ELOOP;
    // One byte more than the size lstat gave: a read that fills the buffer means the link has
    // changed since and may be cut short. A size of 0, which some file systems report, gets
    // PATH_MAX.
    std::string to(std::size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = ::readlink(at.c_str(), to.data(), to.size());
    if (n < 0) return errno;
    if (n == 0 || std::size_t(n) >= to.size()) return ENOENT;
    to.resize(std::size_t(n));
    // A relative link counts from its own folder: "docs/a" linking to "../b" goes on as
    // "docs/../b".
    at = to[0] == '/' ? to : FolderOf(at) + to;
  }
  return ELOOP;
}

}  // namespace

bool NamesNoFile(const std::string& path) {
  const std::string name = NameOf(path);
  return name.empty() || name == "." || name == "..";
}

std::string Status::reason() const { return error == kNotAFile ? "not a regular file" : std::strerror(error); }

std::string TemporaryName(const std::string& target, const TemporaryNames& names, std::uint64_t serial) {
  const std::string folder = FolderOf(target);
  std::string name = folder + names.lead + CopiedName(folder, NameOf(target), names) + names.mark +
                     std::to_string(::getpid());
  if (names.suffix == Suffix::kNone) return name;
  name += '-';
  name += names.suffix == Suffix::kSerial ? std::to_string(serial) : Hex64(serial);
  return name;
}

int RemoveStaleTemporaries(const std::string& target, const TemporaryNames& names) {
  const std::string base = NameOf(target);
  if (base.empty()) return 0;
  const std::string folder = FolderOf(target);
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return 0;
  const std::string head = names.lead + CopiedName(folder, base, names) + names.mark;
  int removed = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    const pid_t writer = WriterOf(name, head, names.suffix);
    // An id since taken by a running process counts as live, so its item stays.
    if (writer <= 0 || !HasEnded(writer)) continue;
    const std::string path = folder + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (!names.folders) continue;
      std::error_code gone;
      // On an error remove_all returns the greatest count, which is above 0 as well; hence the
      // test of gone.
      if (std::filesystem::remove_all(path, gone) > 0 && !gone) ++removed;
    } else if (::unlink(path.c_str()) == 0) {
      ++removed;
    }
  }
  ::closedir(d);
  return removed;
}

Status Check(const std::string& path, std::string& target, Links links) {
  target = path;
  // Tested before Resolve, where an empty path would come back as EISDIR.
  if (path.empty()) return Failed(Status::kOpen, ENOENT);
  if (const int error = Resolve(path, links, target)) return Failed(Status::kOpen, error);
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Failed(Status::kOpen, EISDIR);
    if (!S_ISREG(st.st_mode)) return Failed(Status::kOpen, kNotAFile);
    // The rename would replace even a file this user may not write.
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Failed(Status::kOpen, errno);
    // The name may lead elsewhere since the lstat, so the type is asked again of what was opened.
    // O_NONBLOCK keeps that open from waiting on a FIFO, and without O_TRUNC the contents stay.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) return Failed(Status::kOpen, kNotAFile);
  } else if (errno != ENOENT) {
    return Failed(Status::kOpen, errno);
  }
  const std::string folder = FolderOf(target);
  const char* in = folder.empty() ? "." : folder.c_str();
  if (::stat(in, &st) != 0) return Failed(Status::kOpen, errno);
  if (!S_ISDIR(st.st_mode)) return Failed(Status::kOpen, ENOTDIR);
  // Creating and renaming need write and search permission on the folder; AT_EACCESS asks for the
  // effective user, as open does.
  if (::faccessat(AT_FDCWD, in, W_OK | X_OK, AT_EACCESS) != 0) return Failed(Status::kOpen, errno);
  return {};
}

Status Begin(const std::string& path, const TemporaryNames& names, Replacement& out, Links links) {
  out = Replacement{path, {}, -1};
  if (Status checked = Check(path, out.target, links); !checked.ok()) return checked;
  struct stat st;
  const bool exists = ::stat(out.target.c_str(), &st) == 0;
  // O_EXCL makes a taken name fail instead of being opened. kSerial then goes on through 0, 1, 2
  // and kRandom draws anew, both for up to 101 opens; kNone gets one more try, after removing the
  // old item.
  for (int attempt = 0; out.fd < 0; ++attempt) {
    const std::uint64_t serial = names.suffix == Suffix::kRandom ? Random64() : std::uint64_t(attempt);
    out.temp = TemporaryName(out.target, names, serial);
    out.fd = ::open(out.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out.fd >= 0) break;
    const int error = errno;
    // Without a suffix the name is this process's alone: what holds it was
    // left by a writer of the same id that has ended.
    const bool again = error == EEXIST && attempt < 100 &&
                       (names.suffix != Suffix::kNone || (attempt == 0 && ::unlink(out.temp.c_str()) == 0));
    if (!again) {
      // This call did not create an item of that name, so a later Abandon must not unlink it.
      out.temp.clear();
      return Failed(Status::kOpen, error);
    }
  }
  // The umask cuts the 0666 given to open, which suits a new file, but not fchmod, so a replaced
  // file's mode is copied whole.
  if (exists) (void)::fchmod(out.fd, st.st_mode & 07777);
  return {};
}

Status Write(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t k = ::write(fd, p, size);
    if (k < 0 && errno == EINTR) continue;
    // A write of 0 bytes is taken as an error, since trying again could loop without end.
    if (k <= 0) return Failed(Status::kWrite, k < 0 ? errno : EIO);
    p += k;
    size -= std::size_t(k);
  }
  return {};
}

Status Commit(Replacement& r, const TemporaryNames& names) {
  Status status;
  // The contents must be on disk before the rename, or a crash could leave the target's name on an
  // incomplete file. An empty temp skips both sync and rename.
  if (!r.temp.empty() && ::fsync(r.fd) != 0) status = Failed(Status::kWrite, errno);
  const int fd = r.fd;
  // Cleared before the close, so that Abandon below does not close the same number again, which
  // may by then be another file's.
  r.fd = -1;
  if (::close(fd) != 0 && status.ok()) status = Failed(Status::kClose, errno);
  if (status.ok() && !r.temp.empty()) {
    if (std::rename(r.temp.c_str(), r.target.c_str()) != 0) {
      status = Failed(Status::kReplace, errno);
    } else {
      r.temp.clear();
      SyncFolderOf(r.target);
      RemoveStaleTemporaries(r.target, names);
    }
  }
  if (!status.ok()) Abandon(r);
  return status;
}

void Abandon(Replacement& r) noexcept {
  // Both fields are reset once dealt with, so a second call does nothing.
  if (r.fd >= 0) ::close(r.fd);
  r.fd = -1;
  if (!r.temp.empty()) ::unlink(r.temp.c_str());
  r.temp.clear();
}

Status ReplaceFile(const std::string& path, std::string_view contents, const TemporaryNames& names, Links links) {
  Replacement r;
  Status status = Begin(path, names, r, links);
  // A failed Begin leaves no descriptor or temporary and Commit cleans up after itself, so Abandon
  // is called here just for a failed Write.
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
  // A folder or a link goes straight to the rename. On failure staging is not removed here; it
  // stays for the caller.
  if (::lstat(staging.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    const int fd = ::open(staging.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Failed(Status::kOpen, errno);
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (synced) return Failed(Status::kWrite, synced);
  }
  if (std::rename(staging.c_str(), target.c_str()) != 0) return Failed(Status::kReplace, errno);
  SyncFolderOf(target);
  RemoveStaleTemporaries(target, names);
  return {};
}

}  // namespace filereplace
