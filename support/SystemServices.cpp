/*
 * Wraps the platform layer in plain functions that take C strings, CFStrings and caller-owned
 * buffers. Results are built in local strings first and copied out only when their length is
 * known, through CopyPath for the folder paths and Load for HTTP answers. The three HTTP functions
 * differ in how they build the request and then meet in Load, which escapes, sends and copies. The
 * two version readers parse the same system text with ReadNumber. No function here depends on an
 * earlier call to another.
 */
#include "support/SystemServices.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FinderLabels.h"
#include "platform/Locale.h"
#include "platform/Pasteboard.h"
#include "platform/ProcessInfo.h"
#include "platform/Screens.h"
#include "platform/Sound.h"
#include "platform/Tasks.h"
#include "platform/TextEncoding.h"
#include "platform/URL.h"
#include "platform/URLLoading.h"
#include "platform/UserFolders.h"
#include "platform/Workspace.h"
#include "support/StringForms.h"

namespace {

// The string's units as UTF-8; empty for null or a lone surrogate.
std::string Utf8Of(CFStringRef s) {
  if (!s) return {};
  std::u16string units(static_cast<size_t>(CFStringGetLength(s)), u'\0');
  // The string is sized in UTF-16 units beforehand, so the characters are copied straight into it;
  // an empty string has nothing to fetch.
  if (!units.empty())
    CFStringGetCharacters(s, CFRangeMake(0, CFIndex(units.size())), reinterpret_cast<UniChar*>(units.data()));
  std::string utf8;
  platform::EncodeText(kCFStringEncodingUTF8, units.data(), units.size(), utf8);
  return utf8;
}

bool IsAscii(const char* text) {
  // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass as
  // ASCII.
  for (; *text; ++text)
    if (static_cast<unsigned char>(*text) >= 0x80) return false;
  return true;
}


// Digits at text[i] (leading blanks skipped, an optional sign), clamped to
// the int range; false when there are none.
bool ReadNumber(const std::string& text, size_t& i, int& value) {
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  // j runs ahead on trial. When no digit follows, i stays behind the blanks and before any sign,
  // and value is unchanged.
  size_t j = i;
  bool negative = false;
  if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative = text[j++] == '-';
  if (j >= text.size() || !std::isdigit(static_cast<unsigned char>(text[j]))) return false;
  long long v = 0;
  // Once v exceeds INT_MAX it stops growing, so it can't overflow, but the remaining digits are
  // still consumed. For "99999999999" v stops at 9999999999 after ten digits, and the clamp below
  // gives 2147483647.
  for (; j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])); ++j)
    if (v <= INT_MAX) v = v * 10 + (text[j] - '0');
  if (negative) v = -v;
  value = int(v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v);
  i = j;
  return true;
}

short CopyPath(const std::string& path, char* out, short size) {
  if (!out || size < 1) return -1;
  out[0] = '\0';
  // The NUL counts towards the room: size 10 takes a path of 9 bytes. A path that is too long is
  // refused, not cut, since a shortened path would name something else.
  if (path.empty() || path.size() + 1 > size_t(size)) return -1;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return 0;
}

// Many servers read a '+' in a query as a blank, so "a+b" becomes "a%2Bb". This must come after
// AddPercentEscapes, which would turn the new '%' into "%25".
std::string EscapePluses(const std::string& url) {
  std::string out;
  for (char c : url) {
    if (c == '+')
      out += "%2B";
    else
      out += c;
  }
  return out;
}

// Common end of the HTTP functions. It changes the caller's request, and writes to out only after
// the request has succeeded.
int Load(platform::URLRequest& request, char* out, short size) {
  if (!out || size < 1) return -1;
  request.url = EscapePluses(request.url);
  platform::URLResponse response;
  std::string error;
  // The limit leaves one byte for the NUL. The copy below has no check of its own and relies on
  // the body staying within this limit.
  if (!platform::SendSynchronousRequest(request, size_t(size - 1), response, error)) return -1;
  std::memcpy(out, response.body.data(), response.body.size());
  out[response.body.size()] = '\0';
  return 0;
}

}  // namespace

// ---- Sound and workspace ------------------------------------------------------

void DvkSysBeep() { platform::Beep(); }

void OpenFile(const char* path) {
  if (path) platform::WorkspaceOpenFile(path);
}

bool OpenURL(const char* url) {
  if (!url || !IsAscii(url)) return false;
  return platform::WorkspaceOpenURL(url);
}

bool LaunchApplication(const char* name) { return name && platform::WorkspaceLaunchApplication(name); }

// ---- System version and screens ---------------------------------------------

char* GetCocoaSystemVersion(char* out) {
  if (!out) return out;
  std::string version = platform::SystemProductVersion();
  // Leaves a byte for the NUL and does not split a multi-byte character, so the cut text stays
  // valid UTF-8.
  size_t n = UTF8PrefixLength(version, kSystemVersionTextSize - 1);
  std::memcpy(out, version.data(), n);
  out[n] = '\0';
  return out;
}

void GetOSVersion(short& minor) {
  std::string text = platform::OperatingSystemVersionString();
  size_t at = text.find("10.");
  int value = 0;
  // For "Version 10.15.7" the match is at 8, so reading starts at 11 and gives 15. Without a match
  // the sum wraps round to 2, which is harmless because npos is tested before i is used.
  size_t i = at + 3;
  if (at == std::string::npos || !ReadNumber(text, i, value)) value = 0;
  minor = short(value > SHRT_MAX ? SHRT_MAX : value < SHRT_MIN ? SHRT_MIN : value);
}

