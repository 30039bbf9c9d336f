// The file chooser and the progress dialog. There is no screen: the chooser
// answers from the host's queue of file choices, and the progress dialog
// records what it showed (and draws a bar on standard error when asked).
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/Filing.h"
#include "host/Host.h"
#include "platform/Utf8.h"
#include "sdk/Progress.h"

namespace host {
namespace {

class FileChooser : public VCOMImpl<IFileChooser> {
 public:
  explicit FileChooser(Host& host) : fHost(host) {}
  VCOMError SetDefaultFileName(const TXString& name) override {
    fDefaultName = name.ToUTF8();
    return kVCOMError_NoError;
  }
  VCOMError SetFileType(const TXString& extension) override {
    fType = extension.ToUTF8();
    return kVCOMError_NoError;
  }
  VCOMError SetDefaultFolder(IFolderIdentifier* folder) override {
    TXString path;
    // Without a folder or a readable path the earlier default stays, and the call still reports
    // success.
    if (folder && folder->GetFullPath(path) == kVCOMError_NoError) fDefaultFolder = path.ToUTF8();
    return kVCOMError_NoError;
  }
  VCOMError RunOpenDialog() override { return Run(); }
  VCOMError RunSaveDialog() override { return Run(); }
  // A run chooses at most one file, so 0 is the only valid index. It fails before a successful run
  // and after a cancelled one.
  VCOMError GetSelectedFile(Sint32 index, IFileIdentifier** outFile) override {
    if (index != 0 || fChosen.empty() || !outFile) return kVCOMError_Failed;
    IFileIdentifier* file = NewFileIdentifier(fHost);
    file->SetFullPath(TXString(fChosen));
    // This reference is for the caller, who has to release it.
    file->AddRef();
    *outFile = file;
    return kVCOMError_NoError;
  }

 private:
  VCOMError Run() {
    fChosen.clear();
    if (fHost.fileChoices().empty()) {
      ++fHost.unansweredFileDialogs;
      return kVCOMError_Failed;
    }
    Host::FileChoice choice = fHost.fileChoices().front();
    fHost.fileChoices().pop_front();
    if (choice.cancel) return kVCOMError_Failed;
    // The host's names are text: a name that is not UTF-8 would reach the
    // plug-in as another name, so the dialog gives no file for it.
    std::string shown;
    if (platform::utf8::AppendPrintable(choice.path, shown) != 0) {
      fHost.RecordAlert("The file \"" + shown + "\" cannot be chosen: its name is not valid UTF-8.");
      return kVCOMError_NoError;
    }
    fChosen = choice.path;
    return kVCOMError_NoError;
  }
  Host& fHost;
  std::string fDefaultName, fType, fDefaultFolder, fChosen;
};

class ProgressDialog : public VCOMImpl<IProgressDialog> {
 public:
  // The log belongs to the host, so it can still be read once the dialog is gone. The counts start
  // anew here, while `dialogs` goes on counting across dialogs.
  explicit ProgressDialog(Host& host) : fHost(host) {
    ++Log().dialogs;
    Log().open = true;
    Log().advanced = 0;
    Log().advances = 0;
  }
  ~ProgressDialog() override { Log().open = false; }

  VCOMError SetTitle(const TXString& title) override {
    Log().title = title.ToUTF8();
    return kVCOMError_NoError;
  }
  VCOMError SetStyle(Sint32) override { return kVCOMError_NoError; }
  VCOMError SetSteps(Uint32 steps) override {
    Log().steps = steps;
    return kVCOMError_NoError;
  }
  VCOMError SetMessage(const TXString& message) override {
    Log().message = message.ToUTF8();
    return kVCOMError_NoError;
  }
  VCOMError SetTopAndBottomText(const TXString&, const TXString&) override { return kVCOMError_NoError; }
  bool Advance(Uint32 steps) override {
    Host::ProgressLog& log = Log();
    log.advanced += steps;
    ++log.advances;
    // A terminal gets a moving bar; a log only the final state.
    if (fHost.echoProgress && isatty(2)) Draw("\r");
    // True asks the caller to stop. The limit counts calls, not steps: with 3 the third call
    // returns true, with 0 the first, and a negative limit never does.
    return fHost.cancelAfterAdvances >= 0 && log.advances >= fHost.cancelAfterAdvances;
  }
  void Yield() override {}
  VCOMError Close() override {
    // Only an open dialog that has advanced prints its ending, so a second Close adds no line. On
    // a terminal the bar is already there and needs just the newline.
    if (fHost.echoProgress && Log().open && Log().advances > 0) {
      if (!isatty(2)) Draw((program_invocation_short_name + std::string(": ")).c_str());
      std::fprintf(stderr, "\n");
    }
    Log().open = false;
    return kVCOMError_NoError;
  }

 private:
  Host::ProgressLog& Log() { return fHost.progress(); }
  // `lead` returns to the line's start on a terminal, names the program in a log.
  void Draw(const char* lead) {
    const Host::ProgressLog& log = Log();
    // Without a set step count 1 is used, to avoid dividing by zero.
    Uint32 steps = log.steps ? log.steps : 1;
    // At 3 of 8 steps this gives 15 of the 40 marks and 37%, both rounded down. Advancing past the
    // total stays at a full bar and 100%.
    Uint32 filled = std::min<Uint32>(40, Uint32(40.0 * std::min(log.advanced, steps) / steps));
    std::fprintf(stderr, "%s%s [%-40s] %3u%%", lead, log.title.c_str(), std::string(filled, '#').c_str(),
                 unsigned(100.0 * std::min(log.advanced, steps) / steps));
    std::fflush(stderr);
  }
  Host& fHost;
};

}  // namespace

void RegisterDialogInterfaces(Host& host) {
  host.RegisterInterface(IID_FileChooser, [](Host& h) -> ISdkUnknown* { return new FileChooser(h); });
  host.RegisterInterface(IID_ProgressDialog,
                         [](Host& h) -> ISdkUnknown* { return h.offerProgress ? new ProgressDialog(h) : nullptr; });
}

}  // namespace host
