// The host's folders and its file and folder identifiers.
#pragma once

#include <filesystem>
#include <optional>

#include "sdk/Filing.h"

namespace host {
class Host;

// New identifiers, reference count 0.
IFileIdentifier* NewFileIdentifier(Host& host);
IFolderIdentifier* NewFolderIdentifier(Host& host);

// The folder of a host folder kind: <folder root>/<user|application>/<kind>,
// made when missing (each folder made for this user alone, mode 0700), as an
// installed host has its folders. Nothing for a negative kind, without a
// root, or when the folder cannot be made.
std::optional<std::filesystem::path> HostFolder(const Host& host, Sint16 folderKind, bool userFolder);

// The root of the host's folders: $SLV_HOST_FOLDERS when set, else this
// user's own, "solvane-host" in $XDG_STATE_HOME (when an absolute path) or
// in ~/.local/state; empty when there is no home folder.
std::filesystem::path DefaultFolderRoot();
}  // namespace host
