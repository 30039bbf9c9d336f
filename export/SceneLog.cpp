/*
 * Each kept warning becomes one line of a log opened on demand. A failed write and destruction
 * both end in CloseLog. fLogOpen tells whether there is a file to close; fLogLost, once set, is
 * never cleared.
 */
#include "export/SceneLog.h"

#include "export/ExportState.h"
#include "platform/SystemLog.h"
#include "support/PrefFiles.h"
#include "support/ResourceStrings.h"

namespace {

constexpr short kLogNameEntry = 20;
constexpr short kLogFolderKind = 1;
constexpr OSType kTextType = MakeOSType('T', 'E', 'X', 'T');
constexpr OSType kTextCreator = MakeOSType('t', 't', 'x', 't');

}  // namespace

CSimpleFeedback::~CSimpleFeedback() {
  if (fLogOpen) CloseLog();
}

void CSimpleFeedback::warning(SlvKit::ISlvMgr*, const char* text) {
  if (!text) return;
  // While Global is null, warnings are kept.
  if (Global && Global->inShaders) return;
  // Made again, the log would lose the lines that did reach it.
  if (fLogLost) return;
  if (!fLogOpen) CreateLogFile();
  if (!fLogOpen) return;
  if (fLog.MyWritelnCStr(text) != 0) CloseLog();
}

void CSimpleFeedback::CloseLog() {
  // Cleared first, so the log counts as closed even when MyFSClose fails.
  fLogOpen = 0;
  if (fLog.MyFSClose() == 0) return;
  fLogLost = 1;
  platform::SystemLog("Could not write the warning log \"" + fPath + "\": warnings were lost");
}

void CSimpleFeedback::CreateLogFile() {
  TXString name;
  GetSdkRString(name, kMiscStrings, kLogNameEntry);
  // Without a name the path would be the folder itself.
  if (name.IsEmpty()) return;
  char path[kPrefPathRoom];
  if (DvkGetFolderSpec(kLogFolderKind, name, false, path) != 0) return;
  if (fLog.MyFSOpenW(path, kTextType, kTextCreator, 0) != 0) return;
  // Set only after a successful open: the early returns leave it 0, which is how warning learns of
  // a failure.
  fLogOpen = 1;
  fPath = path;
}
