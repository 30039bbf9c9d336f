// slvhost: the command-line host. Loads a drawing and the plug-in bundle and
// calls one routine of the plug-in's function library.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <filesystem>
#include <string>
#include <vector>

#include "host/DrawingFile.h"
#include "host/Host.h"
#include "host/Module.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: slvhost call DRAWING ROUTINE [ARGS...] [options]\n"
    "\n"
    "Opens DRAWING (a drawing file, see docs/drawing-format.md), loads the\n"
    "plug-in bundle and calls ROUTINE of its function library with ARGS, one\n"
    "per parameter (true/false for Booleans, decimal numbers otherwise). Prints\n"
    "the routine's result; alerts the plug-in shows go to standard error.\n"
    "The open document's file is DRAWING (an export names its scene after it).\n"
    "\n"
    "options:\n"
    "  --plugin BUNDLE     the plug-in bundle folder (default: the one built\n"
    "                      beside this program, ../plugins/SolvaneExport.bundle)\n"
    "  --resources DIR     a folder of resource files searched before the\n"
    "                      bundle's own\n"
    "  --save-as FILE      the answer of the next file dialog: FILE is chosen\n"
    "  --open FILE         the same, for an open dialog\n"
    "  --cancel            the next file dialog is cancelled\n"
    "                      (these three may be repeated; they answer the\n"
    "                      dialogs in order, and a dialog with no answer left\n"
    "                      is cancelled)\n"
    "  --save-drawing FILE after the call, writes the document to FILE (the\n"
    "                      export keeps its material table in the document)\n"
    "  --help              this text\n"
    "\n"
    "The progress dialog of a routine is drawn as a bar on standard error.\n"
    "\n"
    "exit status: 0 when the routine ran, 1 on an error, 2 on bad usage\n";

fs::path DefaultBundle() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "plugins/SolvaneExport.bundle";
  return self.parent_path().parent_path() / "plugins" / "SolvaneExport.bundle";
}

int Usage(const char* problem) {
  std::fprintf(stderr, "slvhost: %s\n\n%s", problem, kUsage);
  return 2;
}

int Run(int argc, char** argv) {
  std::vector<std::string> positional;
  fs::path bundle = DefaultBundle();
  std::vector<fs::path> resourceDirs;
  std::vector<host::Host::FileChoice> choices;
  fs::path saveDrawing;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--plugin" || a == "--resources") {
      if (i + 1 >= argc) return Usage((a + " needs a folder").c_str());
      (a == "--plugin" ? bundle : resourceDirs.emplace_back()) = argv[++i];
      continue;
    }
    if (a == "--save-as" || a == "--open") {
      if (i + 1 >= argc) return Usage((a + " needs a file").c_str());
      choices.push_back({false, argv[++i]});
      continue;
    }
    if (a == "--cancel") {
      choices.push_back({true, ""});
      continue;
    }
    if (a == "--save-drawing") {
      if (i + 1 >= argc) return Usage("--save-drawing needs a file");
      saveDrawing = argv[++i];
      if (saveDrawing.empty()) return Usage("--save-drawing needs a file");
      continue;
    }
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) return Usage(("unknown option " + a).c_str());
    positional.push_back(a);
  }
  if (positional.empty()) return Usage("no command given");
  if (positional[0] != "call") return Usage(("unknown command " + positional[0]).c_str());
  if (positional.size() < 3) return Usage("call needs a drawing and a routine name");
  const std::string& drawingFile = positional[1];
  const std::string& routineName = positional[2];
  std::vector<std::string> argTexts(positional.begin() + 3, positional.end());

  host::Host app;
  app.SetEchoAlerts(true);
  app.echoProgress = true;
  try {
    app.SetDocument(host::LoadDrawing(drawingFile));
  } catch (const host::DrawingFileError& e) {
    std::fprintf(stderr, "slvhost: %s\n", e.what());
    return 1;
  }
  // The document is the file it was opened from.
  std::error_code ec;
  fs::path documentPath = fs::absolute(drawingFile, ec);
  app.document().SetFilePath((ec ? fs::path(drawingFile) : documentPath).string());
  for (const host::Host::FileChoice& c : choices) app.fileChoices().push_back(c);

  std::string error;
  std::unique_ptr<host::PluginModule> module = host::PluginModule::Load(app, bundle, error);
  if (!module) {
    std::fprintf(stderr, "slvhost: %s\n", error.c_str());
    return 1;
  }
  for (const fs::path& dir : resourceDirs) app.resources().AddSearchRoot(dir);

  const host::RoutineInfo* routine = module->FindRoutine(routineName);
  if (!routine) {
    std::fprintf(stderr, "slvhost: the plug-in has no routine \"%s\"; it has:", routineName.c_str());
    for (const auto& r : module->routines()) std::fprintf(stderr, " %s", r.name.c_str());
    std::fprintf(stderr, "\n");
    return 1;
  }
  if (argTexts.size() != routine->params.size()) {
    std::string want;
    for (const auto& p : routine->params) want += " " + p.name;
    std::fprintf(stderr, "slvhost: %s takes %zu argument(s):%s; %zu given\n", routineName.c_str(),
                 routine->params.size(), want.c_str(), argTexts.size());
    return 2;
  }
  std::vector<VSArgValue> args(argTexts.size());
  for (size_t i = 0; i < argTexts.size(); ++i) {
    if (!host::ParseArgument(argTexts[i], routine->params[i].type, args[i], error)) {
      std::fprintf(stderr, "slvhost: argument %s: %s\n", routine->params[i].name.c_str(), error.c_str());
      return 2;
    }
  }
  VSArgValue result;
  if (!module->Call(routineName, args, result, error)) {
    std::fprintf(stderr, "slvhost: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", host::FormatValue(result).c_str());
  if (!saveDrawing.empty()) {
    try {
      host::SaveDrawing(app.document(), saveDrawing);
    } catch (const host::DrawingFileError& e) {
      std::fprintf(stderr, "slvhost: %s\n", e.what());
      return 1;
    }
  }
  return 0;
}

}  // namespace

// Whatever escapes is reported as an error, never an abort.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "slvhost: out of memory\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "slvhost: %s\n", e.what());
  }
  return 1;
}
