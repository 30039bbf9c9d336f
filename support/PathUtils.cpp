/*
 * Splits and joins path texts, and wraps file manager calls that turn paths into references and
 * back. The text functions work on the caller's buffers without checking room, and several order
 * their copies so that input and output may share a buffer. Functions that take a path but need a
 * reference make a temporary one first and pass its error back, or answer false in the folder
 * test.
 */
#include "support/PathUtils.h"

#include <cstdio>
#include <cstring>

#include "support/StringForms.h"

namespace {

// The work buffer in which a reference's path is made.
constexpr Uint32 kWorkPathRoom = 300;
// What the callers' path buffers hold, terminator included.
constexpr Uint32 kCallerPathRoom = 255;

constexpr Uint32 kDirectoryModeBit = 0x4000;

// Points into path itself, nothing is copied: "/a/b.txt" gives "b.txt", and "/a/" gives the
// terminator, an empty name.
const char* NameStart(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

OSErr CFSGetNameFromFSRef(const FSRef* ref, char* name) {
  char path[kWorkPathRoom];
  OSErr err = OSErr(FSRefMakePath(ref, path, sizeof path));
  if (err != noErr) return err;
  return CFSGetNameFromPath(path, name);
}

OSErr CFSGetNameFromFSRef(const FSRef* ref, unsigned char* name) {
  FSUniStr255 fsName;
  // The name comes from the catalog and not from a path, so the path buffer's limit does not apply
  // here.
  OSErr err = FSGetCatalogInfo(ref, kFSCatInfoNone, nullptr, &fsName, nullptr, nullptr);
  if (err != noErr) return err;
  HFSUniStr255 uni;
  // The two name structs are distinct types, so length and units are carried over before the
  // conversion.
  uni.length = fsName.length;
  std::memcpy(uni.unicode, fsName.unicode, sizeof uni.unicode);
  UniStringToPString(&uni, name);
  return noErr;
}

OSErr CFSGetNameFromPath(const char* path, char* name) {
  const char* start = NameStart(path);
  // memmove allows name to be the buffer of path; the extra byte is the terminator.
  std::memmove(name, start, std::strlen(start) + 1);
  return noErr;
}

OSErr CFSGetNameFromPath(const char* path, unsigned char* name) {
  C2PStrCopy(NameStart(path), name);
  return noErr;
}

OSErr CFSGetCatInfo(const FSRef* ref, FSCatalogInfo* info) {
  return FSGetCatalogInfo(ref, kFSCatInfoGettableInfo, info, nullptr, nullptr, nullptr);
}

OSErr CFSGetCatInfo(const char* path, FSCatalogInfo* info) {
  FSRef ref;
  OSErr err = FSPathMakeRef(path, &ref, nullptr);
  if (err != noErr) return err;
  return CFSGetCatInfo(&ref, info);
}

OSErr CFSSetCatInfo(const char* path, FSCatalogInfoBitmap bitmap, const FSCatalogInfo* info) {
  FSRef ref;
  OSErr err = FSPathMakeRef(path, &ref, nullptr);
  if (err != noErr) return err;
  return FSSetCatalogInfo(&ref, bitmap, info);
}

OSErr CFSRefMakePath(const FSRef* ref, char* path) { return OSErr(FSRefMakePath(ref, path, kCallerPathRoom)); }

OSErr CFSGetFSS(const FSRef* ref, FSSpec* spec) {
  return FSGetCatalogInfo(ref, kFSCatInfoNone, nullptr, nullptr, spec, nullptr);
}

OSErr CFSGetParent(const FSRef* ref, FSRef* parent) {
  return FSGetCatalogInfo(ref, kFSCatInfoNone, nullptr, nullptr, nullptr, parent);
}

OSErr CFSPathMakeRef(const char* path, FSRef* ref) { return FSPathMakeRef(path, ref, nullptr); }

void GetFileNameAndPath(const char* path, char* folder, char* name) {
  // For "/a/b.txt" split is 3 and length 8: folder gets "/a/", and name gets 6 bytes, "b.txt" with
  // its terminator.
  size_t split = size_t(NameStart(path) - path);
  size_t length = std::strlen(path);
  // name first, so that folder may be the buffer of path itself.
  std::memmove(name, path + split, length - split + 1);
  std::memmove(folder, path, split);
  folder[split] = 0;
}

void GetParentPath(const char* path, char* parent, char* name) {
  const char* slash = std::strrchr(path, '/');
  // The slash itself is left out: "/a/b.txt" gives length 2, "/a", while "/b" gives 0 and an empty
  // parent.
  size_t parentLength = slash ? size_t(slash - path) : 0;
  // Done before parent is written, because parent may be the buffer of path and its terminator
  // would cut the text.
  if (name) CFSGetNameFromPath(path, name);
  std::memmove(parent, path, parentLength);
  parent[parentLength] = 0;
}

void BuildPath(const char* folder, const char* name, char* result) {
  size_t length = std::strlen(folder);
  std::memmove(result, folder, length);
  // With "/a" and "b" the slash goes to index 2, over the old terminator, and the name follows at
  // 3. The length test also keeps an empty folder from reading index -1.
  if (length > 0 && result[length - 1] != '/') result[length++] = '/';
  if (name[0] == '/') ++name;
  std::memmove(result + length, name, std::strlen(name) + 1);
}

void GetPNameWithoutExt(const unsigned char* name, unsigned char* result) {
  int length = name[0];
  int keep = length;
  for (int i = length; i >= 1; --i) {
    if (name[i] == '.') {
      // "ab.txt" has its dot at 3 and keeps 2 characters; "a.txt" has it at 2 and stays whole. The
      // search ends at the last dot either way, so an earlier one is not tried.
      if (i >= 3) keep = i - 1;
      break;
    }
  }
  std::memmove(result + 1, name + 1, size_t(keep));
  result[0] = Uint8(keep);
}

void GetCNameWithoutExt(const char* name, char* result) {
  const char* dot = std::strrchr(name, '.');
  // "a.b.txt" keeps 3 characters, "a.b", and ".txt" stays whole. The argument must be a bare name,
  // since a dot in a folder part would count too.
  size_t keep = dot && dot != name ? size_t(dot - name) : std::strlen(name);
  std::memmove(result, name, keep);
  result[keep] = 0;
}

// Reads nodeFlags alone, so the caller must have fetched the node flags into info beforehand.
bool CFSIsFolder(const FSCatalogInfo* info) { return (info->nodeFlags & kFSNodeIsDirectoryMask) != 0; }

bool CFSIsFolder(const char* path) {
  FSRef ref;
  Boolean isDirectory = false;
  return FSPathMakeRef(path, &ref, &isDirectory) == noErr && isDirectory;
}

bool Exist(const char* path) { return platform::StatPath(path, nullptr) == 0; }

bool IsFile(const char* path) {
  Uint32 mode = 0;
  // The mode is looked at only after StatPath succeeds; a missing path would otherwise pass with
  // mode 0.
  return platform::StatPath(path, &mode) == 0 && (mode & kDirectoryModeBit) == 0;
}

short CreateEmptyFile(const char* path) {
  std::FILE* f = std::fopen(path, "w");
  if (!f) return -1;
  std::fclose(f);
  return 0;
}
