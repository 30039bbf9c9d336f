#include <cstring>
#include <exception>
#include <string>

#include "export/ExportSteps.h"
#include "export/Walk.h"
#include "filereplace/FileReplace.h"
#include "materials/TSClassOrTxture.h"
#include "sdk/Filing.h"
#include "sdk/ISDK.h"
#include "sdk_plugin/PluginGlobals.h"
#include "support/HostUtils.h"
#include "support/ResourceStrings.h"
#include "support/StringForms.h"

namespace {

constexpr const char* kBundleIdentifier = "Solvane.Export";
constexpr const char* kSceneExtension = "slv";
constexpr size_t kInfoRoom = 64;
// Texts of the miscellaneous table whose ^0 is the file and the reason.
constexpr short kSceneNotWrittenText = 24;
constexpr short kSceneNotReadText = 25;

// One reference to a host interface, released at the end of the scope.
template <class T>
class HostRef {
 public:
  HostRef() = default;
  ~HostRef() {
    if (fPtr) fPtr->Release();
  }
  HostRef(const HostRef&) = delete;
  HostRef& operator=(const HostRef&) = delete;
  T** put() { return &fPtr; }
  T* get() const { return fPtr; }
  T* operator->() const { return fPtr; }
  explicit operator bool() const { return fPtr != nullptr; }