void GetFullOSVersion(int& major, int& minor, int& patch) {
  std::string text = platform::OperatingSystemVersionString();
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i == text.size()) return;
  while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  // Each step returns at the first part that does not match: "Version 11.2" sets major to 11 and
  // minor to 2 and leaves patch alone. Callers should therefore set all three beforehand.
  if (!ReadNumber(text, i, major)) return;
  if (i >= text.size() || text[i++] != '.' || !ReadNumber(text, i, minor)) return;
  if (i >= text.size() || text[i++] != '.') return;
  ReadNumber(text, i, patch);
}

void GetScreensInfo(int& count, int& width, int& height) {
  count = int(platform::Screens().size());
  // Set before the main screen is asked for, so that its absence leaves 0 and not old values.
  width = height = 0;
  if (auto main = platform::MainScreen()) {
    width = int(main->width);
    height = int(main->height);
  }
}

// ---- Pasteboard, labels, text -------------------------------------------------

bool CocoaCopyToPasteboard(const char* text) {
  platform::ClearGeneralPasteboard();
  platform::DeclareGeneralPasteboardString();
  // Null is tested only here, after the clearing, so a null text still empties the pasteboard.
  return text && platform::SetGeneralPasteboardString(text);
}

void CocoaRomanToUTF(const char* roman, char* out) {
  if (!out) return;
  out[0] = '\0';
  if (!roman) return;
  std::u16string units;
  std::string utf8;
  // Every Mac Roman byte has a form of at most three UTF-8 bytes.
  if (!platform::DecodeText(kCFStringEncodingMacRoman, roman, std::strlen(roman), units) ||
      !platform::EncodeText(kCFStringEncodingUTF8, units.data(), units.size(), utf8))
    return;
  // The copy has no size check, since the function isn't told the room; the caller must provide
  // for three bytes per input byte. The added 1 takes the NUL along.
  std::memcpy(out, utf8.c_str(), utf8.size() + 1);
}

bool SetFinderLabel(const char* path, int label) { return path && platform::SetFinderLabelNumber(path, label); }

// ---- User folders -------------------------------------------------------------

short GetDocumentsPath(char* out, short size) {
  return CopyPath(platform::UserFolderPath(platform::UserFolder::kDocuments), out, size);
}

short GetAppSupportPath(char* out, short size) {
  return CopyPath(platform::UserFolderPath(platform::UserFolder::kApplicationSupport), out, size);
}

short GetUserPrefsPath(char* out, short size) {
  return CopyPath(platform::UserFolderPath(platform::UserFolder::kPreferences), out, size);
}

// ---- HTTP -----------------------------------------------------------------------

int LoadPostURLIntoString(CFStringRef url, const char* body, char* out, short size, int timeout) {
  if (!url) return -1;
  char version[kSystemVersionTextSize];
  GetCocoaSystemVersion(version);
  platform::URLRequest request;
  request.url = Utf8Of(url);
  request.method = "POST";
  request.body = body ? body : "";
  // The length counts the bytes of the body: "a=1&b=2" gives 7. Only the URL is escaped in Load,
  // so the caller must pass a body that is already form-encoded.
  request.headers = {{"Content-Length", std::to_string(request.body.size())},
                     {"User-Agent", platform::ApplicationName() + " - macOS " + version},
                     {"Content-Type", "application/x-www-form-urlencoded"}};
  request.timeoutSeconds = timeout;
  return Load(request, out, size);
}

short LoadURLIntoString(CFStringRef url, char* out, short size, int timeout) {
  if (!url) return -1;
  platform::URLRequest request;
  request.url = Utf8Of(url);
  request.timeoutSeconds = timeout;
  // Load returns only 0 or -1, so narrowing to short loses nothing.
  return short(Load(request, out, size));
}

short LoadURLIntoString(const char* base, const char* query, char* out, short size, int timeout) {
  std::string joined = std::string(base ? base : "") + (query ? query : "");
  // The joined text is escaped as a whole, so parts that are already escaped are escaped again:
  // "%20" becomes "%2520". Callers should pass plain text.
  std::optional<std::string> escaped = platform::AddPercentEscapes(joined);
  if (!escaped) return -1;
  platform::URLRequest request;
  request.url = *escaped;
  request.timeoutSeconds = timeout;
  return short(Load(request, out, size));
}

// ---- Folders and programs -------------------------------------------------------

int GetNumberOfFilesInFolder(const char* path) {
  if (!path) return 0;
  std::error_code ec;
  std::filesystem::directory_iterator it(path, ec), end;
  int count = 0;
  // The error_code forms report failure through ec instead of throwing. If an advance fails
  // midway, the partial count is dropped and 0 is returned.
  for (; !ec && it != end; it.increment(ec)) ++count;
  return ec ? 0 : count;
}

int RunTaskCommand(const char* program, const char* folder, const char* a1, const char* a2, const char* a3,
                   const char* a4, const char* a5) {
  if (!program) return platform::kTaskLaunchFailed;
  std::vector<std::string> arguments;
  for (const char* a : {a1, a2, a3, a4, a5}) {
    // Only null ends the list; an empty string is still passed on as an argument of its own.
    if (!a) break;
    arguments.emplace_back(a);
  }
  return platform::RunTask(program, folder ? folder : "", arguments);
}

void SetLocale() { (void)platform::CurrentLocaleIdentifier(); }
