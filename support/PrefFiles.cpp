/*
 * Turns a folder kind and a file name into a full path by asking the host's folder and file
 * interfaces, then reads or replaces a small raw file there. The TXString and Pascal-name calls
 * meet in FullPath, OpenForReading and Replace; they differ in how they treat the folder kind and
 * in the statuses they return. DVKGlobalPref sits on the Pascal-name pair and adds byte order and
 * defaults around it. The free functions keep no state between calls: interfaces are queried anew
 * and released before the return.
 */
#include "support/PrefFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "filereplace/FileReplace.h"
#include "sdk/CallBack.h"
#include "sdk/Filing.h"
#include "sdk_plugin/PluginGlobals.h"
#include "support/StringForms.h"

namespace {

constexpr Sint16 kPIPrefsHostKind = 12;     // for kind 0
constexpr Sint16 kPIPrefsAltHostKind = 2;   // for kind -1
const char* const kPIPrefsFolder = "PI Prefs";

// One host identifier for the length of a call.
template <class I>
class HostIdentifier {
 public:
  explicit HostIdentifier(const SdkIID& iid) {
    ISdkUnknown* unknown = nullptr;
    if (GS_SdkQueryInterface(gCBP, &iid, &unknown) == kVCOMError_NoError) fInterface = static_cast<I*>(unknown);
    else if (unknown) unknown->Release();
  }
  ~HostIdentifier() {
    if (fInterface) fInterface->Release();
  }
  HostIdentifier(const HostIdentifier&) = delete;
  HostIdentifier& operator=(const HostIdentifier&) = delete;
  explicit operator bool() const { return fInterface != nullptr; }
  I* operator->() const { return fInterface; }

 private:
  I* fInterface = nullptr;
};

using Folder = HostIdentifier<IFolderIdentifier>;
using File = HostIdentifier<IFileIdentifier>;

TXString InPIPrefs(const TXString& name) { return TXString(kPIPrefsFolder) + TXString("/") + name; }

// The file's full path into path (kPrefPathRoom bytes). A path with a NUL in
// it would open another file, and a longer one would be cut: both refused.
bool FullPath(Sint16 folderKind, bool userFlag, const TXString& relative, char* path) {
  File file(IID_FileIdentifier);
  TXString full;
  // Set gives the identifier its target before a path is asked of it, and || stops at the first
  // failure, so a null interface is never used.
  if (!file || file->Set(folderKind, userFlag, relative) != kVCOMError_NoError ||
      file->GetFileFullPath(full) != kVCOMError_NoError)
    return false;
  const std::string utf8 = full.ToUTF8();
  // The terminator needs a byte too: with room for 300, a path of 299 bytes passes and one of 300
  // is refused.
  if (utf8.empty() || utf8.size() >= size_t(kPrefPathRoom) || utf8.find('\0') != std::string::npos) return false;
  std::memcpy(path, utf8.c_str(), utf8.size() + 1);
  return true;
}

// The "PI Prefs" step of the TXString forms. False only when the folder
// interface cannot be had, or (reading) the folder is known to be missing.
bool PrepareFolder(short folderKind, bool create, TXString& relative, Sint16& hostKind) {
  if (folderKind != 0) return true;
  Folder folder(IID_FolderIdentifier);
  if (!folder) return false;
  // A refusal by Set or a failed existence query does not end the step; the later path lookup or
  // file access then decides.
  if (folder->Set(kPIPrefsHostKind, true, TXString(kPIPrefsFolder)) == kVCOMError_NoError) {
    bool exists = false;
    if (folder->ExistsOnDisk(exists) == kVCOMError_NoError && !exists) {
      if (!create) return false;
      // The result is not looked at: if the folder is still missing, the temporary cannot be made
      // in it and SetPrefData returns -1.
      folder->CreateOnDisk();
    }
  }
  relative = InPIPrefs(relative);
  hostKind = kPIPrefsHostKind;
  return true;
}

// The first byte is the length and the text has no terminator: 5,'P','r','e','f','s' gives
// "Prefs".
TXString FromPascal(const unsigned char* name) {
  return TXString(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
}

// A preference file is a regular file of its own: a symbolic link planted at
// its name is not followed and a FIFO is not waited on.
FILE* OpenForReading(const char* path) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before fstat could
  // reject it. O_NOFOLLOW covers the last path component only.
  const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  const int status = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::fcntl(fd, F_GETFL) : -1;
  FILE* file = nullptr;
  // The type is known by now, so ordinary blocking reads are restored before stdio takes the
  // descriptor. If fdopen succeeds, fclose ends the descriptor; otherwise it is closed by hand
  // below.
  if (status != -1 && ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != -1) file = ::fdopen(fd, "rb");
  if (!file) ::close(fd);
  return file;
}

// The new record goes to a temporary beside the file and replaces it whole,
// so that a write cut short leaves the old one.
filereplace::Status Replace(const char* path, const char* record, int len) {
  return filereplace::ReplaceFile(path, std::string_view(record, size_t(len)), filereplace::HiddenTemporaries(),
                                  filereplace::Links::kRefuse);
}

}  // namespace

