// slvhost: the command-line host. Loads a drawing and the plug-in bundle and
// calls one routine of the plug-in's function library.
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/DrawingFile.h"
#include "host/Host.h"
#include "host/Module.h"

namespace fs = std::filesystem;

namespace {

// Printed to standard output for --help and to standard error by Usage. A new option needs a line
// here, an entry in kOptions and a case in Run.
const char kUsage[] =
    "usage: slvhost call DRAWING ROUTINE [ARGS...] [options]\n"
    "       slvhost --help | --version\n"
    "\n"
    "Opens DRAWING (a drawing file, see docs/drawing-format.md), loads the\n"
    "plug-in bundle and calls ROUTINE of its function library with ARGS, one\n"
    "per parameter: a Boolean is true, True, TRUE or 1, or false, False, FALSE\n"
    "or 0; any other parameter a decimal number. Prints the routine's result;\n"
    "alerts the plug-in shows go to standard error.\n"
    "A routine whose result is a number answers an error code: any code but 0\n"
    "is explained on standard error from the plug-in's own messages.\n"
    "The open document's file is DRAWING (an export names its scene after it).\n"
    "Options may come anywhere; after -- everything is an argument (so a\n"
    "negative number goes after --). Options take their value as --opt=VALUE\n"
    "or --opt VALUE.\n"
    "\n"
    "options:\n"
    "  --plugin=BUNDLE     the plug-in bundle folder (default: the one beside\n"
    "                      this program, ../plugins/SolvaneExport.bundle)\n"
    "  --resources=DIR     a folder of resource files searched before the\n"
    "                      bundle's own\n"
    "  --save-as=FILE      the answer of the next file dialog: FILE is chosen\n"
    "  --open=FILE         the same, for an open dialog\n"
    "  --cancel            the next file dialog is cancelled\n"
    "                      (these three may be repeated; they answer the\n"
    "                      dialogs in order, and a dialog with no answer left\n"
    "                      is cancelled, which is said on standard error)\n"
    "  --save-drawing=FILE after the call, writes the document to FILE (the\n"
    "                      export keeps its material table in the document)\n"
    "  -h, --help          this text\n"
    "  --version           the version of slvhost\n"
    "\n"
    "The progress dialog of a routine is drawn as a bar on standard error.\n"
    "\n"
    "exit status: 0 when the routine ran and answered no error code, 1 when it\n"
    "answered an error code or on any other error, 2 on bad usage (a routine\n"
    "the plug-in does not have, or wrong arguments among them)\n";

// The plug-in's table of error texts in its resource file, keyed by code.
const char kErrorTable[] = "/Strings/11000 *";

// /proc/self/exe is Linux's link to the running program. Two steps up leave its folder:
// /opt/x/bin/slvhost gives /opt/x/plugins/SolvaneExport.bundle. If the link cannot be read, the
// path is relative to the current directory.
fs::path DefaultBundle() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "plugins/SolvaneExport.bundle";
  return self.parent_path().parent_path() / "plugins" / "SolvaneExport.bundle";
}

// The pointer is used just during the call, so callers may pass c_str() of a temporary string.
int Usage(const char* problem) {
  std::fprintf(stderr, "slvhost: %s\n\n%s", problem, kUsage);
  return 2;
}

// Values from 256 up stay clear of the characters used for short options. BadOption compares
// against kPlugin, so it must remain the first entry.
enum Option { kPlugin = 256, kResources, kSaveAs, kOpen, kCancel, kSaveDrawing, kVersion };

