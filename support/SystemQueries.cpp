/*
 * Answers system queries by calling the platform layer and turning its results into what callers
 * hold: Pascal or C strings, file references or 32-bit seconds. Both GetSystemInfo forms share one
 * text builder. The folder calls build on each other: a folder number becomes a folder type, then
 * a reference, then a path or the reference of a file inside. Nothing is kept in this file between
 * calls.
 */
#include "support/SystemQueries.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/BundleRefs.h"
#include "platform/Dates.h"
#include "platform/Files.h"
#include "platform/InternetConfig.h"
#include "platform/Locale.h"
#include "platform/TextEncoding.h"
#include "platform/UserFolders.h"
#include "support/CocoaServices.h"
#include "support/HostUtils.h"
#include "support/PathUtils.h"
#include "support/StringForms.h"
#include "support/SystemServices.h"

namespace {

constexpr const char* kSystemName = "MacOS ";
// The room in which the folder path and the file name are joined.
constexpr size_t kJoinedPathRoom = 300;

std::string SystemInfoText() {
  char version[kSystemVersionTextSize];
  GetCocoaSystemVersion(version);
  return std::string(kSystemName) + version;
}

OSType FolderTypeOf(short which) {
  switch (which) {
    case kUnifiedPreferencesFolder: return kPreferencesFolderType;
    case kUnifiedDesktopFolder: return kDesktopFolderType;
    case kUnifiedTemporaryFolder: return kTemporaryFolderType;
    // 0 marks an unknown number, which GetUnifiedFolderType tests before it looks anything up.
    default: return 0;
  }
}

}  // namespace

void GetSystemInfo(unsigned char* out) {
  if (out) C2PStrCopy(SystemInfoText().c_str(), out);
}

void GetSystemInfo(char* out) {
  if (!out) return;
  std::string text = SystemInfoText();
  // The text has at most 6 + 103 = 109 bytes, which just fills the room before the NUL, so the cut
  // matters only if one of the sizes changes.
  size_t n = std::min(text.size(), size_t(kSystemInfoTextSize - 1));
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

void DVKLaunchURL(const unsigned char* url) {
  if (!url) return;
  ICInstance inst = nullptr;
  if (ICStart(&inst, 0) != noErr) return;
  const unsigned char noHint[1] = {0};
  // The range from 0 to the length byte selects the whole text, which starts right behind that
  // byte.
  long start = 0, end = url[0];
  ICLaunchURL(inst, noHint, url + 1, url[0], &start, &end);
  ICStop(inst);
}

void DVKLaunchURL(const char* url) { OpenURL(url); }

short FSGetBundleVersion(const FSRef* bundle, unsigned char* out) {
  if (out) out[0] = 0;
  CFURLRef url = CFURLCreateFromFSRef(bundle);
  if (!url) return -1;
  CFBundleRef made = CFBundleCreate(url);
  // Objects from Create calls belong to this function, so the URL is released on the failing path
  // too.
  CFRelease(url);
  if (!made) return 0;
  short result = GetBundleVersion(made, out);
  CFRelease(made);
  return result;
}

unsigned int UTCDate2Seconds(const UTCDateTime& date) {
  CFAbsoluteTime time = 0;
  // Starts at 0 because the conversion statuses are not looked at: a conversion that stores
  // nothing yields 0.
  Uint32 seconds = 0;
  UCConvertUTCDateTimeToCFAbsoluteTime(&date, &time);
  UCConvertCFAbsoluteTimeToSeconds(time, &seconds);
  return seconds;
}

void Seconds2UTCDate(unsigned int seconds, UTCDateTime& date) {
  CFAbsoluteTime time = 0;
  UCConvertSecondsToCFAbsoluteTime(seconds, &time);
  UCConvertCFAbsoluteTimeToUTCDateTime(time, &date);
}

void GetLocaleIdentifier(unsigned char* out) {
  if (!out) return;
  out[0] = 0;
  std::string id = platform::CurrentLocaleIdentifier();
  std::u16string units;
  std::string roman;
  if (!platform::DecodeText(kCFStringEncodingUTF8, id.data(), id.size(), units) ||
      !platform::EncodeText(kCFStringEncodingMacRoman, units.data(), units.size(), roman) ||
      roman.size() > size_t(kLocaleIdentifierSize - 1))
    return;
  // Written only once the text is known to fit: "en_US" puts 5 in out[0] and its letters from
  // out[1] on.
  std::memcpy(out + 1, roman.data(), roman.size());
  out[0] = static_cast<unsigned char>(roman.size());
}

short GetUnifiedFolderType(short which, FSRef* folder) {
  OSType type = FolderTypeOf(which);
  if (!type) return -1;
  return FindUserFolder(type, kDontCreateFolder, folder);
}

short GetUnifiedFolderType(short which, char* path) {
  FSRef folder;
  short err = GetUnifiedFolderType(which, &folder);
  if (err != noErr) return err;
  // Tested after the lookup, so a bad folder number gives -1 even when path is null.
  if (!path) return paramErr;
  return CFSRefMakePath(&folder, path);
}

short GetUnifiedFileRef(short which, const char* name, FSRef* file) {
  if (!name || !file) return paramErr;
  FSRef folder;
  short err = GetUnifiedFolderType(which, &folder);
  if (err != noErr) return err;
  char path[kJoinedPathRoom];
  if (OSStatus status = FSRefMakePath(&folder, path, sizeof path); status != noErr) return short(status);
  size_t used = std::strlen(path);
  // The two extra bytes are the slash and the NUL: a 280-byte folder path takes a name of 18 bytes
  // (280 + 1 + 18 + 1 = 300), not one of 19.
  if (used + 1 + std::strlen(name) + 1 > sizeof path) return pathTooLongErr;
  // The slash overwrites the folder path's NUL; the copy below brings the name's own.
  path[used] = '/';
  std::memcpy(path + used + 1, name, std::strlen(name) + 1);
  return FSPathMakeRef(path, file, nullptr);
}

bool CommandKeyPressed() {
  bool command = false, shift = false, option = false;
  DvkCocoaGetKeys(command, shift, option);
  return command;
}

void GetDateTimeN(unsigned int* out) {
  if (out) *out = static_cast<unsigned int>(platform::CurrentUnixTime() + kMacToUnixEpochSeconds);
}