short DvkGetFolderSpec(int folderKind, const TXString& name, bool userFlag, char* path) {
  // Checked before the narrowing: 65536 cast to Sint16 would become 0 and be taken for the "PI
  // Prefs" kind.
  if (!path || folderKind < std::numeric_limits<Sint16>::min() || folderKind > std::numeric_limits<Sint16>::max())
    return -1;
  TXString relative = name;
  Sint16 hostKind = static_cast<Sint16>(folderKind);
  if (folderKind == 0 || folderKind == -1) {
    hostKind = folderKind == 0 ? kPIPrefsHostKind : kPIPrefsAltHostKind;
    Folder folder(IID_FolderIdentifier);
    bool exists = false;
    if (!folder || folder->Set(hostKind, userFlag, TXString(kPIPrefsFolder)) != kVCOMError_NoError ||
        folder->ExistsOnDisk(exists) != kVCOMError_NoError || !exists)
      return -1;
    relative = InPIPrefs(name);
  }
  return FullPath(hostKind, userFlag, relative, path) ? 0 : -1;
}

short SetPrefData(const TXString& name, const char* record, int len, short folderKind) {
  if (!record || len < 1) return -1;
  TXString relative = name;
  Sint16 hostKind = folderKind;
  char path[kPrefPathRoom];
  // PrepareFolder must run first because it rewrites what FullPath uses: "Tool" with kind 0
  // becomes "PI Prefs/Tool" in folder 12, while with kind 5 it stays "Tool" in folder 5.
  if (!PrepareFolder(folderKind, true, relative, hostKind) || !FullPath(hostKind, true, relative, path)) return -1;
  return Replace(path, record, len).ok() ? 0 : -1;
}

short GetPrefsData(const TXString& name, char* record, int len, short folderKind) {
  if (!record || len < 1) return -1;
  TXString relative = name;
  Sint16 hostKind = folderKind;
  char path[kPrefPathRoom];
  if (!PrepareFolder(folderKind, false, relative, hostKind) || !FullPath(hostKind, true, relative, path)) return -1;
  FILE* file = OpenForReading(path);
  if (!file) return -1;
  const size_t read = std::fread(record, 1, size_t(len), file);
  std::fclose(file);
  // A file of 40 bytes read with len 100 answers 0, and bytes 40 to 99 of record keep what the
  // caller put there.
  return read > 0 ? 0 : -1;
}

short GetPrefsData(const unsigned char* name, char* record, int len, short folderKind) {
  if (!name || !record || len < 0) return -1;
  char path[kPrefPathRoom];
  if (short r = DvkGetFolderSpec(folderKind, FromPascal(name), true, path)) return r;
  FILE* file = OpenForReading(path);
  if (!file) return -44;
  const size_t read = std::fread(record, 1, size_t(len), file);
  std::fclose(file);
  // Here the same 40-byte file with len 100 gives -43. With len 0 the answer is 0 once the file
  // opens, and bytes beyond len go unnoticed.
  return read < size_t(len) ? -43 : 0;
}

short SetPrefsData(const unsigned char* name, const char* record, int len, short folderKind) {
  if (!name || !record || len < 0) return -1;
  char path[kPrefPathRoom];
  if (short r = DvkGetFolderSpec(folderKind, FromPascal(name), true, path)) return r;
  const filereplace::Status written = Replace(path, record, len);
  if (written.ok()) return 0;
  return written.step == filereplace::Status::kOpen ? -44 : -43;
}

// ---- DVKGlobalPref ----------------------------------------------------------------

DVKGlobalPref::DVKGlobalPref(int recordSize, const unsigned char* name, short folderKind)
    : fRecordSize(recordSize), fName{}, fFolderKind(folderKind) {
  if (!name) return;
  // A length byte of 200 is cut to 63, so length and text together fit the 64 bytes of fName.
  fName[0] = name[0] < kPrefNameRoom ? name[0] : kPrefNameRoom - 1;
  std::memcpy(fName + 1, name + 1, fName[0]);
}

DVKGlobalPref::DVKGlobalPref(int recordSize, const TXString& name, short folderKind)
    : fRecordSize(recordSize), fName{}, fFolderKind(folderKind) {
  const std::string utf8 = name.ToUTF8();
  const size_t n = UTF8PrefixLength(utf8, size_t(kPrefNameRoom - 1));
  fName[0] = static_cast<unsigned char>(n);
  std::memcpy(fName + 1, utf8.data(), n);
}

DVKGlobalPref::~DVKGlobalPref() = default;

short DVKGlobalPref::Read(char* record) {
  if (!record) return -1;
  const short r = GetPrefsData(fName, record, fRecordSize, fFolderKind);
  // A short read may already have overwritten part of the record, so an override of DefaultValues
  // cannot rely on the buffer's earlier content. Defaults do not pass through Swap and must be in
  // the machine's order.
  if (r != 0) DefaultValues(record);
  else Swap(record);
  return r;
}

short DVKGlobalPref::Write(char* record) {
  if (!record) return -1;
  Swap(record);
  const short r = SetPrefsData(fName, record, fRecordSize, fFolderKind);
  // The same Swap has to undo the first one, so an override must be its own inverse, as a byte
  // reversal is.
  Swap(record);
  return r;
}
