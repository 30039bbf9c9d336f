/*
 * Deletes and moves items named by path references and locates the trash folder. References become
 * path strings for the POSIX calls, and deletes and moves translate a failed call's errno into a
 * status. The trash lookup takes a configured path or one from the environment, and can create its
 * missing folders. A mutex guards the configured path, which is shared by the whole process.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex gTrashMutex;
std::string gTrashFolder;

// EEXIST counts as busy here, so a move must test for a taken name before it calls this.
OSErr StatusOf(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return fnfErr;
    case ENOTEMPTY:
    case EEXIST:
    case EBUSY:
      return fBsyErr;
    case EACCES:
    case EPERM:
    case EROFS:
      return permErr;
    case EXDEV:
      return diffVolErr;
    default:
      return ioErr;
  }
}

// The bounded length keeps the read inside the array even when no terminator is present.
std::string PathOf(const FSRef* ref) { return std::string(ref->path, strnlen(ref->path, sizeof ref->path)); }

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool IsFolderPath(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

OSErr FSDeleteObject(const FSRef* ref) {
  if (!ref) return paramErr;
  const std::string path = PathOf(ref);
  if (std::remove(path.c_str()) != 0) return StatusOf(errno);
  return noErr;
}

OSErr FSMoveObject(const FSRef* ref, const FSRef* destDirectory, FSRef* newRef) {
  if (!ref || !destDirectory) return paramErr;
  const std::string from = PathOf(ref);
  const std::string folder = PathOf(destDirectory);
  struct stat st;
  // The folder is examined second, so st holds its mode for the next check.
  if (lstat(from.c_str(), &st) != 0 || stat(folder.c_str(), &st) != 0) return StatusOf(errno);
  if (!S_ISDIR(st.st_mode)) return dirNFErr;
  // The added slash limits the match to whole components: moving /a/b into /a/bc is allowed, into
  // /a/b/c is not.
  if (folder == from || folder.rfind(from + "/", 0) == 0) return badMovErr;
  const std::string to = (folder == "/" ? std::string() : folder) + "/" + NameOf(from);
  // Without this, an item already in the folder would collide with itself and give dupFNErr.
  if (to == from) return noErr;

  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return dupFNErr;
    // File systems without the no-replace flag: the check and the rename are
    // then two steps.
    if (errno != EINVAL) return StatusOf(errno);
    if (lstat(to.c_str(), &st) == 0) return dupFNErr;
    if (std::rename(from.c_str(), to.c_str()) != 0) return StatusOf(errno);
  }
  if (newRef) FSPathMakeRef(to.c_str(), newRef, nullptr);
  return noErr;
}

OSErr FSFindFolder(Sint16 vRefNum, OSType folderType, Boolean createFolder, FSRef* foundRef) {
  if (!foundRef) return paramErr;
  if (folderType != kTrashFolderType) return fnfErr;
  const std::string folder = platform::TrashFolder();
  if (folder.empty()) return fnfErr;
  if (!IsFolderPath(folder)) {
    if (!createFolder) return fnfErr;
    if (!platform::MakeFolders(folder)) return ioErr;
  }
  return FSPathMakeRef(folder.c_str(), foundRef, nullptr);
}

namespace platform {

bool MakeFolders(const std::string& path) {
  // Starting at 1 skips a leading slash: /a/b makes /a, then /a/b.
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // An existing plain file also gives EEXIST above, so the final path is checked here; an empty
  // path fails too.
  return IsFolderPath(path);
}

void SetTrashFolder(const std::string& path) {
  std::lock_guard<std::mutex> lock(gTrashMutex);
  gTrashFolder = path;
}

std::string TrashFolder() {
  {
    std::lock_guard<std::mutex> lock(gTrashMutex);
    if (!gTrashFolder.empty()) return gTrashFolder;
  }
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/Trash/files";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/Trash/files";
  return std::string();
}

}  // namespace platform
