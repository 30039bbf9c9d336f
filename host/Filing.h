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

// The folder of a host folder kind: <folder root>/<user|application>/<kind>.
// Nothing for a negative kind.
std::optional<std::filesystem::path> HostFolder(const Host& host, Sint16 folderKind, bool userFolder);
}  // namespace host
