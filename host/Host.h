// The stand-in host application: one open document, the resource files of the
// loaded modules, the callback block and the main service interface that
// plug-ins call, and what the user would have seen (alerts).
#pragma once

#include <filesystem>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/Document.h"
#include "host/Resources.h"
#include "sdk/CallBack.h"
#include "sdk/ISDK.h"

namespace host {

struct InterfaceRegistration {
  SdkIID iid;
  SdkIID category;
  void* moduleInfo;
};

class Host;
// Registers the component interfaces every host has (files, folders, ...).
void RegisterStandardInterfaces(Host& host);

class Host {
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  Document& document() { return *fDocument; }
  void SetDocument(std::unique_ptr<Document> document);

  ResourceSet& resources() { return fResources; }
  CallBackPtr callbackBlock() { return &fCallBack; }
  ISDK* mainService();

  // Alerts the plug-in showed, oldest first. With echo on they are also
  // printed on standard error as they come.
  const std::vector<std::string>& alerts() const { return fAlerts; }
  void ClearAlerts() { fAlerts.clear(); }
  void SetEchoAlerts(bool echo) { fEchoAlerts = echo; }
  void RecordAlert(const std::string& text);

  // Every call a plug-in made into the host, callbacks and service alike.
  Uint64 callCount() const { return fCallCount; }
  void CountCall() { ++fCallCount; }

  // What modules registered through the callback block.
  std::vector<InterfaceRegistration>& registrations() { return fRegistrations; }
  Sint32 lastModuleVersion() const { return fLastModuleVersion; }
  void SetLastModuleVersion(Sint32 v) { fLastModuleVersion = v; }

  // Library routines that a plug-in may look up and call by name: those a
  // test adds here, then those of the loaded modules. A call answers false
  // when it could not be made.
  using LibraryRoutine = std::function<bool(VSFunctionArgs& args)>;
  std::map<std::string, LibraryRoutine>& libraryRoutines() { return fLibraryRoutines; }
  // A module's routines, added when it is loaded and removed with it; of two
  // modules with one name the first loaded answers.
  void AddModuleRoutine(const std::string& name, const void* module, LibraryRoutine call) {
    fModuleRoutines.push_back({name, module, std::move(call)});
  }
  void RemoveModuleRoutines(const void* module) {
    std::erase_if(fModuleRoutines, [module](const ModuleRoutine& r) { return r.module == module; });
  }
  // The routine called `name`, or null.
  const LibraryRoutine* FindLibraryRoutine(const std::string& name) const {
    if (auto it = fLibraryRoutines.find(name); it != fLibraryRoutines.end()) return &it->second;
    for (const ModuleRoutine& r : fModuleRoutines)
      if (r.name == name) return &r.call;
    return nullptr;
  }

  // Memory the plug-in took with GS_NewPtr and has not given back.
  std::set<char*>& pointers() { return fPointers; }

  // Every resource-string lookup: list name, key and flag.
  struct ResourceRequest {
    std::string listName, key;
    Sint16 flag;
  };
  std::vector<ResourceRequest>& resourceRequests() { return fResourceRequests; }

  // Undo requests and numbered requests, as they came.
  std::vector<std::string>& undoLog() { return fUndoLog; }
  std::vector<Sint16>& requestLog() { return fRequestLog; }

  // Component interfaces a plug-in may ask for by identifier: each query
  // makes a new object (reference count 0; the query adds the caller's).
  using InterfaceFactory = std::function<ISdkUnknown*(Host&)>;
  void RegisterInterface(const SdkIID& iid, InterfaceFactory factory);
  ISdkUnknown* CreateInterface(const SdkIID& iid);

  // Where the host's folders (by folder kind) lie: DefaultFolderRoot()
  // (host/Filing.h) unless set; tests point it at their own.
  const std::filesystem::path& folderRoot() const { return fFolderRoot; }
  void SetFolderRoot(const std::filesystem::path& root) { fFolderRoot = root; }

  // The answers the file chooser gives, oldest first; with none left a
  // dialog is cancelled.
  struct FileChoice {
    bool cancel = false;
    std::string path;
  };
  std::deque<FileChoice>& fileChoices() { return fFileChoices; }
  // File dialogs cancelled because no answer was left.
  int unansweredFileDialogs = 0;

  // The yes/no questions asked, oldest first, and the answers the user
  // gives them (true yes), oldest first; with none left the answer is no.
  std::vector<std::string>& questions() { return fQuestions; }
  std::deque<bool>& yesNoAnswers() { return fYesNoAnswers; }

  // The help topics plug-ins asked to show, oldest first.
  std::vector<std::string>& helpTopics() { return fHelpTopics; }

  // What the progress dialogs showed; `cancelAfterAdvances` >= 0 makes the
  // user cancel at that advance. With `offerProgress` false the host has no
  // progress dialog to give.
  struct ProgressLog {
    int dialogs = 0;
    std::string title, message;
    Uint32 steps = 0;
    Uint32 advanced = 0;
    int advances = 0;
    bool open = false;
  };
  ProgressLog& progress() { return fProgress; }
  int cancelAfterAdvances = -1;
  bool offerProgress = true;
  bool echoProgress = false;

  // Screen invalidation, switched off by plug-ins around long work.
  bool screenInvalidation = true;
  int exportsEnded = 0;
  // The host's memory for one conversion into 3D polygons: at most this many
  // polygons and vertices together; a larger one makes nothing and fails as
  // an allocation does, with std::bad_alloc.
  Uint64 conversionLimit = Uint64(1) << 22;
  // Objects the conversions looked at, to show what they cost.
  Uint64 conversionSteps = 0;
  // Converted groups and the objects they came from, as announced.
  std::vector<std::pair<MCObjectHandle, MCObjectHandle>>& conversions() { return fConversions; }

  static Host& From(const CallBackBlock* cbp) { return *static_cast<Host*>(cbp->hostData); }

 private:
  std::unique_ptr<Document> fDocument;
  ResourceSet fResources;
  CallBackBlock fCallBack;
  std::unique_ptr<ISDK> fMainService;
  std::vector<std::string> fAlerts;
  bool fEchoAlerts = false;
  Uint64 fCallCount = 0;
  std::vector<InterfaceRegistration> fRegistrations;
  Sint32 fLastModuleVersion = 0;
  std::map<std::string, LibraryRoutine> fLibraryRoutines;
  struct ModuleRoutine {
    std::string name;
    const void* module;
    LibraryRoutine call;
  };
  std::vector<ModuleRoutine> fModuleRoutines;
  std::set<char*> fPointers;
  std::vector<std::string> fUndoLog;
  std::vector<Sint16> fRequestLog;
  std::vector<ResourceRequest> fResourceRequests;
  std::vector<std::pair<SdkIID, InterfaceFactory>> fInterfaces;
  std::filesystem::path fFolderRoot;
  std::deque<FileChoice> fFileChoices;
  std::vector<std::string> fQuestions;
  std::deque<bool> fYesNoAnswers;
  std::vector<std::string> fHelpTopics;
  ProgressLog fProgress;
  std::vector<std::pair<MCObjectHandle, MCObjectHandle>> fConversions;
};

}  // namespace host
