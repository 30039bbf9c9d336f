// Deleting and moving files and folders by reference, and the trash, standing
// in for the system's file manager.
//
// There is one disk: the trash is a folder of this stand-in's own, by
// default $XDG_DATA_HOME/Trash/files (or ~/.local/share/Trash/files), or the
// folder set with platform::SetTrashFolder. Items moved there keep their name
// and get no restore information.
#pragma once

#include <string>

#include "platform/FileRefs.h"

constexpr OSErr fBsyErr = -47;     // a folder that is not empty
constexpr OSErr permErr = -54;     // the file system refused
constexpr OSErr dirNFErr = -120;   // the destination is not a folder
constexpr OSErr badMovErr = -122;  // a folder moved into itself
constexpr OSErr diffVolErr = -1303;

constexpr Sint16 kOnSystemDisk = -32768;
constexpr Sint16 kUserDomain = -32763;
constexpr OSType kTrashFolderType = MakeOSType('t', 'r', 's', 'h');
constexpr Boolean kCreateFolder = true;
constexpr Boolean kDontCreateFolder = false;

// Deletes the file, or the folder when it is empty (fBsyErr otherwise).
// fnfErr when it is gone, permErr when refused, paramErr for a null ref.
OSErr FSDeleteObject(const FSRef* ref);

// Moves the item into the folder destDirectory under its own name; newRef
// (may be null) names it there. Never replaces: dupFNErr when the folder
// already holds that name. dirNFErr when the destination is not a folder,
// badMovErr for a folder into itself or its own subfolder, diffVolErr
// across file systems, fnfErr when either is gone, paramErr for a null ref.
OSErr FSMoveObject(const FSRef* ref, const FSRef* destDirectory, FSRef* newRef);

// The folder of the type into foundRef; only kTrashFolderType is known
// (fnfErr for any other). The domain is not looked at. A missing folder is
// created when createFolder is set (ioErr when that fails), else fnfErr.
OSErr FSFindFolder(Sint16 vRefNum, OSType folderType, Boolean createFolder, FSRef* foundRef);

namespace platform {
// mkdir -p, each folder it makes for the owner alone (mode 0700), as a trash
// or a host's folders want it; true when path is a folder then.
bool MakeFolders(const std::string& path);
// Where the trash is; an empty path gives back the default.
void SetTrashFolder(const std::string& path);
std::string TrashFolder();
}  // namespace platform