const option kOptions[] = {
    {"plugin", required_argument, nullptr, kPlugin},
    {"resources", required_argument, nullptr, kResources},
    {"save-as", required_argument, nullptr, kSaveAs},
    {"open", required_argument, nullptr, kOpen},
    {"cancel", no_argument, nullptr, kCancel},
    {"save-drawing", required_argument, nullptr, kSaveDrawing},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// "--opt" of "--opt=value".
std::string OptionName(const std::string& word) { return word.substr(0, word.find('=')); }

// What getopt_long refused: `word` is the argument it stopped at.
std::string BadOption(const std::string& word, int opt) {
  if (opt >= kPlugin) return "option " + OptionName(word) + " takes no value";
  if (opt >= '0' && opt <= '9') return std::string("unknown option -") + char(opt) + " (a negative number goes after --)";
  if (opt) return std::string("unknown option -") + char(opt);
  return "unknown option " + word;
}

// "no arguments", "1 argument (A)", "2 arguments (A, B)".
std::string ParameterList(const std::vector<host::RoutineParam>& params) {
  if (params.empty()) return "no arguments";
  std::string list = std::to_string(params.size()) + (params.size() == 1 ? " argument (" : " arguments (");
  for (size_t i = 0; i < params.size(); ++i) list += (i ? ", " : "") + params[i].name;
  return list + ")";
}

// The result as an error code, for routines that answer a number.
std::optional<long long> ErrorCode(const VSArgValue& result) {
  if (result.type == kVSType_Integer) return result.intValue;
  if (result.type == kVSType_LongInt) return result.longValue;
  return std::nullopt;
}

// Parses the whole command line before creating the host, so bad usage loads nothing. Then the
// order is document, plug-in, arguments, call, result, save. Returns the exit status; exceptions
// other than DrawingFileError go to main.
int Run(int argc, char** argv) {
  fs::path bundle = DefaultBundle();
  std::vector<fs::path> resourceDirs;
  std::vector<host::Host::FileChoice> choices;
  fs::path saveDrawing;
  opterr = 0;  // our own messages, which name the program as "slvhost"
  // The leading colon in ":h" makes getopt_long return ':' for a missing value and '?' for an
  // unknown option, which lets the two get different messages.
  for (int c; (c = getopt_long(argc, argv, ":h", kOptions, nullptr)) != -1;) {
    switch (c) {
      case 'h':
        std::fputs(kUsage, stdout);
        return 0;
      case kVersion:
        std::printf("slvhost %s\n", SLV_VERSION);
        return 0;
      case kPlugin:
      case kResources:
      case kSaveAs:
      case kOpen:
      case kSaveDrawing:
        // getopt_long accepts --plugin= with an empty value, so that is refused here. It also
        // means that an empty saveDrawing later can be read as "option not given".
        if (!*optarg) return Usage((OptionName(argv[optind - 1]) + " needs a value").c_str());
        break;
      default:
        break;
    }
    switch (c) {
      case kPlugin:
        bundle = optarg;
        break;
      case kResources:
        resourceDirs.emplace_back(optarg);
        break;
      case kSaveAs:
      case kOpen:
        // Both options feed one queue, in command-line order. The first field says whether the
        // dialog is cancelled: --save-as=a --cancel gives {false, "a"}, {true, ""}.
        choices.push_back({false, optarg});
        break;
      case kCancel:
        choices.push_back({true, ""});
        break;
      case kSaveDrawing:
        saveDrawing = optarg;
        break;
      case ':':
        return Usage((OptionName(argv[optind - 1]) + " needs a value").c_str());
      default:
        return Usage(BadOption(argv[optind - 1], optopt).c_str());
    }
  }
  // getopt_long has moved the options to the front and dropped the first --, so the plain words
  // start at optind: call d.txt Foo -- -5 leaves call, d.txt, Foo, -5.
  std::vector<std::string> positional(argv + optind, argv + argc);
  if (positional.empty()) return Usage("no command given");
  if (positional[0] != "call") return Usage(("unknown command " + positional[0]).c_str());
  if (positional.size() < 3) return Usage("call needs a drawing and a routine name");
  // These are references into positional, so that vector must not change from here on.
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
  // The error_code overload does not throw; if the absolute path cannot be formed, the path is
  // used as it was typed.
  fs::path documentPath = fs::absolute(drawingFile, ec);
  app.document().SetFilePath((ec ? fs::path(drawingFile) : documentPath).string());
  for (const host::Host::FileChoice& c : choices) app.fileChoices().push_back(c);

  // Shared by Load, ParseArgument and Call, and read right after one of them has reported failure.
  std::string error;
  // Declared after app, and so destroyed before it: the module was loaded with a reference to that
  // host.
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
    return 2;
  }
  // The counts must agree before the loop below, which uses the same index for argTexts and
  // routine->params.
  if (argTexts.size() != routine->params.size()) {
    std::fprintf(stderr, "slvhost: %s takes %s; %zu given\n", routineName.c_str(),
                 ParameterList(routine->params).c_str(), argTexts.size());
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
  // From here on a failure is recorded rather than returned at once, so that the later messages
  // and the saving of the document still happen.
  int status = 0;
  // The result is what a caller reads: one that did not get there is a failure.
  if (std::printf("%s\n", host::FormatValue(result).c_str()) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "slvhost: cannot write the result: %s\n", std::strerror(errno));
    status = 1;
  }
  // An unanswered dialog is reported but leaves the status alone; what the routine made of the
  // cancel shows in its own result.
  if (const int n = app.unansweredFileDialogs; n == 1)
    std::fprintf(stderr, "slvhost: the file dialog had no answer left and was answered with cancel "
                         "(--save-as=FILE or --open=FILE answers it)\n");
  else if (n > 1)
    std::fprintf(stderr, "slvhost: %d file dialogs had no answer left and were answered with cancel "
                         "(--save-as=FILE or --open=FILE answers each)\n", n);
  // The optional is tested before it is read. An Integer result of 7 looks up the text under key
  // "7" and makes the status 1; a 0 prints nothing here.
  if (std::optional<long long> code = ErrorCode(result); code && *code != 0) {
    std::optional<std::string> text = app.resources().Lookup(module->resourceId() + kErrorTable, std::to_string(*code));
    std::fprintf(stderr, "slvhost: %s answered error %lld: %s\n", routineName.c_str(), *code,
                 text ? text->c_str() : "the plug-in has no message for this code");
    status = 1;
  }
  // The document is saved whatever the routine answered: it may have changed either way.
  if (!saveDrawing.empty()) {
    try {
      host::SaveDrawing(app.document(), saveDrawing);
    } catch (const host::DrawingFileError& e) {
      std::fprintf(stderr, "slvhost: %s\n", e.what());
      // A failed save gives 1 even when the routine itself answered 0.
      return 1;
    }
  }
  return status;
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
  // Reached from both handlers; a normal run has already returned the status from Run.
  return 1;
}
