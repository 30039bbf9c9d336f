// Open, save and folder panels. There is no screen: a panel takes the next
// scripted answer, first from the program's queue (QueuePanelAnswer,
// QueuePanelCancel), then from the environment, and is cancelled when both
// are exhausted.
//
// SLV_PANEL_ANSWERS holds answers separated by ':' (so its paths cannot hold
// one); an entry "cancel" cancels that panel and empty entries are skipped.
// It is read once, at the first panel of the process. Relative paths are
// taken from the current folder.
//
// An answer stands for what the user picked, and a panel only lets a user
// pick what it offers: an open panel refuses (as a cancel, with a line in the
// system log) a path that does not exist, is not of the kind asked for, or
// whose extension is not allowed; a save panel refuses a path whose folder
// does not exist or that names a folder.
#pragma once

#include <string>
#include <vector>

namespace platform {

// runModal's answers.
constexpr int kModalResponseCancel = 0;
constexpr int kModalResponseOK = 1;

struct PanelRequest {
  bool save = false;  // a save panel; else an open panel
  bool canChooseFiles = true;
  bool canChooseDirectories = false;
  bool allowsMultipleSelection = false;
  std::vector<std::string> allowedFileTypes;  // extensions without '.', any case; empty: all
  std::string nameFieldStringValue;           // save panel: proposed name (UTF-8)
  bool treatsFilePackagesAsDirectories = false;
};

// Runs the panel modally. kModalResponseOK with the chosen absolute path
// (UTF-8, lexically normal), or kModalResponseCancel with `path` untouched.
int RunPanel(const PanelRequest& request, std::string& path);

// Scripted answers, taken in order by the coming panels.
void QueuePanelAnswer(const std::string& path);
void QueuePanelCancel();
// Drops the program's queued answers (not those of the environment).
void ClearPanelAnswers();

// The request of the last panel run (a default request before any).
PanelRequest LastPanelRequest();

}  // namespace platform
