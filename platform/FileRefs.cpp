/*
 * Implements file references as resolved absolute paths and answers catalog queries about them
 * from stat and an extended attribute. FSPathMakeRef makes the reference; the calls that take one
 * stat its path again, so an item that has gone since then gives an error. File names are UTF-8 on
 * disk and are converted to UTF-16 or Mac Roman for the caller. Failures of system calls are
 * folded into a small set of result codes.
 */
#include "platform/FileRefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/TextEncoding.h"

namespace {

// Type and creator, 4 bytes each, high byte first.
constexpr const char* kFinderInfoAttribute = "user.slv.finderinfo";

// A path that runs through a plain file (ENOTDIR) counts as not found. Errors without a case of
// their own, such as EACCES, become ioErr.
OSErr ErrorOf(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return fnfErr;
    case ENAMETOOLONG:
      return pathTooLongErr;
    default:
      return ioErr;
  }
}

std::string LastComponent(const std::string& path) {
  if (path == "/") return std::string();
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, which takes the whole text.
  return path.substr(path.rfind('/') + 1);
}

void ReadFinderInfo(const char* path, FileInfo& info) {
  unsigned char b[8];
  // An attribute that is absent or of another size leaves the zeros that FillInfo put in the
  // record.
  if (getxattr(path, kFinderInfoAttribute, b, sizeof b) != ssize_t(sizeof b)) return;
  info.fileType = OSType(b[0]) << 24 | OSType(b[1]) << 16 | OSType(b[2]) << 8 | b[3];
  info.fileCreator = OSType(b[4]) << 24 | OSType(b[5]) << 16 | OSType(b[6]) << 8 | b[7];
}

bool WriteFinderInfo(const char* path, const FileInfo& info) {
  unsigned char b[8];
  for (int i = 0; i < 4; ++i) {
    // Shifts of 24, 16, 8 and 0 store 0x54455854 as the bytes 54 45 58 54 on any host, the order
    // ReadFinderInfo puts together again.
    b[i] = Uint8(info.fileType >> (24 - 8 * i));
    b[4 + i] = Uint8(info.fileCreator >> (24 - 8 * i));
  }
  return setxattr(path, kFinderInfoAttribute, b, sizeof b, 0) == 0;
}

void FillInfo(const char* path, const struct stat& st, FSCatalogInfoBitmap which, FSCatalogInfo& info) {
  // Fields that were not asked for come out as zero, not with their former contents.
  std::memset(&info, 0, sizeof info);
  if (which & kFSCatInfoNodeFlags) info.nodeFlags = S_ISDIR(st.st_mode) ? kFSNodeIsDirectoryMask : 0;
  if (which & kFSCatInfoPermissions) info.permissions = Uint32(st.st_mode);
  if (which & kFSCatInfoNodeID) info.nodeID = Uint64(st.st_ino);
  if (which & kFSCatInfoContentMod) info.contentModDate = Sint64(st.st_mtime);
  if (which & kFSCatInfoDataSizes) info.dataLogicalSize = S_ISDIR(st.st_mode) ? 0 : Uint64(st.st_size);
  if (which & kFSCatInfoFinderInfo) ReadFinderInfo(path, info.finderInfo);
}

void FillName(const std::string& utf8, FSUniStr255& name) {
  std::u16string units;
  // Cleared first, so a name that DecodeText refuses comes out empty.
  name.length = 0;
  if (!platform::DecodeText(kCFStringEncodingUTF8, utf8.data(), utf8.size(), units)) return;
  if (units.size() > 255) units.resize(255);
  name.length = Uint16(units.size());
  for (size_t i = 0; i < units.size(); ++i) name.unicode[i] = units[i];
}

// A name with no Mac Roman form, or one longer than 63 bytes in it, leaves spec.name empty while
// parID is still set. FSGetCatalogInfo returns noErr in that case too.
void FillSpec(const std::string& utf8, const struct stat& parent, FSSpec& spec) {
  std::memset(&spec, 0, sizeof spec);
  spec.parID = Sint32(parent.st_ino);
  std::u16string units;
  std::string roman;
  if (!platform::DecodeText(kCFStringEncodingUTF8, utf8.data(), utf8.size(), units)) return;
  if (!platform::EncodeText(kCFStringEncodingMacRoman, units.data(), units.size(), roman)) return;
  if (roman.size() > 63) return;
  spec.name[0] = Uint8(roman.size());
  std::memcpy(spec.name + 1, roman.data(), roman.size());
}

// /a/b gives /a and /a gives /. The root gives itself, so FSGetCatalogInfo has to refuse the
// root's parent separately.
std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Only the Finder info and permission bits of the mask have an effect. Permissions come last,
// since a mode without write access could block writing the attribute. A failure of the first step
// does not stop the second.
OSErr ApplyInfo(const char* path, FSCatalogInfoBitmap which, const FSCatalogInfo& info) {
  OSErr err = noErr;
  if ((which & kFSCatInfoFinderInfo) && !WriteFinderInfo(path, info.finderInfo)) err = ioErr;
  // FillInfo hands out the whole st_mode; the mask drops its file type bits, so 0100644 is applied
  // as 0644.
  if ((which & kFSCatInfoPermissions) && chmod(path, mode_t(info.permissions & 07777)) != 0) err = ioErr;
  return err;
}

}  // namespace

