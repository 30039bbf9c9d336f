/*
 * Gives the rest of the program plain C-style calls for dates, panels, file operations, alerts,
 * bundle texts and application state, on top of the platform layer. Text passes through UTF-16
 * when it changes between UTF-8 and Mac Roman, and results are copied into fixed caller buffers
 * only after their length is checked or cut. Copy and move share one routine that builds the new
 * item beside the destination before replacing it. File errors are logged here and reach the
 * caller only as -1.
 */
#include "support/CocoaServices.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "filereplace/FileReplace.h"
#include "platform/Alerts.h"
#include "platform/Dates.h"
#include "platform/Events.h"
#include "platform/FileManager.h"
#include "platform/MainBundle.h"
#include "platform/Panels.h"
#include "platform/SystemLog.h"
#include "platform/TextEncoding.h"
#include "support/StringForms.h"

namespace fs = std::filesystem;

namespace {

// Mac Roman bytes (null: none) as UTF-8; every byte has a form.
std::string RomanToUtf8(const char* roman) {
  if (!roman) return {};
  std::u16string units;
  std::string utf8;
  if (!platform::DecodeText(kCFStringEncodingMacRoman, roman, std::strlen(roman), units) ||
      !platform::EncodeText(kCFStringEncodingUTF8, units.data(), units.size(), utf8))
    return {};
  return utf8;
}

// The text when it is UTF-8, else empty.
std::string ValidUtf8(const char* text) {
  if (!text) return {};
  std::u16string units;
  // Only the success of the decoding matters; the units are dropped and the original bytes
  // returned.
  if (!platform::DecodeText(kCFStringEncodingUTF8, text, std::strlen(text), units)) return {};
  return text;
}

// UTF-8 as Mac Roman, cut to room - 1 bytes (one byte per character, so a cut
// never splits one); empty when a character has no Mac Roman form.
void Utf8ToRoman(const std::string& utf8, char* out, size_t room) {
  std::u16string units;
  std::string roman;
  if (!platform::DecodeText(kCFStringEncodingUTF8, utf8.data(), utf8.size(), units) ||
      !platform::EncodeText(kCFStringEncodingMacRoman, units.data(), units.size(), roman))
    roman.clear();
  // room must be at least 1, since room - 1 is unsigned and would wrap at 0. The terminator is
  // written even when the conversion failed.
  size_t n = std::min(roman.size(), room - 1);
  std::memcpy(out, roman.data(), n);
  out[n] = '\0';
}

platform::DateStyle StyleOf(short style) {
  if (style == 1) return platform::DateStyle::kFull;
  if (style == 2) return platform::DateStyle::kLong;
  return platform::DateStyle::kShort;
}

short RunPanel(const platform::PanelRequest& request, char* out, size_t room) {
  std::string path;
  if (platform::RunPanel(request, path) != platform::kModalResponseOK) return -1;
  // A path is refused rather than cut, because a shortened path could name another item. With room
  // 304, a path of 303 bytes fits and one of 304 does not.
  if (path.size() + 1 > room) {
    platform::SystemLog("chosen path too long for its buffer: " + path);
    return -1;
  }
  std::memcpy(out, path.c_str(), path.size() + 1);
  return 0;
}

void LogError(const platform::FileError& error) {
  platform::SystemLog(error.description);
  platform::SystemLog(error.UserInfoText());
}

// Returns -1 itself so that a caller can log and leave in one statement.
short Refuse(const std::string& what, const std::string& path, const std::string& reason) {
  LogError({what + " \"" + path + "\": " + reason, {{"path", path}, {"reason", reason}}});
  return -1;
}

// Where an operation on the item at `path` acts: its folder resolved, the item
// itself not (a link is handled as a link).
fs::path ItemLocation(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(path), ec).lexically_normal();
  // A final slash leaves an empty file name: "/a/b/" becomes "/a/b", so that b counts as the item.
  // The root has no name to recover and is kept.
  if (!p.has_filename() && p != p.root_path()) p = p.parent_path();
  fs::path folder = fs::weakly_canonical(p.parent_path(), ec);
  if (ec) folder = p.parent_path();
  return p.has_filename() ? folder / p.filename() : folder;
}

// Compares whole path components, so "/a/bc" is not within "/a/b", while a path is within itself.
// Both arguments need the form ItemLocation gives, or two spellings of one folder would not match.
bool Within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
    if (i == inner.end() || *i != *o) return false;
  return true;
}

// The items made beside a target before they replace it; a copy may be a
// folder.
const filereplace::TemporaryNames kStagingNames{".", ".replacing-", filereplace::Suffix::kSerial, true};

// A free name beside `to` for the item that will replace it.
std::string StagingPath(const fs::path& to) {
  // The name is only tested, not reserved; the item comes into being when the caller copies or
  // moves to it.
  for (std::uint64_t i = 0;; ++i) {
    std::string candidate = filereplace::TemporaryName(to.string(), kStagingNames, i);
    if (!platform::FileExistsAtPath(candidate)) return candidate;
  }
}

