/*
 * Implements the identifiers by which plug-ins name files and folders, and works out where the
 * host's own folders lie. Both identifier classes hold just a path, given either by Set, which
 * builds it below a folder from HostFolder, or by SetFullPath, which takes it as it comes. Until
 * one of them has succeeded, the other methods answer kVCOMError_NotInitialized.
 * RegisterStandardInterfaces makes the identifiers available to plug-ins by interface identifier.
 */
#include "host/Filing.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "filereplace/FileReplace.h"
#include "host/Host.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace host {
namespace {

// A relative path that stays inside its folder.
bool Contained(const fs::path& relative) {
  // An absolute path must be refused because joining it to a folder with `/` would drop the
  // folder. Any ".." is refused, even in "a/../b", which would end up inside.
  if (relative.empty() || relative.is_absolute()) return false;
  for (const fs::path& part : relative)
    if (part == "..") return false;
  return true;
}

class FileIdentifier : public VCOMImpl<IFileIdentifier> {
 public:
  explicit FileIdentifier(Host& host) : fHost(host) {}

  VCOMError Set(Sint16 folderKind, bool userFolder, const TXString& relativePath) override {
    auto folder = HostFolder(fHost, folderKind, userFolder);
    fs::path relative(relativePath.ToUTF8());
    // A refused call leaves the earlier path in place, whereas SetFullPath with an empty text
    // clears it.
    if (!folder || !Contained(relative)) return kVCOMError_Failed;
    fPath = *folder / relative;
    return kVCOMError_NoError;
  }
  VCOMError SetFullPath(const TXString& path) override {
    fPath = fs::path(path.ToUTF8());
    return fPath.empty() ? kVCOMError_Failed : kVCOMError_NoError;
  }
  VCOMError GetFileFullPath(TXString& path) override { return Give(fPath.string(), path); }
  VCOMError GetFileName(TXString& name) override { return Give(fPath.filename().string(), name); }
  // Only the last extension goes: "plan.tar.gz" gives "plan.tar".
  VCOMError GetFileNameWithoutExtension(TXString& name) override { return Give(fPath.stem().string(), name); }
  VCOMError SetFileExtension(const TXString& extension) override {
    if (fPath.empty()) return kVCOMError_NotInitialized;
    // A folder's path has no name to take it.
    if (filereplace::NamesNoFile(fPath.string())) return kVCOMError_Failed;
    // The extension may come with or without its dot: "txt" and ".txt" both turn "plan.old" into
    // "plan.txt".
    fPath.replace_extension(extension.ToUTF8());
    return kVCOMError_NoError;
  }
  VCOMError GetFolder(IFolderIdentifier** outFolder) override {
    if (fPath.empty() || !outFolder) return kVCOMError_NotInitialized;
    IFolderIdentifier* folder = NewFolderIdentifier(fHost);
    folder->SetFullPath(TXString(fPath.parent_path().string()));
    // A new identifier starts with a count of 0; this reference belongs to the caller, who has to
    // release it.
    folder->AddRef();
    *outFolder = folder;
    return kVCOMError_NoError;
  }
  VCOMError ExistsOnDisk(bool& exists) override {
    std::error_code ec;
    // The error code keeps the check from throwing. A folder of this name does not count as a
    // file, and without a path the answer is set to false as well.
    exists = !fPath.empty() && fs::is_regular_file(fPath, ec);
    return fPath.empty() ? kVCOMError_NotInitialized : kVCOMError_NoError;
  }

 private:
  VCOMError Give(const std::string& text, TXString& out) const {
    if (fPath.empty()) return kVCOMError_NotInitialized;
    out = TXString(text);
    return kVCOMError_NoError;
  }
  Host& fHost;
  fs::path fPath;
};

class FolderIdentifier : public VCOMImpl<IFolderIdentifier> {
 public:
  explicit FolderIdentifier(Host& host) : fHost(host) {}

  VCOMError Set(Sint16 folderKind, bool userFolder, const TXString& subFolder) override {
    auto folder = HostFolder(fHost, folderKind, userFolder);
    fs::path sub(subFolder.ToUTF8());
    // Unlike a file's path, the subfolder may be empty and then means the kind's folder itself; it
    // has to be let past Contained, which refuses an empty path.
    if (!folder || (!sub.empty() && !Contained(sub))) return kVCOMError_Failed;
    fPath = sub.empty() ? *folder : *folder / sub;
    return kVCOMError_NoError;
  }
  VCOMError SetFullPath(const TXString& path) override {
    fPath = fs::path(path.ToUTF8());
    return fPath.empty() ? kVCOMError_Failed : kVCOMError_NoError;
  }
  VCOMError GetFullPath(TXString& path) override {
    if (fPath.empty()) return kVCOMError_NotInitialized;
    path = TXString(fPath.string());
    return kVCOMError_NoError;
  }
  VCOMError ExistsOnDisk(bool& exists) override {
    std::error_code ec;
    exists = !fPath.empty() && fs::is_directory(fPath, ec);
    return fPath.empty() ? kVCOMError_NotInitialized : kVCOMError_NoError;
  }
  VCOMError CreateOnDisk() override {
    std::error_code ec;
    if (fPath.empty()) return kVCOMError_NotInitialized;
    fs::create_directories(fPath, ec);
    // Success is judged by what is on disk afterwards, not by the error of the creation: a folder
    // that was already there is fine, a file in its place is a failure.
    return fs::is_directory(fPath, ec) ? kVCOMError_NoError : kVCOMError_Failed;
  }

 private:
  Host& fHost;
  fs::path fPath;
};

}  // namespace

IFileIdentifier* NewFileIdentifier(Host& host) { return new FileIdentifier(host); }
IFolderIdentifier* NewFolderIdentifier(Host& host) { return new FolderIdentifier(host); }

std::optional<fs::path> HostFolder(const Host& host, Sint16 folderKind, bool userFolder) {
  if (folderKind < 0 || host.folderRoot().empty()) return std::nullopt;
  // Kind 12 with `userFolder` set gives "user/12" below the root.
  fs::path folder = host.folderRoot() / (userFolder ? "user" : "application") / std::to_string(folderKind);
  if (!platform::MakeFolders(folder.string())) return std::nullopt;
  return folder;
}

fs::path DefaultFolderRoot() {
  // This setting is taken whole, even when relative, and nothing is appended to it, unlike the
  // state folder below.
  if (const char* setting = std::getenv("SLV_HOST_FOLDERS"); setting && *setting) return setting;
  fs::path state;
  // A relative setting is no setting (the base directory rules).
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg == '/') {
    state = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') {
      // Reached when HOME is missing or not absolute. The entry lies in storage that a later
      // lookup may overwrite, so its folder is copied into a path right away.
      const passwd* user = ::getpwuid(::getuid());
      home = user && user->pw_dir && *user->pw_dir == '/' ? user->pw_dir : nullptr;
    }
    if (!home) return {};
    state = fs::path(home) / ".local" / "state";
  }
  return state / "solvane-host";
}

// Declared by hand here, so the signatures have to be kept equal to those of the definitions.
void RegisterDialogInterfaces(Host& host);
void RegisterRecordInterfaces(Host& host);

void RegisterStandardInterfaces(Host& host) {
  RegisterDialogInterfaces(host);
  RegisterRecordInterfaces(host);
  host.RegisterInterface(IID_FileIdentifier, [](Host& h) -> ISdkUnknown* { return NewFileIdentifier(h); });
  host.RegisterInterface(IID_FolderIdentifier, [](Host& h) -> ISdkUnknown* { return NewFolderIdentifier(h); });
}

}  // namespace host
