// The user's standard folders, after the XDG base-directory conventions:
//
//   documents            $XDG_DOCUMENTS_DIR, else $HOME/Documents
//   desktop              $XDG_DESKTOP_DIR, else $HOME/Desktop
//   application support  $XDG_DATA_HOME, else $HOME/.local/share
//   preferences          $XDG_CONFIG_HOME, else $HOME/.config
//   temporary items      $TMPDIR, else /tmp
//
// The environment is read at each call. A variable that is unset, empty or
// not an absolute path is not used (the XDG rule), so without an absolute
// HOME the folders under it are unknown. Trailing '/'s are dropped. The
// user-dirs.dirs file of desktop sessions is not read.
#pragma once

#include <string>

#include "platform/FileRefs.h"

namespace platform {

enum class UserFolder { kDocuments, kDesktop, kApplicationSupport, kPreferences, kTemporaryItems };

// The folder's path (UTF-8); empty when it is unknown. The folder need not
// exist.
std::string UserFolderPath(UserFolder folder);

}  // namespace platform

// Folder types of the user domain.
constexpr OSType kPreferencesFolderType = MakeOSType('p', 'r', 'e', 'f');
constexpr OSType kDesktopFolderType = MakeOSType('d', 'e', 's', 'k');
constexpr OSType kTemporaryFolderType = MakeOSType('t', 'e', 'm', 'p');
constexpr OSType kDocumentsFolderType = MakeOSType('d', 'o', 'c', 's');
constexpr OSType kApplicationSupportFolderType = MakeOSType('a', 's', 'u', 'p');

// The user's folder of that type into foundRef: fnfErr for another type, an
// unknown folder, or a missing one when createFolder is false; a missing
// folder is created (with its parents) when it is set, ioErr when that
// fails. paramErr for a null foundRef. foundRef is set only on success.
OSErr FindUserFolder(OSType folderType, Boolean createFolder, FSRef* foundRef);