// Copies or moves `from` over `to`: the new item is made beside `to` first,
// so a failure leaves `to` as it was.
short Replace(const char* from, const char* to, bool move) {
  const char* verb = move ? "Could not move" : "Could not copy";
  if (!from || !to || !*from || !*to) return Refuse(verb, from ? from : "", "no path");
  if (!platform::FileExistsAtPath(from)) return Refuse(verb, from, "No such file or directory");
  fs::path source = ItemLocation(from), target = ItemLocation(to);
  // Both directions matter: a folder copied into itself would contain its own staging item, and a
  // source inside the target would be lost when the target is removed. Equal paths are caught by
  // either test.
  if (Within(source, target) || Within(target, source))
    return Refuse(verb, from, "the source and the destination overlap: " + target.string());

  platform::FileError error;
  std::string staging = StagingPath(target);
  bool made = move ? platform::MoveItemAtPath(source.string(), staging, error)
                   : platform::CopyItemAtPath(source.string(), staging, error);
  if (!made) {
    LogError(error);
    return -1;
  }
  // A replace that was killed leaves its staging item; the next one that
  // succeeds takes it away.
  filereplace::Status put = filereplace::PutInPlace(staging, target.string(), kStagingNames);
  if (put.ok()) return 0;  // a file over a file
  // Set when the removal error has been logged, so that the earlier result in put is not reported
  // as a second failure.
  bool logged = false;
  if (put.step == filereplace::Status::kReplace) {
    // A folder is not renamed over: it goes first.
    if (platform::FileExistsAtPath(target.string()) && !platform::RemoveItemAtPath(target.string(), error)) {
      LogError(error);
      // Also reached when nothing exists at the target, where it simply tries again. The new
      // result overwrites put, so a failure logged below gives the latest reason.
      logged = true;
    } else if ((put = filereplace::PutInPlace(staging, target.string(), kStagingNames)).ok()) {
      return 0;
    }
  }
  if (!logged)
    LogError({std::string(verb) + " \"" + staging + "\" to \"" + target.string() + "\": " + put.reason(),
              {{"path", target.string()}, {"reason", put.reason()}}});
  // After a move the staging item is the only one left, so it goes back to the source; a copy can
  // just be deleted. Errors here are dropped because the failure that led here is already logged.
  platform::FileError ignored;
  if (move)
    platform::MoveItemAtPath(staging, source.string(), ignored);
  else
    platform::RemoveItemAtPath(staging, ignored);
  return -1;
}

