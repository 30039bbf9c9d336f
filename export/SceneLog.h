// The scene library's warnings of one export, as lines of a text log file.
#pragma once

#include <string>

#include "sdk/Types.h"
#include "slvkit/SlvKit.h"
#include "support/MyFile.h"

// Handed to the scene manager for the length of one export run; it must
// outlive the manager. The log (resource text 20 of the texts table, in host
// folder 1) is made afresh, replacing an older one, only when the first
// warning arrives that is still to be kept: once the export has started on
// the scene's material list (Global->inShaders), warnings are dropped. A log
// that cannot be made is tried again at the next warning. A log that lost
// lines (a write or its close failed) is closed, named in the system log, and
// takes no more warnings in this run; no failure of the log reaches the
// export.
class CSimpleFeedback final : public SlvKit::ISlvFeedback {
 public:
  CSimpleFeedback() = default;
  // Closes the log when it is open.
  ~CSimpleFeedback();
  CSimpleFeedback(const CSimpleFeedback&) = delete;
  CSimpleFeedback& operator=(const CSimpleFeedback&) = delete;

  // text: one NUL-terminated line, written with a CR; null is dropped. The
  // manager is not used and may be null.
  void warning(SlvKit::ISlvMgr* manager, const char* text) override;
  // Always true: the library's consistency checks run.
  bool check() override { return true; }

  // Opens the log afresh; it stays closed when it cannot be made.
  void CreateLogFile();
  bool IsLogOpen() const { return fLogOpen != 0; }

 private:
  void CloseLog();

  MyFile fLog;
  Uint8 fLogOpen = 0;
  Uint8 fLogLost = 0;
  std::string fPath;
};
