#include "export/SceneLog.h"

#include "export/ExportState.h"
#include "support/PrefFiles.h"
#include "support/ResourceStrings.h"

namespace {

constexpr short kLogNameEntry = 20;
constexpr short kLogFolderKind = 1;
constexpr OSType kTextType = MakeOSType('T', 'E', 'X', 'T');
constexpr OSType kTextCreator = MakeOSType('t', 't', 'x', 't');

}  // namespace

CSimpleFeedback::~CSimpleFeedback() {
  if (fLogOpen) fLog.MyFSClose();
}

void CSimpleFeedback::warning(SlvKit::ISlvMgr*, const char* text) {
  if (!text) return;
  if (Global && Global->inShaders) return;
  if (!fLogOpen) CreateLogFile();
  if (!fLogOpen) return;
  fLog.MyWritelnCStr(text);
}

void CSimpleFeedback::CreateLogFile() {
  TXString name;
  GetVWRString(name, kMiscStrings, kLogNameEntry);
  // Without a name the path would be the folder itself.
  if (name.IsEmpty()) return;
  char path[kPrefPathRoom];
  if (DvkGetFolderSpec(kLogFolderKind, name, false, path) != 0) return;
  if (fLog.MyFSOpenW(path, kTextType, kTextCreator, 0) == 0) fLogOpen = 1;
}
