// The system's file references and catalog information, standing in over
// POSIX.
//
// A reference names an existing file or folder by its resolved absolute
// path (symbolic links followed), so two spellings of one path give the same
// reference. Statuses are 16-bit, 0 for success.
#pragma once

#include "platform/BaseTypes.h"

using OSErr = Sint16;
using OSStatus = Sint32;
using FSCatalogInfoBitmap = Uint32;

constexpr OSErr noErr = 0;
constexpr OSErr ioErr = -36;
constexpr OSErr bdNamErr = -37;
constexpr OSErr fnfErr = -43;
constexpr OSErr dupFNErr = -48;
constexpr OSErr paramErr = -50;
constexpr OSErr pathTooLongErr = -2110;

// Room of a reference's path, terminator included.
constexpr int kFSRefPathRoom = 1024;

struct FSRef {
  char path[kFSRefPathRoom];
};

// A file name of up to 255 UTF-16 units.
struct FSUniStr255 {
  Uint16 length;
  Uint16 unicode[255];
};

// Short form: the parent folder's node number and the name as a Pascal
// string in Mac Roman (empty when it has no Mac Roman form or is longer than
// 63 bytes).
struct FSSpec {
  Sint16 vRefNum;
  Sint32 parID;
  unsigned char name[64];
};

struct FileInfo {
  OSType fileType;
  OSType fileCreator;
  Uint16 finderFlags;
  Sint16 location[2];
  Uint16 reservedField;
};

constexpr FSCatalogInfoBitmap kFSCatInfoNone = 0;
constexpr FSCatalogInfoBitmap kFSCatInfoNodeFlags = 0x00000002;
constexpr FSCatalogInfoBitmap kFSCatInfoNodeID = 0x00000010;
constexpr FSCatalogInfoBitmap kFSCatInfoContentMod = 0x00000040;
constexpr FSCatalogInfoBitmap kFSCatInfoPermissions = 0x00000400;
constexpr FSCatalogInfoBitmap kFSCatInfoFinderInfo = 0x00000800;
constexpr FSCatalogInfoBitmap kFSCatInfoDataSizes = 0x00004000;
constexpr FSCatalogInfoBitmap kFSCatInfoGettableInfo = 0x0003FFFF;

constexpr Uint16 kFSNodeIsDirectoryMask = 0x0010;

// Only the members that this stand-in fills. nodeFlags comes first.
struct FSCatalogInfo {
  Uint16 nodeFlags;
  Uint32 permissions;     // the mode bits of stat
  Uint64 nodeID;          // the inode number
  Sint64 contentModDate;  // Unix time, seconds
  Uint64 dataLogicalSize;
  FileInfo finderInfo;    // type and creator kept in an extended attribute
};

// path: a NUL-terminated POSIX path (relative to the working folder unless
// it starts with '/'). isDirectory may be null. Returns fnfErr when nothing
// exists there, pathTooLongErr when the resolved path does not fit a
// reference, paramErr for a null path or ref; ref is set only on success.
OSErr FSPathMakeRef(const char* path, FSRef* ref, Boolean* isDirectory);

// The reference's path into path (room maxPathSize bytes, terminator
// included). pathTooLongErr when it does not fit, fnfErr when the object is
// gone; path is untouched then.
OSStatus FSRefMakePath(const FSRef* ref, char* path, Uint32 maxPathSize);

// Each output may be null. info receives the members that whichInfo asks for
// (the rest are zeroed); outName the last path component in UTF-16; fsSpec
// the short form; parentRef the enclosing folder (fnfErr for the root).
// Outputs are written only on success.
OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* info,
                       FSUniStr255* outName, FSSpec* fsSpec, FSRef* parentRef);

// Sets the file type and creator (kFSCatInfoFinderInfo) and the permission
// bits (kFSCatInfoPermissions); other bits are ignored. ioErr when the file
// system refuses.
OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* info);

// Creates an empty file named by nameLength UTF-16 units in the folder
// parent. whichInfo and info as FSSetCatalogInfo (info may be null);
// newRef may be null. bdNamErr for an empty name, a name with '/', "." or
// "..", or one that is not valid UTF-16; dupFNErr when the name is taken.
OSErr FSCreateFileUnicode(const FSRef* parent, Uint32 nameLength, const Uint16* name,
                          FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* info, FSRef* newRef,
                          FSSpec* newSpec);

namespace platform {

// stat: 0 with the mode bits in mode (which may be null), or -1 when nothing
// can be found at path.
int StatPath(const char* path, Uint32* mode);

}  // namespace platform
