// The support library's door to the system services: the beep, opening
// files, URLs and applications, the system's version, the screens, the
// pasteboard, Finder labels, Mac Roman to UTF-8, the user's folders,
// synchronous HTTP requests, counting a folder's entries and running a
// program.
//
// Texts in and out are UTF-8 unless a line says otherwise. Input strings
// stay the caller's and may be null where a line says so; nothing is kept.
// Output buffers are the caller's, and nothing is written past the room
// given or stated below. Short results are 0 for success and -1 for failure.
#pragma once

#include "platform/CFString.h"

// Rooms, NUL included.
constexpr int kSystemVersionTextSize = 104;  // GetCocoaSystemVersion

// ---- Sound and workspace ------------------------------------------------------

void DvkSysBeep();
// Opens the file with its default application (the workspace of
// platform/Workspace.h records it). Null is ignored.
void OpenFile(const char* path);
// Opens the URL (ASCII text) with the system's handler; true when the
// workspace accepts it: a well-formed URL with a scheme. False for null or
// for a text with a non-ASCII byte.
bool OpenURL(const char* url);
// Starts the application of that name; the workspace's answer (false for
// null).
bool LaunchApplication(const char* name);

// ---- System version and screens ---------------------------------------------
// The version comes from platform/ProcessInfo.h.

// out (kSystemVersionTextSize bytes) gets the system's product version, such
// as "10.15.7"; a longer text is cut to 103 bytes at a character boundary.
// Returns out; a null out is left alone.
char* GetCocoaSystemVersion(char* out);
// minor gets the number right behind the first "10." of the system's version
// text (at most 32767), else 0.
void GetOSVersion(short& minor);
// Reads the version text as a first word and then up to three numbers a.b.c
// (as the C library's "%s %d.%d.%d"): each number found is stored, the others
// are left unchanged. Numbers beyond the 32-bit range are clamped.
void GetFullOSVersion(int& major, int& minor, int& patch);
// count = the number of screens; width and height = the main screen's size,
// truncated; both 0 when there is no main screen.
void GetScreensInfo(int& count, int& width, int& height);

// ---- Pasteboard, labels, text -------------------------------------------------

// Clears the general pasteboard and puts the text on it as its one string.
// False for null or a text that is not valid UTF-8 (the pasteboard is
// cleared all the same).
bool CocoaCopyToPasteboard(const char* text);
// out gets the UTF-8 form of the Mac Roman C string; room 3 x strlen(roman)
// + 1 bytes. A null roman gives an empty out; a null out is left alone.
void CocoaRomanToUTF(const char* roman, char* out);
// Sets the Finder label (0 none, 1 to 7) of the file or folder; false when
// the label is out of range, the item is missing or the label cannot be
// kept (platform/FinderLabels.h), or the path is null.
bool SetFinderLabel(const char* path, int label);

// ---- User folders -------------------------------------------------------------
// Paths of platform/UserFolders.h. out (room size bytes) is emptied, then
// gets the path when it fits with its NUL: 0; otherwise -1 with out empty.
// A null out or a size below 1 gives -1 and nothing is written.

short GetDocumentsPath(char* out, short size);
short GetAppSupportPath(char* out, short size);
// The user's preferences folder. On this system that is the configuration
// folder ($XDG_CONFIG_HOME), not a "Preferences" folder inside a library
// folder, which does not exist here.
short GetUserPrefsPath(char* out, short size);

// ---- HTTP -----------------------------------------------------------------------
// Synchronous requests (platform/URLLoading.h) to whatever http or https
// address the caller gives. Every '+' of the URL text is sent as "%2B". The
// time-out is in seconds, 0 for the default (60). On an answer, whatever its
// HTTP status (an error page counts), out gets its first min(length,
// size - 1) bytes and a NUL, and the result is 0; a body with NUL bytes is
// copied as it is. -1 when no answer arrived (no connection, time-out, a
// malformed URL or another scheme, a damaged answer), or for a null url or
// out or a size below 1; out is untouched then.

// Form POST of body (a C string; null: empty) with the headers
// Content-Length, User-Agent ("<application> - macOS <system version>",
// platform/ProcessInfo.h) and Content-Type application/x-www-form-urlencoded.
int LoadPostURLIntoString(CFStringRef url, const char* body, char* out, short size, int timeout);
// GET.
short LoadURLIntoString(CFStringRef url, char* out, short size, int timeout);
// GET of base and query (UTF-8; null: empty) joined, with the bytes that a URL
// may not hold written as %XX ('%' included); -1 when the joined text is not
// ASCII.
short LoadURLIntoString(const char* base, const char* query, char* out, short size, int timeout);

// ---- Folders and programs -------------------------------------------------------

// The number of entries in the folder (hidden ones included, "." and ".."
// not); 0 when it cannot be listed, the same as for an empty folder.
int GetNumberOfFilesInFolder(const char* path);
// Runs program (a path; platform/Tasks.h) in folder (null or empty: the
// current folder) with the arguments a1 to a5 in order, each passed as it
// is, without a shell; the first null argument ends the list. Waits for the
// end and returns the exit status, the signal number when a signal ended it,
// or -1 when it cannot be started (a null program included).
int RunTaskCommand(const char* program, const char* folder, const char* a1, const char* a2, const char* a3,
                   const char* a4, const char* a5);

// Reads the user's current locale (platform/Locale.h); nothing is changed.
void SetLocale();
