// Paths (NUL-terminated POSIX paths, '/' as separator) and file references.
//
// Statuses are the file manager's (platform/FileRefs.h), 0 for success,
// passed back unchanged. No argument may be null unless its line says so.
// A path's folder part and name part are split at its last '/'.
#pragma once

#include "platform/FileRefs.h"

// ---- Names -------------------------------------------------------------------

// name (room 256 bytes) gets the last component of ref's path. A path that
// does not fit 300 bytes, or a ref whose object is gone, gives that status
// and leaves name untouched.
OSErr CFSGetNameFromFSRef(const FSRef* ref, char* name);
// name (a 256-byte Pascal buffer) gets ref's name in Mac Roman, empty when it
// has no Mac Roman form. On failure name is untouched.
OSErr CFSGetNameFromFSRef(const FSRef* ref, unsigned char* name);
// name gets everything after the path's last '/' (the whole path when it has
// none; an empty text when it ends in '/'); room strlen(path) + 1. Returns 0.
OSErr CFSGetNameFromPath(const char* path, char* name);
// The same as a Pascal string (256 bytes), cut to 255 bytes. Returns 0.
OSErr CFSGetNameFromPath(const char* path, unsigned char* name);

// ---- Catalog information and references --------------------------------------

// All gettable information of ref.
OSErr CFSGetCatInfo(const FSRef* ref, FSCatalogInfo* info);
// The same by path; a path that names nothing gives fnfErr.
OSErr CFSGetCatInfo(const char* path, FSCatalogInfo* info);
// Sets the members of info that bitmap names on the object at path.
OSErr CFSSetCatInfo(const char* path, FSCatalogInfoBitmap bitmap, const FSCatalogInfo* info);
// path (room 255 bytes, terminator included) gets ref's path; a longer one
// gives a nonzero status and path untouched.
OSErr CFSRefMakePath(const FSRef* ref, char* path);
OSErr CFSGetFSS(const FSRef* ref, FSSpec* spec);
// parent gets the enclosing folder's reference.
OSErr CFSGetParent(const FSRef* ref, FSRef* parent);
OSErr CFSPathMakeRef(const char* path, FSRef* ref);

// ---- Path texts (no failure; the caller's buffers hold the results) ---------

// folder gets the path up to and including its last '/', name the rest; both
// empty for an empty path. Rooms strlen(path) + 1 each.
void GetFileNameAndPath(const char* path, char* folder, char* name);
// parent gets the path before its last '/' (empty when that '/' is the first
// character or there is none); name, which may be null, gets the rest (the
// whole path when there is no '/'). Rooms strlen(path) + 1 each.
void GetParentPath(const char* path, char* parent, char* name);
// result = folder, a '/' unless folder is empty or ends in one, then name
// without one leading '/'. Room strlen(folder) + strlen(name) + 2; result may
// be folder.
void BuildPath(const char* folder, const char* name, char* result);
// result (256 bytes) = name cut before its last '.' when that '.' stands at
// position 3 or later (1-based); otherwise the whole name. May be the same
// buffer as name.
void GetPNameWithoutExt(const unsigned char* name, unsigned char* result);
// result = name cut before its last '.' when at least one character precedes
// it; room strlen(name) + 1; may be the same buffer as name.
void GetCNameWithoutExt(const char* name, char* result);

// ---- Tests and files ---------------------------------------------------------

// True when the node flags mark a folder.
bool CFSIsFolder(const FSCatalogInfo* info);
// True when path names an existing folder.
bool CFSIsFolder(const char* path);
// True when stat succeeds on path.
bool Exist(const char* path);
// True when stat succeeds and the mode lacks the folder bit.
bool IsFile(const char* path);
// Creates an empty file at path, emptying one that is there: 0, or -1 when it
// cannot be opened.
short CreateEmptyFile(const char* path);