// Fills "%s" with the texts in order; "%%" is '%'; anything else is kept.
std::string FillPlaceholders(const std::string& format, const std::string (&texts)[4]) {
  std::string out;
  size_t used = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    // Given "a" and "b", "%s of %s, 5%% %d" becomes "a of b, 5% %d". A '%' at the very end is
    // kept. Only the format is scanned, so a "%s" inside an inserted text stays as it is.
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == 's') {
        if (used < 4) out += texts[used];
        ++used;
        ++i;
        continue;
      }
      if (format[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

// For n = 12 and "_OK" the key is "DVK_ALERT_STRING_12_OK"; the message itself uses an empty
// suffix.
std::string AlertKey(short n, const char* suffix) { return "DVK_ALERT_STRING_" + std::to_string(n) + suffix; }

}  // namespace

// ---- Dates and times ----------------------------------------------------------

void DateToCStringN(long time, short style, char* out) {
  Utf8ToRoman(platform::FormatLocalDate(time, StyleOf(style)), out, kDateTextSize);
}

void TimeToCStringN(long time, char* out, bool withSeconds) {
  Utf8ToRoman(platform::FormatLocalTime(time, withSeconds), out, kDateTextSize);
}

// The C text holds at most 103 characters, well within the 255 that a Pascal string's length byte
// can count.
void DateToStringN(long time, short style, unsigned char* P) {
  char text[kDateTextSize];
  DateToCStringN(time, style, text);
  C2PStrCopy(text, P);
}

void TimeToStringN(long time, unsigned char* P, bool withSeconds) {
  char text[kDateTextSize];
  TimeToCStringN(time, text, withSeconds);
  C2PStrCopy(text, P);
}

void OldDateTimeToBSDTime(unsigned int macTime, long* out) {
  // Mac time 2082848400 gives 3600, and a zone one hour ahead of GMT brings that to Unix time 0.
  // Mac time 0 wraps to 2212122496 before the zone is applied.
  unsigned int sinceUnixEpoch = macTime - kMacToUnixEpochSeconds;
  *out = static_cast<long>(sinceUnixEpoch) - platform::SecondsFromGMT();
}

void GetCarbonDateTime(unsigned int* out) {
  // Added in 64 bits and then cut to 32. At Unix time 0 in a zone one hour ahead, the result is
  // 2082848400, which OldDateTimeToBSDTime turns back into 0 under the same offset.
  uint64_t local = static_cast<uint64_t>(platform::CurrentUnixTime() + platform::SecondsFromGMT());
  *out = static_cast<unsigned int>(local + kMacToUnixEpochSeconds);
}

// ---- Panels -----------------------------------------------------------------

short doChooseFile(const char* type, char* out) {
  platform::PanelRequest request;
  request.canChooseFiles = true;
  request.canChooseDirectories = false;
  request.allowsMultipleSelection = false;
  // An empty result adds no entry to the list, which leaves the panel without a type filter.
  std::string extension = RomanToUtf8(type);
  if (!extension.empty()) request.allowedFileTypes.push_back(extension);
  return RunPanel(request, out, kChosenFilePathSize);
}

short doChooseFolder(char* out) {
  platform::PanelRequest request;
  request.canChooseFiles = false;
  request.canChooseDirectories = true;
  request.allowsMultipleSelection = false;
  return RunPanel(request, out, kChosenFilePathSize);
}

short doChooseFileLocation(const char* name, char* out) {
  platform::PanelRequest request;
  request.save = true;
  request.nameFieldStringValue = ValidUtf8(name);
  request.treatsFilePackagesAsDirectories = false;
  return RunPanel(request, out, kChosenSavePathSize);
}

// ---- File operations ----------------------------------------------------------

short doCopyObject(const char* from, const char* to) { return Replace(from, to, false); }

short doMoveObject(const char* from, const char* to) { return Replace(from, to, true); }

short doRemoveObject(const char* path) {
  if (!path || !*path) return Refuse("Could not remove", "", "no path");
  platform::FileError error;
  if (platform::RemoveItemAtPath(path, error)) return 0;
  LogError(error);
  return -1;
}

// ---- Alerts and bundle strings ------------------------------------------------

short doCocoaAlert(short n, const char* a1, const char* a2, const char* a3, const char* a4, bool withCancel) {
  const std::string texts[4] = {RomanToUtf8(a1), RomanToUtf8(a2), RomanToUtf8(a3), RomanToUtf8(a4)};
  // The arguments are already UTF-8 here, matching the looked-up format. A key without a text
  // comes back as itself and holds no '%', so the alert then shows the bare key.
  std::string message = FillPlaceholders(platform::LocalizedStringForKey(AlertKey(n, ""), ""), texts);
  std::string title = platform::LocalizedStringForKey(AlertKey(n, "_Title"), "");
  std::string ok = platform::LocalizedStringForKey(AlertKey(n, "_OK"), "");
  // No lookup is made without a cancel button, since a missing text would return its key and give
  // the button a label.
  std::string cancel = withCancel ? platform::LocalizedStringForKey(AlertKey(n, "_Cancel"), "") : std::string();
  return static_cast<short>(platform::RunInformationalAlertPanel(title, message, ok, cancel, ""));
}

void GetCocoaCString(char* out, short a, short b, short) {
  std::string key = "CARBON_STR_" + std::to_string(a) + "_" + std::to_string(b);
  std::string text = platform::LocalizedStringForKey(key, "");
  std::u16string units;
  std::string roman;
  // A text of up to 254 characters fits. A longer one is dropped whole, unlike the date texts,
  // which are cut; clearing also removes whatever a failed encoding left in roman.
  if (text.empty() || !platform::DecodeText(kCFStringEncodingUTF8, text.data(), text.size(), units) ||
      !platform::EncodeText(kCFStringEncodingMacRoman, units.data(), units.size(), roman) ||
      roman.size() + 1 > size_t(kBundleCStringSize))
    roman.clear();
  std::memcpy(out, roman.c_str(), roman.size() + 1);
}

void GetCocoaString(unsigned char* out, short a, short b) {
  char text[264];
  GetCocoaCString(text, a, b, 0);
  C2PStrCopy(text, out);
}

// ---- Application --------------------------------------------------------------

void DvkCocoaGetKeys(bool& command, bool& shift, bool& option) {
  uint64_t flags = platform::CurrentEventModifierFlags().value_or(0);
  command = (flags & platform::kEventModifierFlagCommand) != 0;
  shift = (flags & platform::kEventModifierFlagShift) != 0;
  option = (flags & platform::kEventModifierFlagOption) != 0;
}

void GetThisAppBundleParentPathN(char* out) {
  std::string path = platform::MainBundlePath();
  size_t slash = path.rfind('/');
  // "/Applications/X.app" gives "/Applications". For "/X.app" the slash is at 0, so the result is
  // empty, as it is for a path without a slash.
  path = slash == std::string::npos ? std::string() : path.substr(0, slash);
  if (path.size() + 1 > size_t(kAppFolderPathSize)) path.clear();
  std::memcpy(out, path.c_str(), path.size() + 1);
}