OSErr FSPathMakeRef(const char* path, FSRef* ref, Boolean* isDirectory) {
  if (!path || !ref) return paramErr;
  char resolved[PATH_MAX];
  // realpath follows links and needs an existing item, so a link and its target give the same
  // reference.
  if (!realpath(path, resolved)) return ErrorOf(errno);
  size_t n = std::strlen(resolved);
  // The + 1 is the NUL, copied along below; later calls pass ref->path straight to stat and need
  // it.
  if (n + 1 > sizeof ref->path) return pathTooLongErr;
  struct stat st;
  if (stat(resolved, &st) != 0) return ErrorOf(errno);
  std::memcpy(ref->path, resolved, n + 1);
  if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
  return noErr;
}

OSStatus FSRefMakePath(const FSRef* ref, char* path, Uint32 maxPathSize) {
  if (!ref || !path) return paramErr;
  struct stat st;
  if (stat(ref->path, &st) != 0) return ErrorOf(errno);
  size_t n = strnlen(ref->path, sizeof ref->path);
  if (n + 1 > maxPathSize) return pathTooLongErr;
  std::memcpy(path, ref->path, n);
  path[n] = 0;
  return noErr;
}

OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* info,
                       FSUniStr255* outName, FSSpec* fsSpec, FSRef* parentRef) {
  if (!ref) return paramErr;
  // Working on a copy of the path lets parentRef be the same record as ref.
  std::string path(ref->path, strnlen(ref->path, sizeof ref->path));
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return ErrorOf(errno);
  std::string parent = ParentOf(path);
  struct stat parentStat;
  // The parent is looked up only when an output needs it. This and the root test come before the
  // first write, so an error leaves the caller's records as they were.
  if ((fsSpec || parentRef) && stat(parent.c_str(), &parentStat) != 0) return ErrorOf(errno);
  if (parentRef && path == "/") return fnfErr;

  if (info) FillInfo(path.c_str(), st, whichInfo, *info);
  if (outName) FillName(LastComponent(path), *outName);
  if (fsSpec) FillSpec(LastComponent(path), parentStat, *fsSpec);
  if (parentRef) std::memcpy(parentRef->path, parent.c_str(), parent.size() + 1);
  return noErr;
}

OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* info) {
  if (!ref || !info) return paramErr;
  struct stat st;
  // Tested here so that a missing item gives fnfErr; ApplyInfo turns its own failures into ioErr.
  if (stat(ref->path, &st) != 0) return ErrorOf(errno);
  return ApplyInfo(ref->path, whichInfo, *info);
}

OSErr FSCreateFileUnicode(const FSRef* parent, Uint32 nameLength, const Uint16* name,
                          FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* info, FSRef* newRef,
                          FSSpec* newSpec) {
  // A null name of length 0 passes this test and ends as bdNamErr below.
  if (!parent || (!name && nameLength > 0)) return paramErr;
  struct stat st;
  if (stat(parent->path, &st) != 0) return ErrorOf(errno);
  if (!S_ISDIR(st.st_mode)) return fnfErr;

  std::u16string units(name, name + nameLength);
  std::string utf8;
  if (!platform::EncodeText(kCFStringEncodingUTF8, units.data(), units.size(), utf8)) return bdNamErr;
  // A slash would reach into another folder, open would end the path at an embedded NUL, and the
  // dot names stand for the folder itself and its parent.
  if (utf8.empty() || utf8 == "." || utf8 == ".." || utf8.find('/') != std::string::npos ||
      utf8.find('\0') != std::string::npos)
    return bdNamErr;

  std::string folder(parent->path);
  std::string path = (folder == "/" ? folder : folder + "/") + utf8;
  // O_EXCL makes the existence test and the creation one step, so an existing file is not opened
  // or changed.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return errno == EEXIST ? dupFNErr : errno == ENAMETOOLONG ? bdNamErr : ioErr;
  close(fd);

  // A failure here is kept and returned at the end: the file stays, and newRef and newSpec are
  // still filled.
  OSErr err = info ? ApplyInfo(path.c_str(), whichInfo, *info) : noErr;
  FSRef made;
  OSErr refErr = FSPathMakeRef(path.c_str(), &made, nullptr);
  if (refErr != noErr) return refErr;
  if (newRef) *newRef = made;
  if (newSpec) FSGetCatalogInfo(&made, kFSCatInfoNone, nullptr, nullptr, newSpec, nullptr);
  return err;
}

// Follows stat's convention of 0 or -1; mode is written only on success, and a null path gives -1.
int platform::StatPath(const char* path, Uint32* mode) {
  struct stat st;
  if (!path || stat(path, &st) != 0) return -1;
  if (mode) *mode = Uint32(st.st_mode);
  return 0;
}