 private:
  T* fPtr = nullptr;
};

template <class T>
void QueryHost(const SdkIID& iid, HostRef<T>& out) {
  ISdkUnknown* unknown = nullptr;
  if (GS_SdkQueryInterface(gCBP, &iid, &unknown) == kVCOMError_NoError && unknown)
    *out.put() = static_cast<T*>(unknown);
}

// Copies UTF-8 text into a buffer of kInfoRoom bytes, cut before a character
// that would not fit whole.
void CopyUtf8Cut(const std::string& text, char* out) {
  const size_t n = UTF8PrefixLength(text, kInfoRoom - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

// The alert that says which file failed and why.
void AlertFileProblem(short textEntry, const std::string& detail) {
  TXString text;
  GetSdkRString(text, kMiscStrings, textEntry);
  std::string message = text.ToUTF8();
  const std::string::size_type at = message.find("^0");
  if (at == std::string::npos) message += (message.empty() ? "" : " ") + detail;
  else message.replace(at, 2, detail);
  if (gSDK) gSDK->AlertInform(TXString(message));
}

std::string FileAndReason(const std::string& path, const std::string& reason) { return "'" + path + "': " + reason; }

// Whether the scene can go to path once the walk is done, asked before it.
bool CanWrite(const std::string& path) {
  std::string target;
  const filereplace::Status status = filereplace::Check(path, target);
  if (status.ok()) return true;
  AlertFileProblem(kSceneNotWrittenText, FileAndReason(path, status.reason()));
  return false;
}

std::string FullPath(IFileIdentifier* file) {
  TXString path;
  if (file->GetFileFullPath(path) != kVCOMError_NoError) return std::string();
  return path.ToUTF8();
}

SlvKit::ISlvGeometry* FirstGeometry(SlvKit::ISlvMgr& manager) {
  SlvKit::ISlvGeometry* geometry = manager.objects()->get(0);
  // A scene without geometry gets a geometry object to receive the walk.
  return geometry ? geometry : manager.objects()->add(-1);
}

template <class T>
void ClearList(SlvKit::ISlvList<T>* list) {
  while (list->count() > 0 && list->remove(-1)) {
  }
}

// New file: the scene's objects around the walk.
Sint32 BuildNewScene(SlvKit::ISlvMgr& manager) {
  gExp->geometry = manager.objects()->add(-1);
  gExp->layer = manager.layers()->add(-1);
  if (!gExp->geometry || !gExp->layer) return kErrStore;
  gExp->layer->identity()->setName("Layer1");
  WritePOV();
  SlvKit::ISlvInstance* instance = manager.instances()->add(-1);
  if (!instance) return kErrStore;
  instance->setLayer(manager.layers()->get(0)->identity()->id());
  instance->setKind("ModelObject");
  instance->identity()->setName("DrawingExport");

  Sint32 r = WriteShadingInfo();
  if (r == 0) r = _DoExportSLV2();
  instance->reference()->setId(gExp->geometry->identity()->id());
  return r;
}

// Update: the scene as read, its geometry and (on request) lights emptied.
// The file is not touched when it cannot be read.
Sint32 LoadScene(SlvKit::ISlvMgr& manager, const std::string& path) {
  try {
    SlvKit::CSlvFileReadStream stream(path.c_str());
    SlvKit::ISlvMgr::eReadability readability = SlvKit::ISlvMgr::eNotASceneFile;
    SlvKit::CSlvVersion version;
    SlvKit::ISlvMgr::checkFormat2(stream, readability, version, nullptr, 0);
    if (!SlvKit::ISlvMgr::isReadable(readability)) return kErrSceneFormat;
    if (!manager.read(stream, 0)) return kErrSceneUnreadable;
  } catch (const std::exception& e) {
    // The file cannot be opened: the library's text names it and the reason.
    AlertFileProblem(kSceneNotReadText, e.what());
    return kErrSceneUnreadable;
  }
  return 0;
}

Sint32 UpdateScene(SlvKit::ISlvMgr& manager) {
  gExp->geometry = FirstGeometry(manager);
  if (!gExp->geometry) return kErrStore;
  ClearList(gExp->geometry->points());
  ClearList(gExp->geometry->faces());
  if (Global->ReplaceLights) ClearList(manager.lights());
  Sint32 r = UpdateShaders();
  if (r == 0) r = _DoExportSLV2();
  return r;
}

}  // namespace

void MakeInfoStrings(char* creator, char* version) {
  TXString text;
  GetSdkRString(text, kMiscStrings, 21);
  CopyUtf8Cut(text.ToUTF8(), creator);

  unsigned char pversion[256] = {0};
  char cversion[256];
  GetExternalVers(kBundleIdentifier, pversion);
  P2CStrCopy(pversion, cversion);
  try {
    CopyUtf8Cut(SlvKit::CSlvUtf8Transcoder(SlvKit::eSlvMacRoman).toUtf8(cversion), version);
  } catch (const std::exception&) {
    version[0] = 0;
  }
}

Sint32 _DoExportSLV1() {
  tabShader* table = Global->table;
  if (auto* keyed = dynamic_cast<TSClassOrTxture*>(table))
    if (const Sint16 r = NoteKeysOfTheWalk(*keyed)) return r;
  if (!table->IsOkForExport()) return table->GetShaderInfo() == kModeTexture ? kErrTextureNameTooLong : kErrNameTooLong;

  char creator[kInfoRoom];
  char version[kInfoRoom];
  MakeInfoStrings(creator, version);

  HostRef<IFileIdentifier> document;
  gSDK->GetActiveDocumentFile(document.put());
  TXString defaultName;
  HostRef<IFolderIdentifier> defaultFolder;
  const bool hasName = document && document->GetFileNameWithoutExtension(defaultName) == kVCOMError_NoError;
  if (hasName) defaultName += ".slv";
  if (document) document->GetFolder(defaultFolder.put());

  HostRef<IFileChooser> chooser;
  QueryHost(IID_FileChooser, chooser);
  if (!chooser) return kExportRefused;

  const bool newFile = Global->NewFileMode;
  if (newFile) {
    if (hasName) chooser->SetDefaultFileName(defaultName);
    if (defaultFolder) chooser->SetDefaultFolder(defaultFolder.get());
  }
  chooser->SetFileType(kSceneExtension);
  if ((newFile ? chooser->RunSaveDialog() : chooser->RunOpenDialog()) != kVCOMError_NoError) return kExportDone;

  HostRef<IFileIdentifier> chosen;
  if (chooser->GetSelectedFile(0, chosen.put()) != kVCOMError_NoError || !chosen) return kExportRefused;
  const Sint32 notWritten = newFile ? kErrNewNotWritten : kErrUpdateNotWritten;
  if (const std::string given = FullPath(chosen.get()); filereplace::NamesNoFile(given)) {
    if (given.empty()) return kExportRefused;
    AlertFileProblem(newFile ? kSceneNotWrittenText : kSceneNotReadText, FileAndReason(given, "no file name"));
    return newFile ? kErrNewNotWritten : kErrSceneUnreadable;
  }
  if (newFile) chosen->SetFileExtension(kSceneExtension);
  const std::string path = FullPath(chosen.get());
  if (path.empty()) return kExportRefused;

  SlvKit::ISlvMgr& manager = *gExp->manager;
  Sint32 r;
  if (newFile) {
    if (!CanWrite(path)) return notWritten;
    r = BuildNewScene(manager);
  } else {
    r = LoadScene(manager, path);
    if (r != 0) return r;
    if (!CanWrite(path)) return notWritten;
    r = UpdateScene(manager);
  }
  // The set-up failed or an error stopped the walk: the chosen file keeps
  // its bytes rather than taking a scene without the drawing's geometry.
  if (r != 0) return r;

  manager.setInfo(creator, version, SlvKit::eSlvUtf8);
  try {
    SlvKit::CSlvFileWriteStream stream(path.c_str());
    manager.write(stream, 0);
  } catch (const std::exception& e) {
    AlertFileProblem(kSceneNotWrittenText, e.what());
    r = notWritten;
  } catch (...) {
    r = notWritten;
  }
  return r;
}
