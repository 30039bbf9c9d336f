// Files and folders as the host names them: a host folder kind, a user flag
// (the user's copy of the folder rather than the application's) and a path
// relative to that folder.
#pragma once

#include "sdk/TXString.h"
#include "sdk/VCOM.h"

// {B4B088B1-3793-11DB-9C35-00508D5E9851}
constexpr SdkIID IID_FileIdentifier = {0xB4B088B1, 0x3793, 0x11DB, {0x9C, 0x35, 0x00, 0x50, 0x8D, 0x5E, 0x98, 0x51}};
// {B4B088B2-3793-11DB-9C35-00508D5E9851}
constexpr SdkIID IID_FolderIdentifier = {0xB4B088B2, 0x3793, 0x11DB, {0x9C, 0x35, 0x00, 0x50, 0x8D, 0x5E, 0x98, 0x51}};

class IFolderIdentifier;

class IFileIdentifier : public ISdkUnknown {
 public:
  // Names the file `relativePath` inside the host folder of that kind. Fails
  // for an unknown kind or a path that leaves the folder.
  virtual VCOMError Set(Sint16 folderKind, bool userFolder, const TXString& relativePath) = 0;
  // Names a file by its full path.
  virtual VCOMError SetFullPath(const TXString& path) = 0;
  virtual VCOMError GetFileFullPath(TXString& path) = 0;
  // Last path component, extension included.
  virtual VCOMError GetFileName(TXString& name) = 0;
  virtual VCOMError GetFileNameWithoutExtension(TXString& name) = 0;
  // Replaces the extension (the text after the last '.' of the name), or
  // adds one.
  virtual VCOMError SetFileExtension(const TXString& extension) = 0;
  // The enclosing folder, with a reference for the caller.
  virtual VCOMError GetFolder(IFolderIdentifier** outFolder) = 0;
  virtual VCOMError ExistsOnDisk(bool& exists) = 0;
};

class IFolderIdentifier : public ISdkUnknown {
 public:
  virtual VCOMError Set(Sint16 folderKind, bool userFolder, const TXString& subFolder) = 0;
  virtual VCOMError SetFullPath(const TXString& path) = 0;
  virtual VCOMError GetFullPath(TXString& path) = 0;
  virtual VCOMError ExistsOnDisk(bool& exists) = 0;
  virtual VCOMError CreateOnDisk() = 0;
};

// {885F311B-3795-11DB-9C35-00508D5E9851}
constexpr SdkIID IID_FileChooser = {0x885F311B, 0x3795, 0x11DB, {0x9C, 0x35, 0x00, 0x50, 0x8D, 0x5E, 0x98, 0x51}};

// The open and save dialogs.
class IFileChooser : public ISdkUnknown {
 public:
  virtual VCOMError SetDefaultFileName(const TXString& name) = 0;
  // The extension the chosen files have, without the dot.
  virtual VCOMError SetFileType(const TXString& extension) = 0;
  virtual VCOMError SetDefaultFolder(IFolderIdentifier* folder) = 0;
  // kVCOMError_NoError when the user chose; any other value when cancelled.
  virtual VCOMError RunOpenDialog() = 0;
  virtual VCOMError RunSaveDialog() = 0;
  // Chosen file `index`, with a reference for the caller; an error when none.
  virtual VCOMError GetSelectedFile(Sint32 index, IFileIdentifier** outFile) = 0;
};
